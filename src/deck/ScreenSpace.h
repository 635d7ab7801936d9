#pragma once

#include <QRect>
#include <QRectF>

// The desktop's frames in y-up points: a bottom-left origin with y upwards, measured from the
// bottom edge of the primary screen (0 without one). The panel and the surfaces compute in
// these and turn them into Qt's coordinates only where a window is placed.
namespace ScreenSpace {

QRect toQt(const QRectF& frame);
QRectF fromQt(const QRect& geometry);

}  // namespace ScreenSpace
