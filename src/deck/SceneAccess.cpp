/*
 * Presents the items of a deck's graphics scene to assistive clients as a tree of accessibility
 * elements. The factory registered by install makes an element for a deck view or for a described
 * item with a role, and both kinds find their children by walking the scene afresh at each
 * request. The first such request on a view also creates a watcher, which keeps a snapshot of the
 * tree, compares it again after change signals and sends events for the differences. Focus is
 * reported separately, through focused.
 */
#include "deck/SceneAccess.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "model/TileStore.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

// Takes the first deck view showing the item's scene; an item outside a scene, or in one without
// such a view, gives null.
DeckSceneView* viewOf(const QGraphicsItem* item)
{
    if (!item || !item->scene())
        return nullptr;
    for (QGraphicsView* view : item->scene()->views()) {
        if (auto* deck = qobject_cast<DeckSceneView*>(view))
            return deck;
    }
    return nullptr;
}

// An element of the tree: a described object that is not a plain container.
QGraphicsObject* elementOf(QGraphicsItem* item)
{
    SceneAccessible* described = SceneAccess::describing(item);
    // A described item that is not a QGraphicsObject gives null as well, so the walks pass through
    // it like a plain item.
    return described && described->accessibleRole() != QAccessible::NoRole ? item->toGraphicsObject() : nullptr;
}

using Visit = std::function<void(QGraphicsItem* passedThrough)>;

// The elements directly under `items`: described items stop the walk, plain items and
// containers pass it on to their own items. `visit` sees every item walked through.
void collect(const QList<QGraphicsItem*>& items, QList<QAccessibleInterface*>& out, const Visit& visit = {})
{
    for (QGraphicsItem* item : items) {
        if (!item->isVisible())
            continue;
        // Skipping the item here skips its whole subtree, so nothing inside a hidden item can
        // surface as a child of something further up.
        if (SceneAccessible* described = SceneAccess::describing(item); described && described->accessibleHidden())
            continue;
        if (visit)
            visit(item);
        if (item->isWidget()) {
            // An embedded widget joins with its own accessibility interface, which answers for the
            // widgets inside it, so the walk stops here even when the proxy is empty.
            if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item)) {
                if (QWidget* widget = proxy->widget()) {
                    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
                        out.append(iface);
                }
                continue;
            }
        }
        // The walk ends at an element because its inner items belong to it: they are found when
        // that element is asked for its own children.
        if (QGraphicsObject* element = elementOf(item)) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(element))
                out.append(iface);
            continue;
        }
        collect(item->childItems(), out, visit);
    }
}

QList<QGraphicsItem*> topLevelItems(const QGraphicsScene* scene)
{
    QList<QGraphicsItem*> top;
    // The scene lists nested items too, so those with a parent are filtered out. Ascending order
    // makes the children follow the stacking order, bottom first.
    for (QGraphicsItem* item : scene->items(Qt::AscendingOrder)) {
        if (!item->parentItem())
            top.append(item);
    }
    return top;
}

QRect globalRect(const QGraphicsItem* item)
{
    DeckSceneView* view = viewOf(item);
    if (!view)
        return {};
    // mapFromScene answers in viewport coordinates, which is why the viewport and not the view
    // does the mapping to the screen.
    const QRect inView = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
    return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

// Watches one view's scene while a client reads it, and tells the client what appeared, went
// or was renamed since it last looked. Made on the first read, so an unobserved deck has none.
class SceneWatch : public QObject {
public:
    // The view is the parent, so the watcher and its connections go when the view does.
    explicit SceneWatch(DeckSceneView* view) : QObject(view), view_(view)
    {
        TileStore& store = TileStore::shared();
        connect(&store, &TileStore::pagesChanged, this, &SceneWatch::schedule);
        connect(&store, &TileStore::pageNamesChanged, this, &SceneWatch::schedule);
        connect(&store, &TileStore::currentPageChanged, this, &SceneWatch::schedule);
        connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, &SceneWatch::schedule);
        connect(&FolderState::shared(), &FolderState::openChanged, this, &SceneWatch::schedule);
        connect(&DockBadges::shared(), &DockBadges::countsChanged, this, &SceneWatch::schedule);
        connect(view->scene(), &QGraphicsScene::sceneRectChanged, this, &SceneWatch::schedule);
        // The first pass records what is already there and connects to its items without sending
        // events, so the client is not told of the whole deck as new.
        compare(false);
    }

    // Gathers a burst of signals into one comparison: three changes within one turn of the event
    // loop set the flag once and start one timer. The delay also lets the change finish before the
    // tree is read.
    void schedule()
    {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before comparing, so a signal raised during the comparison schedules another
            // pass.
            pending_ = false;
            // With no client active the snapshot stays as it was, and the next comparison reports
            // against that older state.
            if (QAccessible::isActive())
                compare(true);
        });
    }

private:
    struct Shown {
        // The snapshot is keyed by address, which a new object may reuse after a deletion; this
        // pointer turns null when the recorded object dies and so tells the two apart.
        QPointer<QObject> object;
        QString name;
        QAccessible::State state;
    };

    // Called for the same items on each pass, hence the unique connections: without them every
    // comparison would add another set. Plain items have no signals and are left out.
    void watch(QGraphicsItem* item)
    {
        QGraphicsObject* object = item->toGraphicsObject();
        if (!object)
            return;
        connect(object, &QGraphicsObject::visibleChanged, this, &SceneWatch::schedule, Qt::UniqueConnection);
        connect(object, &QGraphicsObject::enabledChanged, this, &SceneWatch::schedule, Qt::UniqueConnection);
        connect(object, &QGraphicsObject::childrenChanged, this, &SceneWatch::schedule, Qt::UniqueConnection);
    }

    // Every element in the tree, depth first.
    void gather(const QList<QAccessibleInterface*>& level, QList<QAccessibleInterface*>& all)
    {
        for (QAccessibleInterface* iface : level) {
            // An element is listed before its descendants, so a client hears of a new parent ahead
            // of its children. An embedded widget is listed but not entered.
            all.append(iface);
            auto* object = qobject_cast<QGraphicsObject*>(iface->object());
            if (!object)
                continue;
            QList<QAccessibleInterface*> inner;
            collect(object->childItems(), inner, [this](QGraphicsItem* item) { watch(item); });
            gather(inner, all);
        }
    }

    void compare(bool tell)
    {
        if (!view_ || !view_->scene())
            return;
        QList<QAccessibleInterface*> top;
        collect(topLevelItems(view_->scene()), top, [this](QGraphicsItem* item) { watch(item); });
        QList<QAccessibleInterface*> all;
        gather(top, all);

        QHash<QObject*, Shown> now;
        for (QAccessibleInterface* iface : all) {
            QObject* object = iface->object();
            if (!object)
                continue;
            const Shown entry{object, iface->text(QAccessible::Name), iface->state()};
            if (tell) {
                const auto was = shown_.constFind(object);
                // A null pointer under a known address means the old object died and another took
                // its place, so it is announced as new.
                if (was == shown_.constEnd() || was->object.isNull()) {
                    QAccessibleEvent created(object, QAccessible::ObjectCreated);
                    QAccessible::updateAccessibility(&created);
                    QAccessibleEvent show(object, QAccessible::ObjectShow);
                    QAccessible::updateAccessibility(&show);
                } else {
                    if (was->name != entry.name) {
                        QAccessibleEvent renamed(object, QAccessible::NameChanged);
                        QAccessible::updateAccessibility(&renamed);
                    }
                    // Here the state is a mask of what changed, not the new values: an item going
                    // from checked to unchecked sets changes.checked to true, and the client reads
                    // the current value from the element.
                    QAccessible::State changes;
                    changes.disabled = was->state.disabled != entry.state.disabled;
                    changes.selected = was->state.selected != entry.state.selected;
                    changes.checked = was->state.checked != entry.state.checked;
                    if (changes.disabled || changes.selected || changes.checked) {
                        QAccessibleStateChangeEvent changed(object, changes);
                        QAccessible::updateAccessibility(&changed);
                    }
                }
            }
            now.insert(object, entry);
        }
        if (tell) {
            for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
                // A deleted item's element went with it; one still alive has left the tree.
                if (now.contains(it.key()) || it->object.isNull())
                    continue;
                QAccessibleEvent hide(it->object.data(), QAccessible::ObjectHide);
                QAccessible::updateAccessibility(&hide);
                QAccessibleEvent gone(it->object.data(), QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&gone);
            }
        }
        // Replaced only after both loops, since they need the previous snapshot for finding what
        // is new and what has gone.
        shown_ = std::move(now);
    }

    QPointer<DeckSceneView> view_;
    QHash<QObject*, Shown> shown_;
    bool pending_ = false;
};

// The scene view: a pane whose children are the scene's elements.
class SceneViewElement : public QAccessibleWidget {
public:
    explicit SceneViewElement(DeckSceneView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

    DeckSceneView* view() const { return static_cast<DeckSceneView*>(widget()); }

    // The name falls back from the widget's own accessible name to the window's title and then to
    // the application's display name.
    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = view()->window()->windowTitle();
        if (t == QAccessible::Name && text.isEmpty())
            text = QGuiApplication::applicationDisplayName();
        return text;
    }

    // Built anew on each call, so an index holds only until the scene changes.
    QList<QAccessibleInterface*> elements() const
    {
        QList<QAccessibleInterface*> out;
        if (!view()->scene())
            return out;
        // A view whose children are never requested gets no watcher and so does no comparing.
        if (!watch_)
            watch_ = new SceneWatch(view());
        collect(topLevelItems(view()->scene()), out);
        return out;
    }

    int childCount() const override { return int(elements().size()); }
    // An index out of range, negative ones included, gives null.
    QAccessibleInterface* child(int index) const override { return elements().value(index); }
    // Qt keeps one cached interface per object, so comparing pointers is enough; an element not in
    // the list gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(elements().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    // The coordinates are the screen's, as in rect(). Only direct children are tested; a deeper
    // hit is found by asking the element returned.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessibleInterface* iface : elements()) {
            if (iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }

private:
    mutable QPointer<SceneWatch> watch_;
};

// One described item.
class SceneItemElement : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit SceneItemElement(QGraphicsObject* item) : QAccessibleObject(item) {}

    // Null after the item has been deleted, so callers check isValid() or described() first.
    QGraphicsObject* item() const { return static_cast<QGraphicsObject*>(object()); }
    // A client may hold this element longer than the item lives; null here makes the methods below
    // answer with empty values.
    SceneAccessible* described() const { return isValid() ? SceneAccess::describing(item()) : nullptr; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QWindow* window() const override
    {
        DeckSceneView* view = isValid() ? viewOf(item()) : nullptr;
        // The handle is taken from the top-level window and is null until its native window has
        // been created.
        return view ? view->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        if (!isValid())
            return nullptr;
        // Skips the same plain items and containers that collect passes through, so an element's
        // parent is the one that lists it as a child. With no element above, the view is the
        // parent.
        for (QGraphicsItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (QGraphicsObject* element = elementOf(up))
                return QAccessible::queryAccessibleInterface(element);
        }
        DeckSceneView* view = viewOf(item());
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }

    QList<QAccessibleInterface*> elements() const
    {
        QList<QAccessibleInterface*> out;
        if (isValid())
            collect(item()->childItems(), out);
        return out;
    }

    int childCount() const override { return int(elements().size()); }
    QAccessibleInterface* child(int index) const override { return elements().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(elements().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    QRect rect() const override { return isValid() ? globalRect(item()) : QRect(); }

    QString text(QAccessible::Text t) const override
    {
        SceneAccessible* d = described();
        if (!d)
            return {};
        switch (t) {
        case QAccessible::Name:
            return d->accessibleLabel();
        case QAccessible::Description:
            return d->accessibleDescription();
        default:
            return {};
        }
    }

    QAccessible::Role role() const override
    {
        SceneAccessible* d = described();
        return d ? d->accessibleRole() : QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        SceneAccessible* d = described();
        if (!d) {
            state.invalid = true;
            return state;
        }
        state = d->accessibleState();
        // Covers items hidden from accessibility through an ancestor, which accessibleState alone
        // need not reflect.
        if (!SceneAccess::exposed(item())) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (!item()->isEnabled())
            state.disabled = true;
        // Must follow the enabled check: a pressable item that has just been marked disabled is
        // not made focusable here.
        if (d->hasAccessiblePress() && !state.disabled)
            state.focusable = true;
        return state;
    }

    // A disabled item still lists its press action; doAction is where the request is refused.
    QStringList actionNames() const override
    {
        SceneAccessible* d = described();
        if (d && d->hasAccessiblePress())
            return {pressAction()};
        return {};
    }

    void doAction(const QString& name) override
    {
        SceneAccessible* d = described();
        if (!d || name != pressAction() || !d->hasAccessiblePress() || !item()->isEnabled())
            return;
        // Runs after the client has its answer: a click may open a window or rebuild the scene.
        QPointer<QGraphicsObject> target = item();
        // The item is the timer's context, so deleting it before the timer fires cancels the
        // press.
        QTimer::singleShot(0, target, [target] {
            if (SceneAccessible* now = target ? SceneAccess::describing(target) : nullptr)
                now->accessiblePress();
        });
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* makeElement(const QString& className, QObject* object)
{
    // Asked once per class up the object's hierarchy; answer only for its own class.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* view = qobject_cast<DeckSceneView*>(object))
        return new SceneViewElement(view);
    if (auto* item = qobject_cast<QGraphicsObject*>(object)) {
        if (SceneAccessible* described = SceneAccess::describing(item);
            described && described->accessibleRole() != QAccessible::NoRole)
            return new SceneItemElement(item);
    }
    // Null lets Qt carry on with its other factories and the base classes, so containers without a
    // role get no element from here.
    return nullptr;
}

}  // namespace

namespace SceneAccess {

void install()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again. Qt
    // caches interfaces, so this has to happen before a view is first queried.
    static const bool installed = [] {
        QAccessible::installFactory(makeElement);
        return true;
    }();
    Q_UNUSED(installed);
}

SceneAccessible* describing(const QGraphicsItem* item)
{
    // Finds the interface on whichever item class also inherits it; a null item or one without it
    // gives null.
    return item ? dynamic_cast<SceneAccessible*>(const_cast<QGraphicsItem*>(item)) : nullptr;
}

bool exposed(const QGraphicsItem* item)
{
    if (!item || !item->isVisible())
        return false;
    // isVisible already accounts for hidden parents, but accessibleHidden speaks for one item
    // only, so each ancestor is asked in turn, starting with the item itself.
    for (const QGraphicsItem* up = item; up; up = up->parentItem()) {
        if (SceneAccessible* described = describing(up); described && described->accessibleHidden())
            return false;
    }
    return true;
}

// Does nothing without an active client or for an item outside the exposed tree, where the client
// could not find the element the event refers to.
void focused(QGraphicsObject* item)
{
    if (!item || !QAccessible::isActive() || !exposed(item))
        return;
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessible::State changes;
    // These bits name what changed; the values themselves come from the item's accessibleState, so
    // that should already reflect the new focus when this is called.
    changes.selected = true;
    changes.focused = true;
    QAccessibleStateChangeEvent state(item, changes);
    QAccessible::updateAccessibility(&state);
}

}  // namespace SceneAccess
