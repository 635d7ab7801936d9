#include "actions/WindowSnap.h"

#include <cmath>

namespace WindowSnap {

QRectF frame(Position position, const QRectF& r)
{
    if (position == Position::full)
        return r;
    const qreal midX = r.x() + 0.5 * r.width();
    const qreal midY = r.y() + 0.5 * r.height();
    // std::round rounds halves away from zero.
    const qreal height = std::round(0.86 * r.height());
    const qreal y = std::round(midY - 0.5 * height);
    switch (position) {
    case Position::left:
        return {r.x(), y, std::floor(0.5 * r.width()), height};
    case Position::right: {
        const qreal width = std::floor(0.5 * r.width());
        return {r.x() + r.width() - width, y, width, height};
    }
    case Position::centre: {
        const qreal width = std::round(0.68 * r.width());
        return {std::round(midX - 0.5 * width), y, width, height};
    }
    case Position::full:
        break;
    }
    return r;
}

std::optional<qsizetype> screenContaining(const QRectF& rect, const QList<QRectF>& screenFrames,
                                          std::optional<qsizetype> mainScreen)
{
    qsizetype best = -1;
    qreal bestArea = -1;
    for (qsizetype i = 0; i < screenFrames.size(); ++i) {
        const QRectF overlap = screenFrames.at(i).intersected(rect);
        const qreal area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0 && bestArea > 0)
        return best;
    if (mainScreen && *mainScreen >= 0 && *mainScreen < screenFrames.size())
        return mainScreen;
    if (!screenFrames.isEmpty())
        return 0;
    return std::nullopt;
}

QRectF flipped(const QRectF& rect, qreal top)
{
    return {rect.x(), top - rect.y() - rect.height(), rect.width(), rect.height()};
}

void startTrackingFrontmost() {}

void snap(Position) {}

}  // namespace WindowSnap
