#pragma once

#include <QCache>
#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;

// Pictures of faces that repeat (the same symbol, builder or picture face at the same size),
// keyed by the face's content, its size and the device pixel ratio. Main thread.
class FaceCache {
public:
    static FaceCache& shared();

    // The picture under the key, painting it with `paint` (in device-independent pixels, on
    // a transparent `size` canvas at `devicePixelRatio`) when it is not cached yet.
    QPixmap picture(const QString& contentKey, const QSizeF& size, qreal devicePixelRatio,
                    const std::function<void(QPainter*)>& paint);

    void clear();
    int count() const { return int(cache_.count()); }

    // Starts a span of pictures that can be let go of together (those of one style's surface):
    // the pictures made from now on carry the returned mark until dropMadeSince() lets them go.
    quint64 markSpan();
    void dropMadeSince(quint64 mark);
    // Painted pictures since the start, for tests and the bench.
    int misses() const { return misses_; }

private:
    FaceCache();
    struct Entry {
        QPixmap pixmap;
        quint64 span = 0;
    };
    QCache<QString, Entry> cache_;
    quint64 span_ = 0;
    int misses_ = 0;
};
