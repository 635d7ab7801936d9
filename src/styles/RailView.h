#pragma once
#include "styles/RailModel.h"
#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <functional>

class PageDots;
class PlacedCanvas;
class QVariantAnimation;
class SpringAnimator;
class StyleTileView;

// The rail's glass strip: the deck's glass in its resting look, radius 22, with the surface
// menu as its context menu.
class RailStrip : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 22;
    explicit RailStrip(QGraphicsItem* parent = nullptr);
    void setSize(const QSizeF& size);
    QRectF boundingRect() const override { return {QPointF(), size_}; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QSizeF size_;
};

// The dashed "plus" shown in the first tile place of an empty page: a click turns on Edit
// Layout.
class RailEmptySlot : public QGraphicsObject {
    Q_OBJECT

public:
    RailEmptySlot(double side, std::function<void(bool)> onHover, QGraphicsItem* parent = nullptr);
    void setSide(double side);
    double side() const { return side_; }
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    void click();
    QRectF boundingRect() const override { return {0, 0, side_, side_}; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { setHovering(true); }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { setHovering(false); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    double side_;
    std::function<void(bool)> onHover_;
    bool hovering_ = false;
};

// The root of the rail panel's scene, in the panel's content coordinates: the strip, the page
// dots or the open folder's back control, a cell per entry (or the empty-page slot), and the
// rule and band slot while the band shows. A tucked rail's content slides out of the panel
// towards its edge, or fades in place under Reduce Motion.
class RailView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int tuckMs = 180;    // ease-in
    static constexpr int revealMs = 200;  // ease-out
    static constexpr double hoverResponse = 0.25;
    static constexpr double hoverDamping = 0.7;
    static inline const QColor ruleColor = QColor(255, 255, 255, 64);

    // The compact band for a rail on `edge`, made by whoever provides one; none leaves the
    // slot the layout reserves empty.
    using BandFactory = std::function<QGraphicsItem*(RailEdge edge)>;
    static void setBandFactory(BandFactory factory);

    explicit RailView(RailModel* model, QGraphicsItem* parent = nullptr);
    ~RailView() override;

    RailModel* model() const { return model_; }
    // Ends a running tuck or reveal where it was going (also what a still picture wants).
    void finishAnimations();

    // What is drawn now, for tests and the share picture.
    RailStrip* strip() const { return strip_; }
    QGraphicsObject* dotsItem() const { return dots_; }
    QList<StyleTileView*> cells() const;
    StyleTileView* cellFor(qint64 entryId) const { return cells_.value(entryId); }
    RailEmptySlot* emptySlot() const { return empty_; }
    QGraphicsItem* rule() const { return rule_; }
    QGraphicsItem* bandItem() const { return band_; }
    QGraphicsObject* content() const;

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    void rebuild();
    void rebuildDots();
    void rebuildTiles();
    void rebuildBand();
    void updateHover();
    void applyTucked(bool animated);
    void setTuckProgress(double progress);

    RailModel* model_;
    PlacedCanvas* canvas_;
    RailStrip* strip_;
    QGraphicsObject* dots_ = nullptr;
    QHash<qint64, StyleTileView*> cells_;
    QHash<qint64, SpringAnimator*> boosts_;
    RailEmptySlot* empty_ = nullptr;
    QGraphicsRectItem* rule_ = nullptr;
    QGraphicsItem* band_ = nullptr;
    std::optional<RailEdge> bandEdge_;
    QVariantAnimation* tuck_;
    double tuckProgress_ = 0;  // 0 shown, 1 tucked
};
