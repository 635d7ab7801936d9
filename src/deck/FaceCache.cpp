#include "deck/FaceCache.h"

#include <QPainter>
#include <cmath>

FaceCache& FaceCache::shared()
{
    static FaceCache cache;
    return cache;
}

// Room for a few pages of large faces at a device pixel ratio of 2 (cost in kilobytes): about
// 120 faces of 184 x 184 pixels, a screenful of the largest style.
FaceCache::FaceCache() : cache_(16 * 1024) {}

QPixmap FaceCache::picture(const QString& contentKey, const QSizeF& size, qreal devicePixelRatio,
                           const std::function<void(QPainter*)>& paint)
{
    const QString key = QStringLiteral("%1|%2x%3@%4")
                            .arg(contentKey)
                            .arg(size.width(), 0, 'f', 2)
                            .arg(size.height(), 0, 'f', 2)
                            .arg(devicePixelRatio, 0, 'f', 2);
    if (const QPixmap* hit = cache_.object(key))
        return *hit;
    ++misses_;
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        paint(&painter);
    }
    const int cost = std::max(1, int(qint64(pixels.width()) * pixels.height() * 4 / 1024));
    cache_.insert(key, new QPixmap(pixmap), cost);
    if (span_ > 0)
        madeInSpan_.insert(key, span_);
    return pixmap;
}

void FaceCache::clear()
{
    cache_.clear();
    madeInSpan_.clear();
}

quint64 FaceCache::markSpan()
{
    span_ = ++lastSpan_;
    return span_;
}

void FaceCache::dropMadeSince(quint64 mark)
{
    for (auto it = madeInSpan_.begin(); it != madeInSpan_.end();) {
        if (it.value() >= mark) {
            cache_.remove(it.key());
            it = madeInSpan_.erase(it);
        } else {
            ++it;
        }
    }
    // Pictures made from now on belong to no span until the next mark.
    if (span_ >= mark)
        span_ = 0;
}
