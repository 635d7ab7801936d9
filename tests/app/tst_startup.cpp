/*
 * Runs the deck's launch, status menu, icon clean-up, single-instance, restart, quit and sync
 * paths under Qt Test, with AppDelegate as the usual way in. Hooks take the place of launch steps,
 * worker threads, process starts and dialogs, so a test can record the order of calls or hold work
 * back and release it by hand. The tests share one process and its singletons (settings, edit
 * mode, tile store, sync), so a test sets up the state it depends on and cleanup() puts settings
 * and edit mode back to rest. Helpers at the top turn a menu into plain values that can be
 * compared by position.
 */
#include "actions/DeckHotKeys.h"
#include "app/AppDelegate.h"
#include "app/DesktopPanelController.h"
#include "app/SingleInstance.h"
#include "deck/CommandUi.h"
#include "deck/DeckControls.h"
#include "deck/DeckView.h"
#include "deck/PanelWindow.h"
#include "deck/TileActivation.h"
#include "deck/EditModeState.h"
#include "editor/EditorWindowController.h"
#include "model/DeckFormat.h"
#include "settings/SettingsWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "styles/FanController.h"
#include "styles/FullScreenController.h"
#include "styles/OrbitController.h"
#include "styles/RailController.h"
#include "styles/StyleCoordinator.h"
#include "sync/CloudDeck.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QSystemTrayIcon>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {

// A surface that is never open and ignores every request, so a test can register a style with the
// coordinator and apply state to it without a window appearing.
struct QuietSurface : StyleSurface {
    bool isOpen() const override { return false; }
    void install() override {}
    void uninstall() override {}
    void show() override {}
    void hide() override {}
};

// The launch with every step recording its name; delayed and background steps are recorded
// with where they would run and then run at once.
AppDelegate::LaunchSteps recordingSteps(QStringList& log, bool dockIcon, bool chameleon)
{
    // The afterFirstFrame hook is not set here. The order test still expects the whole sequence
    // from a single call, so with this set of steps nothing may be left waiting for a frame.
    AppDelegate::LaunchSteps s;
    // The outer lambda makes one recorder per name. The recorder keeps a reference to the log, so
    // the list must outlive the steps, and a bare pointer to the name, which is fine because the
    // names passed in are string literals.
    auto step = [&log](const char* name) { return [&log, name] { log << QString::fromLatin1(name); }; };
    s.setUpStatusItem = step("statusItem");
    s.setActivationPolicy = [&log](bool regular) { log << (regular ? "policy regular" : "policy accessory"); };
    s.dealArrive = step("deal.arrive");
    s.showPanel = step("panel.show");
    s.registerHotKeys = step("hotKeys.registerAll");
    s.registerSurfaces = step("surfaces.register");
    s.startStyleCoordinator = step("styles.start");
    s.startPopOutTriggers = step("hotKeys.popOutTriggers");
    s.startChameleon = step("chameleon.start");
    s.startNowPlaying = step("nowPlaying.start");
    s.startTileState = step("tileState.start");
    s.startDockBadges = step("dockBadges.start");
    s.startTrackingFrontmost = step("snap.trackFrontmost");
    s.warmSymbolCatalogue = step("symbols.warm");
    s.fetchMissingPlaylistArtwork = step("artwork.fetchMissing");
    s.startCloudIfOn = step("cloud.startIfOn");
    s.iconCleanup = step("icons.cleanUp");
    s.showDockIcon = [dockIcon] { return dockIcon; };
    s.chameleonGlass = [chameleon] { return chameleon; };
    s.onMainLater = [&log](int delayMs, std::function<void()> work) {
        log << QStringLiteral("after %1 ms:").arg(delayMs);
        work();
    };
    s.onUtilityWorker = [&log](std::function<void()> work) {
        log << QStringLiteral("on a utility worker:");
        work();
    };
    return s;
}

// One menu entry as plain values, taken at the moment items() is called. A separator fills in only
// the text "-" and keeps the defaults for the rest, so it reads as enabled; tests should not read
// meaning into that.
struct Item {
    QString text;
    QString shortcut = {};
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

// Lists the entries in menu order with separators counted, so a position in the result is the
// position in the menu. The tests rely on this when they look at entry 2 or 11 directly.
QList<Item> items(const QMenu* menu)
{
    QList<Item> out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.append({QStringLiteral("-")});
            continue;
        }
        QString text = action->text();
        // The arrow exists only in this listing, to tell an entry with a submenu from a plain one.
        // The action's own text is unchanged, which is why submenu() is asked for "Style" and not
        // for "Style ▸".
        if (action->menu())
            text += QStringLiteral(" ▸");
        out.append({text, action->shortcut().toString(), action->isEnabled(), action->isCheckable(), action->isChecked()});
    }
    return out;
}

QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const Item& item : items(menu))
        out << item.text;
    return out;
}

// Finds the first entry that has both this title and a menu of its own; a plain action with the
// same title is passed over. The result is null when there is none.
QMenu* submenu(const QMenu* menu, const QString& title)
{
    for (const QAction* action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Looks only at the menu's own entries and does not go down into submenus, so a tile's entry has
// to be searched for in the menu that submenu() returns. The text must match exactly, including
// the single ellipsis character in titles such as "Settings…"; otherwise the result is null.
QAction* action(const QMenu* menu, const QString& text)
{
    for (QAction* candidate : menu->actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, on one object. The tile store
// keeps its pages from one test to the next, so a test that depends on pages has to set them
// itself.
class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

    // Writes to the same shared objects the status menu reads when it opens. A menu that is
    // already built does not have to show the change until aboutToShow is emitted.
    void setState(bool summoned, bool editing, DeckStyle style, bool compact, bool pinned)
    {
        DesktopPanelController::shared().setIsSummoned(summoned);
        EditModeState::shared().setIsEditing(editing);
        DeckSettings::shared().setDeckStyle(style);
        DeckSettings::shared().setIsCompact(compact);
        DeckSettings::shared().setIsPinned(pinned);
    }

private slots:
    // The environment is made before any test runs and lives as long as the test object. The
    // version set here is where the caption "Pallavoro 1.4" in the menu tests comes from, so
    // changing it means changing those expectations too.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
    }
    // Qt Test calls this after each test and after each data row, also when a check failed and the
    // test returned early. Rows can therefore count on starting with the grid style stored and
    // nothing summoned, edited, compact or pinned.
    void cleanup()
    {
        setState(false, false, DeckStyle::grid, false, false);
        removeLogCapture();
    }

    // The two rows flip both flags, so between them they cover both activation policies and the
    // launch with and without the chameleon step.
    void launchRunsEveryStepInOrder_data()
    {
        QTest::addColumn<bool>("dockIcon");
        QTest::addColumn<bool>("chameleon");
        QTest::newRow("defaults") << true << false;
        QTest::newRow("no dock icon, chameleon glass") << false << true;
    }
    void launchRunsEveryStepInOrder()
    {
        QFETCH(bool, dockIcon);
        QFETCH(bool, chameleon);
        QStringList log;
        // Declared before the delegate, which goes on using it: locals are destroyed in reverse
        // order, so the coordinator outlives the delegate. The other tests that build a delegate
        // keep the same order.
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        delegate.setLaunchSteps(recordingSteps(log, dockIcon, chameleon));
        delegate.applicationDidFinishLaunching();
        QStringList expected{"statusItem",
                             dockIcon ? "policy regular" : "policy accessory",
                             "deal.arrive",
                             "panel.show",
                             "hotKeys.registerAll",
                             "surfaces.register",
                             "styles.start",
                             "hotKeys.popOutTriggers"};
        // The chameleon step is the only one that can be absent. When it runs, it sits between the
        // pop-out triggers and now playing; when the glass is off it leaves no trace in the log.
        if (chameleon)
            expected << "chameleon.start";
        // A marker and the step after it belong together: "after 2000 ms:" is logged by the delay
        // hook, which then runs the artwork step on the spot. The cloud start has no marker of its
        // own because it is neither delayed nor sent to a worker.
        expected << "nowPlaying.start" << "tileState.start" << "dockBadges.start" << "snap.trackFrontmost"
                 << "on a utility worker:" << "symbols.warm" << "after 2000 ms:" << "artwork.fetchMissing"
                 << "cloud.startIfOn" << "after 10000 ms:" << "icons.cleanUp";
        QCOMPARE(log, expected);
        // Once per run.
        log.clear();
        delegate.applicationDidFinishLaunching();
        QCOMPARE(log, QStringList{});
    }

    void stepsAfterThePanelWaitForItsFirstFrame()
    {
        QStringList log;
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        AppDelegate::LaunchSteps steps = recordingSteps(log, true, false);
        std::function<void()> rest;
        // Keeps the remaining steps instead of running them, as if the first frame had not been
        // drawn yet. The log must then stop at "panel.show", the fourth entry, until the test
        // calls the kept function.
        steps.afterFirstFrame = [&rest](std::function<void()> later) { rest = std::move(later); };
        delegate.setLaunchSteps(steps);
        delegate.applicationDidFinishLaunching();
        QCOMPARE(log, (QStringList{"statusItem", "policy regular", "deal.arrive", "panel.show"}));
        QVERIFY(rest);
        rest();
        // The four entries from before the frame hold positions 0 to 3, so position 4 is the first
        // step the kept function ran. Checking the last entry as well shows that it carried on to
        // the end of the launch.
        QCOMPARE(log.mid(4, 2), (QStringList{"hotKeys.registerAll", "surfaces.register"}));
        QCOMPARE(log.last(), QStringLiteral("icons.cleanUp"));

        // Without a panel window to wait for, the real hook runs the rest on the next turn.
        bool ran = false;
        // The flag must still be false right after the call, which rules out running the work
        // directly. QTRY_VERIFY then turns the event loop until the queued work has set it.
        delegate.defaultLaunchSteps(nullptr).afterFirstFrame([&ran] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    // The glyph takes its shape from the picture's alpha and its colour from the argument. Both
    // images are converted to ARGB32, which is not premultiplied, so pixel values can be compared
    // directly.
    void statusGlyphIsThePicturesCoverage()
    {
        const QImage glyph = AppDelegate::statusGlyphImage(QColor(10, 200, 30)).convertToFormat(QImage::Format_ARGB32);
        const QImage picture = QImage(QStringLiteral(":/DeckGlyph.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!picture.isNull());
        QCOMPARE(glyph.size(), picture.size());
        // With a ratio of 2 the image is drawn at half its pixel size: 40 pixels across would take
        // up 20 units in the tray.
        QCOMPARE(glyph.devicePixelRatio(), 2.0);
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb made = glyph.pixel(x, y);
                QCOMPARE(qAlpha(made), qAlpha(picture.pixel(x, y)));
                // Colour is compared only where the pixel is fully opaque. Partly covered edge
                // pixels can lose a little colour to rounding when alpha is multiplied in and out,
                // so for those only the alpha is held to the picture.
                if (qAlpha(made) == 255) {
                    ++covered;
                    QCOMPARE(made, qRgba(10, 200, 30, 255));
                }
            }
        }
        // Without this the colour check could pass on a picture that has no opaque pixel at all,
        // having compared nothing.
        QVERIFY(covered > 0);
    }

    void theRealLaunchRegistersTheRailAndTheList()
    {
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        delegate.defaultLaunchSteps(nullptr).registerSurfaces();
        // Grid comes first although no surface is checked for it below, and the rest follow in the
        // order they were registered. The status menu uses an order of its own, which
        // statusMenuFollowsTheState checks.
        QCOMPARE(coordinator.availableStyles(),
                 (QList<DeckStyle>{DeckStyle::grid, DeckStyle::fan, DeckStyle::rail, DeckStyle::list, DeckStyle::orbit,
                                   DeckStyle::fullScreen}));
        // The controller's address is cast to the interface before comparing, because the map
        // holds interface pointers and a base part need not start at the same address as the whole
        // object.
        QCOMPARE(coordinator.surfaces().at(DeckStyle::fan), static_cast<StyleSurface*>(&FanController::shared()));
        QCOMPARE(coordinator.surfaces().at(DeckStyle::rail), static_cast<StyleSurface*>(&RailController::shared()));
        QCOMPARE(coordinator.surfaces().at(DeckStyle::orbit), static_cast<StyleSurface*>(&OrbitController::shared()));
        QCOMPARE(coordinator.surfaces().at(DeckStyle::fullScreen), static_cast<StyleSurface*>(&FullScreenController::shared()));
    }

    void statusMenuItems()
    {
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();
        // The positions in this list matter beyond this test: statusMenuFollowsTheState reads
        // entries 2, 4, 7, 8 and 9 by number. Adding or removing an entry or a separator shifts
        // the numbers there and in the checks below.
        const QStringList expected{"Pallavoro 1.4", "-", "Summon Deck", "Style ▸", "Share Deck as Image…",
                                   "Run Tile ▸", "-", "Edit Layout", "Pin Position", "Compact Mode", "-",
                                   "Settings…", "-", "Check for Updates…", "-", "Restart Pallavoro",
                                   "Quit Pallavoro"};
        // No web site is set in this build: no "Visit" item.
        QCOMPARE(texts(menu), expected);
        const QList<Item> all = items(menu);
        // The first entry is only a caption, so it cannot be chosen. Counting separators, 2 is the
        // summon entry, 11 the settings and 16 quit.
        QCOMPARE(all[0].enabled, false);
        QCOMPARE(all[2].shortcut, QStringLiteral("Ctrl+Alt+Space"));
        QCOMPARE(all[11].shortcut, QStringLiteral("Ctrl+,"));
        QCOMPARE(all[16].shortcut, QStringLiteral("Ctrl+Q"));
        for (int i : {7, 8, 9})
            QVERIFY(all[i].checkable);

        QMenu* run = submenu(menu, QStringLiteral("Run Tile"));
        QVERIFY(run);
        const QList<Item> tiles = items(run);
        QCOMPARE(tiles.size(), 9);
        // Titles and shortcuts count from 1, while the action's data holds the slot counted from
        // 0. "Tile 5" thus has the shortcut Ctrl+Alt+5 and carries 4, the index of the fifth tile
        // on a page.
        for (int n = 1; n <= 9; ++n) {
            QCOMPARE(tiles[n - 1].text, QStringLiteral("Tile %1").arg(n));
            QCOMPARE(tiles[n - 1].shortcut, QStringLiteral("Ctrl+Alt+%1").arg(n));
            QCOMPARE(run->actions()[n - 1]->data().toInt(), n - 1);
        }
    }

    void captionAndWebSite_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("host");
        QTest::newRow("version, secure site") << "2.0.1" << "Pallavoro 2.0.1" << "example.org";
        QTest::newRow("no version") << "" << "Pallavoro ?" << "";
    }
    void captionAndWebSite()
    {
        QFETCH(QString, input);
        QFETCH(QString, caption);
        QFETCH(QString, host);
        QCOMPARE(AppDelegate::versionCaption(input), caption);
        // The version column also decides which address is tried. "2.0.1" is not empty, so the
        // fixed https address is used and its host comes back; the empty version passes an empty
        // address, which gives an empty host.
        QCOMPARE(AppDelegate::websiteHost(input.isEmpty() ? QString() : QStringLiteral("https://example.org/deck")), host);
    }

    // An address yields a host only when it is written out with the https scheme. Plain http, a
    // bare name, a file address and empty text all come back as an empty string rather than as an
    // error.
    void websiteNeedsASecureAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("https") << "https://pallavoro.example/" << "pallavoro.example";
        QTest::newRow("plain http") << "http://pallavoro.example/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no scheme") << "pallavoro.example" << "";
        QTest::newRow("other scheme") << "file:///etc/passwd" << "";
    }
    void websiteNeedsASecureAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(AppDelegate::websiteHost(address), host);
    }

    // Only the summoned flag decides the summon title; the other columns vary around it to show
    // that they leave it alone. Between them the rows store each of the six styles the menu lists.
    void statusMenuFollowsTheState_data()
    {
        QTest::addColumn<bool>("summoned");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<DeckStyle>("style");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QString>("summonTitle");
        QTest::newRow("at rest") << false << false << DeckStyle::grid << false << false << "Summon Deck";
        QTest::newRow("summoned") << true << false << DeckStyle::list << false << false << "Send Deck Back";
        QTest::newRow("editing") << false << true << DeckStyle::grid << false << false << "Summon Deck";
        QTest::newRow("compact and pinned") << false << false << DeckStyle::rail << true << true << "Summon Deck";
        QTest::newRow("everything") << true << true << DeckStyle::fullScreen << true << true << "Send Deck Back";
        QTest::newRow("orbit stored") << false << false << DeckStyle::orbit << false << true << "Summon Deck";
        QTest::newRow("fan stored") << false << false << DeckStyle::fan << true << false << "Summon Deck";
    }
    void statusMenuFollowsTheState()
    {
        QFETCH(bool, summoned);
        QFETCH(bool, editing);
        QFETCH(DeckStyle, style);
        QFETCH(bool, compact);
        QFETCH(bool, pinned);
        QFETCH(QString, summonTitle);

        StyleCoordinator coordinator;
        // The surfaces in launch order.
        QuietSurface fan, rail, orbit, fullScreen;
        coordinator.register_(&fan, DeckStyle::fan);
        coordinator.register_(&rail, DeckStyle::rail);
        // The list style is made available without a surface of its own, unlike the four around
        // it.
        coordinator.appendAvailableStyle(DeckStyle::list);
        coordinator.register_(&orbit, DeckStyle::orbit);
        coordinator.register_(&fullScreen, DeckStyle::fullScreen);
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();

        // The state changes only after the menu was built, so the checks below can pass only if
        // the menu brings itself up to date on opening. Emitting aboutToShow triggers that without
        // putting a popup on the screen.
        setState(summoned, editing, style, compact, pinned);
        emit menu->aboutToShow();

        const QList<Item> all = items(menu);
        QCOMPARE(all[2].text, summonTitle);
        QCOMPARE(all[4].enabled, !editing);  // Share
        QCOMPARE(all[7].checked, editing);
        QCOMPARE(all[8].checked, pinned);
        QCOMPARE(all[9].checked, compact);

        QMenu* styles = submenu(menu, QStringLiteral("Style"));
        QVERIFY(styles);
        // The menu keeps this fixed order, although the styles above were registered as fan, rail,
        // list, orbit and full screen.
        QCOMPARE(texts(styles), (QStringList{"Grid", "List", "Rail", "Fan", "Orbit", "Full Screen"}));
        // Collecting the checked entries and comparing with a list of one proves two things at
        // once: the stored style is checked and no other is. The action's data holds the style's
        // raw value, the same kind of text chooseStyle() accepts.
        QStringList checked;
        for (const QAction* item : styles->actions()) {
            if (item->isChecked())
                checked << item->data().toString();
        }
        QCOMPARE(checked, QStringList{DeckStyles::rawValue(style)});
    }

    // Grid is offered without being registered. Orbit is registered before list, yet list comes
    // first in the menu, so a shortened menu still follows the fixed order.
    void styleMenuListsOnlyTheAvailableStyles()
    {
        StyleCoordinator coordinator;
        QuietSurface orbit;
        coordinator.register_(&orbit, DeckStyle::orbit);
        coordinator.appendAvailableStyle(DeckStyle::list);
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();
        // The stored style may be one that is not offered: nothing is checked then.
        setState(false, false, DeckStyle::fan, false, false);
        emit menu->aboutToShow();
        QMenu* styles = submenu(menu, QStringLiteral("Style"));
        QCOMPARE(texts(styles), (QStringList{"Grid", "List", "Orbit"}));
        for (const QAction* item : styles->actions())
            QVERIFY(!item->isChecked());
        // Opening again does not pile items up.
        emit menu->aboutToShow();
        QCOMPARE(styles->actions().size(), 3);
    }

    // The value is what a style entry carries as its data. Only the exact raw text of a style
    // counts: "List" differs from "list" in case and is refused, as is a number. A refused value
    // leaves the grid style that the row started with, both stored and active.
    void choosingAStyleStoresAndAppliesIt_data()
    {
        QTest::addColumn<QVariant>("represented");
        QTest::addColumn<DeckStyle>("stored");
        QTest::addColumn<DeckStyle>("active");
        QTest::newRow("list") << QVariant(QStringLiteral("list")) << DeckStyle::list << DeckStyle::list;
        QTest::newRow("not a style") << QVariant(QStringLiteral("carousel")) << DeckStyle::grid << DeckStyle::grid;
        QTest::newRow("wrong case") << QVariant(QStringLiteral("List")) << DeckStyle::grid << DeckStyle::grid;
        QTest::newRow("not text") << QVariant(1) << DeckStyle::grid << DeckStyle::grid;
    }
    void choosingAStyleStoresAndAppliesIt()
    {
        QFETCH(QVariant, represented);
        QFETCH(DeckStyle, stored);
        QFETCH(DeckStyle, active);
        StyleCoordinator coordinator;
        coordinator.appendAvailableStyle(DeckStyle::list);
        AppDelegate delegate(coordinator);
        delegate.chooseStyle(represented);
        QCOMPARE(DeckSettings::shared().deckStyle(), stored);
        QCOMPARE(coordinator.active(), active);
    }

    void runTileMenuRunsTheSlotOfTheCurrentPage_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("Tile 5") << 5 << QStringList{"https://five.example"};
        QTest::newRow("Tile 1") << 1 << QStringList{"https://one.example"};
        QTest::newRow("empty Tile 2") << 2 << QStringList{};
    }
    void runTileMenuRunsTheSlotOfTheCurrentPage()
    {
        QFETCH(int, item);
        QFETCH(QStringList, runs);
        QStringList ran;
        DeckHotKeys::Actions actions;
        // Records the address instead of opening it, so the test sees which tile would have run
        // and starts nothing.
        actions.run = [&ran](const TileAction& action) { ran << action.urlString; };
        DeckHotKeys::setActions(actions);
        // The first page has a tile in the same slot with a different address. If the menu used
        // page 0 instead of the current page, "Tile 5" would report other.example and the row
        // would fail.
        Page other(9);
        other[4] = Tile({}, {}, TileAction::openURL(QStringLiteral("https://other.example")));
        Page current(9);
        current[0] = Tile({}, {}, TileAction::openURL(QStringLiteral("https://one.example")));
        current[4] = Tile({}, {}, TileAction::openURL(QStringLiteral("https://five.example")));
        TileStore& store = TileStore::shared();
        store.setPageNames({std::nullopt, std::nullopt});
        store.setPages({other, current});
        // Page 1 exists only once both pages are in the store, so the current page is chosen last.
        store.setCurrentPage(1);

        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();
        // trigger() acts at once, just as a click would, so the record is complete on the next
        // line. For "Tile 5" the path is data 4, then slot 4 of the current page, then
        // five.example; slot 1 is empty, so "Tile 2" records nothing.
        action(submenu(menu, QStringLiteral("Run Tile")), QStringLiteral("Tile %1").arg(item))->trigger();
        QCOMPARE(ran, runs);
        // The hook writes to a list local to this test, so it has to be taken out before the
        // function returns.
        DeckHotKeys::setActions({});
    }

    // Checks the stored defaults next to the live setting, because a toggle has to be written
    // through at once, with no separate save. Pin is triggered twice to see that the second time
    // turns it off again.
    void pinAndCompactToggle()
    {
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();
        setState(false, false, DeckStyle::grid, false, false);
        action(menu, QStringLiteral("Pin Position"))->trigger();
        QCOMPARE(DeckSettings::shared().isPinned(), true);
        QCOMPARE(env_->defaults().value(QStringLiteral("isPinned")), QVariant(true));
        action(menu, QStringLiteral("Pin Position"))->trigger();
        QCOMPARE(env_->defaults().value(QStringLiteral("isPinned")), QVariant(false));
        action(menu, QStringLiteral("Compact Mode"))->trigger();
        QCOMPARE(DeckSettings::shared().isCompact(), true);
        QCOMPARE(env_->defaults().value(QStringLiteral("isCompact")), QVariant(true));
    }

    void editLayoutTogglesEditing()
    {
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        QMenu* menu = delegate.buildStatusMenu();
        action(menu, QStringLiteral("Edit Layout"))->trigger();
        QVERIFY(EditModeState::shared().isEditing());
        // The share entry follows edit mode only when the menu opens, so the menu has to be
        // opened, as it were, before its state is read.
        emit menu->aboutToShow();
        QVERIFY(!action(menu, QStringLiteral("Share Deck as Image…"))->isEnabled());
        action(menu, QStringLiteral("Edit Layout"))->trigger();
        QVERIFY(!EditModeState::shared().isEditing());
    }

    void iconCleanUpWaitsForTheOnlyCopy_data()
    {
        QTest::addColumn<bool>("otherRuns");
        QTest::addColumn<int>("unused");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("logged");
        // What a sync or import does between the plan and the removal: its deck takes up an
        // old icon again, or it stores one again (which touches the file first).
        QTest::addColumn<QString>("reused");
        QTest::addColumn<QString>("touched");
        QTest::newRow("two copies") << true << 2 << QStringList{"a.png", "b.png", "kept.png"} << QStringList{}
                                    << QString() << QString();
        QTest::newRow("one copy") << false << 2 << QStringList{"kept.png"}
                                  << QStringList{"Pallavoro: removed 2 unused icon files"} << QString() << QString();
        QTest::newRow("one copy, nothing unused") << false << 0 << QStringList{"kept.png"} << QStringList{}
                                                  << QString() << QString();
        // The deck names the icon "A.png" while the file on disk is "a.png", so the match must
        // ignore case. Of the two files planned for removal only b.png goes, which is why the log
        // speaks of 1 and not 2.
        QTest::newRow("an icon reused meanwhile") << false << 2 << QStringList{"a.png", "kept.png"}
                                                  << QStringList{"Pallavoro: removed 1 unused icon files"}
                                                  << "A.png" << QString();
        // No deck refers to b.png here; its new modification time alone must spare it. Only a.png
        // is removed.
        QTest::newRow("an icon stored again meanwhile") << false << 2 << QStringList{"b.png", "kept.png"}
                                                        << QStringList{"Pallavoro: removed 1 unused icon files"}
                                                        << QString() << "b.png";
        QTest::newRow("both reused meanwhile") << false << 2 << QStringList{"a.png", "b.png", "kept.png"}
                                               << QStringList{} << "a.png" << "b.png";
    }
    void iconCleanUpWaitsForTheOnlyCopy()
    {
        QFETCH(bool, otherRuns);
        QFETCH(int, unused);
        QFETCH(QStringList, left);
        QFETCH(QStringList, logged);
        QFETCH(QString, reused);
        QFETCH(QString, touched);
        // Loaded before the icons are made: a store that loads no deck beside icons holds the clean-up.
        TileStore& store = TileStore::shared();
        // The folder is emptied first because an earlier row leaves files behind, and the final
        // check compares the whole folder.
        QDir(TileStore::iconsDir()).removeRecursively();
        QDir().mkpath(TileStore::iconsDir());
        QStringList names{"kept.png"};
        // The count serves only as a yes or no: any value but zero creates the same two files.
        if (unused)
            names << "a.png" << "b.png";
        for (const QString& name : names) {
            QFile file(TileStore::iconsDir() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("png");
            // The bytes are written out before the time is set. Data still in the buffer would be
            // written when the file closes and would bring the modification time back to now.
            file.flush();
            // The files are made 30 days old because a recent modification time protects an icon,
            // as the rows that touch a file show. Freshly created files would look as if they had
            // just been stored.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        }
        // The deck handed to the clean-up uses only kept.png, so a.png and b.png, where they
        // exist, are the unused ones.
        const Pages live{{Tile(QString(), TileIcon::custom(QStringLiteral("kept.png")),
                               TileAction::openURL(QStringLiteral("https://example.org")))}};
        installLogCapture();
        std::function<void()> handedOff;
        AppDelegate::cleanUpIcons(otherRuns, live, [&handedOff](std::function<void()> work) { handedOff = std::move(work); });
        // Nothing of the disk work happens on the main thread: every file is still there.
        QCOMPARE(QDir(TileStore::iconsDir()).entryList(QDir::Files, QDir::Name).size(), names.size());
        // With another copy running, the clean-up stops before it hands anything to a worker,
        // since that copy may still use the icons. Otherwise one piece of work is waiting here,
        // even when nothing turns out to be unused.
        QCOMPARE(bool(handedOff), !otherRuns);
        // Runs the waiting work on a real thread and joins it, so the test goes on only when it is
        // finished. The slot is emptied first: a moved-from function has no defined content, and a
        // second call with nothing newly handed off must do nothing.
        const auto runHandedOff = [&handedOff] {
            std::function<void()> work = std::move(handedOff);
            handedOff = nullptr;
            if (work) {
                std::thread worker(work);
                worker.join();
            }
        };
        // First pass: the plan of what to remove is made. Its result waits for the main thread's
        // event loop, which leaves a gap in which the lines below can change the deck or touch a
        // file.
        runHandedOff();
        const Pages before = store.pages();
        const PageNames beforeNames = store.pageNames();
        // Puts the shared store's deck back on any way out, also when one of the checks below
        // returns early.
        const auto restore = qScopeGuard([&] { store.replace(before, beforeNames); });
        if (!reused.isEmpty())
            store.replace({{Tile(QString(), TileIcon::custom(reused), TileAction::openURL(QStringLiteral("https://example.org")))}}, {});
        if (!touched.isEmpty())
            QVERIFY(platform::touchFile(TileStore::iconsDir() + QLatin1Char('/') + touched));
        // Back on the main thread, then the removal on a worker again.
        QCoreApplication::processEvents();
        // Second pass: the removal itself, if the main thread handed one off. In the rows with
        // nothing to remove or another copy running, the slot may be empty and the call then does
        // nothing.
        runHandedOff();
        QCoreApplication::processEvents();
        QStringList lines;
        // Other parts may log as well, so only lines that mention icons are held against the
        // expectation.
        for (const QString& line : takeLog()) {
            if (line.contains(QStringLiteral("icon")))
                lines << line;
        }
        QCOMPARE(lines, logged);
        QCOMPARE(QDir(TileStore::iconsDir()).entryList(QDir::Files, QDir::Name), left);
    }

    // Covers the three answers a claim can give: primary when the name is free, secondary when
    // something accepts the connection, and unguarded when the name cannot be set up at all.
    void instanceRoles()
    {
        const QString name = env_->tempPath() + QStringLiteral("/roles.instance");
        // A socket left by a deck that ended does not stop the next start.
        {
            QLocalServer stale;
            QVERIFY(stale.listen(name));
        }
        SingleInstance first(name);
        QCOMPARE(first.claim(500), SingleInstance::Role::primary);
        QVERIFY(!first.otherInstanceRuns());
        // The name cannot be taken: the copy runs, and says it may have company.
        // A deck that takes the connection but does not answer still counts as running.
        const QString busyName = env_->tempPath() + QStringLiteral("/busy.instance");
        QLocalServer busy;
        QVERIFY(busy.listen(busyName));
        SingleInstance late(busyName);
        QCOMPARE(late.claim(300), SingleInstance::Role::secondary);
        QVERIFY(busy.isListening());
        // The folder does not exist, so no socket can be created there. The start goes on
        // regardless, but otherInstanceRuns() answers true, the cautious choice: told that, the
        // icon clean-up removes nothing.
        SingleInstance unguarded(env_->tempPath() + QStringLiteral("/missing/folder/x.instance"));
        QCOMPARE(unguarded.claim(200), SingleInstance::Role::unguarded);
        QVERIFY(unguarded.otherInstanceRuns());
    }

    void aSecondStartRaisesTheFirstAndEnds()
    {
        const QString runtime = env_->tempPath() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before the default name is asked for and before the environment is copied for the
        // child, so that both processes use the same private folder and arrive at the same name.
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        SingleInstance running(SingleInstance::defaultName());
        QCOMPARE(running.claim(500), SingleInstance::Role::primary);
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child needs no display, and its data and settings go to folders of their own.
        // Anything it wrote would show up there, which the last check of this test looks for.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), env_->tempPath() + QStringLiteral("/second-data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), env_->tempPath() + QStringLiteral("/second-config"));
        second.setProcessEnvironment(env);
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(second.waitForStarted(10000));
        // This wait keeps the event loop turning, and it has to: the first instance lives in this
        // process and can only answer the child from that loop. Blocking in waitForFinished()
        // would leave the child without an answer.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(reopened.count(), 1);
        // It started nothing of its own: no deck was written.
        QVERIFY(!QFileInfo::exists(env_->tempPath() + QStringLiteral("/second-data/Pallavoro")));
    }

    // The order is the point: the pending edit goes to disk, then the shell is started, then the
    // app quits. The new process reads the deck from disk, so a later save would come too late for
    // it.
    void restartSavesFirstAndPassesItsProgramApart()
    {
        TileStore& store = TileStore::shared();
        store.setPageNames({std::nullopt});
        store.setPages({page({app(QStringLiteral("before"))})});
        store.flushPendingSave();
        // An edit whose save is still pending.
        store.set(app(QStringLiteral("after restart")), 0, 1);

        QStringList calls;
        QString savedAtStart;
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        AppDelegate::ProcessHooks hooks;
        // Reads the deck's file at the very moment the new process would start. Finding the
        // pending edit there proves that the save came before the start and not merely before
        // quitting.
        hooks.startDetached = [&](const QString& program, const QStringList& arguments) {
            QFile file(TileStore::tilesFile());
            if (file.open(QIODevice::ReadOnly))
                savedAtStart = QString::fromUtf8(file.readAll());
            calls << program << arguments;
            return true;
        };
        hooks.quit = [&calls] { calls << QStringLiteral("quit"); };
        // A path with spaces, a semicolon and a tilde, which a shell would split and act on if it
        // were pasted into the script. It has to arrive as one argument, unchanged.
        hooks.executable = [] { return QStringLiteral("/opt/My Apps/pallavoro; rm -rf ~"); };
        hooks.pid = [] { return qint64(4242); };
        delegate.setProcessHooks(hooks);
        delegate.restartApp();

        QVERIFY(savedAtStart.contains(QStringLiteral("after restart")));
        // After "-c" and the script, sh takes the next arguments as $0 and $1, so the program's
        // path and the old process's id reach the script as values and are never parsed as
        // commands. The check after this one confirms that the script text does not contain the
        // path.
        QCOMPARE(calls, (QStringList{"/bin/sh", "-c", AppDelegate::restartScript(), "/opt/My Apps/pallavoro; rm -rf ~",
                                     "4242", "quit"}));
        QVERIFY(!AppDelegate::restartScript().contains(QStringLiteral("pallavoro")));
    }

    void theRestartScriptWaitsForTheOldProcessThenStartsTheProgram()
    {
        // The real shell: a "program" that records that it ran, an old process that ends later.
        const QString marker = env_->tempPath() + QStringLiteral("/restarted");
        const QString program = env_->tempPath() + QStringLiteral("/fake deck");
        {
            // The inner block closes the file before it is used. Linux refuses to execute a file
            // that is still open for writing.
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess old;
        // The old process lives for three seconds and the marker is first looked for after one and
        // a half, so at that point the script must still be waiting.
        old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("3")});
        QVERIFY(old.waitForStarted());
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), AppDelegate::restartScript(), program,
                                                QString::number(old.processId())});
        QVERIFY(shell.waitForStarted());
        QTest::qWait(1500);
        QVERIFY(!QFileInfo::exists(marker));
        // The old process is seen to its end first; only then can the shell, which waits for that
        // process id, be expected to start the program and finish.
        QVERIFY(old.waitForFinished(10000));
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(marker));
    }

    void withoutATrayTheDecksMenuCarriesTheStatusMenu()
    {
        // The offscreen desktop has no tray.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        installLogCapture();
        delegate.defaultLaunchSteps(nullptr).setUpStatusItem();
        QVERIFY(!delegate.statusItem());
        // The deck's menu is built afresh and deleted on each turn. The second turn shows that the
        // status menu inside it survives the first one's deletion and can be attached again.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<QMenu> deckMenu(DeckView::buildMenu());
            QAction* last = deckMenu->actions().last();
            QVERIFY(last->menu());
            QCOMPARE(last->text(), QStringLiteral("Pallavoro"));
            QCOMPARE(texts(last->menu()).mid(0, 3), (QStringList{"Pallavoro 1.4", "-", "Summon Deck"}));
        }
        QStringList trayLines;
        for (const QString& line : takeLog()) {
            if (line.contains(QStringLiteral("tray")))
                trayLines << line;
        }
        // The missing tray is reported once, by the set-up, and not again each time the deck's
        // menu is built.
        QCOMPARE(trayLines.size(), 1);
        // The extension is kept by DeckView beyond this test, while the menu it leads to belongs
        // to a delegate that is about to go. It is cleared, and the key filter taken off the
        // application, before that happens.
        DeckView::setMenuExtension({});
        qApp->removeEventFilter(&delegate);
    }

    void mainMenuKeysReachOurWindows()
    {
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        delegate.defaultLaunchSteps(nullptr).setUpStatusItem();
        // Only the key handling is wanted from the set-up here, so the menu extension it may
        // install is taken out at once.
        DeckView::setMenuExtension({});
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The key goes to a field in an ordinary window that knows nothing of the deck. It works
        // because the delegate filters events for the whole application.
        QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(SettingsWindowController::window());
        QTRY_VERIFY(SettingsWindowController::window()->isVisible());
        // The same window again, not a second one.
        QWidget* settings = SettingsWindowController::window();
        SettingsWindowController::show();
        QCOMPARE(SettingsWindowController::window(), settings);
        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        // Plain typing and the edit keys stay with the field.
        window.show();
        // The same letters without Ctrl are only text. Select all and cut then empty the field,
        // and undo brings "wq" back, which shows that these keys reach the field and are not
        // swallowed by the application's filter.
        QTest::keyClicks(field, QStringLiteral("wq"));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("wq"));
        QVERIFY(window.isVisible());
        qApp->removeEventFilter(&delegate);
        // The settings window outlives the test's own window, so it is closed here and not left
        // open for later tests.
        settings->close();
    }

    // Start-up tells the sync about the tile editor: an incoming deck waits while its window
    // is open, and is taken over once it is closed.
    void anIncomingDeckWaitsWhileTheEditorIsOpen()
    {
        AppDelegate::wireServices();
        TileStore::shared().replace({page({app(QStringLiteral("Local"))})}, {});
        CloudDeck& cloud = CloudDeck::shared();
        // Keeping the other side's deck: the next one that differs is taken over.
        cloud.turnOn(CloudDeck::Side::remote, CloudRemote());
        CloudRemote remote;
        remote.kind = CloudRemote::Kind::deck;
        remote.file = DeckTransfer::snapshot({page({app(QStringLiteral("Remote"))})}, {}, 3, 3);
        // The fingerprint is made from the same pages, grid size and names as the snapshot, so
        // that it really describes the deck it travels with.
        remote.fingerprint = DeckFormat::fingerprint(remote.file.pages, 3, 3, {});
        bool done = false;

        EditorWindowController::show(TileAddress{0, 0, std::nullopt});
        QVERIFY(EditorWindowController::isOpen());
        // The callback comes at once even though the deck is not taken over: having to wait is a
        // finished result, shown in the status text, and nothing stays pending. The local deck
        // must be untouched.
        cloud.reconcile(remote, [&done] { done = true; });
        QVERIFY(done);
        QCOMPARE(cloud.status(), QStringLiteral("Update waiting until you finish editing…"));
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Local"));

        EditorWindowController::dismiss();
        done = false;
        // The very same remote deck is offered again. Having had to wait must not mark it as
        // already seen, or it would be passed over now that the editor is closed.
        cloud.reconcile(remote, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10'000);
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Remote"));
        cloud.turnOff();
    }

    // The deck reaches the windows above it only through what start-up installs: without it a
    // click on an empty slot, the list style and a page's rename would quietly do nothing.
    void startUpWiresTheDeckToTheWindowsAboveIt()
    {
        AppDelegate::wireServices();
        TileStore::shared().replace({page({app(QStringLiteral("A"))})}, {});

        // The page's only tile is in slot 0, so slot 1 is empty, and activating an empty slot
        // opens the editor instead of running something.
        TileActivation::activate(TileAddress{0, 1, std::nullopt}, FolderHost::deck);
        QVERIFY(EditorWindowController::isOpen());
        EditorWindowController::dismiss();

        // Checked by itself first, because two empty sizes would also be equal and the comparison
        // that follows would then prove nothing.
        QVERIFY(!PanelWindow::expandedSize().isEmpty());
        QCOMPARE(PanelWindow::expandedSize(), DesktopPanelController::shared().expandedSize());
        QCOMPARE(PanelWindow::window(), DesktopPanelController::shared().window());

        StyleCoordinator& styles = StyleCoordinator::shared();
        // This is the shared coordinator, which may already offer the list style; adding it again
        // could list it twice.
        if (!styles.availableStyles().contains(DeckStyle::list))
            styles.appendAvailableStyle(DeckStyle::list);
        styles.apply(DeckStyle::list);
        const auto backToGrid = qScopeGuard([&styles] { styles.apply(DeckStyle::grid); });
        QVERIFY(DeckView::showsList());
        QVERIFY(DeckView::currentMetrics().listHeight > 0);

        CommandUi::Runners runners;
        // Takes the place of showing the dialog, which would block the test in a modal loop. It
        // fills in the first text field and accepts; a dialog without a field is rejected, so the
        // rename would not happen and the last check would fail.
        runners.dialog = [](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            if (!field)
                return int(QDialog::Rejected);
            field->setText(QStringLiteral("Work"));
            return int(QDialog::Accepted);
        };
        CommandUi::setRunners(runners);
        const auto resetRunners = qScopeGuard([] { CommandUi::resetRunners(); });
        PageDot::rename(0);
        // The names were emptied at the start of the test. value(0) gives an unset name for an
        // empty list where at(0) would stop the program, so a rename that did nothing shows up as
        // a plain mismatch.
        QCOMPARE(TileStore::shared().pageNames().value(0), std::optional<QString>(QStringLiteral("Work")));
    }

    void quitSavesThePendingEdit()
    {
        TileStore& store = TileStore::shared();
        store.setPageNames({std::nullopt});
        store.setPages({page({app(QStringLiteral("one"))})});
        store.flushPendingSave();
        // This edit comes after the flush, so it exists only in memory until something saves it.
        // Finding it in the file at the end means that quitting did the saving.
        store.set(app(QStringLiteral("last edit")), 0, 2);
        StyleCoordinator coordinator;
        AppDelegate delegate(coordinator);
        bool quit = false;
        // The hooks are filled in by position, with quit second, so this line depends on the order
        // of the struct's members. The empty ones are not needed to quit.
        delegate.setProcessHooks({{}, [&quit] { quit = true; }, {}, {}});
        delegate.quitApp();
        QVERIFY(quit);
        QFile file(TileStore::tilesFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("last edit"));
    }
};

// Creates the application object, runs the tests above and returns the result. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
