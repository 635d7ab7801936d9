#pragma once

#include "deck/SceneAccess.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class TileHoverState;
class TileTooltipView;

namespace SurfaceFonts {
// The system font at `pixels` device-independent pixels, whatever the screen's resolution.
QFont system(double pixels, QFont::Weight weight);
}  // namespace SurfaceFonts

// The heading of a surface's page: "Work" with " · 2 of 5", or "Page 2" with " of 5"; no detail
// for a deck of one page.
struct PageHeading {
    QString title;
    std::optional<QString> detail;

    static PageHeading make(const std::optional<QString>& name, int page, int pageCount);
    // Title and detail as one run of text.
    QString text() const { return title + detail.value_or(QString()); }

    friend bool operator==(const PageHeading&, const PageHeading&) = default;
};

// Draws a surface's own hover tip (a point anchor in the scene) over its canvas. The scene is
// the surface's tooltip space. Takes no clicks.
class SurfaceTooltipLayer : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double margin = 4;

    // The tip's top-left corner for an anchor: centred on it, kept `margin` inside every edge,
    // and `margin` from the top-left corner when the canvas is too small for that.
    static QPointF placement(const QPointF& anchor, const QSizeF& tip, const QSizeF& bounds);

    SurfaceTooltipLayer(TileHoverState* hover, const QSizeF& bounds, QGraphicsItem* parent = nullptr);

    void setBounds(const QSizeF& bounds);
    // The bubble while a tip shows; hidden otherwise.
    TileTooltipView* bubble() const { return bubble_; }

    QRectF boundingRect() const override { return QRectF(QPointF(), bounds_); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    void refresh();

    QPointer<TileHoverState> hover_;
    QSizeF bounds_;
    TileTooltipView* bubble_ = nullptr;
};

// One page dot of a surface: a 6-point circle in a 10 × 18 cell (across the axis) that takes
// the clicks (go to the page), the context menu ("Rename Page…") and the hover (the page's name,
// into the scene's tooltip state, once the dot has a place in the scene).
class SurfacePageDot : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    static constexpr double diameter = 6;
    static constexpr double along = 10;
    static constexpr double across = 18;
    static QSizeF cellSize(Qt::Orientation axis);

    SurfacePageDot(int index, bool current, Qt::Orientation axis, QGraphicsItem* parent = nullptr);

    int index() const { return index_; }
    bool current() const { return current_; }
    // The cell in the tooltip space (the scene); empty until placed in one.
    QRectF frameInSpace() const { return frameInSpace_; }

    QRectF boundingRect() const override { return QRectF(QPointF(), cellSize(axis_)); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void click();
    void setHovering(bool hovering);

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleLabel() const override;
    QAccessible::State accessibleState() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { click(); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void updateFrame();

    int index_;
    bool current_;
    Qt::Orientation axis_;
    QRectF frameInSpace_;
};

// The page indicator of the rail and the orbit: a dot per page along `axis`, or "3 / 7" for more
// than six pages, centred in the rectangle it is given.
class PageDots : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int maxDots = 6;
    // "3 / 7" with more than six pages, else nothing (dots).
    static std::optional<QString> counterText(int page, int count);

    PageDots(int page, int count, Qt::Orientation axis, QGraphicsItem* parent = nullptr);

    void setPage(int page, int count);
    void setRect(const QRectF& rect);
    QList<SurfacePageDot*> dots() const { return dots_; }

    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void rebuild();

    int page_;
    int count_;
    Qt::Orientation axis_;
    QRectF rect_;
    QList<SurfacePageDot*> dots_;
};

// What a child of a placed canvas can be told: the size its rectangle proposes.
class Placeable {
public:
    virtual ~Placeable() = default;
    virtual void setPlacedSize(const QSizeF& size) = 0;
};

// The container of a surface whose children sit at frames the surface computed: a child's
// top-left goes to the canvas origin plus its rectangle's, and a placeable child is offered the
// rectangle's size. A child without a rectangle sits at the origin with a zero size. No
// measuring of its own.
class PlacedCanvas : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double unspecifiedSide = 10;
    // The canvas's size for a proposal; an absent dimension is 10 points.
    static QSizeF sizeFor(std::optional<double> width, std::optional<double> height);

    explicit PlacedCanvas(QGraphicsItem* parent = nullptr);

    void propose(std::optional<double> width, std::optional<double> height);
    QSizeF size() const { return size_; }

    // Adds (or moves) `child` to `rect`; the canvas takes the child over.
    void place(QGraphicsItem* child, const QRectF& rect);
    std::optional<QRectF> placedRect(const QGraphicsItem* child) const;
    // Puts every child where its rectangle says.
    void layoutChildren();

    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QSizeF size_{unspecifiedSide, unspecifiedSide};
};
