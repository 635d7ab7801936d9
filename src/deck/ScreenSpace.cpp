/*
 * Converts rectangles between y-up desktop points and Qt's y-down geometry by flipping them about
 * the bottom edge of the primary screen, which is read afresh on each call.
 */
#include "deck/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace ScreenSpace {
namespace {

double baseline()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect g = primary->geometry();
    return g.y() + g.height();
}

}  // namespace

QRect toQt(const QRectF& frame)
{
    // With a baseline of 1080, a frame at y 100 with height 200 gets the top 1080 - 300 = 780.
    const double top = baseline() - (frame.y() + frame.height());
    return QRect(int(std::lround(frame.x())), int(std::lround(top)), int(std::lround(frame.width())),
                 int(std::lround(frame.height())));
}

QRectF fromQt(const QRect& g)
{
    return QRectF(g.x(), baseline() - (g.y() + g.height()), g.width(), g.height());
}

}  // namespace ScreenSpace
