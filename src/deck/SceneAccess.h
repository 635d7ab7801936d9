#pragma once

#include <QAccessible>
#include <QString>

class QGraphicsItem;
class QGraphicsObject;

// What an item of a deck scene tells assistive technology about itself. A QGraphicsObject that
// also derives from this is one element of the deck's tree; items that do not are passed
// through, their own items taking their place. Nothing here is asked until a client reads the
// tree, so items keep no extra state for it.
class SceneAccessible {
public:
    virtual ~SceneAccessible() = default;

    // NoRole: not an element itself, only `accessibleHidden` applies to what it holds.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    virtual QString accessibleLabel() const = 0;
    virtual QString accessibleDescription() const { return {}; }
    // State beyond what the item's visibility and enabled flag already say.
    virtual QAccessible::State accessibleState() const { return {}; }
    // Leaves the element and everything it holds out of the tree.
    virtual bool accessibleHidden() const { return false; }
    // Whether it has a press, and running it as a click would.
    virtual bool hasAccessiblePress() const { return false; }
    virtual void accessiblePress() {}
};

// The bridge between deck scenes and assistive technology: the scene view's element holds the
// scene's elements, which follow the scene as it changes.
namespace SceneAccess {

// Makes deck scene views and their items known to the accessibility framework (once).
void install();

// The element `item` is part of, for items that describe themselves; none otherwise.
SceneAccessible* describing(const QGraphicsItem* item);

// Whether `item` is in the tree now: visible and neither it nor any holder hidden.
bool exposed(const QGraphicsItem* item);

// Tells listening clients that `item` took the keyboard focus (and the selection). Does
// nothing while no client listens.
void focused(QGraphicsObject* item);

}  // namespace SceneAccess
