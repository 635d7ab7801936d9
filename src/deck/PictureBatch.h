#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QTransform>

class QPainter;
class QPaintEngine;

// Many transformed pictures in one pass of a scene, drawn together. Each `add` takes the
// painter's transform, opacity and clip as they stand; `flush` then draws all of them onto the
// painter's pixels in the order they came, split into bands of rows that worker threads share.
// The pixels are exactly those of drawing each picture in turn: every band is drawn by Qt's own
// raster engine, only on another thread. Where the painter's device is not an image this
// process can write into (a printer, a picture, an image shared elsewhere), the pictures are
// drawn one after the other as usual.
//
// Whatever paints between two pictures that should come between them must flush first, and the
// pass must flush or discard before its painter ends.
class PictureBatch {
public:
    // Rows per band: fewer than Qt's raster engine hands to its own threads.
    static constexpr int bandRows = 64;

    PictureBatch() = default;
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

    // Queues `image` stretched over `target` (in the painter's current coordinates), smoothly
    // transformed and without antialiased edges: the image's outer ring should be clear. A
    // painter other than the one the queue is for (one painting a picture meanwhile) draws at
    // once.
    void add(QPainter* painter, const QRectF& target, const QImage& image);
    // Draws what is queued when `painter` is the one it is for.
    void flush(QPainter* painter);
    // Forgets what is queued, undrawn: a new pass begins.
    void discard();
    bool isEmpty() const { return entries_.isEmpty(); }

    // One picture drawn at once on this thread, as `add` would.
    static void draw(QPainter* painter, const QRectF& target, const QImage& image);

    // Threads that draw bands besides the calling one (at least none). Tests set it to compare.
    static int helperThreads();
    static void setHelperThreads(int count);

private:
    struct Entry {
        QImage image;
        QRectF target;
        QTransform device;  // target coordinates to device pixels
        qreal opacity = 1;
        QRegion clip;       // device pixels; empty for the whole device
        QRect box;          // device pixels the picture can touch
    };

    static QImage* sharedImage(QPainter* painter);

    QList<Entry> entries_;
    const QPaintEngine* engine_ = nullptr;  // the pass the entries belong to
    QImage* pixels_ = nullptr;
};
