#pragma once

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// Painting helpers shared by faces, plates, bubbles and glass, so they all look alike.
namespace Materials {

// A rounded rectangle with continuous ("squircle") corners: the curve leaves the straight
// edge gradually instead of at a tangent point. `radius` is the nominal corner radius.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The frosted materials, drawn as translucent fills (the real blur of what lies behind needs
// the compositor; over a glass window these read the same).
enum class Material { ultraThin, thin, regular, hud };
QColor materialColor(Material material);
void fillMaterial(QPainter* painter, const QPainterPath& shape, Material material);

// A top-to-bottom linear gradient over `rect` with the given stops.
QLinearGradient verticalGradient(const QRectF& rect, const QGradientStops& stops);
void fillVertical(QPainter* painter, const QPainterPath& shape, const QRectF& rect, const QGradientStops& stops);

// The colour `fraction` of the way from `color` to `toward` (alpha kept).
QColor blend(const QColor& color, const QColor& toward, qreal fraction);

// A soft shadow: the shape's alpha mask blurred by `radius` (a Gaussian of that standard
// deviation, as the view framework's shadow radius), tinted `color`, drawn offset by `offset`.
struct Shadow {
    QColor color = QColor(0, 0, 0, 0);
    qreal radius = 0;
    QPointF offset;
    bool isVisible() const { return color.alpha() > 0; }
};

// The shadow of a rounded rectangle (radius 0: a plain rectangle; radius ≥ half the side:
// a circle or capsule). The blurred mask is cached per size, corner, blur and device pixel
// ratio, so repeated faces only blit it.
void drawRoundedShadow(QPainter* painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow);
// The shadow of any picture's alpha (icons drawn bare), blurred and tinted; not cached.
QImage shadowOf(const QImage& picture, const Shadow& shadow, int* margin);

// Blurs the alpha of `image` in place (three box passes ≈ a Gaussian of `sigma` pixels).
void blurAlpha(QImage& image, qreal sigma);
// Blurs all four channels of `image` in place (converted to premultiplied ARGB32), the same
// three box passes; beyond its edges the image's edge pixels are taken as repeated outward.
void blurImage(QImage& image, qreal sigma);

// How many pixels a shadow spreads beyond its shape.
int shadowMargin(const Shadow& shadow, qreal devicePixelRatio = 1);

}  // namespace Materials
