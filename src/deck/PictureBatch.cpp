/*
 * Collects pictures together with the painter state they were added under, then blends them into
 * the target image in bands of 64 rows. The first queued picture ties the queue to one paint
 * engine and one image; add draws directly whatever cannot join that queue, and flush acts only
 * for the same pair. During a flush the calling thread and the pool's helpers claim bands from a
 * shared counter, and flush returns once all helpers have finished.
 */
#include "deck/PictureBatch.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<int>& helperCount()
{
    // One core is left for the calling thread, which draws bands too: 8 cores give 7 helpers, a
    // single core gives none.
    static std::atomic<int> count = std::clamp(QThread::idealThreadCount() - 1, 0, 7);
    return count;
}

QThreadPool& pool()
{
    static QThreadPool threads;
    return threads;
}

}  // namespace

int PictureBatch::helperThreads()
{
    return helperCount().load();
}

void PictureBatch::setHelperThreads(int count)
{
    helperCount() = qMax(0, count);
}

QImage* PictureBatch::sharedImage(QPainter* painter)
{
    // The band painters in flush blend with the default SourceOver, so a painter in another mode
    // cannot be queued.
    if (!painter || !painter->isActive() || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Bands are written through images over the same rows: no palette, and no other owner.
    if (image->depth() < 16 || !image->isDetached())
        return nullptr;
    return image;
}

void PictureBatch::draw(QPainter* painter, const QRectF& target, const QImage& image)
{
    // Qt's raster engine hands a blit of more than about a hundred rows to its worker threads;
    // for pictures this size the hand-over costs more than the work, so the picture goes out in
    // bands of fewer rows, each blended on this thread.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform world = painter->worldTransform();
    const QRectF box = world.mapRect(target);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const double step = bandRows / dpr;
    // Bands start on a whole device row so that their seams neither overlap nor leave a gap: at
    // ratio 2 a top of 10.3 becomes 10, and the bands follow every 32 units, which is 64 device
    // rows.
    for (double y = std::floor(box.top() * dpr) / dpr; y < box.bottom(); y += step) {
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setClipRect(QRectF(std::floor(box.left()) - 1, y, std::ceil(box.width()) + 3, step), Qt::IntersectClip);
        painter->setWorldTransform(world);
        painter->drawImage(target, image);
        painter->restore();
    }
    painter->restore();
}

void PictureBatch::add(QPainter* painter, const QRectF& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty() || painter->opacity() <= 0)
        return;
    QImage* pixels = sharedImage(painter);
    if (!pixels) {
        draw(painter, target, image);
        return;
    }
    if (entries_.isEmpty()) {
        engine_ = painter->paintEngine();
        pixels_ = pixels;
    } else if (painter->paintEngine() != engine_ || pixels != pixels_) {
        draw(painter, target, image);
        return;
    }
    Entry entry;
    entry.image = image;
    entry.target = target;
    entry.device = painter->deviceTransform();
    entry.opacity = painter->opacity();
    // The extra pixel on each side allows for smooth sampling and rounding at the edges.
    QRect box = entry.device.mapRect(target).toAlignedRect().adjusted(-1, -1, 1, 1) & pixels->rect();
    bool clipped = false;
    if (painter->hasClipping()) {
        painter->save();
        painter->resetTransform();
        // clipRegion answers in the painter's current coordinates; after the reset, the remaining
        // device transform takes them to device pixels.
        entry.clip = painter->deviceTransform().map(painter->clipRegion());
        painter->restore();
        clipped = true;
    }
    const QRegion system = painter->paintEngine()->systemClip();
    if (!system.isEmpty()) {
        entry.clip = clipped ? entry.clip & system : system;
        clipped = true;
    }
    if (clipped)
        box &= entry.clip.boundingRect();
    // This also drops entries whose clip came out empty, which flush would otherwise read as no
    // clip at all.
    if (box.isEmpty())
        return;
    entry.box = box;
    entries_.append(std::move(entry));
}

void PictureBatch::discard()
{
    entries_.clear();
    engine_ = nullptr;
    pixels_ = nullptr;
}

void PictureBatch::flush(QPainter* painter)
{
    // On a mismatch the queue stays as it is, so the painter it belongs to can still flush it.
    if (entries_.isEmpty() || sharedImage(painter) != pixels_ || painter->paintEngine() != engine_)
        return;
    const QList<Entry> entries = std::move(entries_);
    QImage* pixels = pixels_;
    discard();

    QRect all;
    for (const Entry& entry : entries)
        all |= entry.box;
    if (all.isEmpty())
        return;
    // constBits never detaches, so the strips write into the painter's own rows and not into a
    // copy.
    uchar* bits = const_cast<uchar*>(pixels->constBits());
    const qsizetype stride = pixels->bytesPerLine();
    const int width = pixels->width();
    const QImage::Format format = pixels->format();
    // Rounds up: 130 rows make 3 bands of 64, 64 and 2.
    const int bands = (all.height() + bandRows - 1) / bandRows;

    // Each band number is handed out once, so no two threads write the same row.
    std::atomic<int> next = 0;
    auto drawBands = [&] {
        for (;;) {
            const int b = next.fetch_add(1);
            if (b >= bands)
                return;
            const int top = all.top() + b * bandRows;
            const QRect band(0, top, width, qMin(bandRows, all.bottom() + 1 - top));
            QImage strip(bits + top * stride, width, band.height(), stride, format);
            QPainter p(&strip);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QTransform up = QTransform::fromTranslate(0, -top);
            for (const Entry& entry : entries) {
                if (!entry.box.intersects(band))
                    continue;
                const QRegion clip = entry.clip.isEmpty() ? QRegion(band) : entry.clip & band;
                if (clip.isEmpty())
                    continue;
                // The clip is taken in the transform of the moment: the band's pixels.
                p.resetTransform();
                p.setClipRegion(clip.translated(0, -top));
                p.setOpacity(entry.opacity);
                // The entry's transform applies first, then the shift: device row 150 in a band
                // starting at 128 lands on strip row 22.
                p.setTransform(entry.device * up);
                p.drawImage(entry.target, entry.image);
            }
        }
    };
    const int helpers = qMin(helperThreads(), bands - 1);
    QSemaphore done;
    for (int i = 0; i < helpers; ++i)
        pool().start([&] {
            drawBands();
            done.release();
        });
    drawBands();
    // The helpers use this function's locals by reference, so it must not return before each has
    // released.
    done.acquire(helpers);
}
