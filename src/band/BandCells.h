#pragma once

#include "deck/SceneAccess.h"
#include "model/BandModule.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPainterPath>
#include <QSizeF>
#include <optional>

class QMenu;
class TileHoverState;

// The "on" colour of the keep-awake and dark-mode switches (and the focus timer's accent).
const QColor& bandAccent();

// The module's own drawing inside a band cell. The cell owns plate, outline, hover and clicks;
// the content paints over the cell's whole rectangle, runs the cell's click and fills its
// context menu. Contents take no mouse buttons themselves. Repaints only when what it shows
// changes (each is cached by the scene until then).
class BandCellContent : public QGraphicsObject {
    Q_OBJECT

public:
    explicit BandCellContent(QGraphicsItem* parent = nullptr);

    void setSize(const QSizeF& size);
    QSizeF size() const { return size_; }
    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }

    // One click anywhere in the cell.
    virtual void activate() {}
    // The cell's context menu; an empty menu leaves the click to the strip around it.
    virtual void fillMenu(QMenu& menu) { Q_UNUSED(menu); }
    // What the cell reads out now, in words; empty for cells that show no reading.
    virtual QString readout() const { return {}; }

private:
    QSizeF size_;
};

// The look of a switch cell: an on plate over the whole cell and a symbol. Pure.
struct SwitchLook {
    bool on = false;
    QString symbol;
    // Only meaningful while on.
    QColor plate;
    friend bool operator==(const SwitchLook&, const SwitchLook&) = default;
};

namespace BandCellLooks {
SwitchLook mic(bool muted);
SwitchLook keepAwake(bool on);
SwitchLook darkMode(bool dark);
SwitchLook messages(int unread);
SwitchLook focus(bool active);

// The meeting cell's lines: the icon, its colour, and one or two lines of text. Pure.
struct MeetingLines {
    QString icon;
    bool green = false;
    QString title;        // empty when the cell shows a single state line
    QString detail;       // the countdown line, or the state line
    bool detailGreen = false;
    friend bool operator==(const MeetingLines&, const MeetingLines&) = default;
};
// `hasMeeting`: the engine knows a next meeting (it may have no title of its own).
MeetingLines meeting(bool denied, bool hasMeeting, const std::optional<QString>& title,
                     const std::optional<QString>& countdown, bool hasJoinLink);

// The clock cell's two lines in `locale`: weekday, month and day (no year, no time); hour and
// minute (with AM/PM only where the locale writes one, never seconds).
QString dateLine(const QDateTime& now, const QLocale& locale);
QString timeLine(const QDateTime& now, const QLocale& locale);
}  // namespace BandCellLooks

// The content of each module, in the order of the catalogue; modules whose cells are not built
// yet show their catalogue symbol dimmed and do nothing.
BandCellContent* makeBandCellContent(BandModule module, QGraphicsItem* parent = nullptr);

// One cell of the band: the module's content in a rounded plate that lights up under the
// pointer and reports its tooltip. The strip gives it a share of band units; the compact band a
// fixed size and half its side as corner radius, which makes it a circle. Assistive technology
// reads it as a button named by its reading, else by its tooltip.
class BandModuleView : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    enum class CornerStyle { continuous, circular };

    BandModuleView(BandModule module, double deckWidth, int units, std::optional<QSizeF> fixedSize,
                   double cornerRadius, QGraphicsItem* parent = nullptr);

    // The size a cell takes: `fixedSize`, else `units` of the strip `deckWidth` wide by 44.
    static QSizeF cellSize(double deckWidth, int units, std::optional<QSizeF> fixedSize);
    // Continuous in the strip; circular for a fixed size whose radius reaches half its side.
    static CornerStyle cornerStyle(std::optional<QSizeF> fixedSize, double cornerRadius);
    static QPainterPath roundedPath(const QRectF& rect, double radius, CornerStyle style);
    // White at 0.12 while hovered, else at `backgroundOpacity` × 0.06; the outline at × 0.08.
    static double plateOpacity(bool hovering, double backgroundOpacity);
    static double outlineOpacity(double backgroundOpacity);

    BandModule module() const { return module_; }
    BandCellContent* content() const { return content_; }
    bool isHovering() const { return hovering_; }
    CornerStyle cornerStyle() const { return style_; }
    // The cell's frame in the tooltip space (the scene); empty until the cell is placed.
    QRectF frameInDeck() const { return frameInDeck_; }
    QString tooltipText() const;

    QString accessibleLabel() const override;
    QString accessibleDescription() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    TileHoverState& hoverState() const;
    void measure();

    BandModule module_;
    QSizeF size_;
    double cornerRadius_;
    CornerStyle style_;
    bool clipped_;
    BandCellContent* content_ = nullptr;
    bool hovering_ = false;
    QRectF frameInDeck_;
};
