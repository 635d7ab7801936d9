/*
 * Starts the deck's services in a fixed order and turns menu entries and window keys into calls on
 * them. wireServices connects the services first, then a set of launch steps is stored, and
 * applicationDidFinishLaunching runs the first four; finishLaunching runs the rest once the panel
 * has painted. Steps and process calls are held as replaceable functions, so the order lives here
 * while the work lives in the services. The status menu is built once during the launch, refreshed
 * from the settings each time it opens, and lent to the deck's own menu when there is no tray.
 */
#include "app/AppDelegate.h"

#include "actions/DeckHotKeys.h"
#include "actions/NowPlayingModel.h"
#include "actions/TileStateProvider.h"
#include "actions/WindowSnap.h"
#include "app/DesktopPanelController.h"
#include "app/HookWiring.h"
#include "app/SingleInstance.h"
#include "band/AccessoryBandView.h"
#include "band/BandCustomizeWindow.h"
#include "band/BandEngines.h"
#include "band/CompactBand.h"
#include "band/DarkModeEngine.h"
#include "deck/ChameleonEngine.h"
#include "deck/DealEngine.h"
#include "deck/DeckView.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/IconCleanup.h"
#include "editor/EditorWindowController.h"
#include "editor/SymbolCatalog.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"
#include "platform/Workspace.h"
#include "settings/SettingsHooks.h"
#include "settings/SettingsWindowController.h"
#include "styles/FanController.h"
#include "styles/FullScreenController.h"
#include "styles/OrbitController.h"
#include "styles/RailController.h"
#include "styles/RailView.h"
#include "styles/ShareImage.h"
#include "styles/StyleCoordinator.h"
#include "styles/StyleSurfaceMenu.h"
#include "sync/CloudDeck.h"
#include "sync/DeckCommands.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#ifndef PALLAVORO_WEBSITE_URL
// Used only when the build defines no address of its own.
#define PALLAVORO_WEBSITE_URL ""
#endif

// The status glyph's resource lives in the static core library.
static void initGlyphResource()
{
    // Qt registers resources of a static library only when asked, since the linker may drop the
    // unreferenced initialiser. The macro declares a global function, so this helper has to stay
    // outside any namespace.
    Q_INIT_RESOURCE(glyph);
}

namespace {

// Runs `rest` once the desktop panel's first frame has been painted (or when it is not painted
// soon: a hidden or collapsed panel), on the main thread.
void afterPanelPainted(std::function<void()> rest)
{
    // Waits as an application-wide event filter and as the owner of the fallback timer. Whichever
    // fires first runs the work; the other then finds nothing left to do.
    class Watch : public QObject {
    public:
        explicit Watch(std::function<void()> rest) : rest_(std::move(rest))
        {
            // The upper limit of the wait: a panel that never paints still lets the launch go on
            // after 300 ms. The timer is tied to this object and goes with it.
            QTimer::singleShot(AppDelegate::firstFrameWaitMs, this, [this] { finish(); });
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Children of the panel count too, because window() leads from any widget to its
            // top-level window. The filter sees the event before the widget has handled it, so the
            // work can't run right here.
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                QWidget* panel = DesktopPanelController::shared().window();
                if (panel && static_cast<QWidget*>(watched)->window() == panel)
                    // After this paint and its flush to the screen.
                    QTimer::singleShot(0, this, [this] { finish(); });
            }
            // The paint is only watched; returning true would swallow it and leave the widget
            // undrawn.
            return false;
        }

    private:
        void finish()
        {
            // Several paints may each have queued a call before the first one runs, and the timer
            // may add another. An empty function marks the work as done, so it runs once.
            if (!rest_)
                return;
            qApp->removeEventFilter(this);
            // Moved to a local first, so that the work is already marked as taken should it run an
            // event loop that brings another call here. Deletion is deferred for the same reason:
            // this object is still on the stack.
            const std::function<void()> rest = std::move(rest_);
            rest_ = nullptr;
            deleteLater();
            rest();
        }
        std::function<void()> rest_;
    };
    // Without a panel window there is no paint to wait for. The work is still queued rather than
    // called, so the caller returns before it starts in either case.
    if (!DesktopPanelController::shared().window()) {
        QTimer::singleShot(0, qApp, std::move(rest));
        return;
    }
    qApp->installEventFilter(new Watch(std::move(rest)));
}

// The replacement for the share picture, empty until setShareAction fills it. One value serves all
// delegates, so a test that sets it must clear it again.
std::function<void()>& shareAction()
{
    static std::function<void()> share;
    return share;
}

QString styleTitle(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid: return QStringLiteral("Grid");
    case DeckStyle::list: return QStringLiteral("List");
    case DeckStyle::rail: return QStringLiteral("Rail");
    case DeckStyle::fan: return QStringLiteral("Fan");
    case DeckStyle::orbit: return QStringLiteral("Orbit");
    case DeckStyle::fullScreen: return QStringLiteral("Full Screen");
    }
    return {};
}

// Gives an empty address unless websiteHost accepts it, so the menu entry and the command that
// opens it follow the same rule.
QUrl websiteUrl()
{
    const QUrl url(QStringLiteral(PALLAVORO_WEBSITE_URL), QUrl::StrictMode);
    return AppDelegate::websiteHost(url.toString()).isEmpty() ? QUrl() : url;
}

constexpr auto controlOption = Qt::CTRL | Qt::ALT;

}  // namespace

AppDelegate& AppDelegate::shared()
{
    // Kept for the whole run, past the application object: its menus outlive the event loop.
    static AppDelegate* delegate = new AppDelegate(StyleCoordinator::shared());
    return *delegate;
}

AppDelegate::AppDelegate(StyleCoordinator& coordinator, QObject* parent) : QObject(parent), coordinator_(coordinator)
{
    // The defaults act on the real process. Each is a function evaluated at the moment of a
    // restart or quit, and setProcessHooks replaces all four together: a member left empty there
    // is skipped or gives an empty program or a zero process number.
    process_.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    process_.quit = [] { QCoreApplication::quit(); };
    process_.executable = [] { return QCoreApplication::applicationFilePath(); };
    process_.pid = [] { return QCoreApplication::applicationPid(); };
}

// Matters for delegates made directly, as the shared one is never deleted. The menu has no parent
// and must be freed here; if something else deleted it already, the guarded pointer is null and
// the delete does nothing.
AppDelegate::~AppDelegate()
{
    delete statusMenu_;
}

void AppDelegate::setShareAction(std::function<void()> share)
{
    shareAction() = std::move(share);
}

void AppDelegate::wireServices()
{
    // Comes before the store is first touched below, so the hooks are in place when it loads.
    HookWiring::install();
    TileStore::shared();
    // Tiles whose symbol came from the picker's catalogue draw from the first frame.
    SymbolCatalog::installSymbols();
    DesktopPanelController::connectStyleCoordinator(StyleCoordinator::shared());
    StyleCoordinator::shared().setBandHooks(BandEngines::hooks());
    AccessoryBandView::installInDeck();
    DesktopPanelController::shared().setMeasure(&AccessoryBandView::panelSize);
    // Goes through shareDeckImage rather than straight to the picture, so a replacement set with
    // setShareAction also applies to the deck's own share command.
    DeckView::setShareAction([] { shared().shareDeckImage(); });
    StyleSurfaceMenu::setOpenSettings([] { SettingsWindowController::show(); });
    RailView::setBandFactory([](RailEdge edge) -> QGraphicsItem* {
        return new CompactBand(CompactBandLayout::rail(RailEdges::isVertical(edge)));
    });
    SettingsHooks::hooks().customizeBand = [] { BandCustomizeWindowController::show(); };
    // An incoming synced deck waits while the tile editor's window is shown or minimised.
    CloudDeck::shared().setEditorShowing([] { return EditorWindowController::isOpen(); });
    // The engine is the connection's context: the slot runs in its thread, and the connection ends
    // with it.
    QObject::connect(&platform::service<platform::SystemControls>(), &platform::SystemControls::darkModeChanged,
                     &DarkModeEngine::shared(), [] { DarkModeEngine::shared().appearanceChanged(); });
}

// Only builds the functions and starts nothing. Several capture this delegate, so it must outlive
// the steps, including the ones that run seconds later.
AppDelegate::LaunchSteps AppDelegate::defaultLaunchSteps(SingleInstance* instance)
{
    // The clean-up runs long after this call, and the instance object may be gone by then. The
    // guarded pointer turns null in that case, which is read as another copy running, so no icon
    // is removed.
    QPointer<SingleInstance> guard(instance);
    LaunchSteps steps;
    steps.setUpStatusItem = [this] { setUpStatusItem(); };
    // The desktop has no per-application Dock icon to show or hide: the deck stays off the
    // taskbar either way, and the setting is kept for the settings window and deck files.
    steps.setActivationPolicy = [](bool) {};
    steps.dealArrive = [] { DealEngine::shared().arrive(); };
    steps.showPanel = [] { DesktopPanelController::shared().showPanel(); };
    steps.registerHotKeys = [] { DeckHotKeys::registerAll(); };
    // Must run before the coordinator starts, so that it starts with these styles known. The order
    // of the menu doesn't depend on this one: menuWillOpen lists the styles in the order of
    // allCases.
    steps.registerSurfaces = [this] {
        // The surfaces join here in this order as they are built: fan, rail, list, orbit,
        // full screen. The list has no surface of its own.
        coordinator_.register_(&FanController::shared(), DeckStyle::fan);
        coordinator_.register_(&RailController::shared(), DeckStyle::rail);
        coordinator_.appendAvailableStyle(DeckStyle::list);
        coordinator_.register_(&OrbitController::shared(), DeckStyle::orbit);
        coordinator_.register_(&FullScreenController::shared(), DeckStyle::fullScreen);
    };
    steps.startStyleCoordinator = [this] { coordinator_.start(); };
    steps.startPopOutTriggers = [] { DeckHotKeys::startPopOutTriggers(); };
    steps.startChameleon = [] { ChameleonEngine::shared().start(); };
    steps.startNowPlaying = [] { NowPlayingModel::shared().start(); };
    steps.startTileState = [] { TileStateProvider::shared().start(); };
    steps.startDockBadges = [] { DockBadges::shared().start(); };
    steps.startTrackingFrontmost = [] { WindowSnap::startTrackingFrontmost(); };
    // Reads the symbol picker's list so that it is ready when the editor opens (on the worker:
    // it reads only the icon font's name table).
    steps.warmSymbolCatalogue = [] { SymbolCatalog::available(); };
    steps.fetchMissingPlaylistArtwork = [] { TileStore::shared().fetchAllMissingPlaylistArtwork(); };
    steps.startCloudIfOn = [] { CloudDeck::shared().startIfOn(); };
    auto onUtilityWorker = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work), QThread::LowPriority);
    };
    // The question about another copy and the pages are both read when the step runs, not when it
    // is built, so changes made in the first seconds after launch are taken into account.
    steps.iconCleanup = [guard, onUtilityWorker] {
        cleanUpIcons(!guard || guard->otherInstanceRuns(), TileStore::shared().pages(), onUtilityWorker);
    };
    steps.showDockIcon = [] { return DeckSettings::shared().showDockIcon(); };
    steps.chameleonGlass = [] { return DeckSettings::shared().chameleonGlass(); };
    steps.afterFirstFrame = [](std::function<void()> rest) { afterPanelPainted(std::move(rest)); };
    steps.onMainLater = [](int delayMs, std::function<void()> work) {
        QTimer::singleShot(delayMs, qApp, std::move(work));
    };
    // The same function serves the symbol list and, through its copy in the clean-up step, the
    // icon files.
    steps.onUtilityWorker = onUtilityWorker;
    return steps;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Later calls do nothing, so services aren't started and surfaces aren't registered twice.
    if (launched_)
        return;
    launched_ = true;
    // A step left empty is skipped, so a test can fill in only the steps it looks at.
    auto run = [](const std::function<void()>& step) {
        if (step)
            step();
    };
    LaunchSteps& s = steps_;
    run(s.setUpStatusItem);                                                          // 1
    // A missing setting counts as off: the policy step still runs, with false.
    if (s.setActivationPolicy)                                                       // 2
        s.setActivationPolicy(s.showDockIcon && s.showDockIcon());
    run(s.dealArrive);                                                               // 3
    run(s.showPanel);                                                                // 4
    // The first four steps put the menu and the panel up; all else waits so that it doesn't delay
    // the first frame. With the real steps finishLaunching runs from the event loop, after this
    // method has returned.
    if (s.afterFirstFrame)
        s.afterFirstFrame([this] { finishLaunching(); });
    else
        finishLaunching();
}

// Reached only through applicationDidFinishLaunching, whose guard also covers this part. The
// delays below therefore count from the end of the panel's wait, not from the start of the
// process.
void AppDelegate::finishLaunching()
{
    auto run = [](const std::function<void()>& step) {
        if (step)
            step();
    };
    LaunchSteps& s = steps_;
    run(s.registerHotKeys);                                                          // 5
    run(s.registerSurfaces);                                                         // 6
    run(s.startStyleCoordinator);                                                    // 7
    run(s.startPopOutTriggers);                                                      // 8
    // Needs both the setting's reader and a true answer. This looks at the setting once; turning
    // it on later doesn't come through here.
    if (s.chameleonGlass && s.chameleonGlass())                                      // 9
        run(s.startChameleon);
    run(s.startNowPlaying);                                                          // 10
    run(s.startTileState);                                                           // 11
    run(s.startDockBadges);                                                          // 12
    run(s.startTrackingFrontmost);                                                   // 13
    // Runs off the main thread and may still be working while the later steps start, so it must
    // not touch widgets.
    if (s.onUtilityWorker && s.warmSymbolCatalogue)                                  // 14
        s.onUtilityWorker(s.warmSymbolCatalogue);
    // Only queued here: step 16 below starts before this one, even though it is numbered after it.
    if (s.onMainLater && s.fetchMissingPlaylistArtwork)                              // 15
        s.onMainLater(artworkDelayMs, s.fetchMissingPlaylistArtwork);
    run(s.startCloudIfOn);                                                           // 16
    if (s.onMainLater && s.iconCleanup)                                              // 17
        s.onMainLater(iconCleanupDelayMs, s.iconCleanup);
}

// Sends show rather than the toggle of the menu's summon entry, so starting the application again
// is a request to bring the deck forward, not to send it back.
void AppDelegate::applicationShouldHandleReopen()
{
    coordinator_.handle(RouteEvent::show);
}

void AppDelegate::cleanUpIcons(bool otherInstanceRuns, const Pages& liveLayout,
                               const std::function<void(std::function<void()> work)>& onWorker)
{
    // Another copy may have icons in use that these pages don't mention, so nothing is planned at
    // all.
    if (otherInstanceRuns || !onWorker)
        return;
    // The pages are a copy: a sync or import may take up a planned icon again before the plan
    // is done, so it is checked against the pages of that moment and the files' dates last.
    onWorker([liveLayout, onWorker] {
        // No plan and an empty plan end the same way. The lambda holds copies of the pages and of
        // the worker function, because the caller's references are gone when it runs.
        const auto planned = IconCleanup::plan(liveLayout, QDateTime::currentDateTime());
        if (!planned || planned->files.isEmpty())
            return;
        // The store belongs to the main thread, so the second check is queued there. Suppose the
        // plan names three files and a page has taken one up since: two stay in the list and go on
        // to the removal.
        QMetaObject::invokeMethod(qApp, [files = planned->files, onWorker] {
            const QStringList unused = IconCleanup::unusedBy(files, TileStore::shared().pages());
            if (unused.isEmpty())
                return;
            onWorker([unused] {
                // Counts the files that really went, which may be fewer than were handed over.
                // With none removed nothing is logged.
                const int removed = IconCleanup::remove(unused, QDateTime::currentDateTime());
                if (removed < 1)
                    return;
                QMetaObject::invokeMethod(qApp, [removed] {
                    logLine(QStringLiteral("removed %1 unused icon files").arg(removed));
                }, Qt::QueuedConnection);
            });
        }, Qt::QueuedConnection);
    });
}

// --- Status item and menu ----------------------------------------------------------------------

QString AppDelegate::versionCaption(const QString& version)
{
    return QStringLiteral("Pallavoro ") + (version.isEmpty() ? QStringLiteral("?") : version);
}

// Accepts only a well-formed https address and returns the bare host, without path or port. Plain
// http and anything unparsable give an empty text, which callers take as "no website".
QString AppDelegate::websiteHost(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return {};
    return url.host();
}

QImage AppDelegate::statusGlyphImage(const QColor& ink)
{
    initGlyphResource();
    // A template image: only its coverage counts, drawn in the colour of where it sits. The
    // coverage is kept as plain bytes beside the picture, since decoding the picture would load
    // the image plug-ins before the deck's first frame.
    constexpr int side = 30;
    QFile file(QStringLiteral(":/DeckGlyph.alpha"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the 900 expected is asked for, so a file that is too long shows up as 901
    // bytes and is refused just like a short one. The loop below can then index the data without
    // further checks.
    const QByteArray coverage = file.read(side * side + 1);
    if (coverage.size() != side * side)
        return {};
    QImage tinted(side, side, QImage::Format_ARGB32_Premultiplied);
    const QRgb colour = ink.rgba();
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // The cast keeps coverage above 127 from turning negative where char is signed.
            // Coverage scales the ink's own opacity: 128 with opaque ink gives 128, with ink of
            // alpha 128 it gives 128 * 128 / 255 = 64.
            const int alpha = quint8(coverage[y * side + x]) * qAlpha(colour) / 255;
            // The image format stores colours already multiplied by alpha; unmultiplied values
            // would draw too bright at the glyph's soft edges.
            line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
    // 30 / 15.0 = 2, so the 30 pixels are laid out as 15 and stay sharp on a dense screen.
    tinted.setDevicePixelRatio(side / 15.0);
    return tinted;
}

QIcon AppDelegate::statusGlyph(const QColor& ink)
{
    const QImage tinted = statusGlyphImage(ink);
    return tinted.isNull() ? QIcon() : QIcon(QPixmap::fromImage(tinted));
}

// Replaces any earlier menu. Deleting it also deletes its entries, which sets the guarded pointers
// to them to null until they are assigned again below. The new menu has no parent; this object
// owns it.
QMenu* AppDelegate::buildStatusMenu()
{
    delete statusMenu_;
    auto* menu = new QMenu;
    statusMenu_ = menu;
    connect(menu, &QMenu::aboutToShow, this, &AppDelegate::menuWillOpen);

    QAction* caption = menu->addAction(versionCaption(QCoreApplication::applicationVersion()));
    caption->setEnabled(false);
    menu->addSeparator();

    summonItem_ = menu->addAction(QStringLiteral("Summon Deck"), this, &AppDelegate::toggleSummon);
    summonItem_->setShortcut(QKeySequence(controlOption | Qt::Key_Space));

    styleMenu_ = menu->addMenu(QStringLiteral("Style"));
    styleMenu_->setTitle(QStringLiteral("Style"));

    shareItem_ = menu->addAction(QStringLiteral("Share Deck as Image…"), this, &AppDelegate::shareDeckImage);

    QMenu* runMenu = menu->addMenu(QStringLiteral("Run Tile"));
    for (int n = 1; n <= 9; ++n) {
        QAction* item = runMenu->addAction(QStringLiteral("Tile ") + QString::number(n));
        // The titles count from 1 and the stored number from 0: "Tile 3" carries 2 and shows
        // Ctrl+Alt+3.
        item->setData(n - 1);
        item->setShortcut(QKeySequence(controlOption | (Qt::Key_0 + n)));
        connect(item, &QAction::triggered, this, [this, item] { runTile(item->data().toInt()); });
    }
    menu->addSeparator();

    editItem_ = menu->addAction(QStringLiteral("Edit Layout"), this, &AppDelegate::toggleEditMode);
    editItem_->setCheckable(true);
    pinItem_ = menu->addAction(QStringLiteral("Pin Position"), this, &AppDelegate::togglePin);
    pinItem_->setCheckable(true);
    compactItem_ = menu->addAction(QStringLiteral("Compact Mode"), this, &AppDelegate::toggleCompact);
    compactItem_->setCheckable(true);
    menu->addSeparator();

    QAction* settings = menu->addAction(QStringLiteral("Settings…"), this, &AppDelegate::openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();

    menu->addAction(QStringLiteral("Check for Updates…"), this, &AppDelegate::checkForUpdates);
    // The same check as in websiteUrl, so the entry appears only when the command behind it has an
    // address to open.
    const QString host = websiteHost(QStringLiteral(PALLAVORO_WEBSITE_URL));
    if (!host.isEmpty())
        menu->addAction(QStringLiteral("Visit ") + host, this, &AppDelegate::openWebsite);
    menu->addSeparator();

    menu->addAction(QStringLiteral("Restart Pallavoro"), this, &AppDelegate::restartApp);
    QAction* quit = menu->addAction(QStringLiteral("Quit Pallavoro"), this, &AppDelegate::quitApp);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The key texts are shown beside the titles; the keys themselves are global hot keys and
    // window shortcuts of their own, so the menu's copies act only while it is open.
    for (QAction* action : menu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);
    // A submenu's entries aren't among those of its parent, so they need a pass of their own.
    for (QAction* action : runMenu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);
    // Fills the style submenu and sets the ticks already now, so the menu is complete before it
    // has ever been opened.
    menuWillOpen();
    return menu;
}

// Pulls the state afresh each time the menu is about to show, whether from the tray or inside the
// deck's menu. Commands therefore needn't update the entries themselves. The pointers are tested
// because this can be called with no menu built.
void AppDelegate::menuWillOpen()
{
    const DeckSettings& settings = DeckSettings::shared();
    const bool editing = EditModeState::shared().isEditing();
    if (pinItem_)
        pinItem_->setChecked(settings.isPinned());
    if (editItem_)
        editItem_->setChecked(editing);
    if (compactItem_)
        compactItem_->setChecked(settings.isCompact());
    if (summonItem_)
        summonItem_->setText(DesktopPanelController::shared().isSummoned() ? QStringLiteral("Send Deck Back")
                                                                           : QStringLiteral("Summon Deck"));
    // The deck can't be shared while its layout is being edited.
    if (shareItem_)
        shareItem_->setEnabled(!editing);
    if (styleMenu_) {
        styleMenu_->clear();
        const QList<DeckStyle> available = coordinator_.availableStyles();
        // The fixed order of all styles decides the sequence, and the coordinator only decides
        // which of them appear. When the style in the settings isn't available, no entry is
        // ticked.
        for (DeckStyle style : DeckStyles::allCases()) {
            if (!available.contains(style))
                continue;
            QAction* item = styleMenu_->addAction(styleTitle(style));
            // Carries the raw value, which chooseStyle turns back into a style.
            item->setData(DeckStyles::rawValue(style));
            item->setCheckable(true);
            item->setChecked(style == settings.deckStyle());
            connect(item, &QAction::triggered, this, [this, item] { chooseStyle(item->data()); });
        }
    }
}

void AppDelegate::setUpStatusItem()
{
    // Comes first because the tray item below takes this menu, without owning it.
    buildStatusMenu();
    installMainMenuKeys();
    // Where the desktop has no tray, now or later, the deck's own menu carries this one.
    DeckView::setMenuExtension([this](QMenu* deckMenu) { addStatusMenuToDeckMenu(deckMenu); });
    // Returning here leaves statusItem_ null, which keeps the menu inside the deck's menu for the
    // rest of the run, even if a tray turns up later.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        noteTrayMissing();
        return;
    }
    auto* item = new QSystemTrayIcon(this);
    item->setIcon(statusGlyph(QApplication::palette().color(QPalette::WindowText)));
    item->setToolTip(QStringLiteral("Pallavoro"));
    item->setContextMenu(statusMenu_);
    // A click on the status item opens its menu, as a right-click does.
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only the plain click is handled; the right-click is already served by the context menu
        // set above.
        if (reason == QSystemTrayIcon::Trigger && statusMenu_)
            statusMenu_->popup(QCursor::pos());
    });
    item->show();
    statusItem_ = item;
}

void AppDelegate::noteTrayMissing()
{
    // Called on each opening of the deck's menu without a tray, but logs once per run.
    if (trayMissingLogged_)
        return;
    trayMissingLogged_ = true;
    logLine(QStringLiteral("the desktop shows no tray; the status menu is in the deck's menu"));
}

void AppDelegate::addStatusMenuToDeckMenu(QMenu* deckMenu)
{
    // The menu is lent out in two cases: no status item was ever made, or one was made and the
    // tray has gone since. With a working tray the deck's menu stays as it is.
    if (!statusMenu_ || (statusItem_ && QSystemTrayIcon::isSystemTrayAvailable()))
        return;
    noteTrayMissing();
    deckMenu->addSeparator();
    // A submenu added this way stays ours: the deck's menu is deleted after it closes.
    statusMenu_->setTitle(QStringLiteral("Pallavoro"));
    deckMenu->addMenu(statusMenu_);
}

// --- Main menu keys ----------------------------------------------------------------------------

void AppDelegate::installMainMenuKeys()
{
    if (keysInstalled_)
        return;
    keysInstalled_ = true;
    // Installed on the application, so the keys work in whichever of its windows has the focus.
    qApp->installEventFilter(this);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Key events also pass through here for window objects that aren't widgets. Leaving those out
    // is what makes the cast to QWidget below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The mask drops flags such as the keypad's, and the comparison is exact: Ctrl+Q matches,
    // Ctrl+Shift+Q goes on to the widget.
    const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (modifiers != Qt::ControlModifier)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Comma:
        openSettings();
        return true;
    case Qt::Key_Q:
        quitApp();
        return true;
    case Qt::Key_W: {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        DesktopWindow* panel = DesktopPanelController::shared().window();
        // The desktop panel must not be closed by Ctrl+W; there the key falls through to the
        // focused widget. For other windows the key is used up even when the window declines to
        // close.
        if (window && window != panel && window->isWindow()) {
            window->close();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- Commands ----------------------------------------------------------------------------------

void AppDelegate::chooseStyle(const QVariant& representedObject)
{
    // Anything but a text naming a known style is ignored, leaving both the setting and the shown
    // style untouched.
    if (representedObject.typeId() != QMetaType::QString)
        return;
    const std::optional<DeckStyle> style = DeckStyles::fromRawValue(representedObject.toString());
    if (!style)
        return;
    // Stored before it is applied, so the settings already hold the new style when the coordinator
    // switches.
    DeckSettings::shared().setDeckStyle(*style);
    coordinator_.apply(*style);
}

void AppDelegate::shareDeckImage()
{
    if (shareAction())
        shareAction()();
    else
        ShareImage::share();
}

void AppDelegate::openWebsite()
{
    const QUrl url = websiteUrl();
    if (url.isValid() && !url.isEmpty())
        platform::service<platform::Workspace>().open(url);
}

void AppDelegate::toggleCompact()
{
    DeckCommands::setCompact(!DeckSettings::shared().isCompact());
}

void AppDelegate::openSettings()
{
    SettingsWindowController::show();
}

void AppDelegate::checkForUpdates()
{
    // Not modal: the call returns at once and the box deletes itself when closed. It is raised and
    // activated because the command may come from the tray while another application is in front.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                QStringLiteral("Pallavoro is updated with your system’s packages."),
                                QMessageBox::Ok);
    box->setInformativeText(QStringLiteral("Use your system’s software updater to get the newest version."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->raise();
    box->activateWindow();
}

// The signal 0 sends nothing and only tests whether the process exists. The limit is 150 rounds of
// 0.2 s, or 30 s, after which the program starts regardless. The quotes keep a path with spaces in
// one piece, and exec lets the program take the shell's place.
QString AppDelegate::restartScript()
{
    // Waits a second, then for the old process to end (a pending save may still be written;
    // a new start would otherwise find it and only bring it forward), at most half a minute.
    return QStringLiteral(
        "sleep 1; n=0; while kill -0 \"$1\" 2>/dev/null && [ \"$n\" -lt 150 ]; do sleep 0.2; n=$((n+1)); done; "
        "exec \"$0\"");
}

void AppDelegate::restartApp()
{
    // Written before the helper is started, so the new run reads the current tiles.
    TileStore::shared().flushPendingSave();
    if (process_.startDetached) {
        // The shell takes the first argument after the script as "$0" and the next as "$1", so the
        // program must come before the process number. Detached, the shell survives the end of
        // this process, which it waits for.
        process_.startDetached(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), restartScript(), process_.executable ? process_.executable() : QString(),
                                QString::number(process_.pid ? process_.pid() : 0)});
    }
    if (process_.quit)
        process_.quit();
}

void AppDelegate::quitApp()
{
    // A delayed save would be lost once the event loop ends, so it is written first.
    TileStore::shared().flushPendingSave();
    if (process_.quit)
        process_.quit();
}

void AppDelegate::toggleEditMode()
{
    coordinator_.toggleEditLayout();
}

void AppDelegate::toggleSummon()
{
    coordinator_.handle(RouteEvent::toggle);
}

void AppDelegate::runTile(int tag)
{
    // The number counts from 0, as stored in the menu entry: 0 runs "Tile 1".
    DeckHotKeys::fireTile(tag);
}

void AppDelegate::togglePin()
{
    DeckSettings& settings = DeckSettings::shared();
    // Changes only the setting; the entry's tick is brought in line at the next opening of the
    // menu.
    settings.setIsPinned(!settings.isPinned());
}
