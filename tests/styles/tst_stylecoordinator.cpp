/*
 * Checks the style coordinator by giving it fake surfaces and recording hooks, then comparing the
 * words they leave in one log with the exact sequence expected. A test usually builds a Fixture,
 * brings it to a style with startWith, which empties the log, acts, and compares. Because the log
 * is shared, the order of steps across surfaces, panel, folders and band is checked as well as
 * their presence. Settings, router, face cache and edit mode are process-wide objects that outlive
 * a test, so tests set the values they depend on. Styles held back by editing come back later from
 * the event loop, so those checks wait.
 */
#include "deck/EditModeState.h"
#include "deck/FaceCache.h"
#include "model/BandModule.h"
#include "model/DeckSettings.h"
#include "styles/StyleCoordinator.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Everything the coordinator does, in order, as short words.
using Log = QStringList;

// Stands in for a real surface. Only show() and hide() change the open flag; install() and
// uninstall() just log. hide() logs even when the surface is already closed, so a log without a
// hide word shows that the coordinator never asked for it. The log is held by reference and must
// outlive the surface.
class FakeSurface final : public StyleSurface {
public:
    FakeSurface(QString name, Log& log) : name_(std::move(name)), log_(log) {}
    bool isOpen() const override { return open; }
    void install() override { log_ << name_ + ".install"; }
    void uninstall() override { log_ << name_ + ".uninstall"; }
    void show() override
    {
        open = true;
        log_ << name_ + ".show";
    }
    void hide() override
    {
        open = false;
        log_ << name_ + ".hide";
    }
    bool open = false;

private:
    QString name_;
    Log& log_;
};

// Indexes the table by the enum's integer value, so the names must stay in the order of
// FolderHost, and a new host needs an entry here or the read runs past the array.
QString hostName(FolderHost host)
{
    static const char* const names[] = {"deck", "rail", "fan", "orbit", "fullScreen"};
    return QString::fromLatin1(names[int(host)]);
}

// A coordinator with the surfaces registered as at launch and every seam recording.
struct Fixture {
    // Members are built in this order and destroyed in reverse: the log exists before the surfaces
    // that refer to it, and the coordinator goes before the surfaces registered with it.
    Log log;
    FakeSurface fan{"fan", log}, rail{"rail", log}, orbit{"orbit", log}, fullScreen{"fullScreen", log};
    StyleCoordinator coordinator;
    bool editing = false;
    bool panelWindow = true;
    bool panelShowsTiles = false;
    bool started = false;
    std::function<void(bool)> editObserver;

    Fixture()
    {
        // The order of these calls is the order availableStyles() reports after the built-in grid.
        // The list is appended without a surface because it is shown in the deck window.
        coordinator.register_(&fan, DeckStyle::fan);
        coordinator.register_(&rail, DeckStyle::rail);
        coordinator.appendAvailableStyle(DeckStyle::list);
        coordinator.register_(&orbit, DeckStyle::orbit);
        coordinator.register_(&fullScreen, DeckStyle::fullScreen);

        // The hooks capture this, so a Fixture must stay where it was built. Flags such as
        // panelWindow are read at each call, which lets a test flip them midway.
        DeckPanelHooks panel;
        panel.toggleSummon = [this] { log << "panel.toggleSummon"; };
        panel.beginSummon = [this](bool deal) { log << (deal ? "panel.beginSummon(deal)" : "panel.beginSummon"); };
        panel.endSummon = [this] { log << "panel.endSummon"; };
        panel.setHiddenForStyle = [this](bool hidden) { log << (hidden ? "panel.hidden" : "panel.notHidden"); };
        panel.hasWindow = [this] { return panelWindow; };
        panel.orderFront = [this] { log << "panel.orderFront"; };
        panel.orderOut = [this] { log << "panel.orderOut"; };
        panel.isWindowShowingTiles = [this] { return panelShowsTiles; };
        coordinator.setDeckPanelHooks(panel);

        EditModeHooks edit;
        edit.isEditing = [this] { return editing; };
        edit.setEditing = [this](bool value) { setEditing(value); };
        edit.cancelDrag = [this] { log << "edit.cancelDrag"; };
        // Keeps only the latest observer and does not call it at once; setEditing() plays the part
        // of the notifier.
        edit.observe = [this](std::function<void(bool)> observer) { editObserver = std::move(observer); };
        coordinator.setEditModeHooks(edit);

        FolderHooks folders;
        folders.open = [this](const TileAddress& address, FolderHost host) {
            log << QStringLiteral("folder.open(%1,%2,%3)").arg(address.page).arg(address.index).arg(hostName(host));
        };
        folders.close = [this] { log << "folder.close"; };
        coordinator.setFolderHooks(folders);

        BandHooks band;
        band.refreshMicMute = [this] { log << "band.refreshMicMute"; };
        band.stopAll = [this] { log << "band.stopAll"; };
        // A plain cut to the button limit, which makes the counts easy to predict: of the eight
        // modules in the settings the rail gets 4 and the orbit 6, and with the band off both get
        // 0. No stripVisible hook is set, so the deck window adds nothing to these counts.
        band.compactShown = [](const QList<BandModule>& modules, int maxButtons, bool showBand) {
            return showBand ? modules.mid(0, maxButtons) : QList<BandModule>{};
        };
        band.sync = [this](const QList<BandModule>& modules) { log << QStringLiteral("band.sync(%1)").arg(modules.size()); };
        coordinator.setBandHooks(band);
    }

    // Like the edit mode state: the flag holds the new value when observers hear of it.
    void setEditing(bool value)
    {
        editing = value;
        // Logged before the observer runs, so the edit word stands ahead of whatever the
        // coordinator does in response.
        log << (value ? "edit.on" : "edit.off");
        // The observer is empty until one has been handed over, and calling an empty std::function
        // throws.
        if (editObserver)
            editObserver(value);
    }

    // Brings the coordinator to a style whatever came before: the first call stores the setting
    // and starts, later ones apply. Clearing the log last leaves a test with only the words its
    // own steps cause. The flags of the surfaces are not reset.
    void startWith(DeckStyle style)
    {
        DeckSettings::shared().setDeckStyle(style);
        if (started)
            coordinator.apply(style);
        else
            coordinator.start();
        started = true;
        log.clear();
    }
};

}  // namespace

// Qt Test runs the private slots in order of declaration, calls init() before each test and each
// data row, and takes the rows from the slot of the same name ending in _data. A failed check
// returns from the test at once, so clean-up at the end of a test may not run.
class TestStyleCoordinator : public QObject {
    Q_OBJECT

    // Once for the whole run: the shared settings object keeps the defaults it first met.
    std::unique_ptr<TestEnvironment> env_;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // Eight modules are more than any limit checked here, so a log count of 4 or 6 comes from
        // the limit and not from a short list.
        DeckSettings::shared().setBandModules(BandModules::allCases().mid(0, 8));
    }
    void cleanupTestCase() { env_.reset(); }
    // Some tests switch the band off. Left that way after an early return, it would turn the
    // compact counts of later tests into 0.
    void init() { DeckSettings::shared().setShowBand(true); }

    void startsWithTheGridAlone()
    {
        StyleCoordinator coordinator;
        QCOMPARE(coordinator.active(), DeckStyle::grid);
        QCOMPARE(coordinator.availableStyles(), QList<DeckStyle>{DeckStyle::grid});
        QVERIFY(coordinator.surfaces().empty());

        Fixture f;
        const QList<DeckStyle> launched{DeckStyle::grid, DeckStyle::fan, DeckStyle::rail,
                                        DeckStyle::list, DeckStyle::orbit, DeckStyle::fullScreen};
        QCOMPARE(f.coordinator.availableStyles(), launched);
        // Five styles were added but only four came with a surface.
        QCOMPARE(f.coordinator.surfaces().size(), size_t(4));
        QVERIFY(!f.coordinator.surfaces().contains(DeckStyle::list));
    }

    void launchInTheRail()
    {
        Fixture f;
        // Attached before start(), so the single change from grid to rail is counted.
        QSignalSpy activeSpy(&f.coordinator, &StyleCoordinator::activeChanged);
        DeckSettings::shared().setDeckStyle(DeckStyle::rail);
        f.coordinator.start();
        QCOMPARE(f.coordinator.active(), DeckStyle::rail);
        QCOMPARE(activeSpy.count(), 1);
        // The second panel.endSummon belongs to the window steps, together with panel.orderOut:
        // both are missing when there is no panel window. The panel is put away before the rail is
        // installed, and the band comes last, with 4 of the 8 modules.
        QCOMPARE(f.log, (Log{"panel.endSummon", "folder.close", "panel.hidden", "panel.endSummon", "panel.orderOut",
                             "rail.install", "band.refreshMicMute", "band.sync(4)"}));

        f.log.clear();
        // A closed rail leaves no trace of a dismiss, not even the panel.endSummon that the grid
        // gives.
        f.coordinator.handle(RouteEvent::dismiss);
        QVERIFY(f.log.isEmpty());

        // A rail that is out always comes out again on toggle.
        f.coordinator.handle(RouteEvent::toggle);
        f.rail.open = true;
        f.coordinator.handle(RouteEvent::toggle);
        QCOMPARE(f.log, (Log{"rail.show", "rail.show"}));
    }

    void applyReplacesWhatCannotBeShown_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<DeckStyle>("style");
        QTest::addColumn<DeckStyle>("expected");
        QTest::newRow("list available") << true << DeckStyle::list << DeckStyle::list;
        QTest::newRow("fan registered") << true << DeckStyle::fan << DeckStyle::fan;
        QTest::newRow("list not available") << false << DeckStyle::list << DeckStyle::grid;
        QTest::newRow("fan not registered") << false << DeckStyle::fan << DeckStyle::grid;
    }
    // Applying the fan first means the registered rows start from a style other than the grid, so
    // "list available" really moves from fan to list. In the other rows both calls fall back to
    // the grid. No panel, folder or band hooks are given, so the coordinator has to manage without
    // them.
    void applyReplacesWhatCannotBeShown()
    {
        QFETCH(bool, registered);
        QFETCH(DeckStyle, style);
        QFETCH(DeckStyle, expected);
        Log log;
        FakeSurface fan("fan", log);
        StyleCoordinator coordinator;
        if (registered) {
            coordinator.register_(&fan, DeckStyle::fan);
            coordinator.appendAvailableStyle(DeckStyle::list);
        }
        coordinator.apply(DeckStyle::fan);
        coordinator.apply(style);
        QCOMPARE(coordinator.active(), expected);
    }

    void switchingStylesLeavesTheOldOneFirst()
    {
        Fixture f;
        f.startWith(DeckStyle::fan);
        // Opened directly and not through popOut(), so the coordinator has no pop-out on record;
        // it is still found open and hidden.
        f.orbit.show();
        f.log.clear();
        f.coordinator.apply(DeckStyle::grid);
        // Other open surfaces go first, then the active style is left, and only then does the
        // panel return. The fan gets its hide although it was never shown, while the closed rail
        // and full screen get none.
        QCOMPARE(f.log, (Log{"orbit.hide", "panel.endSummon", "fan.hide", "fan.uninstall", "folder.close",
                             "panel.notHidden", "panel.orderFront"}));

        // Without a panel window the window steps are skipped.
        f.panelWindow = false;
        f.log.clear();
        f.coordinator.apply(DeckStyle::fullScreen);
        QCOMPARE(f.log, (Log{"panel.endSummon", "folder.close", "panel.hidden", "fullScreen.install", "band.stopAll"}));
    }

    // The faces a surface style drew go when another style takes over; those drawn before it
    // (the deck's own) stay, and so do the faces of a style that shows the deck window.
    // What is built before the run's coordinator exists follows it once it is made known, and
    // no coordinator that has been replaced.
    void theRouteFollowsWhicheverCoordinatorIsShared()
    {
        StyleRouter* before = StyleRouter::shared();
        // The shared router is process-wide; the guard puts the former one back even when a check
        // returns early.
        const auto restore = qScopeGuard([before] { StyleRouter::setShared(before); });
        StyleCoordinator first;
        StyleCoordinator second;
        first.appendAvailableStyle(DeckStyle::list);
        QSignalSpy route(&StyleRoute::shared(), &StyleRoute::activeChanged);

        // The count goes to 1 with this swap, 2 when the shared coordinator changes style and 3
        // with the second swap. It stays at 3 when the first one changes again, since it is no
        // longer shared.
        StyleRouter::setShared(&first);
        QCOMPARE(route.count(), 1);
        first.apply(DeckStyle::list);
        QCOMPARE(StyleRouter::shared()->active(), DeckStyle::list);
        QCOMPARE(route.count(), 2);

        StyleRouter::setShared(&second);
        QCOMPARE(route.count(), 3);
        first.apply(DeckStyle::grid);
        QCOMPARE(route.count(), 3);
    }

    // Follows the cache by count: one deck face, two with the orbit's, one again after leaving the
    // orbit. Drawing the orbit face anew and a list face makes three, and all three survive the
    // move from list to fan, because the list is not a surface style.
    void facesOfASurfaceStyleGoWithIt()
    {
        FaceCache& faces = FaceCache::shared();
        faces.clear();
        // Returns the running total of misses, so an unchanged number means the picture came from
        // the cache and one more means it was drawn again. Only differences are compared, never
        // the total itself.
        const auto draw = [&faces](const QString& key) {
            faces.picture(key, QSizeF(10, 10), 1, [](QPainter*) {});
            return faces.misses();
        };
        Fixture f;
        f.startWith(DeckStyle::grid);
        draw("deck face");
        f.coordinator.apply(DeckStyle::orbit);
        const int drawn = draw("orbit face");
        QCOMPARE(draw("orbit face"), drawn);  // cached while the orbit is the style
        f.coordinator.apply(DeckStyle::list);
        QCOMPARE(faces.count(), 1);
        const int before = faces.misses();
        QCOMPARE(draw("deck face"), before);
        QCOMPARE(draw("orbit face"), before + 1);
        draw("list face");
        f.coordinator.apply(DeckStyle::fan);
        QCOMPARE(faces.count(), 3);
        faces.clear();
    }

    void routeEventsFollowTheActiveStyle_data()
    {
        QTest::addColumn<DeckStyle>("style");
        QTest::addColumn<RouteEvent>("event");
        // The state of the style's own surface before the event. Grid and list have no surface, so
        // the value has no effect in their rows.
        QTest::addColumn<bool>("open");
        QTest::addColumn<Log>("expected");
        QTest::newRow("grid toggle") << DeckStyle::grid << RouteEvent::toggle << false << Log{"panel.toggleSummon"};
        QTest::newRow("list show") << DeckStyle::list << RouteEvent::show << false << Log{"panel.beginSummon(deal)"};
        QTest::newRow("grid dismiss") << DeckStyle::grid << RouteEvent::dismiss << false << Log{"panel.endSummon"};
        QTest::newRow("fan toggle closed") << DeckStyle::fan << RouteEvent::toggle << false << Log{"fan.show"};
        QTest::newRow("fan toggle open") << DeckStyle::fan << RouteEvent::toggle << true << Log{"fan.hide"};
        QTest::newRow("orbit show") << DeckStyle::orbit << RouteEvent::show << false << Log{"orbit.show"};
        QTest::newRow("full screen dismiss") << DeckStyle::fullScreen << RouteEvent::dismiss << true << Log{"fullScreen.hide"};
    }
    void routeEventsFollowTheActiveStyle()
    {
        QFETCH(DeckStyle, style);
        QFETCH(RouteEvent, event);
        QFETCH(bool, open);
        QFETCH(Log, expected);
        Fixture f;
        f.startWith(style);
        // Grid and list have no entry for at() to find. The cast holds because the fixture
        // registers nothing but FakeSurface, and setting the flag directly keeps the log empty.
        if (f.coordinator.surfaces().contains(style))
            static_cast<FakeSurface*>(f.coordinator.surfaces().at(style))->open = open;
        f.coordinator.handle(event);
        QCOMPARE(f.log, expected);
    }

    void dismissClosesPopOutsFirst()
    {
        Fixture f;
        f.startWith(DeckStyle::grid);
        f.coordinator.popOut(DeckStyle::orbit);
        f.log.clear();
        f.coordinator.handle(RouteEvent::dismiss);
        // One dismiss does both jobs: it closes the pop-out, gives its band engines back, and
        // still reaches the active style.
        QCOMPARE(f.log, (Log{"orbit.hide", "band.sync(0)", "panel.endSummon"}));
    }

    void popOut()
    {
        Fixture f;
        f.startWith(DeckStyle::grid);
        f.coordinator.popOut(DeckStyle::orbit);
        QCOMPARE(f.coordinator.active(), DeckStyle::grid);
        QCOMPARE(DeckSettings::shared().deckStyle(), DeckStyle::grid);
        f.coordinator.popOut(DeckStyle::orbit);
        f.coordinator.popOut(DeckStyle::orbit);
        f.coordinator.popOut(DeckStyle::fullScreen);
        // Three calls for the orbit show, hide and show it. Popping out the full screen then
        // closes the orbit first, and adds no band steps of its own.
        QCOMPARE(f.log, (Log{"orbit.show", "band.refreshMicMute", "band.sync(6)", "orbit.hide", "band.sync(0)",
                             "orbit.show", "band.refreshMicMute", "band.sync(6)", "orbit.hide", "band.sync(0)",
                             "fullScreen.show"}));

        // The active style pops out as a toggle; a style without a surface not at all.
        f.fullScreen.hide();
        f.startWith(DeckStyle::orbit);
        f.coordinator.popOut(DeckStyle::orbit);
        f.coordinator.popOut(DeckStyle::orbit);
        f.coordinator.popOut(DeckStyle::list);
        // The active orbit's band already runs, so opening and closing it this way syncs nothing,
        // unlike a pop-out over another style.
        QCOMPARE(f.log, (Log{"orbit.show", "orbit.hide"}));
    }

    void surfaceStyleWaitsForEditingToEnd()
    {
        Fixture f;
        f.startWith(DeckStyle::grid);
        f.setEditing(true);
        f.log.clear();
        f.coordinator.apply(DeckStyle::fan);
        QCOMPARE(f.coordinator.active(), DeckStyle::grid);
        // The deck is brought forward and summoned without a deal because editing takes place
        // there; the fan is remembered but not installed.
        QCOMPARE(f.log, (Log{"panel.endSummon", "folder.close", "panel.notHidden", "panel.orderFront", "panel.beginSummon"}));

        f.log.clear();
        f.coordinator.toggleEditLayout();
        QCOMPARE(f.log, (Log{"edit.off", "edit.cancelDrag"}));
        // The style does not change inside the call that ends editing but on a later turn of the
        // event loop, so the next check has to wait for it.
        QCOMPARE(f.coordinator.active(), DeckStyle::grid);
        QTRY_COMPARE(f.coordinator.active(), DeckStyle::fan);
        QVERIFY(f.log.contains("fan.install"));
    }

    void editingSuspendsTheActiveSurface()
    {
        Fixture f;
        f.startWith(DeckStyle::orbit);
        f.orbit.show();
        f.log.clear();
        f.coordinator.toggleEditLayout();
        // The surface is hidden and uninstalled before the deck is summoned for editing. Turning
        // editing on cancels no drag; only turning it off does.
        QCOMPARE(f.log, (Log{"edit.on", "panel.endSummon", "orbit.hide", "orbit.uninstall", "folder.close",
                             "panel.notHidden", "panel.orderFront", "panel.beginSummon"}));
        QCOMPARE(f.coordinator.active(), DeckStyle::grid);

        // A repeated value is not news.
        f.log.clear();
        f.setEditing(true);
        QCOMPARE(f.log, Log{"edit.on"});

        f.setEditing(false);
        QTRY_COMPARE(f.coordinator.active(), DeckStyle::orbit);
        QVERIFY(f.log.contains("orbit.install"));
    }

    void editingInTheGridClosesOnlyPopOuts()
    {
        Fixture f;
        f.startWith(DeckStyle::grid);
        f.coordinator.popOut(DeckStyle::orbit);
        f.log.clear();
        f.setEditing(true);
        QCOMPARE(f.log, (Log{"edit.on", "orbit.hide", "band.sync(0)"}));
        f.setEditing(false);
        // Gives work put off to the event loop its turn. Without this the comparison below could
        // pass before a late step had been logged.
        QCoreApplication::processEvents();
        QCOMPARE(f.log, (Log{"edit.on", "orbit.hide", "band.sync(0)", "edit.off"}));
    }

    void openFolderInTheActiveHost()
    {
        Fixture f;
        f.startWith(DeckStyle::fan);
        // Page 0 and index 4 appear in the log; the third value is not logged. The folder is
        // opened before its host is shown, and the host follows the active style.
        f.coordinator.openFolder({0, 4, 2});
        QCOMPARE(f.log, (Log{"folder.open(0,4,fan)", "fan.show"}));

        f.startWith(DeckStyle::list);
        f.coordinator.openFolder({1, 0, std::nullopt});
        QCOMPARE(f.log, (Log{"folder.open(1,0,deck)", "panel.beginSummon(deal)"}));
    }

    void bandEnginesFollowTheBandSettings()
    {
        Fixture f;
        f.startWith(DeckStyle::fan);
        DeckSettings::shared().setShowBand(false);
        // With the band off the fake compactShown returns an empty list, so the engines are synced
        // to nothing rather than left running.
        QCOMPARE(f.log, (Log{"band.refreshMicMute", "band.sync(0)"}));

        f.startWith(DeckStyle::fullScreen);
        DeckSettings::shared().setShowBand(true);
        QCOMPARE(f.log, Log{"band.stopAll"});

        f.startWith(DeckStyle::list);
        DeckSettings::shared().setShowBand(true);
        QVERIFY(f.log.isEmpty());
    }

    // A popped-out surface with a compact band runs its engines beside the active style's, and
    // gives them back however it closes.
    void popOutRunsItsCompactBandToo_data()
    {
        QTest::addColumn<DeckStyle>("active");
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("closed");
        // What the deck window itself shows; it counts only while the grid or the list is active.
        const QStringList strip{"dateTime", "cpuLoad"};
        // Seven names for a limit of 6, and five for the rail's 4: nextMeeting comes on top of the
        // buttons and is kept when darkMode and messages are cut.
        const QStringList six{"micMute", "volumeDown", "volumeUp", "keepAwake", "darkMode", "messages", "nextMeeting"};
        const QStringList four{"micMute", "volumeDown", "volumeUp", "keepAwake", "nextMeeting"};
        QTest::newRow("over the grid, popped in") << DeckStyle::grid << "popOut" << strip + six << strip;
        QTest::newRow("over the list, by itself") << DeckStyle::list << "itself" << strip + six << strip;
        QTest::newRow("over the grid, dismissed") << DeckStyle::grid << "dismiss" << strip + six << strip;
        // Modules shown by both are listed once, the active style's first: the rail's five, then
        // darkMode and messages, which only the orbit adds. Closing the orbit goes back to the
        // five.
        QTest::newRow("over the rail, by itself") << DeckStyle::rail << "itself"
                                                  << QStringList{"micMute", "volumeDown", "volumeUp", "keepAwake",
                                                                 "nextMeeting", "darkMode", "messages"}
                                                  << four;
        // The full screen has no band, so only the orbit's modules run, and closing the orbit
        // stops all engines instead of syncing a shorter list.
        QTest::newRow("over the full screen, edit starts") << DeckStyle::fullScreen << "edit" << six << QStringList{"stopAll"};
    }
    void popOutRunsItsCompactBandToo()
    {
        QFETCH(DeckStyle, active);
        QFETCH(QString, closeBy);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, closed);
        Fixture f;
        QList<QStringList> syncs;
        BandHooks band;
        band.refreshMicMute = [&] { f.log << "band.refreshMicMute"; };
        // The real selection replaces the fixture's plain cut, since this test compares module
        // names and their order, not just how many there are.
        band.compactShown = BandModules::compactShown;
        band.stripVisible = [] { return QList<BandModule>{BandModule::dateTime, BandModule::cpuLoad}; };
        band.sync = [&](const QList<BandModule>& modules) {
            QStringList names;
            for (BandModule module : modules)
                names << BandModules::rawValue(module);
            syncs << names;
        };
        // Recorded among the syncs so that every row can be compared in the same way.
        band.stopAll = [&] { syncs << QStringList{"stopAll"}; };
        // Has to come before startWith, so that the start already uses these hooks.
        f.coordinator.setBandHooks(band);
        f.startWith(active);
        syncs.clear();

        f.coordinator.popOut(DeckStyle::orbit);
        QCOMPARE(f.log, (Log{"orbit.show", "band.refreshMicMute"}));
        QCOMPARE(syncs, QList<QStringList>{opened});

        syncs.clear();
        if (closeBy == "popOut") {
            f.coordinator.popOut(DeckStyle::orbit);
        } else if (closeBy == "dismiss") {
            f.coordinator.handle(RouteEvent::dismiss);
        } else if (closeBy == "edit") {
            f.setEditing(true);
        } else {
            f.orbit.hide();
            // A surface that closes by itself is hidden first and then reports it; the coordinator
            // only has the band left to settle.
            f.coordinator.surfaceClosed(&f.orbit);
        }
        QVERIFY(!f.orbit.open);
        // Only the first entry counts, because starting to edit also takes the full screen style
        // back to the grid, which can sync again. value(0) gives an empty list when nothing was
        // synced, so the comparison fails instead of reading past the end.
        QCOMPARE(syncs.value(0), closed);

        // Closed once is closed: nothing more is given back.
        syncs.clear();
        f.coordinator.surfaceClosed(&f.orbit);
        QVERIFY(syncs.isEmpty());
    }

    void bandSettingsWhilePoppedOut()
    {
        Fixture f;
        f.startWith(DeckStyle::grid);
        f.coordinator.popOut(DeckStyle::orbit);
        f.log.clear();
        DeckSettings::shared().setShowBand(false);
        // The grid has no compact band, so both steps come from the popped-out orbit following the
        // setting: 0 modules now, 6 once the band is back.
        QCOMPARE(f.log, (Log{"band.refreshMicMute", "band.sync(0)"}));
        DeckSettings::shared().setShowBand(true);
        QCOMPARE(f.log.last(), "band.sync(6)");
        // The full screen has no band: popping it out syncs nothing.
        f.coordinator.popOut(DeckStyle::orbit);
        // The orbit was popped in just before, so its hide and sync are dropped here and the full
        // screen is seen alone.
        f.log.clear();
        f.coordinator.popOut(DeckStyle::fullScreen);
        QCOMPARE(f.log, Log{"fullScreen.show"});
    }

    void folderHostOfEachStyle()
    {
        // Read by the style's integer value, an order that differs from the one the fixture
        // registers in. A new style needs an entry here, or at() fails.
        const QList<FolderHost> hosts{FolderHost::deck, FolderHost::deck, FolderHost::rail,
                                      FolderHost::fan, FolderHost::orbit, FolderHost::fullScreen};
        for (DeckStyle style : DeckStyles::allCases())
            QCOMPARE(StyleCoordinator::folderHost(style), hosts.at(int(style)));
    }

    void followsTheSharedEditModeByDefault()
    {
        Log log;
        FakeSurface orbit("orbit", log);
        // No edit mode hooks are given, so the coordinator has to reach the shared edit mode by
        // itself.
        StyleCoordinator coordinator;
        coordinator.register_(&orbit, DeckStyle::orbit);
        coordinator.setFolderHooks({});
        DeckSettings::shared().setDeckStyle(DeckStyle::orbit);
        coordinator.start();

        coordinator.toggleEditLayout();
        QVERIFY(EditModeState::shared().isEditing());
        QCOMPARE(coordinator.active(), DeckStyle::grid);
        QCOMPARE(log, (Log{"orbit.install", "orbit.hide", "orbit.uninstall"}));

        // Brings the orbit back and also leaves the shared edit mode off for the tests that
        // follow.
        EditModeState::shared().setIsEditing(false);
        QTRY_COMPARE(coordinator.active(), DeckStyle::orbit);
    }

    void showsTiles()
    {
        Fixture f;
        QVERIFY(!f.coordinator.showsTiles());
        f.panelShowsTiles = true;
        QVERIFY(f.coordinator.showsTiles());
        // Cleared so that the open rail alone accounts for the last result; either source is
        // enough.
        f.panelShowsTiles = false;
        f.rail.open = true;
        QVERIFY(f.coordinator.showsTiles());
    }
};

// Supplies main() and the application object whose event loop the waiting checks need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestStyleCoordinator)
#include "tst_stylecoordinator.moc"
