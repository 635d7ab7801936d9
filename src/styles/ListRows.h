#pragma once

#include "deck/DeckControls.h"
#include "deck/ShortcutDropCue.h"
#include "model/PageEntry.h"

#include <QFont>
#include <QGraphicsObject>
#include <optional>

class SpringAnimator;
class TileIconView;
class TileMouseLayer;
class UnreadBadgeView;

// The list style's lines: a page's header, a tile's row with its keycap, the note of an empty
// folder and the row of an empty page, with their geometry as pure functions.
namespace ListRows {

constexpr double rowHeight = 32;
constexpr double headerHeight = 26;
constexpr double iconSide = 26;
constexpr double cornerRadius = 8;
constexpr double keycapHeight = 18;
constexpr double folderIndent = 28;
constexpr double leading = 6;

// System font 13 medium (names) and 11 medium (keycaps), made once.
const QFont& nameFont();
const QFont& keycapFont();

// "Empty", "1 tile", "n tiles".
QString countText(int count);
// A keycap's width for its text's measured width: rounded up, plus the two 6-point paddings.
double keycapWidth(double textWidth);
double keycapWidth(const QString& text);
// The shadow that keeps white text legible on clear glass: black at this opacity.
double shadowOpacity(double backgroundOpacity);
// White behind a row: 0.16 pressed, 0.10 hovered or under a file drag, else 0.
double highlightOpacity(bool pressed, bool hovering, bool dropTargeted);
// The width the name is drawn in: the row less its paddings, the icon, the spacing around the
// spacer, the keycap and the folder chevron. `keycap` is the keycap's width when there is one.
double nameRoom(double width, bool inFolder, std::optional<double> keycap, bool hasChevron);
// The full name when it does not fit its room (and is drawn cut), else empty.
QString tooltip(const QString& name, double width, bool inFolder, const std::optional<QString>& shortcut,
                bool hasChevron);

}  // namespace ListRows

// A page's header line: chevron, name in capitals, the tile count. Goes to the page on a click;
// its menu renames the page.
class ListPageHeader : public DeckControl {
    Q_OBJECT

public:
    ListPageHeader(int page, double width, QGraphicsItem* parent = nullptr);
    void set(const QString& name, int count, bool isOpen);
    int page() const { return page_; }
    const QString& name() const { return name_; }
    int count() const { return count_; }
    bool isOpen() const { return isOpen_; }
    // The colour of the whole header: accent when open, else white, brighter while hovered.
    static QColor ink(bool isOpen, bool hovering);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    int page_;
    QString name_;
    int count_ = 0;
    bool isOpen_ = false;
};

// One tile's row: icon with its badge and light, name, folder chevron and the run shortcut's
// keycap. Clicks run the tile (or open or close its folder) in the deck; takes file drops.
class ListRow : public QGraphicsObject {
    Q_OBJECT

public:
    ListRow(const PageEntry& entry, double width, bool inFolder, std::optional<bool> folderOpen,
            QGraphicsItem* parent = nullptr);
    ~ListRow() override;

    void setLine(const PageEntry& entry, bool inFolder, std::optional<bool> folderOpen);
    const PageEntry& entry() const { return entry_; }
    bool inFolder() const { return inFolder_; }
    std::optional<bool> folderOpen() const { return folderOpen_; }
    QString tooltip() const;

    bool hovering() const { return hovering_; }
    bool pressed() const { return pressed_; }
    bool dropTargeted() const { return dropTargeted_; }
    TileMouseLayer* mouseLayer() const { return mouse_; }
    TileIconView* face() const { return face_; }
    UnreadBadgeView* badge() const { return badge_; }

    void setHovering(bool hovering);
    // What a click does.
    void click();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { setHovering(true); }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { setHovering(false); }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void refresh();
    void setPressed(bool pressed);
    void setDropTargeted(bool targeted);
    void updateCue();

    PageEntry entry_;
    double width_;
    bool inFolder_ = false;
    std::optional<bool> folderOpen_;
    bool hovering_ = false;
    bool pressed_ = false;
    bool dropTargeted_ = false;
    TileIconView* face_ = nullptr;
    UnreadBadgeView* badge_ = nullptr;
    TileMouseLayer* mouse_ = nullptr;
    SpringAnimator* pressSpring_ = nullptr;
    ShortcutDropCue cue_;
};

// The note in an open folder without tiles.
class ListFolderEmptyRow : public QGraphicsObject {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("No tiles in this folder");
    explicit ListFolderEmptyRow(double width, QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override { return {0, 0, width_, ListRows::rowHeight}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    double width_;
};

// The row of a page without tiles: a click starts editing the layout.
class ListEmptyRow : public DeckControl {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("No tiles on this page");
    explicit ListEmptyRow(double width, QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
};

// Legible white text on the deck's glass: the text with its soft dark shadow, cached per look.
namespace LegibleOnClearGlass {
void drawText(QPainter* painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment);
}
