#pragma once

#include "model/DeckOptions.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPixmap>
#include <QVariantAnimation>
#include <optional>

class QPainter;

// The dark pane behind the deck and its edge. This desktop has no glass material of its own,
// so the layered imitation is drawn: a frosted fill, the wallpaper tint, a vertical shade, a top
// sheen and a soft highlight. Without a compositor nothing shows through, so the fill is an
// opaque dark instead of a translucent one.
namespace DeckGlass {

struct Look {
    bool editing = false;
    double opacity = 1;            // the pane's strength ("op")
    std::optional<QColor> tint;    // only while chameleon glass is on and there is a tint
    bool renderingStatic = false;
    bool compositor = true;
};

// The tint the glass uses: the engine's when chameleon glass is on, else none.
std::optional<QColor> effectiveTint(bool chameleonGlass, const std::optional<QColor>& engineTint);
QColor borderColour(const Look& look);
// The colour of the first layer of the pane (material, static black, or opaque fallback).
QColor baseFill(const Look& look);
// The look of the moment from the settings, the engine and the window system.
Look currentLook(bool editing, std::optional<double> opacity, bool renderingStatic);

void paintBackground(QPainter* painter, const QRectF& rect, double cornerRadius, const Look& look);
void paintEdge(QPainter* painter, const QRectF& rect, double cornerRadius, const Look& look);

}  // namespace DeckGlass

// Draws the pane (background) or its edge over an item's rectangle; follows the settings,
// the tint engine and the edit mode. Takes no clicks.
class DeckGlassItem : public QGraphicsObject {
    Q_OBJECT

public:
    enum class Part { background, edge };
    DeckGlassItem(Part part, double cornerRadius, QGraphicsItem* parent = nullptr);

    void setSize(const QSizeF& size);
    void setOpacityOverride(std::optional<double> opacity) { opacity_ = opacity; update(); }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    // Cross-fades from the look shown so far over `ms` (the tint 0.4 s, editing 0.2 s).
    void changeLook(int ms);
    void paintLook(QPainter* painter, const DeckGlass::Look& look) const;

    Part part_;
    double cornerRadius_;
    QSizeF size_;
    std::optional<double> opacity_;
    std::optional<DeckGlass::Look> shown_;
    QPixmap fadeFrom_;
    QVariantAnimation fade_;
};

using DeckGlassBackground = DeckGlassItem;
using DeckGlassEdge = DeckGlassItem;
