/*
 * Builds rounded outlines, fills and soft shadows for a QPainter. Both shadow routines follow one
 * path: draw a shape into an alpha mask padded by shadowMargin, soften it with blurAlpha, then
 * flood the result with the shadow colour through its alpha. drawRoundedShadow keeps the finished
 * picture in a process-wide cache and paints it, while shadowOf returns a new picture and leaves
 * placing it to the caller. Masks and blurs work in device pixels, but the painter takes logical
 * positions, so margins are divided by the device pixel ratio before drawing.
 */
#include "deck/Materials.h"

#include <QCache>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace Materials {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    // The rectangle must not have a negative side: std::clamp needs an upper bound no lower than
    // 0.
    const qreal r = std::clamp(radius, 0.0, half);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner leaves its edges 1.28 r from the corner point and meets the circle of radius
    // r at 45°, through two cubic segments that bend in more gently than a circular arc. Where
    // the sides are too short for that reach, the corner shrinks with them.
    const qreal reach = std::min(r * 1.28, half);
    // In a 100 by 40 rectangle, radius 10 gives reach 12.8 and k 10, while radius 20 is capped at
    // reach 20 and k 15.625.
    const qreal k = reach / 1.28;
    // Clockwise from the top right; the two direction tables below are indexed in the same order.
    const QPointF corners[4] = {rect.topRight(), rect.bottomRight(), rect.bottomLeft(), rect.topLeft()};
    const QPointF back[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};   // from the corner along the edge before
    const QPointF ahead[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};  // from the corner along the edge after
    // Starts just past the top-left corner, exactly where the last corner's curve ends, so closing
    // the path adds no visible edge.
    path.moveTo(rect.topLeft() + QPointF(reach, 0));
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i], e1 = back[i], e2 = ahead[i];
        path.lineTo(c + e1 * reach);
        // The first control point lies on the edge, so the curve leaves it without a kink. The
        // segment ends on the corner's diagonal, 0.2929 k (1 - 1/√2) along both edges, and the
        // next one mirrors it with e1 and e2 swapped.
        path.cubicTo(c + e1 * (reach - 0.64 * k), c + e1 * (0.434 * k) + e2 * (0.1515 * k),
                     c + e1 * (0.2929 * k) + e2 * (0.2929 * k));
        path.cubicTo(c + e1 * (0.1515 * k) + e2 * (0.434 * k), c + e2 * (reach - 0.64 * k), c + e2 * reach);
    }
    path.closeSubpath();
    return path;
}

QColor materialColor(Material material)
{
    // The deck is always drawn in the dark scheme: its materials are dark translucent greys.
    switch (material) {
    case Material::ultraThin: return QColor(60, 60, 66, 92);
    case Material::thin: return QColor(52, 52, 58, 140);
    case Material::regular: return QColor(40, 40, 46, 200);
    case Material::hud: return QColor(28, 28, 32, 224);
    }
    // Reached only by a value outside the enumeration, which is drawn as regular.
    return QColor(40, 40, 46, 200);
}

void fillMaterial(QPainter* painter, const QPainterPath& shape, Material material)
{
    painter->fillPath(shape, materialColor(material));
}

QLinearGradient verticalGradient(const QRectF& rect, const QGradientStops& stops)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setStops(stops);
    return g;
}

void fillVertical(QPainter* painter, const QPainterPath& shape, const QRectF& rect, const QGradientStops& stops)
{
    // The gradient spans rect, not the shape's own bounds; parts of the shape above or below rect
    // take the nearest end colour.
    painter->fillPath(shape, verticalGradient(rect, stops));
}

// Interpolates each RGB channel separately after clamping the fraction to 0..1; the alpha of
// toward is ignored. Black toward white by 0.25 gives 0.25 in each channel.
QColor blend(const QColor& color, const QColor& toward, qreal fraction)
{
    const QColor a = color.toRgb();
    const QColor b = toward.toRgb();
    const qreal f = std::clamp(fraction, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f), a.alphaF());
}

// The result is in device pixels. Radius 4 at ratio 2 gives 24 + 1 = 25, which holds the 24 pixels
// that three passes of box radius 8 spread.
int shadowMargin(const Shadow& shadow, qreal devicePixelRatio)
{
    return int(std::ceil(shadow.radius * 3 * devicePixelRatio)) + 1;
}

void blurAlpha(QImage& image, qreal sigma)
{
    if (sigma <= 0.1 || image.isNull())
        return;
    if (image.format() != QImage::Format_Alpha8)
        image = image.convertToFormat(QImage::Format_Alpha8);
    // Three box blurs of width w approximate a Gaussian with sigma² = (w² - 1) / 4.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();  // one detach, not one per pixel
    const qsizetype stride = image.bytesPerLine();
    // Each row or column is copied here first, because the pass overwrites pixels whose old values
    // the moving window still has to subtract.
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        const qsizetype step = horizontal ? 1 : stride;
        const int window = 2 * radius + 1;
        for (int i = 0; i < count; ++i) {
            uchar* start = horizontal ? bits + i * stride : bits + i;
            for (int j = 0; j < length; ++j)
                line[j] = start[j * step];
            int sum = 0;
            // Pixels outside the image count as 0, so alpha fades towards the borders; the shadow
            // routines pad their masks for this reason.
            for (int j = -radius; j <= radius; ++j)
                sum += (j >= 0 && j < length) ? line[j] : 0;
            for (int j = 0; j < length; ++j) {
                start[j * step] = uchar(sum / window);
                const int out = j - radius;
                const int in = j + radius + 1;
                // Sliding the sum costs the same for any radius. With radius 4, going from pixel 0
                // to 1 adds line[5] and drops line[-4], which counts as 0.
                sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
    }
}

void blurImage(QImage& image, qreal sigma)
{
    if (sigma <= 0.1 || image.isNull())
        return;
    // Averaging premultiplied channels weights colour by alpha, so the colour of transparent
    // pixels does not bleed into their neighbours.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height();
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    // Counted in pixels, not bytes, because bits is a QRgb pointer here.
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    std::vector<QRgb> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        const qsizetype step = horizontal ? 1 : stride;
        const int window = 2 * radius + 1;
        // Repeating the edge pixels keeps an opaque image opaque right up to its borders.
        const auto at = [&](int j) { return line[std::clamp(j, 0, length - 1)]; };
        for (int i = 0; i < count; ++i) {
            QRgb* start = horizontal ? bits + i * stride : bits + i;
            for (int j = 0; j < length; ++j)
                line[j] = start[j * step];
            int a = 0, r = 0, g = 0, b = 0;
            for (int j = -radius; j <= radius; ++j) {
                const QRgb p = at(j);
                a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
            }
            for (int j = 0; j < length; ++j) {
                // All four sums share one divisor, so no colour channel ends up above alpha and
                // the pixel stays valid premultiplied data.
                start[j * step] = qRgba(r / window, g / window, b / window, a / window);
                const QRgb in = at(j + radius + 1);
                const QRgb out = at(j - radius);
                a += qAlpha(in) - qAlpha(out);
                r += qRed(in) - qRed(out);
                g += qGreen(in) - qGreen(out);
                b += qBlue(in) - qBlue(out);
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
    }
}

namespace {
struct MaskKey {
    // Sizes are whole device pixels; corner and blur are eighths of a device pixel, so a corner of
    // 6 at ratio 1.5 is stored as 72.
    int w, h, corner, blur;
    QRgb color;
    bool operator==(const MaskKey&) const = default;
};
size_t qHash(const MaskKey& k, size_t seed = 0) { return qHashMulti(seed, k.w, k.h, k.corner, k.blur, k.color); }

QCache<MaskKey, QImage>& maskCache()
{
    // Insertions are charged their size in bytes, and QCache drops the least recently used
    // pictures once the total passes this limit.
    static QCache<MaskKey, QImage> cache(16 * 1024 * 1024);  // bytes of shadow pictures
    return cache;
}
}  // namespace

void drawRoundedShadow(QPainter* painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow)
{
    if (!shadow.isVisible() || rect.isEmpty())
        return;
    const qreal dpr = std::max<qreal>(1, painter->device() ? painter->device()->devicePixelRatioF() : 1);
    const QSize px(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr)));
    const int margin = shadowMargin(shadow, dpr);
    const MaskKey key{px.width(), px.height(), int(std::lround(cornerRadius * dpr * 8)), int(std::lround(shadow.radius * dpr * 8)),
                      shadow.color.rgba()};
    // The tinted, blurred shadow is kept whole, so a repeated face only blits it.
    QImage* cached = maskCache().object(key);
    if (!cached) {
        QImage mask(px + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
        mask.fill(0);
        {
            // The inner scope ends the painter before blurAlpha reads and rewrites the mask's
            // pixels.
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(continuousRoundedRect(QRectF(margin, margin, px.width(), px.height()), cornerRadius * dpr), Qt::black);
        }
        blurAlpha(mask, shadow.radius * dpr);
        auto* tinted = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted->fill(Qt::transparent);
        {
            QPainter p(tinted);
            p.drawImage(0, 0, mask);
            // SourceIn keeps the fill only where the mask left alpha and multiplies the two: mask
            // alpha 128 under a colour of alpha 128 leaves about 64.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(tinted->rect(), shadow.color);
        }
        // Set after painting, so that the mask and the fill above are laid down pixel for pixel.
        tinted->setDevicePixelRatio(dpr);
        const int cost = int(tinted->sizeInBytes());
        // The cache owns tinted once it is inserted and deletes it at once if its cost exceeds the
        // whole limit. This shallow copy keeps the pixels alive for the draw below.
        const QImage copy = *tinted;
        maskCache().insert(key, tinted, cost);
        const QPointF origin = rect.topLeft() + shadow.offset - QPointF(margin / dpr, margin / dpr);
        painter->drawImage(origin, copy);
        return;
    }
    const QPointF origin = rect.topLeft() + shadow.offset - QPointF(margin / dpr, margin / dpr);
    painter->drawImage(origin, *cached);
}

// The returned picture is larger than the input by the margin on all four sides. The margin is
// reported in device pixels, and a null pointer skips the report.
QImage shadowOf(const QImage& picture, const Shadow& shadow, int* margin)
{
    const int m = shadowMargin(shadow, picture.devicePixelRatio());
    if (margin)
        *margin = m;
    QImage mask(picture.size() + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        QImage plain = picture;
        // Ratio 1 makes the painter copy pixel for pixel; the caller's picture keeps its own
        // ratio.
        plain.setDevicePixelRatio(1);
        p.drawImage(m, m, plain);
    }
    blurAlpha(mask, shadow.radius * picture.devicePixelRatio());
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), shadow.color);
    // The painter would otherwise stay active on the image until the function returns.
    p.end();
    tinted.setDevicePixelRatio(picture.devicePixelRatio());
    return tinted;
}

}  // namespace Materials
