#pragma once

#include <QCache>
#include <QHash>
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
    // the pictures made from now on carry the returned mark. dropMadeSince() lets go of those
    // of that span and of later ones, and ends the span.
    quint64 markSpan();
    void dropMadeSince(quint64 mark);
    // Painted pictures since the start, for tests and the bench.
    int misses() const { return misses_; }

private:
    FaceCache();
    QCache<QString, QPixmap> cache_;
    quint64 span_ = 0;  // the span pictures are made in now; 0: none
    quint64 lastSpan_ = 0;
    // The keys of pictures made since a mark, with their span: looked up in the cache they
    // would each become its most recently used.
    QHash<QString, quint64> madeInSpan_;
    int misses_ = 0;
};
