#pragma once
#include <QRectF>
#include <QSizeF>
#include <functional>

class QGraphicsItem;
class QScreen;

// A surface as the share picture draws it: a fresh root item of its views (the caller owns it),
// its size, where it stands on its screen (y-up) and the margin kept around it.
struct ShareShot {
    std::function<QGraphicsItem*()> makeView;
    QSizeF size;
    QRectF frame;
    QScreen* screen = nullptr;
    double margin = 48;
};
