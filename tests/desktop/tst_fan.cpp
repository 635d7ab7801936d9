// The fan on a real desktop: its window states, the pile 30 in from the work area's corner, a
// hover opening it and the pointer leaving closing it, the pile holding still while the window
// grows, a folder opening in the fan and Escape bringing the page back, a wheel turn flipping
// the page, a click elsewhere closing it, and a corner change moving the pile at once.
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "styles/FanController.h"
#include "styles/FanViews.h"
#include "styles/SurfacePanel.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

QString xprop(quint64 window, const QString& property)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void moveTo(const QPoint& global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

}  // namespace

class TestDesktopFan : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<FanController> fan_;

    QRect work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The pile's square on screen, in Qt's top-down coordinates.
    QRect pileOnScreen() const
    {
        const QRectF pile = fan_->model().layout().pile;
        return QRect(fan_->panel()->geometry().topLeft() + pile.topLeft().toPoint(), QSize(84, 84));
    }
    void rest()
    {
        moveTo(work().center());
        if (fan_->isOpen())
            fan_->close();
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::resting, 5000);
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setFanCorner(FanCorner::bottomLeft);
        TileStore::shared().setPages({page({app("Mail"), folderOfApps("Work", {"Notes", "Terminal"}), app("Files")}),
                                      page({app("Music")})});
        TileStore::shared().setCurrentPage(0);
        moveTo(work().center());
        fan_ = std::make_unique<FanController>();
        fan_->install();
        QVERIFY(QTest::qWaitForWindowExposed(fan_->panel()));
        QTest::qWait(400);
    }
    void cleanupTestCase()
    {
        fan_.reset();
    }

    void pileSitsInTheCornerAboveWindows()
    {
        const quint64 id = quint64(fan_->panel()->winId());
        QTRY_VERIFY_WITH_TIMEOUT(xprop(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), 5000);
        const QString states = xprop(id, "_NET_WM_STATE");
        QVERIFY2(states.contains("SKIP_TASKBAR") && states.contains("SKIP_PAGER"), qPrintable(states));
        QVERIFY(xprop(id, "_NET_WM_DESKTOP").contains("= 4294967295"));
        QCOMPARE(fan_->panel()->geometry().size(), QSize(112, 112));
        const QRect pile = pileOnScreen();
        QCOMPARE(pile.left(), work().left() + 30);
        QCOMPARE(pile.bottom(), work().bottom() - 30);
        QVERIFY(!fan_->panel()->isActiveWindow());
    }

    void hoverOpensAndLeavingCloses()
    {
        const QRect before = pileOnScreen();
        moveTo(before.center());
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::open, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(fan_->panel()->geometry().height() > 200, 5000);
        // The window grew around the pile; the pile did not move.
        QCOMPARE(pileOnScreen(), before);
        QVERIFY(!fan_->panel()->isActiveWindow());
        QTest::qWait(600);  // the poll sees the pointer inside
        // FAN_SHOTS=FOLDER keeps a picture of the open fan's corner to look at.
        if (const QString folder = qEnvironmentVariable("FAN_SHOTS"); !folder.isEmpty()) {
            const QRect area = fan_->panel()->geometry().adjusted(-20, -20, 20, 20);
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(folder + QStringLiteral("/fan-open.png"));
        }
        moveTo(work().center());
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::resting, 5000);
        QCOMPARE(fan_->panel()->geometry().size(), QSize(112, 112));
        QCOMPARE(pileOnScreen(), before);
    }

    void folderOpensInTheFanAndEscapeReturns()
    {
        moveTo(pileOnScreen().center());
        QTest::qWait(200);
        if (!fan_->isOpen() && !fan_->dwellPending())
            xdotool({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::open, 5000);
        QTest::qWait(700);  // the items unfold
        const QRectF pill = fan_->model().layout().pills[1];
        const QPoint target = fan_->panel()->mapToGlobal(QPoint(int(pill.left()) + 12, int(pill.center().y())));
        moveTo(target);
        QTest::qWait(200);
        xdotool({"click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(fan_->model().folderOpen(), 5000);
        QVERIFY(fan_->isOpen());
        QCOMPARE(fan_->model().entries().size(), 2);
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!fan_->model().folderOpen(), 5000);
        QVERIFY(fan_->isOpen());
        QCOMPARE(fan_->model().entries().size(), 3);
        rest();
    }

    void wheelFlipsThePage()
    {
        moveTo(pileOnScreen().center());
        QTest::qWait(200);
        if (!fan_->isOpen() && !fan_->dwellPending())
            xdotool({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::open, 5000);
        xdotool({"click", "5"});
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().currentPage(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().entries().size(), 1, 5000);
        TileStore::shared().setCurrentPage(0);
        rest();
    }

    void clickElsewhereCloses()
    {
        fan_->show();
        QVERIFY(fan_->isOpen());
        QTest::qWait(300);
        moveTo(work().center());
        QTest::qWait(200);
        xdotool({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::resting, 5000);
    }

    void cornerChangeMovesThePile()
    {
        DeckSettings::shared().setFanCorner(FanCorner::topRight);
        const QRect pile = pileOnScreen();
        QCOMPARE(pile.right(), work().right() - 30);
        QCOMPARE(pile.top(), work().top() + 30);
        DeckSettings::shared().setFanCorner(FanCorner::bottomLeft);
        QCOMPARE(pileOnScreen().left(), work().left() + 30);
    }
};

QTEST_MAIN(TestDesktopFan)
#include "tst_fan.moc"
