/*
 * Reduces a wheel event to a signed scroll amount, decides whether it is worth a page turn, and
 * moves the shared tile store by one page. The time of the last flip persists between calls, so
 * one long gesture does not race through pages. handle does not consult overScrollingItem; a
 * caller that wants scrolling items to keep the wheel has to ask first.
 */
#include "deck/PageFlip.h"

#include "deck/FolderState.h"
#include "model/TileStore.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QWheelEvent>
#include <cmath>

namespace PageFlip {

int decide(const Scroll& scroll, bool folderOpen, double secondsSinceLastFlip)
{
    if (folderOpen || scroll.momentum)
        return 0;
    // The stronger axis wins, and a tie goes to dy.
    const double delta = std::abs(scroll.dx) > std::abs(scroll.dy) ? scroll.dx : scroll.dy;
    // One full wheel notch (1.0) passes, while a quarter notch from a fine-grained wheel does not.
    const double threshold = scroll.precise ? 10.0 : 0.5;
    const double pause = scroll.precise ? 0.45 : 0.12;
    if (std::abs(delta) <= threshold)
        return 0;
    if (secondsSinceLastFlip >= 0 && secondsSinceLastFlip <= pause)
        return 0;
    return delta < 0 ? 1 : -1;
}

Scroll scrollOf(const QWheelEvent& event)
{
    Scroll scroll;
    scroll.momentum = event.phase() == Qt::ScrollMomentum;
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull()) {
        scroll.precise = true;
        scroll.dx = pixels.x();
        scroll.dy = pixels.y();
    } else {
        // Qt reports 120 units for a standard wheel notch.
        scroll.dx = event.angleDelta().x() / 120.0;
        scroll.dy = event.angleDelta().y() / 120.0;
    }
    return scroll;
}

bool handle(const QWheelEvent& event)
{
    static QElapsedTimer sinceLastFlip;
    const double seconds = sinceLastFlip.isValid() ? sinceLastFlip.elapsed() / 1000.0 : -1;
    const bool folderOpen = FolderState::shared().openAddress().has_value();
    const int step = decide(scrollOf(event), folderOpen, seconds);
    if (step == 0)
        return false;
    // Restarted only on a flip, so ignored events do not prolong the pause.
    sinceLastFlip.start();
    TileStore& store = TileStore::shared();
    store.goToPage(store.currentPage() + step);
    return true;
}

bool overScrollingItem(const QWidget* widget, const QWheelEvent& event)
{
    if (!widget)
        return false;
    const auto* view = qobject_cast<const QGraphicsView*>(widget);
    if (!view)
        view = qobject_cast<const QGraphicsView*>(widget->parentWidget());
    if (!view)
        view = widget->window()->findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return false;
    // The global position is used because the event's local one is relative to whichever widget
    // received it.
    const QPoint local = view->viewport()->mapFromGlobal(event.globalPosition().toPoint());
    const auto items = view->scene()->items(view->mapToScene(local));
    return std::any_of(items.begin(), items.end(), [](const QGraphicsItem* item) {
        return item->isVisible() && item->data(scrollsItselfKey).toBool();
    });
}

}  // namespace PageFlip
