#pragma once

#include "deck/SceneAccess.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <QPointF>
#include <functional>
#include <optional>

// The press layer over a tile: tells a click from an edit-mode drag and drives the drag in
// the edit-mode state. Outside edit mode every press ends in a click on release, wherever the
// pointer went; while editing, a move of more than 3 points starts a drag of this tile instead.
// Positions are scene coordinates, which are the deck window's content with a top-left origin.
// Every style's tile cell has one, so it is also the tile's button for assistive technology.
struct Tile;

class TileMouseLayer : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    // More than this many points from the press starts a drag (strictly greater).
    static constexpr double dragThreshold = 3.0;

    explicit TileMouseLayer(QGraphicsItem* parent = nullptr);

    // What the layer reports: the slot it belongs to, the click, the press state.
    void setSlot(int page, int index, std::optional<int> child);
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    void setOnPressChange(std::function<void(bool)> onPressChange) { onPressChange_ = std::move(onPressChange); }
    // The item's tool tip; an empty text sets none.
    void setTooltip(const QString& tooltip);
    // The hit area, in the layer's coordinates.
    void setShape(const QPainterPath& shape);

    int page() const { return page_; }
    int index() const { return index_; }
    std::optional<int> child() const { return child_; }
    bool pendingClick() const { return pendingClick_; }

    // Whether a move from `down` to `now` starts a drag.
    static bool exceedsThreshold(const QPointF& down, const QPointF& now);

    // The tile as a button: named by its label (else its action's name), described by its
    // tooltip text where that says more; an empty slot only while the layout is edited.
    static QString accessibleLabelOf(const Tile& tile);
    static QString accessibleDescriptionOf(const Tile& tile);
    QString accessibleLabel() const override;
    QString accessibleDescription() const override;
    QAccessible::State accessibleState() const override;
    bool accessibleHidden() const override;
    bool hasAccessiblePress() const override { return bool(onClick_); }
    void accessiblePress() override;
    // The holder's keyboard selection, as assistive technology is told it.
    void setAccessibleSelected(bool selected) { accessibleSelected_ = selected; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return shape_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // The press, move and release, as the mouse handlers run them (also for tests).
    void press(const QPointF& scenePos);
    void move(const QPointF& scenePos);
    void release();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void pressChanged(bool pressed);
    QSizeF deckSize() const;
    Tile tile() const;

    int page_ = 0;
    int index_ = 0;
    std::optional<int> child_;
    std::function<void()> onClick_;
    std::function<void(bool)> onPressChange_;
    bool pendingClick_ = false;
    bool accessibleSelected_ = false;
    QPointF downLocation_;
    QPainterPath shape_;
};
