// The rail on a real desktop: on the left of the work area above a normal window, on every
// desktop, off the taskbar, taking no focus; the name bubble beside a hovered tile; a tile click
// that runs and leaves the rail up; a wheel turn that flips the page; auto-hide tucking after the
// pointer left and the screen edge along the rail revealing it; the other edges.
#include "DesktopWindows.h"
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "deck/EditModeState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "styles/RailController.h"
#include "styles/RailView.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

// Installs the shared rail over another process's window and checks what the real window manager
// makes of it. Settings and tiles are written first, then the other window is placed, then the
// rail is installed; the tests run in order on that one rail. Targets come from the rail's own
// layout, mapped to the screen by onScreen, and xdotool moves the pointer there. Tests that change
// the page, the auto-hide or the editing state set it back before they end, because the next one
// builds on it. Effects that take time are polled with a limit.
Q_DECLARE_METATYPE(RailEdge)

namespace {
// Returns the tool's plain text, in which callers look for a substring. If the tool can't start,
// the text is empty and the check fails.
QString xprop(quint64 window, const char* property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Arrives with a last small step, as a hand would.
void moveTo(const QPoint& global)
{
    // The detour makes the pointer move even if it already rests on the target: (900, 400) is
    // reached by way of (902, 402).
    xdotool({"mousemove", QString::number(global.x() + 2), QString::number(global.y() + 2)});
    // Separates the two moves, so the rail can handle the first before the second arrives. Nothing
    // waits after the second; callers poll or pause themselves.
    QTest::qWait(100);
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}
}  // namespace

class TestDesktopRail : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    QProcess other_;

    // The tests work on the shared instance, so its state carries over from one test to the next.
    static RailController& rail() { return RailController::shared(); }
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }
    // The centre of a rectangle of the rail's content on the screen (Qt's top-left coordinates).
    QPoint onScreen(const QRectF& content) const { return rail().panel()->mapToGlobal(content.center().toPoint()); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setShowBand(false);
        // Auto-hide stays off except in its own test; a tucked rail would leave the other tests no
        // tiles to point at.
        DeckSettings::shared().setRailAutoHide(false);
        DeckSettings::shared().setRailEdge(RailEdge::left);
        // An empty slot's click opens the editor: a click that runs and is seen here.
        TileStore::shared().setPages({page({app("Mail"), app("Notes")}), page({app("Other")}), page({})});
        TileStore::shared().setCurrentPage(0);
        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other app")});
        QVERIFY(other_.waitForStarted(5000));
        const auto other = DesktopWindows::waitFor(QStringLiteral("Other app"));
        QVERIFY(other);
        // Covers the screen's left side, where the rail will stand, so the rail has a window to be
        // above.
        windows().setFrameGeometry(other->id, QRect(0, 0, 600, 700));
        // Raised before the rail is installed, so the rail can't be on top merely because nothing
        // was raised in between.
        windows().raise(other->id);
        QTest::qWait(300);
        rail().install();
        QVERIFY(QTest::qWaitForWindowExposed(rail().panel()));
        // The window manager may still move a window that is already exposed. The tests take
        // positions from the panel, so it has to have reached its own target frame first.
        QTRY_COMPARE_WITH_TIMEOUT(rail().panel()->frame(), rail().panelFrame(), 5000);
        QTest::qWait(500);
    }
    void cleanupTestCase()
    {
        rail().uninstall();
        other_.kill();
        other_.waitForFinished(3000);
    }

    void onTheLeftAboveEverythingOnEveryDesktop()
    {
        // The available geometry leaves out the space reserved by docks and bars, and the rail
        // lines up with that area rather than the whole screen.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect g = rail().panel()->geometry();
        QCOMPARE(g.left(), work.left());
        // One pixel allows for rounding: in a work area 800 high the centre is 399, and a 301 high
        // rail placed at 249 or 250 has its centre at 399 or 400.
        QVERIFY2(qAbs(g.center().y() - work.center().y()) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(g.y()).arg(g.height()).arg(work.height())));
        const quint64 id = quint64(rail().panel()->winId());
        // The states may be set some time after mapping, so xprop is run anew on every try.
        for (const char* state : {"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"})
            QTRY_VERIFY_WITH_TIMEOUT(xprop(id, "_NET_WM_STATE").contains(QLatin1String(state)), 5000);
        // 0xFFFFFFFF in decimal, the EWMH mark for all desktops.
        QVERIFY(xprop(id, "_NET_WM_DESKTOP").contains(QStringLiteral("= 4294967295")));
        QVERIFY(!rail().panel()->isActiveWindow());
    }

    void hoverShowsTheBubbleBesideTheTile()
    {
        // The first tile of page 0 is Mail, the name expected in the bubble below.
        const QRectF tile = rail().model().layout().tiles.first();
        moveTo(onScreen(tile));
        QTRY_VERIFY_WITH_TIMEOUT(rail().bubble().isShown(), 5000);
        QCOMPARE(rail().bubble().model()->text(), QStringLiteral("Mail"));
        // A translucent bubble window includes room for its shadow; an opaque one ends at the
        // bubble itself.
        const int margin = rail().bubble().panel()->isTranslucent() ? int(HoverBubble::shadowMargin) : 0;
        // Cuts the shadow room off all four sides, so the distances below are measured from the
        // visible body.
        const QRect bubble = rail().bubble().panel()->geometry().adjusted(margin, margin, -margin, -margin);
        const QRect strip = rail().panel()->geometry();
        // QRect::right() is the last column inside: for a strip from 0 to 83 the bubble must start
        // at 91 or later, which leaves at least 7 free columns.
        QVERIFY2(bubble.left() >= strip.right() + 8, qPrintable(QStringLiteral("%1 %2").arg(bubble.left()).arg(strip.right())));
        QVERIFY(qAbs(bubble.center().y() - onScreen(tile).y()) <= 2);
        // The bubble has to let clicks through, or it could take one meant for what lies under it.
        QVERIFY(rail().bubble().panel()->isClickThrough());
        const quint64 id = quint64(rail().bubble().panel()->winId());
        QTRY_VERIFY_WITH_TIMEOUT(xprop(id, "_NET_WM_STATE").contains(QLatin1String("ABOVE")), 5000);
        QTest::qWait(300);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // A picture to look at; whether it was saved has no effect on the result.
        shot.save(QStringLiteral("/tmp/rail_desktop_hover.png"));
    }

    void aClickRunsAndTheRailStays()
    {
        // The empty page's slot: its click turns on Edit Layout, and the rail stays up.
        TileStore::shared().setCurrentPage(2);
        // Waits until the view shows the empty page, because the tile rectangle used below comes
        // from the layout of the current page.
        QTRY_VERIFY_WITH_TIMEOUT(rail().view()->emptySlot(), 5000);
        // Starts with editing off, so that finding it on later can only come from the click.
        EditModeState::shared().setIsEditing(false);
        // Leaves the rail first, so the pointer enters the slot anew and the bubble is shown for
        // this page.
        moveTo({900, 400});
        QTest::qWait(200);
        moveTo(onScreen(rail().model().layout().tiles.first()));
        QTRY_VERIFY_WITH_TIMEOUT(rail().bubble().isShown(), 5000);
        QCOMPARE(rail().bubble().model()->text(), RailController::emptyText);
        xdotool({"click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(EditModeState::shared().isEditing(), 5000);
        // Gives the rail time to close, if the click were to make it do so, before it is checked
        // to be still up.
        QTest::qWait(300);
        QVERIFY(rail().isOpen());
        QVERIFY(rail().panel()->isVisible());
        QVERIFY(!rail().panel()->isActiveWindow());
        EditModeState::shared().setIsEditing(false);
        TileStore::shared().setCurrentPage(0);
        // The rail follows the store with a delay; the next test reads its layout and needs page 0
        // back.
        QTRY_COMPARE_WITH_TIMEOUT(rail().model().page(), 0, 5000);
    }

    void wheelFlipsThePage()
    {
        // Moves the bottom edge up until 8 px of height remain: for a height of 300 the change is
        // -292. The centre of what is left is 4 px below the strip's top, halfway across.
        moveTo(onScreen(rail().model().layout().strip.adjusted(0, 0, 0, -rail().model().layout().strip.height() + 8)));
        QTest::qWait(300);
        xdotool({"click", "5"});
        // The wheel has to change the shared store, and then the rail's model has to follow; the
        // two are waited for in turn.
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().currentPage(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rail().model().page(), 1, 5000);
        TileStore::shared().setCurrentPage(0);
        QTRY_COMPARE_WITH_TIMEOUT(rail().model().page(), 0, 5000);
    }

    void autoHideTucksAndTheEdgeReveals()
    {
        // The pointer goes away before auto-hide is turned on, so nothing under it holds the rail
        // out.
        moveTo({900, 400});
        DeckSettings::shared().setRailAutoHide(true);
        QTRY_VERIFY_WITH_TIMEOUT(rail().model().tucked(), 5000);
        // The pointer at the screen edge along the rail reveals it.
        const QRect g = rail().panel()->geometry();
        // The first column of the work area at the rail's mid height; the edge reveals the rail
        // only along its length.
        moveTo({QGuiApplication::primaryScreen()->availableGeometry().left(), g.center().y()});
        QTRY_VERIFY_WITH_TIMEOUT(!rail().model().tucked(), 5000);
        // Inside, then away: tucked again after 0.6 s.
        moveTo(g.center());
        QTest::qWait(300);
        moveTo({900, 400});
        QTest::qWait(300);
        // moveTo has already left the rail with its first step, so its 100 ms and the 300 ms above
        // make about 400 ms, still under the 0.6 s after which it tucks.
        QVERIFY(!rail().model().tucked());
        QTRY_VERIFY_WITH_TIMEOUT(rail().model().tucked(), 5000);
        // Revealed as the key does it.
        rail().show();
        QVERIFY(rail().isOpen());
        QTest::qWait(400);
        // The pointer is still away at (900, 400), yet a rail shown this way must stay out for a
        // while instead of tucking at once.
        QVERIFY(rail().isOpen());
        DeckSettings::shared().setRailAutoHide(false);
        QTRY_VERIFY_WITH_TIMEOUT(rail().isOpen(), 5000);
    }

    void otherEdges_data()
    {
        // A column of this type works only because RailEdge is declared as a metatype above. Left
        // has no row, as the tests before this one run on it.
        QTest::addColumn<RailEdge>("edge");
        QTest::newRow("right") << RailEdge::right;
        QTest::newRow("top") << RailEdge::top;
        QTest::newRow("bottom") << RailEdge::bottom;
    }
    void otherEdges()
    {
        QFETCH(RailEdge, edge);
        DeckSettings::shared().setRailEdge(edge);
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // The macro evaluates the whole expression again on each try, so the lambda reads fresh
        // geometry while the window manager moves and resizes the panel.
        QTRY_VERIFY_WITH_TIMEOUT(rail().panel()->geometry().isValid() && [&] {
            const QRect g = rail().panel()->geometry();
            switch (edge) {
            // Both sides use QRect's last inner column, so they compare without a correction. The
            // 84 is the rail's thickness: its width on a side edge, its height at the top or
            // bottom.
            case RailEdge::right: return g.right() == work.right() && g.width() == 84;
            case RailEdge::top: return g.top() == work.top() && g.height() == 84;
            case RailEdge::bottom: return g.bottom() == work.bottom() && g.height() == 84;
            default: return false;
            }
        }(), 5000);
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
            QStringLiteral("/tmp/rail_desktop_%1.png").arg(RailEdges::rawValue(edge)));
    }

    void aStoredDisplayThatIsGoneUsesThePrimaryScreen()
    {
        // The edges test leaves the rail at the bottom, so left has to be set again before left
        // edges are compared.
        DeckSettings::shared().setRailEdge(RailEdge::left);
        DeckSettings::shared().setRailDisplay(QStringLiteral("Gone Maker Gone Model 1234"));
        // Gives both changes time to be applied, so the check doesn't pass on a position from
        // before the display was set.
        QTest::qWait(300);
        QTRY_COMPARE_WITH_TIMEOUT(rail().panel()->geometry().left(), QGuiApplication::primaryScreen()->availableGeometry().left(), 5000);
        // Removes the stored display again, rather than leaving a name that matches no screen.
        DeckSettings::shared().setRailDisplay(std::nullopt);
    }
};

QTEST_MAIN(TestDesktopRail)
#include "tst_rail.moc"
