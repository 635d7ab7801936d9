#pragma once

#include "deck/SceneAccess.h"

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

// The small symbols of the deck's controls, from the shared symbol table.
namespace DeckGlyphs {
enum class Glyph { chevronLeft, chevronRight, plus, xmark };
// The glyph at `pointSize`, bold, centred in `box`.
void draw(QPainter* painter, Glyph glyph, const QRectF& box, double pointSize, const QColor& colour);
}  // namespace DeckGlyphs

// A clickable item of fixed size with hover and press handling; subclasses paint. Takes the
// press (so the panel does not start moving) and runs `onClick` on a release inside it. For
// assistive technology it is a button named by `accessibleLabel`, pressed as a click.
class DeckControl : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    explicit DeckControl(QGraphicsItem* parent = nullptr);

    void setSize(const QSizeF& size);
    QSizeF size() const { return size_; }
    bool isHovering() const { return hovering_; }
    bool isEnabledControl() const { return enabled_; }
    void setEnabledControl(bool enabled);
    // What a click does; the click is not taken while disabled.
    std::function<void()> onClick;
    // Hover changes (after `isHovering` is updated).
    std::function<void(bool)> onHover;

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    // Draws nothing; the holder paints a bare hit area.
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // Clicks the control as a release on it would (tests, accessibility).
    void click();

    void setAccessibleLabel(const QString& label) { label_ = label; }
    QString accessibleLabel() const override { return label_; }
    QAccessible::State accessibleState() const override;
    bool hasAccessiblePress() const override { return bool(onClick); }
    void accessiblePress() override { click(); }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QSizeF size_;
    bool hovering_ = false;
    bool enabled_ = true;
    QString label_;
};

// "Done": ends layout editing. Shown only while editing.
class EditDoneButton : public DeckControl {
    Q_OBJECT

public:
    explicit EditDoneButton(QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void follow();
};

// The first-run note in place of the page dots, with its close button.
class StarterHintView : public QGraphicsObject {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("Ctrl+Alt+Space brings it forward. Right-click a tile to edit it.");

    // Where the note goes in a strip `width` wide: the largest font from 10.5 points down to 8
    // that holds `text` on one line, else two lines at 9 points; the close button follows it.
    struct Layout {
        QFont font;
        QRectF textRect;
        bool twoLines = false;
        QPointF closeAt;
    };
    static Layout layout(double width, const QString& text);

    explicit StarterHintView(double width, QGraphicsItem* parent = nullptr);
    DeckControl* closeButton() const { return close_; }
    QRectF boundingRect() const override { return {0, 0, width_, 24}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    double width_;
    // Its width and text never change: laid out once.
    Layout look_;
    DeckControl* close_;
};

// Previous or next page.
class PageArrow : public DeckControl {
    Q_OBJECT

public:
    enum class Direction { previous, next };
    explicit PageArrow(Direction direction, QGraphicsItem* parent = nullptr);

    // Previous on the first page, next on the last.
    static bool isDisabled(Direction direction, int currentPage, int pageCount);
    // White at 0.15 disabled, 0.95 hovered, 0.55 otherwise.
    static double glyphOpacity(bool disabled, bool hovering);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
    QString accessibleLabel() const override;

private:
    void follow();
    Direction direction_;
};

// One page's dot: goes to the page, names it in a tooltip, renames it from its menu.
class PageDot : public DeckControl {
    Q_OBJECT

public:
    explicit PageDot(int index, QGraphicsItem* parent = nullptr);
    // What the menu's "Rename Page…" runs: the page commands' dialog, which start-up installs.
    // Empty does nothing.
    static void setRenamePage(std::function<void(int index)> rename);
    // Runs what the menu's "Rename Page…" runs, for page `index`.
    static void rename(int index);
    int index() const { return index_; }
    // The dot's padded frame in the deck's tooltip space; empty while not in a deck.
    QRectF frameInDeck() const;
    // The tooltip's point anchor for `name` over `frame`: 2 points above it, centred.
    static QPointF tooltipAnchor(const QRectF& frame, const QString& name);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
    // A page tab named by the page, selected on the current page.
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleLabel() const override;
    QAccessible::State accessibleState() const override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void hovered(bool inside);
    int index_;
};

// Arrows, one dot per page and the add-page button, with "Done" at the trailing end.
class PageDotsView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double spacing = 5;

    explicit PageDotsView(double width, QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override { return {0, 0, width_, 24}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    QList<PageDot*> dots() const { return dots_; }
    PageArrow* previous() const { return previous_; }
    PageArrow* next() const { return next_; }
    DeckControl* addButton() const { return add_; }
    EditDoneButton* doneButton() const { return done_; }

private:
    void rebuild();
    void layoutRow();

    double width_;
    PageArrow* previous_;
    PageArrow* next_;
    DeckControl* add_;
    EditDoneButton* done_;
    QList<PageDot*> dots_;
};
