/*
 * Moves the focused window of the frontmost application to a part of its screen. snap picks the
 * application, falling back on the one that noteFrontmost last stored when this program itself is
 * in front. It then converts screen and window rectangles with flipped, picks a screen with
 * screenContaining, gets the target from frame and converts that back. startTrackingFrontmost has
 * to run earlier for the fallback to have a value.
 */
#include "actions/WindowSnap.h"

#include "platform/Log.h"
#include "platform/Applications.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace WindowSnap {
namespace {

// Main thread only.
std::optional<platform::RunningApplication> lastOther;
bool tracking = false;

void log(const QString& message)
{
    logLine(QStringLiteral("Pallavoro snap: "), message);
}

void noteFrontmost()
{
    const auto front = platform::service<platform::Applications>().frontmostApplication();
    // This process is skipped, so the application used before it came to the front stays
    // remembered.
    if (front && front->pid != QCoreApplication::applicationPid())
        lastOther = front;
}

}  // namespace

// The area r is the usable part of a screen. For one of 1440 by 900 at the origin, the height is
// 774 and y is 63 for all but full; left and right are 720 wide at x 0 and 720, and centre is 979
// wide at x 231, rounded up from 230.5.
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
        // Measured from the right edge, so an odd width leaves its spare column in the middle:
        // with 1441, both halves are 720 wide and the right one starts at 721.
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

// Gives the index of the frame that shares the largest area with rect; on a tie the earlier one
// wins. Without any overlap it falls back on mainScreen if that index is in range, then on 0, and
// has no value just for an empty list.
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

// Its own inverse for the same top, so it serves both directions: with top 900, a rectangle at y
// 100 and 200 high goes to y 600, and from there back to 100.
QRectF flipped(const QRectF& rect, qreal top)
{
    return {rect.x(), top - rect.y() - rect.height(), rect.width(), rect.height()};
}

void startTrackingFrontmost()
{
    if (tracking)
        return;
    tracking = true;
    // The signal reports later changes only, so the application in front now is noted here.
    noteFrontmost();
    QObject::connect(&platform::service<platform::WindowSystem>(),
                     &platform::WindowSystem::activeWindowChanged, QCoreApplication::instance(),
                     [] { noteFrontmost(); });
}

void snap(Position position)
{
    auto& windowSystem = platform::service<platform::WindowSystem>();
    if (!windowSystem.isAccessTrusted()) {
        // Never under X11, which always grants window access.
        log(QStringLiteral("no Accessibility access, prompting"));
        windowSystem.requestAccess();
        return;
    }

    auto target = platform::service<platform::Applications>().frontmostApplication();
    if (!target || target->pid == QCoreApplication::applicationPid())
        target = lastOther;
    if (!target) {
        log(QStringLiteral("no target app (frontmost is Pallavoro and nothing tracked yet)"));
        return;
    }

    const auto window = windowSystem.focusedWindow(target->pid);
    if (!window) {
        const QString name = target->name.isEmpty() ? QStringLiteral("?") : target->name;
        log(QStringLiteral("no focused window for %1 (AXError 0)").arg(name));
        return;
    }

    // Screens and windows come in Qt's top-left coordinates; the frames are worked out in snap
    // space, whose origin is the bottom-left of the first screen.
    const QList<QScreen*> screens = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::screens() : QList<QScreen*>();
    // The bottom edge of the first screen in Qt's coordinates; all conversions below must use this
    // same value.
    const qreal top = screens.isEmpty() ? 0 : QRectF(screens.first()->geometry()).y()
                                                  + screens.first()->geometry().height();
    QList<QRectF> screenFrames;
    std::optional<qsizetype> mainScreen;
    for (const QScreen* screen : screens) {
        if (screen == QGuiApplication::primaryScreen())
            mainScreen = screenFrames.size();
        // Appended in the order of screens, so an index into this list also fits screens.at below.
        screenFrames.append(flipped(QRectF(screen->geometry()), top));
    }
    // Without a readable frame no screen is chosen, not even the main one, and the window stays
    // where it is.
    const auto current = windowSystem.frameGeometry(window->id);
    const auto screenIndex =
        current ? screenContaining(flipped(QRectF(*current), top), screenFrames, mainScreen)
                : std::nullopt;
    if (!screenIndex) {
        log(QStringLiteral("couldn't read the window's frame"));
        return;
    }

    // The screen was chosen by its full geometry, but the window is fitted into the available
    // part, which leaves out panels and docks that reserve space.
    const QRectF visible = flipped(QRectF(screens.at(*screenIndex)->availableGeometry()), top);
    const QRectF targetFrame = frame(position, visible);
    windowSystem.setFrameGeometry(window->id, flipped(targetFrame, top).toRect());
}

}  // namespace WindowSnap
