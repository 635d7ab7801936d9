// The desktop panel: where it goes (clamp, saved frame, default place), its level among the
// windows while at rest and summoned, and the compact collapse to the chip and back.
#include "app/DesktopPanelController.h"
#include "app/HookWiring.h"
#include "band/AccessoryBandView.h"
#include "deck/DealEngine.h"
#include "deck/EditModeState.h"
#include "deck/DeckView.h"
#include "deck/PanelChromeState.h"
#include "deck/PanelRootView.h"
#include "model/TileStore.h"
#include "styles/StyleCoordinator.h"
#include "sync/DeckCommands.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/UserDefaults.h"
#include "platform/fake/FakeWindowLevels.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using Screen = DesktopPanelController::Screen;
using Inputs = DesktopPanelController::CollapseInputs;

// Test data travels by metatype, so the types that addColumn and QFETCH name below are declared
// here, outside the namespace and ahead of their first use.
Q_DECLARE_METATYPE(QList<Screen>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(Inputs)

namespace {

// Two screens side by side; the first has a 25-point bar at its top and a dock at its bottom.
const QList<Screen> twoScreens{
    {QRectF(0, 0, 1440, 900), QRectF(0, 60, 1440, 815)},
    {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080)},
};

}  // namespace

// Two coordinate systems meet here. The controller's own rectangles count y upwards, so y is the
// bottom edge; the window's geometry is Qt's and counts down from the top. fromQt turns the second
// into the first. Tests work on the fresh panel_ that init() builds, except the grid and style
// tests: those go through DesktopPanelController::shared(), which outlives them, and so put back
// what they change.
class TestDesktopPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned: the service registry holds the fake. The pointer is good until the next init()
    // installs another one.
    platform::FakeWindowLevels* levels_ = nullptr;
    std::unique_ptr<DesktopPanelController> panel_;
    // Stands in for the mouse, in the same Qt coordinates as windowGeometry(). The starting point
    // lies far off the screens, so a compact panel finds the pointer outside.
    QPoint pointer_{-5000, -5000};

    // Builds a controller that depends on neither the real mouse nor the real deck size. No window
    // exists yet; each test calls showPanel() when its settings are in place.
    void makePanel()
    {
        panel_ = std::make_unique<DesktopPanelController>();
        // The lambda reads pointer_ at each call, so a test moves the mouse just by assigning the
        // member.
        panel_->setPointer([this] { return pointer_; });
        // Small values, so that the delayed steps end well within the waits of QTRY_COMPARE and
        // QTRY_VERIFY.
        panel_->setTiming({10, 20, 15});
        // A fixed deck size. The 360 by 394 here is the expanded size that the geometry checks on
        // panel_ expect.
        panel_->setMeasure([] { return QSizeF(360, 394); });
    }
    // Needs a window, so it may be called only after showPanel().
    QRect windowGeometry() const { return panel_->window()->geometry(); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // The deck shows the list style as in the run.
        HookWiring::install();
    }
    // Runs before each test and each data row. The settings and states are singletons that keep
    // their values between tests, so they are set back first, and the panel is made last to start
    // from them.
    void init()
    {
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        // Taken before the move, which leaves the unique_ptr empty.
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
        // Without a saved frame the panel goes to its default place; a test that wants a saved one
        // writes it before showPanel().
        platform::userDefaults().remove(DesktopPanelController::frameKey);
        DeckSettings::shared().setIsCompact(false);
        DeckSettings::shared().setIsPinned(false);
        DeckSettings::shared().setTileSize(TileSizeOption::regular);
        DeckSettings::shared().setGridColumns(3);
        EditModeState::shared().setIsEditing(false);
        PanelChromeState::shared().setIsExpanded(true);
        pointer_ = {-5000, -5000};
        makePanel();
    }
    // Drops the panel before the next init() replaces the window level service and resets the
    // settings, so no old panel reacts to those changes.
    void cleanup() { panel_.reset(); }

    void clampedToScreen_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QList<Screen>>("screens");
        QTest::addColumn<std::optional<int>>("windowScreen");
        QTest::addColumn<QRectF>("expected");

        // Named so that its type is exactly that of the column; a bare std::nullopt would not
        // match std::optional<int>, and QTest checks the type of each value in a row.
        const std::optional<int> none;
        QTest::newRow("fits: unchanged") << QRectF(100, 100, 360, 394) << twoScreens << none << QRectF(100, 100, 360, 394);
        QTest::newRow("past the left edge") << QRectF(-50, 100, 360, 394) << twoScreens << none << QRectF(0, 100, 360, 394);
        // The usable area ends at x 1440, so the largest left edge for a 360 wide frame is 1440 -
        // 360 = 1080.
        QTest::newRow("past the right edge") << QRectF(1200, 100, 360, 394) << twoScreens << none << QRectF(1080, 100, 360, 394);
        // The usable area starts at y 60, above the dock, so a bottom edge of 20 is lifted to 60.
        QTest::newRow("into the dock") << QRectF(100, 20, 360, 394) << twoScreens << none << QRectF(100, 60, 360, 394);
        // The top would be 600 + 394 = 994, but the usable area ends at 60 + 815 = 875, so the
        // bottom edge drops to 875 - 394 = 481.
        QTest::newRow("under the top bar") << QRectF(100, 600, 360, 394) << twoScreens << none << QRectF(100, 481, 360, 394);
        // No position fits: the right edge alone would ask for x = 1440 - 2000 = -560. The lower
        // limits win, giving x 0 and y 60, and the size is not cut.
        QTest::newRow("larger than the screen keeps left and bottom") << QRectF(300, 300, 2000, 1000) << twoScreens << none
                                                                       << QRectF(0, 60, 2000, 1000);
        // The centre, at x 3280 and y 177, picks the second screen. Its right edge is 3360, so x
        // becomes 3360 - 360 = 3000, and y rises from -20 to 0.
        QTest::newRow("centre on the second screen") << QRectF(3100, -20, 360, 394) << twoScreens << none
                                                     << QRectF(3000, 0, 360, 394);
        // The centre at x 1680 is on the second screen, yet the given index 0 takes precedence and
        // pulls the frame back to the first.
        QTest::newRow("the window's screen wins") << QRectF(1500, 100, 360, 394) << twoScreens << std::optional(0)
                                                  << QRectF(1080, 100, 360, 394);
        // Neither a window screen nor the centre decides, so the last argument of the call, main
        // screen 0, does. Both upper limits apply: 1080 and 481.
        QTest::newRow("on no screen: the main one") << QRectF(9000, 9000, 360, 394) << twoScreens << none
                                                    << QRectF(1080, 481, 360, 394);
        QTest::newRow("no screens: unchanged") << QRectF(9000, 9000, 360, 394) << QList<Screen>{} << none
                                               << QRectF(9000, 9000, 360, 394);
    }
    void clampedToScreen()
    {
        QFETCH(QRectF, frame);
        QFETCH(QList<Screen>, screens);
        QFETCH(std::optional<int>, windowScreen);
        QFETCH(QRectF, expected);
        // The final 0 is the index of the main screen, also passed when the list is empty; that
        // case must return the frame as it came.
        QCOMPARE(DesktopPanelController::clampedToScreen(frame, screens, windowScreen, 0), expected);
    }

    void restoredExpandedFrame_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QRectF>>("expected");
        QTest::newRow("absent") << QVariant() << std::optional<QRectF>();
        QTest::newRow("on the first screen") << QVariant(QStringLiteral("{{1048, 92}, {360, 394}}"))
                                             << std::optional(QRectF(1048, 92, 360, 394));
        // Only 60 by 180 points overlap the second screen, which ends at x 3360 and y 1080. That
        // is enough, and the frame comes back as stored, not clamped.
        QTest::newRow("partly on a screen") << QVariant(QStringLiteral("{{3300, 900}, {360, 394}}"))
                                            << std::optional(QRectF(3300, 900, 360, 394));
        QTest::newRow("fractions and spaces") << QVariant(QStringLiteral(" {{ 10.5 , 80.25 }, { 360, 394 }} "))
                                              << std::optional(QRectF(10.5, 80.25, 360, 394));
        // A frame that touches no screen is given up, as are text that does not parse, an empty
        // size and a value that is no text. The result is then nullopt and not a repaired frame.
        QTest::newRow("off every screen") << QVariant(QStringLiteral("{{-4000, 92}, {360, 394}}")) << std::optional<QRectF>();
        QTest::newRow("unreadable") << QVariant(QStringLiteral("somewhere")) << std::optional<QRectF>();
        QTest::newRow("empty size") << QVariant(QStringLiteral("{{100, 100}, {0, 0}}")) << std::optional<QRectF>();
        QTest::newRow("not a text") << QVariant(42) << std::optional<QRectF>();
    }
    void restoredExpandedFrame()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QRectF>, expected);
        QCOMPARE(DesktopPanelController::restoredExpandedFrame(stored, twoScreens), expected);
    }

    // Covers the text form of a frame and the small geometry helpers, all of them static and free
    // of any window.
    void rectTextRoundTrips()
    {
        const QRectF frame(1048, 92.5, 360, 394);
        QCOMPARE(DesktopPanelController::rectText(frame), QStringLiteral("{{1048, 92.5}, {360, 394}}"));
        QCOMPARE(DesktopPanelController::rectFromText(DesktopPanelController::rectText(frame)), std::optional(frame));
        // The default place is 32 points in from the right and bottom of the usable area: x = 1440
        // - 32 - 360 = 1048 and y = 60 + 32 = 92. With no area given, the next line still gets x
        // 1048, but y is 32.
        QCOMPARE(DesktopPanelController::defaultFrame({360, 394}, QRectF(0, 60, 1440, 815)), QRectF(1048, 92, 360, 394));
        QCOMPARE(DesktopPanelController::defaultFrame({360, 394}, std::nullopt), QRectF(1048, 32, 360, 394));
        // With y counting up, the top edge is 100 + 394 = 494. Keeping it there with a height of
        // 96 moves y to 494 - 96 = 398.
        QCOMPARE(DesktopPanelController::keepingTopLeft(QRectF(100, 100, 360, 394), {96, 96}), QRectF(100, 398, 96, 96));
    }

    void collapseAllowed_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<bool>("allowed");
        // The flags are, in order, expanded, compact on, editing, dragging and summoned. This row
        // alone allows the collapse; each later row flips exactly one flag, so each condition is
        // shown to block by itself.
        QTest::newRow("expanded compact idle") << Inputs{true, true, false, false, false} << true;
        QTest::newRow("already collapsed") << Inputs{false, true, false, false, false} << false;
        QTest::newRow("compact off") << Inputs{true, false, false, false, false} << false;
        QTest::newRow("editing") << Inputs{true, true, true, false, false} << false;
        QTest::newRow("dragging") << Inputs{true, true, false, true, false} << false;
        QTest::newRow("summoned") << Inputs{true, true, false, false, true} << false;
    }
    void collapseAllowed()
    {
        QFETCH(Inputs, inputs);
        QFETCH(bool, allowed);
        QCOMPARE(DesktopPanelController::collapseAllowed(inputs), allowed);
    }

    void showsAtTheDefaultPlaceAtTheDesktopLevel()
    {
        panel_->showPanel();
        QVERIFY(panel_->window());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() and bottom() give the last pixel inside, hence the + 1 before the 32
        // point margin is taken off. In Qt's coordinates the lower right place is a large y.
        QCOMPARE(windowGeometry(), QRect(available.right() + 1 - 32 - 360, available.bottom() + 1 - 32 - 394, 360, 394));
        QCOMPARE(levels_->calls, QStringList{"accessory desktop"});
        QVERIFY(panel_->window()->isVisible());
        // At rest the panel must neither take the keyboard focus nor activate the application when
        // it appears.
        QVERIFY(panel_->window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(panel_->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    }

    void cornersFollowTheCompositor()
    {
        // With a compositor the window has no mask, and an empty mask means an uncut window. The
        // mask has to follow each change at once, as the test does not wait.
        panel_->showPanel();
        QWidget* window = panel_->window();
        QVERIFY(window->mask().isEmpty());
        // Gone: the window is cut to the deck's rounded face, so no black corners show.
        levels_->setCompositor(false);
        QVERIFY(!window->mask().isEmpty());
        QVERIFY(!window->mask().contains(QPoint(0, 0)));
        // The middle of a 360 by 394 window, to show that the mask cuts the corners and not the
        // face.
        QVERIFY(window->mask().contains(QPoint(180, 197)));
        levels_->setCompositor(true);
        QVERIFY(window->mask().isEmpty());
    }

    void savedFrameIsRestoredAndMovesAreSaved()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect qtFrame(available.x() + 40, available.y() + 30, 360, 394);
        // Stored before showPanel(), which reads the key when it places the window, and in the
        // upward coordinates that fromQt gives.
        platform::userDefaults().setValue(DesktopPanelController::frameKey,
                                          DesktopPanelController::rectText(DesktopPanelController::fromQt(qtFrame)));
        panel_->showPanel();
        QCOMPARE(windowGeometry(), qtFrame);
        panel_->window()->move(qtFrame.topLeft() + QPoint(10, 20));
        // The save comes some time after the move, so the stored text is polled. Moving down by 20
        // in Qt's terms lowers the saved y by 20.
        QTRY_COMPARE(platform::userDefaults().value(DesktopPanelController::frameKey).toString(),
                     DesktopPanelController::rectText(DesktopPanelController::fromQt(qtFrame.translated(10, 20))));
    }

    void summonRaisesAndEndSendsBack()
    {
        panel_->showPanel();
        // Drops the calls made while showing, so the list holds only the level changes of the
        // summon.
        levels_->calls.clear();
        panel_->toggleSummon();
        QVERIFY(panel_->isSummoned());
        QCOMPARE(levels_->calls, QStringList{"level floating"});
        panel_->toggleSummon();
        QVERIFY(!panel_->isSummoned());
        QCOMPARE(levels_->calls, (QStringList{"level floating", "level desktop"}));
        QVERIFY(DealEngine::shared().lastSummon().has_value());

        // A panel hidden for the style refuses to be summoned.
        panel_->setIsHiddenForStyle(true);
        panel_->beginSummon(true);
        QVERIFY(!panel_->isSummoned());
    }

    void rebuiltWhileSummonedStaysSummoned()
    {
        panel_->showPanel();
        panel_->beginSummon(false);
        // Closing the window does not end the summon. The state belongs to the controller, so the
        // next window must start at the floating level directly, without passing through the
        // desktop level.
        panel_->closeWindow();
        levels_->calls.clear();
        panel_->showPanel();
        QVERIFY(panel_->isSummoned());
        QCOMPARE(levels_->calls, QStringList{"accessory floating"});
    }

    void pinStopsMovingByTheBackground()
    {
        panel_->showPanel();
        QVERIFY(panel_->window()->isMovableByBackground());
        // No call on the panel follows: it has to notice the pin setting itself, in both
        // directions.
        DeckSettings::shared().setIsPinned(true);
        QVERIFY(!panel_->window()->isMovableByBackground());
        DeckSettings::shared().setIsPinned(false);
        QVERIFY(panel_->window()->isMovableByBackground());
    }

    void compactCollapsesWithThePointerOutsideAndExpandsOnEnter()
    {
        panel_->showPanel();
        const QRect expanded = windowGeometry();
        DeckSettings::shared().setIsCompact(true);
        panel_->applyCompactChange();
        QVERIFY(!PanelChromeState::shared().isExpanded());
        // The window keeps its size until the chip's animation has had its time.
        QCOMPARE(windowGeometry(), expanded);
        QTRY_COMPARE(windowGeometry().size(), QSize(106, 106));
        QCOMPARE(windowGeometry().topLeft(), expanded.topLeft());
        // The saved frame stays the expanded one at the same corner.
        QCOMPARE(platform::userDefaults().value(DesktopPanelController::frameKey).toString(),
                 DesktopPanelController::rectText(DesktopPanelController::fromQt(expanded)));

        // The pointer is moved as well as the hover reported, because the outside check reads the
        // pointer and would otherwise find it gone.
        pointer_ = windowGeometry().center();
        panel_->handleHoverChange(true);
        QVERIFY(PanelChromeState::shared().isExpanded());
        // Expanding is immediate, unlike the collapse: the window must already have its full size
        // when the deck is shown in it.
        QCOMPARE(windowGeometry(), expanded);
        QVERIFY(panel_->outsideCheckRunning());

        pointer_ = {-5000, -5000};
        panel_->handleHoverChange(false);
        // Leaving only schedules the collapse. Once it has happened the outside check must stop,
        // since there is nothing left to collapse.
        QVERIFY(panel_->collapsePending());
        QTRY_VERIFY(!PanelChromeState::shared().isExpanded());
        QVERIFY(!panel_->outsideCheckRunning());
    }

    void compactWaitsForThePointerEditingDragAndSummon_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("pointer over the panel") << "pointer";
        QTest::newRow("editing") << "editing";
        QTest::newRow("summoned") << "summoned";
    }
    void compactWaitsForThePointerEditingDragAndSummon()
    {
        QFETCH(QString, blocker);
        panel_->showPanel();
        if (blocker == "pointer")
            pointer_ = windowGeometry().center();
        else if (blocker == "editing")
            EditModeState::shared().setIsEditing(true);
        else
            panel_->beginSummon(false);
        // The blocker is in place before compact is turned on, so the first attempt to collapse
        // already meets it.
        DeckSettings::shared().setIsCompact(true);
        panel_->applyCompactChange();
        QVERIFY(PanelChromeState::shared().isExpanded());
        // The outside check finds the blocker still there.
        QTest::qWait(100);
        QVERIFY(PanelChromeState::shared().isExpanded());

        // Lifting it lets the panel collapse.
        if (blocker == "pointer") {
            // Here the leave is reported by hand. In the other two branches the end of editing or
            // of the summon must start the collapse without a hover event.
            pointer_ = {-5000, -5000};
            panel_->handleHoverChange(false);
        } else if (blocker == "editing") {
            EditModeState::shared().setIsEditing(false);
        } else {
            panel_->endSummon();
        }
        QTRY_VERIFY(!PanelChromeState::shared().isExpanded());
    }

    void editingExpandsACollapsedPanel()
    {
        DeckSettings::shared().setIsCompact(true);
        // With compact already on and the pointer outside, the panel is built as the chip: state
        // and size are checked without a wait.
        panel_->showPanel();
        QVERIFY(!PanelChromeState::shared().isExpanded());
        QCOMPARE(windowGeometry().size(), QSize(106, 106));
        EditModeState::shared().setIsEditing(true);
        QVERIFY(PanelChromeState::shared().isExpanded());
        QCOMPARE(windowGeometry().size(), QSize(360, 394));
        EditModeState::shared().setIsEditing(false);
        QTRY_VERIFY(!PanelChromeState::shared().isExpanded());
    }

    void gridChangeRebuildsOnceForTheFinalGrid()
    {
        // The shared controller, since DeckCommands::setGrid rebuilds that one and not panel_.
        DesktopPanelController& shared = DesktopPanelController::shared();
        TileStore::shared().setPageNames({std::nullopt});
        TileStore::shared().setPages({QList<Tile>(9)});
        shared.showPanel();
        // Connected after showPanel(), so the first build is not counted.
        QSignalSpy rebuilt(&shared, &DesktopPanelController::windowChanged);
        // One settings key alone changes nothing here: the command rebuilds.
        DeckSettings::shared().setGridColumns(3);
        QCOMPARE(rebuilt.count(), 0);
        DeckCommands::setGrid(4, 2);
        QCOMPARE(rebuilt.count(), 2);  // closed, then built again
        // Fetched only after the rebuild, because the earlier window and its content are gone by
        // then. The cast relies on the panel's content being a PanelRootView.
        auto* root = static_cast<PanelRootView*>(shared.window()->content());
        QCOMPARE(root->deck()->metrics().columns, 4);
        QCOMPARE(root->deck()->metrics().rows, 2);
        // A 4 by 2 grid has 8 places, and the page must hold at least that many tiles.
        QVERIFY(TileStore::shared().pages()[0].size() >= 8);
        QCOMPARE(shared.expandedSize(), DeckLayout::fittingSize(root->deck()->metrics()));
        // init() resets the columns but not the rows, so the grid is put back here for the tests
        // that follow.
        DeckCommands::setGrid(3, 3);
        shared.closeWindow();
    }

    void windowTakesTheDeckSizeInEveryStyle_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("band");
        QTest::newRow("grid") << false << 2 << true;
        QTest::newRow("list of 2 pages, shorter than the grid") << true << 2 << false;
        QTest::newRow("list of 3 pages, taller") << true << 3 << false;
        QTest::newRow("list of 5 pages over the band") << true << 5 << true;
    }
    // The panel's window is as large as the deck it shows: no strip past the list's end that
    // takes clicks, no list or band cut off at the bottom.
    void windowTakesTheDeckSizeInEveryStyle()
    {
        QFETCH(bool, list);
        QFETCH(int, pages);
        QFETCH(bool, band);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setShowBand(band);
        DeckSettings::shared().setBandModules({});
        TileStore::shared().setPageNames(QList<std::optional<QString>>(pages));
        TileStore::shared().setPages(Pages(pages, QList<Tile>(9)));
        StyleCoordinator& styles = StyleCoordinator::shared();
        styles.appendAvailableStyle(DeckStyle::list);
        // Each row starts in the grid, so the list rows test that a window already shown follows
        // the change of style.
        styles.apply(DeckStyle::grid);
        AccessoryBandView::installInDeck();
        // Set before showPanel(), so that the first window is already measured with the band taken
        // into account.
        DesktopPanelController::shared().setMeasure(&AccessoryBandView::panelSize);
        DesktopPanelController& shared = DesktopPanelController::shared();
        shared.showPanel();
        // Goes through window() at each call, so a rebuild between two checks leaves no stale
        // pointer behind.
        auto deckSize = [&shared] {
            return static_cast<PanelRootView*>(shared.window()->content())->deck()->size();
        };
        if (list)
            styles.apply(DeckStyle::list);
        QTRY_COMPARE(shared.expandedSize(), deckSize());
        QCOMPARE(QSizeF(shared.window()->size()), deckSize());
        if (list) {
            // Editing shows the grid, and the window follows it there and back.
            EditModeState::shared().setIsEditing(true);
            QTRY_COMPARE(QSizeF(shared.window()->size()), deckSize());
            EditModeState::shared().setIsEditing(false);
            QTRY_COMPARE(QSizeF(shared.window()->size()), deckSize());
            // Two pages give 28 + 52 + 288 + 8 = 376 and three give 402, on either side of the 394
            // used elsewhere. Five pages with the band give 28 + 130 + 288 + 8 + 54 = 508.
            QCOMPARE(deckSize().height(), 2 * 14 + pages * 26 + 9 * 32 + 8 + (band ? 10 + 44 : 0));
        }
        // The style, measure, band slot and band setting outlive this test and init() does not
        // reset them, so they are cleared here.
        styles.apply(DeckStyle::grid);
        shared.closeWindow();
        shared.setMeasure({});
        DeckView::setBandSlot({});
        DeckSettings::shared().setShowBand(false);
    }

    void summonExpandsAndCompactOffExpands()
    {
        DeckSettings::shared().setIsCompact(true);
        panel_->showPanel();
        // A summon opens the chip at once; ending it lets the panel collapse again after its
        // delay, as the pointer is still outside.
        panel_->beginSummon(false);
        QVERIFY(PanelChromeState::shared().isExpanded());
        panel_->endSummon();
        QTRY_VERIFY(!PanelChromeState::shared().isExpanded());
        DeckSettings::shared().setIsCompact(false);
        panel_->applyCompactChange();
        QVERIFY(PanelChromeState::shared().isExpanded());
        QCOMPARE(windowGeometry().size(), QSize(360, 394));
    }
};

QTEST_MAIN(TestDesktopPanel)
#include "tst_desktoppanel.moc"
