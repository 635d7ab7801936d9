/*
 * Decides which deck style is showing and routes summon, dismiss, pop-out, folder and editing
 * requests to the desktop panel's callbacks or to the active style's surface. The panel, edit
 * mode, folders and band engines are reached through callbacks that may be unset, in which case
 * the step is skipped. A new style is taken on by apply(), which closes pop-outs and leaves the
 * old style before it installs the new one. Editing makes a detour to the grid and remembers the
 * surface style in editingFrom_ until it ends. A surface style must be registered before start()
 * applies the saved setting, or the grid takes its place.
 */
#include "styles/StyleCoordinator.h"

#include "deck/EditModeState.h"
#include "deck/FaceCache.h"
#include "model/DeckSettings.h"
#include "platform/MemoryRelease.h"

#include <QMetaObject>

namespace {

template <class F, class... Args>
void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

// An unset question counts as no, so without panel callbacks there is no window and nothing is
// shown.
template <class F>
bool ask(const F& f)
{
    return f ? f() : false;
}

}  // namespace

StyleCoordinator& StyleCoordinator::shared()
{
    static StyleCoordinator instance;
    // Runs once, after the instance is built, so later calls do not take the router back if
    // another one has been set since.
    static const bool routed = (StyleRouter::setShared(&instance), true);
    Q_UNUSED(routed);
    return instance;
}

StyleCoordinator::StyleCoordinator(QObject* parent) : StyleRouter(parent)
{
    editMode_.isEditing = [] { return EditModeState::shared().isEditing(); };
    editMode_.setEditing = [](bool editing) { EditModeState::shared().setIsEditing(editing); };
    editMode_.cancelDrag = [] { EditModeState::shared().cancelDrag(); };
    editMode_.observe = [this](std::function<void(bool)> observer) {
        EditModeState& state = EditModeState::shared();
        // Having this as the context ends the connection together with the coordinator. The
        // observer is given the state's current value when the signal arrives.
        connect(&state, &EditModeState::isEditingChanged, this,
                [&state, observer = std::move(observer)] { observer(state.isEditing()); });
    };
    folders_.open = [](const TileAddress& address, FolderHost host) { FolderState::shared().open(address, host); };
    folders_.close = [] { FolderState::shared().close(); };
}

StyleCoordinator::~StyleCoordinator()
{
    // Clears the router only while it is still this one, so a replacement stays in place.
    if (StyleRouter::shared() == this)
        StyleRouter::setShared(nullptr);
}

FolderHost StyleCoordinator::folderHost(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid:
    case DeckStyle::list:
        return FolderHost::deck;
    case DeckStyle::rail:
        return FolderHost::rail;
    case DeckStyle::fan:
        return FolderHost::fan;
    case DeckStyle::orbit:
        return FolderHost::orbit;
    case DeckStyle::fullScreen:
        return FolderHost::fullScreen;
    }
    return FolderHost::deck;
}

// A null surface still makes the style available, which suits the styles drawn by the panel, and
// leaves an earlier surface in place. A second surface for a style replaces the first. Surfaces
// must stay valid while registered, as the loops over them call each without a check.
void StyleCoordinator::register_(StyleSurface* surface, DeckStyle style)
{
    if (surface)
        surfaces_[style] = surface;
    appendAvailableStyle(style);
}

void StyleCoordinator::appendAvailableStyle(DeckStyle style)
{
    if (!availableStyles_.contains(style))
        availableStyles_.append(style);
}

// Changes only the record and emits even for the same style. The old style must be left first,
// because leaveCurrent() finds its surface through active_.
void StyleCoordinator::setActive(DeckStyle style)
{
    active_ = style;
    emit activeChanged();
}

StyleSurface* StyleCoordinator::surfaceFor(DeckStyle style) const
{
    const auto it = surfaces_.find(style);
    return it == surfaces_.end() ? nullptr : it->second;
}

bool StyleCoordinator::isEditing() const
{
    return ask(editMode_.isEditing);
}

void StyleCoordinator::start()
{
    if (started_)
        return;
    started_ = true;

    call(editMode_.observe, [this](bool editing) { editingChanged(editing); });
    // Handles editing that was already on before the observer was connected. The apply() below
    // then sees the edit flag and keeps a surface style waiting behind the grid.
    editingChanged(isEditing());

    DeckSettings& settings = DeckSettings::shared();
    const auto bandChanged = [this, &settings] { syncBandEngines(settings.bandModules(), settings.showBand()); };
    connect(&settings, &DeckSettings::bandModulesChanged, this, bandChanged);
    connect(&settings, &DeckSettings::showBandChanged, this, bandChanged);
    bandChanged();

    apply(settings.deckStyle());
}

void StyleCoordinator::handle(RouteEvent event)
{
    // Comes before the split below, so a dismiss closes pop-outs whether the panel or a surface is
    // active.
    if (event == RouteEvent::dismiss)
        closePopOuts();

    if (DeckStyles::usesDeckWindow(active_)) {
        switch (event) {
        case RouteEvent::toggle:
            call(panel_.toggleSummon);
            break;
        case RouteEvent::show:
            call(panel_.beginSummon, true);
            break;
        case RouteEvent::dismiss:
            call(panel_.endSummon);
            break;
        }
        return;
    }

    StyleSurface* surface = surfaceFor(active_);
    if (!surface)
        return;
    // The rail is exempt from hiding here: a toggle shows it even when it is already open.
    const bool isRail = active_ == DeckStyle::rail;
    switch (event) {
    case RouteEvent::toggle:
        if (!isRail && surface->isOpen())
            surface->hide();
        else
            surface->show();
        break;
    case RouteEvent::show:
        surface->show();
        break;
    case RouteEvent::dismiss:
        // The rail stays on its edge after a tile ran.
        if (!isRail)
            surface->hide();
        break;
    }
}

// Being available is not enough: a surface style registered with a null surface has nothing to
// show and becomes the grid as well.
DeckStyle StyleCoordinator::resolved(DeckStyle style) const
{
    if (!availableStyles_.contains(style))
        return DeckStyle::grid;
    if (DeckStyles::usesDeckWindow(style) || surfaceFor(style))
        return style;
    return DeckStyle::grid;
}

void StyleCoordinator::apply(DeckStyle style)
{
    const DeckStyle target = resolved(style);
    // Both steps depend on active_ still naming the old style: the first to tell pop-outs from the
    // active surface, the second to find what to uninstall. A target that is open as a pop-out is
    // thereby hidden before it is installed.
    closePopOuts();
    leaveCurrent();

    const bool isSurfaceStyle = !DeckStyles::usesDeckWindow(target);
    if (isEditing() && isSurfaceStyle) {
        // Layout editing happens in the grid; the surface style follows when editing ends.
        editingFrom_ = target;
        setActive(DeckStyle::grid);
        showGridForEditing();
        return;
    }

    // Choosing the grid or list while editing forgets the remembered surface style, so the end of
    // editing does not switch away from that choice.
    editingFrom_.reset();
    setActive(target);
    call(panel_.setHiddenForStyle, isSurfaceStyle);
    if (ask(panel_.hasWindow)) {
        if (isSurfaceStyle) {
            call(panel_.endSummon);
            call(panel_.orderOut);
        } else {
            call(panel_.orderFront);
        }
    }
    if (StyleSurface* surface = surfaceFor(target)) {
        // Marked before install(), so the faces the surface has drawn from then on fall within the
        // span that leaveCurrent() drops.
        surfaceFaces_ = FaceCache::shared().markSpan();
        surface->install();
    }

    const DeckSettings& settings = DeckSettings::shared();
    syncBandEngines(settings.bandModules(), settings.showBand());
}

// Popping out the active style is just a toggle. Another style is shown beside it, one at a time,
// as the others are closed first.
void StyleCoordinator::popOut(DeckStyle style)
{
    if (!availableStyles_.contains(style))
        return;
    StyleSurface* surface = surfaceFor(style);
    if (!surface)
        return;
    if (style == active_) {
        handle(RouteEvent::toggle);
        return;
    }
    if (surface->isOpen()) {
        surface->hide();
        popOutHidden(style);
    } else {
        closePopOuts();
        surface->show();
        // Full screen has no compact band, so popping it out leaves the running engines alone.
        // bandPopOut_ is set before the sync because syncBandEngines() reads it.
        if (compactBandButtons(style) > 0) {
            // Its compact band shows live values too: run their engines beside the active style's.
            bandPopOut_ = style;
            const DeckSettings& settings = DeckSettings::shared();
            syncBandEngines(settings.bandModules(), settings.showBand());
        }
    }
}

// For a surface that has closed: the engines run for its pop-out are given up. The active style's
// surface is passed over, as its engines belong to the style itself.
void StyleCoordinator::surfaceClosed(StyleSurface* surface)
{
    for (const auto& [style, registered] : surfaces_) {
        if (registered == surface && style != active_)
            popOutHidden(style);
    }
}

// syncBandEngines() repeats the limits of 4 and 6 in its own switch, so a change here has to be
// made there too.
int StyleCoordinator::compactBandButtons(DeckStyle style)
{
    switch (style) {
    case DeckStyle::rail:
        return 4;
    case DeckStyle::fan:
    case DeckStyle::orbit:
        return 6;
    case DeckStyle::grid:
    case DeckStyle::list:
    case DeckStyle::fullScreen:
        break;
    }
    return 0;
}

// Keeps the order of first and adds what is new: A, B joined with B, C gives A, B, C.
QList<BandModule> StyleCoordinator::unionOf(const QList<BandModule>& first, const QList<BandModule>& second)
{
    QList<BandModule> all = first;
    for (BandModule module : second) {
        if (!all.contains(module))
            all.append(module);
    }
    return all;
}

void StyleCoordinator::popOutHidden(DeckStyle style)
{
    // Only the pop-out that had engines started for it goes further, so a second report of the
    // same closing does nothing.
    if (bandPopOut_ != style)
        return;
    // Reset before syncing, or syncBandEngines() would count the closed pop-out again.
    bandPopOut_.reset();
    const DeckSettings& settings = DeckSettings::shared();
    // syncBandEngines() returns early for the grid and list and would leave the pop-out's modules
    // in the engines' list, so the strip's own list is sent directly.
    if (DeckStyles::usesDeckWindow(active_)) {
        // Back to what the strip under the desktop panel shows.
        call(band_.sync, band_.stripVisible ? band_.stripVisible() : QList<BandModule>{});
        return;
    }
    syncBandEngines(settings.bandModules(), settings.showBand());
}

void StyleCoordinator::openFolder(const TileAddress& address)
{
    closePopOuts();
    // Keeps only the page and index of the address. The folder is opened before the style is
    // shown, so it is already set when the tiles appear.
    call(folders_.open, TileAddress{address.page, address.index, std::nullopt}, folderHost(active_));
    handle(RouteEvent::show);
}

bool StyleCoordinator::showsTiles() const
{
    for (const auto& [style, surface] : surfaces_) {
        if (surface->isOpen())
            return true;
    }
    return ask(panel_.isWindowShowingTiles);
}

void StyleCoordinator::toggleEditLayout()
{
    const bool editing = !isEditing();
    call(editMode_.setEditing, editing);
    // The return to a surface style is queued by editingChanged(), so the drag is cancelled before
    // that style comes back.
    if (!editing)
        call(editMode_.cancelDrag);
}

// Any open surface other than the active style's counts as a pop-out, which is why this has to run
// before active_ changes.
void StyleCoordinator::closePopOuts()
{
    for (const auto& [style, surface] : surfaces_) {
        if (style != active_ && surface->isOpen()) {
            surface->hide();
            popOutHidden(style);
        }
    }
}

void StyleCoordinator::leaveCurrent()
{
    call(panel_.endSummon);
    if (StyleSurface* surface = surfaceFor(active_)) {
        surface->hide();
        surface->uninstall();
    }
    call(folders_.close);
    // The faces drawn for a surface style (its sizes, its pages) serve no other style.
    if (surfaceFaces_) {
        FaceCache::shared().dropMadeSince(*surfaceFaces_);
        // Without the reset, leaving the next style would use the old mark again and drop faces
        // drawn since for the grid or list.
        surfaceFaces_.reset();
        platform::releaseFreedMemorySoon();
    }
}

void StyleCoordinator::showGridForEditing()
{
    call(panel_.setHiddenForStyle, false);
    if (ask(panel_.hasWindow))
        call(panel_.orderFront);
    // Raises the panel to the floating level without the deal-in.
    call(panel_.beginSummon, false);
}

void StyleCoordinator::editingChanged(bool editing)
{
    if (lastEditing_ == editing)
        return;
    lastEditing_ = editing;

    if (editing) {
        closePopOuts();
        // The grid and list are edited where they are, so nothing is remembered and the end of
        // editing changes no style.
        if (DeckStyles::usesDeckWindow(active_))
            return;
        // Copied now because setActive() below overwrites active_.
        const DeckStyle remembered = active_;
        leaveCurrent();
        editingFrom_ = remembered;
        setActive(DeckStyle::grid);
        showGridForEditing();
        return;
    }

    if (!editingFrom_)
        return;
    const DeckStyle remembered = *editingFrom_;
    editingFrom_.reset();
    // A later turn, so that the edit flag already reads false wherever apply() asks.
    QMetaObject::invokeMethod(this, [this, remembered] { apply(remembered); }, Qt::QueuedConnection);
}

void StyleCoordinator::syncBandEngines(const QList<BandModule>& modules, bool showBand)
{
    // The engines take a single list, so the active style's modules are merged with the pop-out's;
    // sending the pop-out's alone would leave the active style's out.
    if (bandPopOut_) {
        call(band_.refreshMicMute);
        const QList<BandModule> popOut = band_.compactShown
                                             ? band_.compactShown(modules, compactBandButtons(*bandPopOut_), showBand)
                                             : QList<BandModule>{};
        call(band_.sync, unionOf(activeBandSet(modules, showBand), popOut));
        return;
    }
    int maxButtons = 0;
    switch (active_) {
    case DeckStyle::grid:
    case DeckStyle::list:
        // The band under the desktop panel runs its own engines.
        return;
    // Reached only without a pop-out; with one, the branch above syncs the pop-out's modules even
    // over full screen.
    case DeckStyle::fullScreen:
        call(band_.stopAll);
        return;
    case DeckStyle::rail:
        maxButtons = 4;
        break;
    case DeckStyle::fan:
    case DeckStyle::orbit:
        maxButtons = 6;
        break;
    }
    call(band_.refreshMicMute);
    // An unset compactShown gives an empty list, which is still synced so that the previous
    // style's modules do not stay in effect.
    const QList<BandModule> shown = band_.compactShown ? band_.compactShown(modules, maxButtons, showBand) : QList<BandModule>{};
    call(band_.sync, shown);
}

// The active style's share of the merged list: the strip's modules for the grid and list, up to 4
// or 6 for the compact bands, and none for full screen.
QList<BandModule> StyleCoordinator::activeBandSet(const QList<BandModule>& modules, bool showBand) const
{
    if (DeckStyles::usesDeckWindow(active_))
        return band_.stripVisible ? band_.stripVisible() : QList<BandModule>{};
    const int buttons = compactBandButtons(active_);
    if (buttons == 0 || !band_.compactShown)
        return {};
    return band_.compactShown(modules, buttons, showBand);
}
