#pragma once

#include "model/DeckOptions.h"
#include "model/Tile.h"

#include <QObject>

// What asks the coordinator to bring the deck up, put it away, or react to a tile that ran.
enum class RouteEvent { toggle, show, dismiss };

// The style coordinator (styles/) as the folders below it reach it: the runner puts away what a
// tile ran from, the hot keys bring the deck up, pop a style out and open folders, and the
// desktop deck and its band follow the style on screen. The run's one is the shared coordinator,
// which makes itself known here when it is first asked for; before that there is none.
class StyleRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(DeckStyle active READ active NOTIFY activeChanged)

public:
    static StyleRouter* shared();
    static void setShared(StyleRouter* router);

    using QObject::QObject;

    virtual DeckStyle active() const = 0;
    virtual void handle(RouteEvent event) = 0;
    virtual void popOut(DeckStyle style) = 0;
    // `address` names a folder tile on the current page.
    virtual void openFolder(const TileAddress& address) = 0;

signals:
    void activeChanged();
};

// Follows whichever router is the shared one, one made known later included, so that what is
// built before the coordinator still follows the style.
class StyleRoute : public QObject {
    Q_OBJECT

public:
    static StyleRoute& shared();

signals:
    // The style on show changed, or a router became the shared one.
    void activeChanged();
};
