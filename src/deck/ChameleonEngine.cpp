/*
 * Derives one tint from the wallpaper and keeps it current. A slow timer and desktop switches call
 * sample(), which finds the picture's path and extracts its colour on a pool thread, then queues
 * the result to the main thread for publish(). The last path lets timer samples skip a picture
 * already handled, while forced samples read it again. stop() advances the epoch, so a result from
 * before it cannot bring the tint back.
 */
#include "deck/ChameleonEngine.h"

#include "platform/DesktopPicture.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>
#include <algorithm>

ChameleonEngine& ChameleonEngine::shared()
{
    static ChameleonEngine* engine = new ChameleonEngine;
    return *engine;
}

ChameleonEngine::ChameleonEngine(QObject* parent) : QObject(parent)
{
    timer_.setInterval(sampleIntervalMs);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { sample(false); });
}

void ChameleonEngine::start()
{
    if (timer_.isActive())
        return;
    sample(true);
    // This connection is made once and outlives stop(), so its slot checks the timer before
    // sampling.
    if (!watching_) {
        watching_ = true;
        auto& picture = platform::service<platform::DesktopPicture>();
        connect(&picture, &platform::DesktopPicture::desktopSwitched, this, [this] {
            if (timer_.isActive())
                sample(true);
        });
        picture.watchDesktopSwitches();
    }
    timer_.start();
}

void ChameleonEngine::stop()
{
    timer_.stop();
    ++epoch_;
    // With the path and tint both cleared, a later start() begins as if nothing had been sampled.
    lastPath_.clear();
    publish(std::nullopt);
}

void ChameleonEngine::sample(bool force)
{
    ++samplesStarted_;
    // The job works on copies, since these members belong to the main thread.
    const int epoch = epoch_;
    const QString last = force ? QString() : lastPath_;
    // The engine may be destroyed while the job runs. The result is therefore posted to the
    // application object, and this guarded pointer is tested only there, on the main thread.
    QPointer<ChameleonEngine> self(this);
    QThreadPool::globalInstance()->start([self, epoch, force, last] {
        const QString path = platform::service<platform::DesktopPicture>().currentPicturePath();
        // Only the path is compared, so a file rewritten under the same name is noticed at the
        // next forced sample.
        const bool unchanged = !force && !path.isEmpty() && path == last;
        std::optional<QColor> tint;
        if (!path.isEmpty() && !unchanged)
            tint = extractTint(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, epoch, path, unchanged, tint] {
                if (!self || self->epoch_ != epoch)
                    return;
                // An empty path keeps the current tint; sampled() is still sent.
                if (!path.isEmpty() && !unchanged) {
                    // Stored even when no tint was found, so a grey picture is not decoded again
                    // at each tick.
                    self->lastPath_ = path;
                    self->publish(tint);
                }
                emit self->sampled();
            },
            Qt::QueuedConnection);
    });
}

void ChameleonEngine::publish(const std::optional<QColor>& tint)
{
    if (tint == tint_)
        return;
    tint_ = tint;
    emit tintChanged();
}

std::optional<QColor> ChameleonEngine::extractTint(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Large pictures are decoded straight to a small size where the format allows it.
    const QSize size = reader.size();
    // The shorter side becomes 512: a 3840 x 2160 picture is read at 910 x 512.
    if (size.isValid() && size.width() > 512 && size.height() > 512)
        reader.setScaledSize(size.scaled(512, 512, Qt::KeepAspectRatioByExpanding));
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return extractTint(picture);
}

std::optional<QColor> ChameleonEngine::extractTint(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    // This format fixes the byte order as red, green, blue, alpha on any machine, which the x * 4
    // offsets below rely on.
    const QImage small = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                             .scaled(sampleSide, sampleSide, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    double W = 0, R = 0, G = 0, B = 0, S = 0;
    for (int y = 0; y < sampleSide; ++y) {
        const uchar* row = small.constScanLine(y);
        for (int x = 0; x < sampleSide; ++x) {
            const double r = row[x * 4] / 255.0;
            const double g = row[x * 4 + 1] / 255.0;
            const double b = row[x * 4 + 2] / 255.0;
            const double max = std::max({r, g, b});
            const double min = std::min({r, g, b});
            // Saturation as in HSV, with black taken as 0 to avoid dividing by zero. Bytes 200,
            // 150, 100 give 0.5 and so a weight of 0.25, while a grey pixel weighs nothing.
            const double s = max > 0 ? (max - min) / max : 0;
            const double w = s * s;
            W += w;
            R += r * w;
            G += g * w;
            B += b * w;
            S += s;
        }
    }
    const double pixels = double(sampleSide * sampleSide);
    // The mean saturation must exceed 0.06 for the picture to count as coloured. The test on W
    // also has to precede the divisions below.
    if (!(S / pixels > 0.06 && W > 0.001))
        return std::nullopt;
    const QColor mean = QColor::fromRgbF(float(R / W), float(G / W), float(B / W));
    float h = 0, s = 0, v = 0;
    mean.getHsvF(&h, &s, &v);
    // Qt reports a hue of -1 for a grey mean, which arises when opposite colours cancel out. Hue 0
    // gives the raised saturation below a colour to act on.
    if (h < 0)
        h = 0;
    // Keeps the tint from turning out too pale, harsh or dark: saturation 0.9 and value 0.95
    // become 0.8 and 0.72.
    return QColor::fromHsvF(h, std::clamp(s, 0.45f, 0.8f), std::clamp(v, 0.5f, 0.72f));
}
