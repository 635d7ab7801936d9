/*
 * Binds global keys and mouse buttons to the deck's actions. Key handlers are registered with
 * HotKeyCenter and button handlers with MouseTrigger, and both lead through one replaceable set of
 * actions. The pop-out shortcuts and buttons are read from the settings and applied again when one
 * of the watched settings changes, while the toggle and digit keys are fixed. The replaceable
 * actions, the refused ids and the settings subscription are shared state without a lock.
 */
#include "actions/DeckHotKeys.h"

#include "actions/ActionRunner.h"
#include "actions/HotKeyCenter.h"
#include "actions/MouseTrigger.h"
#include "actions/StyleRouter.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "model/KeyCombo.h"
#include "model/TileStore.h"

#include <QMetaObject>
#include <QObject>
#include <memory>

namespace {

// Function-local, so the defaults exist on first use. They look the router up at each press and do
// nothing while there is none.
DeckHotKeys::Actions& actions()
{
    static DeckHotKeys::Actions current{
        [] {
            if (StyleRouter* router = StyleRouter::shared())
                router->handle(RouteEvent::toggle);
        },
        [](DeckStyle style) {
            if (StyleRouter* router = StyleRouter::shared())
                router->popOut(style);
        },
        [](const TileAddress& address) {
            if (StyleRouter* router = StyleRouter::shared())
                router->openFolder(address);
        },
        [](const TileAction& action) { ActionRunner::run(action); },
    };
    return current;
}

QSet<quint32>& unavailableIds()
{
    static QSet<quint32> ids;
    return ids;
}

// The subscription to the four settings; dropped when a new one is made.
std::unique_ptr<QObject>& settingsWatch()
{
    static std::unique_ptr<QObject> watch;
    return watch;
}

// Reads the action at the press, so setActions also affects keys registered earlier.
void toggle()
{
    if (actions().toggle)
        actions().toggle();
}

void popOut(DeckStyle style)
{
    if (actions().popOut)
        actions().popOut(style);
}

}  // namespace

void DeckHotKeys::setActions(Actions newActions)
{
    actions() = std::move(newActions);
}

void DeckHotKeys::registerAll()
{
    auto& center = HotKeyCenter::shared();
    center.register_(toggleId, toggleKeyCode, controlOption, [] { toggle(); });
    const auto& digits = KeyCombo::tileDigitKeyCodes();
    // Ids and digits count from 1, slots from 0: n = 3 registers id 3 with digits[2] and fires
    // slot 2.
    for (int n = 1; n <= 9; ++n)
        center.register_(quint32(n), digits[n - 1], controlOption, [n] { fireTile(n - 1); });
}

void DeckHotKeys::applyPopOutShortcuts()
{
    auto& center = HotKeyCenter::shared();
    // Both ids are released before either is registered. A cleared shortcut would otherwise stay
    // active, and two shortcuts that swap their keys would each meet a key still held by the
    // other.
    center.unregister(orbitId);
    center.unregister(fullScreenId);
    const auto& settings = DeckSettings::shared();
    const std::optional<KeyCombo> orbit = settings.orbitShortcut();
    const std::optional<KeyCombo> fullScreen = settings.fullScreenShortcut();
    // Starts empty on each pass, so a refusal from earlier settings does not linger. A shortcut
    // that is not set is never listed as refused.
    unavailableIds().clear();
    const struct {
        quint32 id;
        std::optional<KeyCombo> combo;
        DeckStyle style;
    } entries[] = {{orbitId, orbit, DeckStyle::orbit}, {fullScreenId, fullScreen, DeckStyle::fullScreen}};
    for (const auto& entry : entries) {
        if (!entry.combo)
            continue;
        const DeckStyle style = entry.style;
        if (!center.register_(entry.id, entry.combo->keyCode, entry.combo->modifiers, [style] { popOut(style); }))
            unavailableIds().insert(entry.id);
    }
}

void DeckHotKeys::applyMouseButtons()
{
    const auto& settings = DeckSettings::shared();
    QHash<qint64, MouseTrigger::Action> map;
    if (settings.summonMouseButton() > 1)
        map.insert(settings.summonMouseButton(), [] { toggle(); });
    // Inserted second, so orbit wins when both settings name the same button: with both at 3,
    // button 3 pops out orbit and the toggle has no button. Values of 1 or less bind nothing.
    if (settings.orbitMouseButton() > 1)
        map.insert(settings.orbitMouseButton(), [] { popOut(DeckStyle::orbit); });
    MouseTrigger::shared().configure(map);
}

void DeckHotKeys::startPopOutTriggers()
{
    applyPopOutShortcuts();
    applyMouseButtons();
    // Qt delivers no current value on connect, so there is nothing to skip; every change is
    // applied on a later turn of the event loop.
    auto watch = std::make_unique<QObject>();
    auto& settings = DeckSettings::shared();
    const auto reapply = [] {
        applyPopOutShortcuts();
        applyMouseButtons();
    };
    QObject::connect(&settings, &DeckSettings::orbitShortcutChanged, watch.get(), reapply, Qt::QueuedConnection);
    QObject::connect(&settings, &DeckSettings::fullScreenShortcutChanged, watch.get(), reapply, Qt::QueuedConnection);
    QObject::connect(&settings, &DeckSettings::orbitMouseButtonChanged, watch.get(), reapply, Qt::QueuedConnection);
    QObject::connect(&settings, &DeckSettings::summonMouseButtonChanged, watch.get(), reapply, Qt::QueuedConnection);
    // Replacing the old watch object destroys it together with its connections, so a repeated
    // start does not apply each change twice.
    settingsWatch() = std::move(watch);
}

void DeckHotKeys::fireTile(int index)
{
    auto& store = TileStore::shared();
    const int page = store.currentPage();
    const Tile tile = store.tile(page, index);
    if (!tile.action)
        return;
    // Folders branch off here because ActionRunner::run ignores them; the address tells the router
    // which tile to open.
    if (tile.action->isFolder()) {
        if (actions().openFolder)
            actions().openFolder(TileAddress{page, index, std::nullopt});
        return;
    }
    if (actions().run)
        actions().run(*tile.action);
}

// The handlers are forgotten, not paused: registerAll and applyPopOutShortcuts must both run again
// to bring the keys back. Mouse buttons stay bound, and the refused ids are kept.
void DeckHotKeys::suspendForRecording()
{
    auto& center = HotKeyCenter::shared();
    center.unregister(toggleId);
    for (quint32 n = 1; n <= 9; ++n)
        center.unregister(n);
    center.unregister(orbitId);
    center.unregister(fullScreenId);
}

const QSet<quint32>& DeckHotKeys::unavailable()
{
    return unavailableIds();
}
