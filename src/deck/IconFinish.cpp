/*
 * Judges a picture by shrinking it to a small probe and counting half-transparent pixels. The
 * image matters on a key's first request alone; later ones get the stored answer.
 */
#include "deck/IconFinish.h"

#include <QHash>
#include <QPainter>

namespace IconFinish {

std::optional<double> softAlphaRatio(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage probe(64, 64, QImage::Format_RGBA8888_Premultiplied);
    if (probe.isNull())
        return std::nullopt;
    probe.fill(Qt::transparent);
    {
        QPainter p(&probe);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The copy drops its pixel ratio so that drawing works in plain pixels.
        QImage plain = image;
        plain.setDevicePixelRatio(1);
        p.drawImage(QRect(0, 0, 64, 64), plain);
    }
    int soft = 0;
    for (int y = 0; y < 64; ++y) {
        const uchar* row = probe.constScanLine(y);
        for (int x = 0; x < 64; ++x) {
            const double alpha = row[x * 4 + 3] / 255.0;
            if (alpha > 0.02 && alpha <= 0.85)
                ++soft;
        }
    }
    return soft / 4096.0;
}

bool needsShadow(const QImage& image, const QString& key)
{
    static QHash<QString, bool> cache;
    if (const auto hit = cache.constFind(key); hit != cache.constEnd())
        return *hit;
    const auto ratio = softAlphaRatio(image);
    // Of 4096 pixels, 266 soft ones still give a shadow and 267 do not. A null picture is
    // remembered as false.
    const bool answer = ratio && *ratio < 0.065;
    cache.insert(key, answer);
    return answer;
}

}  // namespace IconFinish
