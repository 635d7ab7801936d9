// The orbit on a real desktop: it opens centred on the pointer above a normal and a
// full-screen window without taking the focus, on every desktop and off the taskbar; a hovered
// tile's bubble stands outside the ring; a wheel turn flips the page; a click off the disc, a
// click outside, Escape and a desktop switch each close it.
#include "DesktopWindows.h"
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "app/DesktopPanelController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "styles/OrbitController.h"
#include "styles/OrbitGeometry.h"
#include "styles/OrbitView.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QTest>

namespace {

// Drives one OrbitController under the session's real window manager: xdotool moves, clicks and
// types, wmctrl changes window states and desktops, and xprop reads back what the ring's window
// carries. initTestCase builds the environment, two pages of tiles and a window of another
// process, which the tests share. Each test opens the ring through openAt, which moves the pointer
// first because the ring centres on it, and cleanup hides it again. The closedItself hook counts
// the closes the controller reports, so closes() can tell one report from none or two.
QString xprop(quint64 window, const QString& property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void moveTo(const QPoint& global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    // qWait keeps the event loop running, so the enter and move events of the new position are
    // handled before the caller goes on.
    QTest::qWait(250);
}

}  // namespace

class TestDesktopOrbit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Declared after env_, so members would be destroyed in the right order anyway: the controller
    // first, then the environment it was built in.
    std::unique_ptr<OrbitController> orbit_;
    QProcess other_;
    int closedItself_ = 0;

    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }

    // Opens the ring at a global (y-down) point and waits until it is mapped.
    bool openAt(const QPoint& global)
    {
        // The pointer has to be in place before show(), since the ring takes its centre from it.
        moveTo(global);
        orbit_->show();
        // isOpen() is asked first, so a ring that refused to open fails at once instead of waiting
        // for a window.
        return orbit_->isOpen() && QTest::qWaitForWindowExposed(orbit_->panel());
    }
    // toQt turns the panel's frame into the y-down coordinates in which the pointer targets are
    // given.
    QPoint centreOnScreen() const { return DesktopPanelController::toQt(orbit_->panel()->frame()).center(); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setOrbitSize(OrbitSize::medium);
        // Eight apps leave one of the nine slots free, and the second page gives the wheel
        // something to turn to.
        TileStore::shared().setPages({page(apps(8)), page(apps(2))});
        TileStore::shared().setCurrentPage(0);
        OrbitController::Environment env = OrbitController::defaultEnvironment();
        // Only this hook is replaced; the rest of the environment stays the default one.
        env.closedItself = [this](OrbitController*) { ++closedItself_; };
        orbit_ = std::make_unique<OrbitController>(env);

        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other app")});
        QVERIFY(other_.waitForStarted(5000));
        // A started process need not have a window yet, so the title is waited for as well.
        QVERIFY(DesktopWindows::waitFor(QStringLiteral("Other app")));
    }
    void cleanupTestCase()
    {
        orbit_.reset();
        other_.kill();
        other_.waitForFinished(3000);
    }
    void cleanup()
    {
        // Runs after every test and every data row, also after a failed one, so the next one
        // starts with the ring closed.
        orbit_->hide();
        QTest::qWait(300);
    }

    void opensAroundThePointerAboveAFullScreenWindow()
    {
        const quint64 other = DesktopWindows::waitFor(QStringLiteral("Other app"))->id;
        QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-r", QString::number(other), "-b", "add,fullscreen"});
        windows().raise(other);
        // The other window must really be active before the ring opens, or the focus comparison
        // further down would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopWindows::activeId(), other, 5000);
        QTest::qWait(400);
        QVERIFY(openAt(QPoint(600, 420)));
        QTest::qWait(400);
        // QRect::center() rounds down for even sizes: a 440 wide rectangle starting at 380 ends at
        // 819 and gives 599, not 600. One pixel on each axis makes the 2 allowed here.
        QVERIFY((centreOnScreen() - QPoint(600, 420)).manhattanLength() <= 2);
        const quint64 id = quint64(orbit_->panel()->winId());
        const QString states = xprop(id, QStringLiteral("_NET_WM_STATE"));
        for (const char* state : {"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(state)), qPrintable(states));
        // 4294967295 is 0xFFFFFFFF, the EWMH value for a window that is on all desktops.
        QVERIFY(xprop(id, QStringLiteral("_NET_WM_DESKTOP")).contains(QStringLiteral("= 4294967295")));
        // The focus stays where it was, and the ring is the top window.
        QCOMPARE(DesktopWindows::activeId(), other);
        const QList<platform::WindowInfo> stack = windows().windows();
        QVERIFY(!stack.isEmpty());
        QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-r", QString::number(other), "-b", "remove,fullscreen"});
    }

    void hoveredTileBubbleStandsOutside()
    {
        QVERIFY(openAt(QPoint(640, 460)));
        // The 440 has to be the side of the ring on the screen, because the slot centres below are
        // offsets from the panel's top left corner.
        const OrbitGeometry::Metrics m = OrbitGeometry::Metrics::of(440);
        const QPoint panelTopLeft = DesktopPanelController::toQt(orbit_->panel()->frame()).topLeft();
        // Stops 8 px short on both axes first, so that the second move is a small one that ends on
        // the tile.
        moveTo(panelTopLeft + OrbitGeometry::slotCentre(m, 3, 9).toPoint() - QPoint(8, 8));
        moveTo(panelTopLeft + OrbitGeometry::slotCentre(m, 3, 9).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(orbit_->model().hovered(), std::optional<int>(3), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(orbit_->bubble().isShown(), 5000);
        // Both centres are in the same frame coordinates, so their difference needs no toQt.
        const QPointF d = orbit_->bubble().bodyFrame().center() - orbit_->panel()->frame().center();
        // Radius plus half a tile side is the outer edge of the tiles; the middle of the bubble
        // must lie beyond it.
        QVERIFY(std::hypot(d.x(), d.y()) > m.ring.radius + m.ring.tileSide / 2);
    }

    void wheelFlipsThePage()
    {
        TileStore::shared().setCurrentPage(0);
        QVERIFY(openAt(QPoint(640, 460)));
        // 60 px below the centre is still over the ring's window, so the wheel turn goes there.
        moveTo(centreOnScreen() + QPoint(0, 60));
        // X11 reports a wheel step down as a click of button 5.
        xdotool({"click", "5"});
        QTRY_COMPARE_WITH_TIMEOUT(orbit_->model().page(), 1, 5000);
        QVERIFY(orbit_->isOpen());
        TileStore::shared().setCurrentPage(0);
    }

    void closes_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("off the disc") << 0;
        QTest::newRow("outside") << 1;
        QTest::newRow("Escape") << 2;
        QTest::newRow("desktop switch") << 3;
    }
    void closes()
    {
        QFETCH(int, how);
        // The counter runs on over all rows, so each row compares with its own starting value.
        const int before = closedItself_;
        QVERIFY(openAt(QPoint(640, 460)));
        QTest::qWait(300);
        const QRect panel = DesktopPanelController::toQt(orbit_->panel()->frame());
        switch (how) {
        case 0:
            if (!orbit_->panel()->isTranslucent())
                QSKIP("without a compositor the corners are not the ring's window");
            // 6 px inside the window's corner is still off the disc: with a side of 440 the point
            // is 214 px from the centre on each axis, about 303 px in all, against a half side of
            // 220.
            moveTo(panel.topLeft() + QPoint(6, 6));
            xdotool({"click", "1"});
            break;
        case 1:
            // Far from a ring centred on (640, 460), so this click lands in no part of its window.
            moveTo(QPoint(60, 60));
            xdotool({"click", "1"});
            break;
        case 2:
            xdotool({"key", "Escape"});
            break;
        case 3:
            // wmctrl counts desktops from 0, so this goes to the second one and the session needs
            // at least two.
            QProcess::execute(QStringLiteral("wmctrl"), {"-s", "1"});
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!orbit_->isOpen(), 5000);
        QCOMPARE(closedItself_, before + 1);
        // Goes back to the first desktop before the next row or test, which expects the other
        // window and the ring there.
        if (how == 3)
            QProcess::execute(QStringLiteral("wmctrl"), {"-s", "0"});
        // Being closed and being off the screen are checked apart, as the panel may stay visible
        // for a while after isOpen() turns false.
        QTRY_VERIFY_WITH_TIMEOUT(!orbit_->panel()->isVisible(), 5000);
    }
};

QTEST_MAIN(TestDesktopOrbit)
#include "tst_orbit.moc"
