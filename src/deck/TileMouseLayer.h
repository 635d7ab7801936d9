#pragma once

#include <QGraphicsObject>
#include <QPainterPath>
#include <QPointF>
#include <functional>
#include <optional>

// The press layer over a tile: tells a click from an edit-mode drag and drives the drag in
// the edit-mode state. Outside edit mode every press ends in a click on release, wherever the
// pointer went; while editing, a move of more than 3 points starts a drag of this tile instead.
// Positions are scene coordinates, which are the deck window's content with a top-left origin.
class TileMouseLayer : public QGraphicsObject {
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

    int page_ = 0;
    int index_ = 0;
    std::optional<int> child_;
    std::function<void()> onClick_;
    std::function<void(bool)> onPressChange_;
    bool pendingClick_ = false;
    QPointF downLocation_;
    QPainterPath shape_;
};
