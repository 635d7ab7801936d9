/*
 * Holds the current router and relays its activeChanged through the lasting StyleRoute, so
 * listeners connect once and stay connected when the router is replaced.
 */
#include "actions/StyleRouter.h"

namespace {

StyleRouter*& current()
{
    static StyleRouter* router = nullptr;
    return router;
}

}  // namespace

StyleRouter* StyleRouter::shared()
{
    return current();
}

void StyleRouter::setShared(StyleRouter* router)
{
    StyleRouter*& now = current();
    if (now == router)
        return;
    StyleRoute& route = StyleRoute::shared();
    if (now)
        QObject::disconnect(now, &StyleRouter::activeChanged, &route, &StyleRoute::activeChanged);
    now = router;
    if (!router)
        return;
    QObject::connect(router, &StyleRouter::activeChanged, &route, &StyleRoute::activeChanged);
    // Emitted after the pointer is set, so listeners that ask for the shared router find the new
    // one.
    emit route.activeChanged();
}

StyleRoute& StyleRoute::shared()
{
    // Never destroyed: the coordinator lets go of the route while statics are torn down.
    static StyleRoute* route = new StyleRoute;
    return *route;
}
