// The fan on a real desktop: its window states, the pile 30 in from the work area's corner, a
// hover opening it and the pointer leaving closing it, the pile holding still while the window
// grows, a second hover on the very same spot opening it again (with and without a compositor's
// translucency), a folder opening in the fan and Escape bringing the page back, a wheel turn
// flipping the page, a pill's click running its tile and folding the fan, a click elsewhere
// closing it, and a corner change moving the pile at once. Every open here comes from a hover.
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"
#include "styles/StyleCoordinator.h"
#include "styles/FanController.h"
#include "styles/FanViews.h"
#include "styles/SurfacePanel.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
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

// The desktop's window levels, reporting no compositor: panels made meanwhile are opaque and
// cut to their shape, as on a desktop without one.
class WithoutCompositor : public platform::WindowLevels {
public:
    void setDeskAccessory(quint64 window, Level level) override { real_->setDeskAccessory(window, level); }
    void setLevel(quint64 window, Level level) override { real_->setLevel(window, level); }
    void setFullScreen(quint64 window) override { real_->setFullScreen(window); }
    bool activate(quint64 window) override { return real_->activate(window); }
    bool hasCompositor() override { return false; }

private:
    std::unique_ptr<platform::WindowLevels> real_ = platform::WindowLevels::createDefault();
};

// The pile's square of `fan` on screen, in Qt's top-down coordinates.
QRect pileOf(const FanController& fan)
{
    const QRectF pile = const_cast<FanController&>(fan).model().layout().pile;
    return QRect(fan.panel()->geometry().topLeft() + pile.topLeft().toPoint(), QSize(84, 84));
}

}  // namespace

class TestDesktopFan : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<FanController> fan_;
    QTemporaryDir scratch_;
    QString ranFile() const { return scratch_.filePath(QStringLiteral("ran")); }

    QRect work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The pile's square on screen, in Qt's top-down coordinates.
    QRect pileOnScreen() const { return pileOf(*fan_); }
    // The pointer rests on the pile until the fan is open; no click helps.
    static bool hoverOpens(FanController& fan)
    {
        moveTo(pileOf(fan).center());
        return QTest::qWaitFor([&] { return fan.isOpen(); }, 3000);
    }
    static void shoot(const FanController& fan, const QString& name)
    {
        // FAN_SHOTS=FOLDER keeps a picture of the open fan's corner to look at.
        if (const QString folder = qEnvironmentVariable("FAN_SHOTS"); !folder.isEmpty()) {
            const QRect area = fan.panel()->geometry().adjusted(-20, -20, 20, 20);
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(folder + u'/' + name + QStringLiteral(".png"));
        }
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
        DeckSettings::shared().setShowBand(false);
        QVERIFY(scratch_.isValid());
        // A script tile leaves a file behind: a run that is seen here.
        const Tile touch(QStringLiteral("Touch"), TileIcon(),
                         TileAction::runScript(QStringLiteral("touch '%1'").arg(ranFile()), false));
        TileStore::shared().setPages(
            {page({app("Mail"), folderOfApps("Work", {"Notes", "Terminal"}), app("Files"), touch}), page({app("Music")})});
        TileStore::shared().setCurrentPage(0);
        moveTo(work().center());
        fan_ = std::make_unique<FanController>();
        // A tile's run folds the active style's surface back through the coordinator.
        StyleCoordinator::shared().register_(fan_.get(), DeckStyle::fan);
        StyleCoordinator::shared().apply(DeckStyle::fan);
        QVERIFY(fan_->panel());
        QVERIFY(QTest::qWaitForWindowExposed(fan_->panel()));
        QTest::qWait(400);
    }
    void cleanupTestCase()
    {
        fan_->uninstall();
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
        shoot(*fan_, QStringLiteral("fan-open"));
        moveTo(work().center());
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::resting, 5000);
        QCOMPARE(fan_->panel()->geometry().size(), QSize(112, 112));
        QCOMPARE(pileOnScreen(), before);
    }

    // Leaving and coming back to the very spot where the pointer last moved in the window; the
    // window shrank back to the pile in between.
    void hoverTwiceReopens_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }
    void hoverTwiceReopens()
    {
        QFETCH(bool, compositor);
        if (compositor && !platform::service<platform::WindowLevels>().hasCompositor())
            QSKIP("the session has no compositor");
        rest();
        fan_->uninstall();
        if (!compositor)
            platform::installService<platform::WindowLevels>(std::make_unique<WithoutCompositor>());
        auto own = std::make_unique<FanController>();
        own->install();
        const auto restore = qScopeGuard([&] {
            own.reset();
            if (!compositor)
                platform::installService<platform::WindowLevels>(platform::WindowLevels::createDefault());
            fan_->install();
        });
        QVERIFY(QTest::qWaitForWindowExposed(own->panel()));
        QCOMPARE(own->panel()->isTranslucent(), compositor);
        QTest::qWait(300);
        const QRect pile = pileOf(*own);
        for (int round = 1; round <= 2; ++round) {
            QVERIFY2(hoverOpens(*own), qPrintable(QStringLiteral("hover %1 did not open the fan").arg(round)));
            QCOMPARE(pileOf(*own), pile);
            QTest::qWait(150);  // mid-bend
            if (round == 1)
                shoot(*own, compositor ? QStringLiteral("fan-unfolding-compositor") : QStringLiteral("fan-unfolding-opaque"));
            QTest::qWait(450);  // the poll sees the pointer inside
            if (round == 1)
                shoot(*own, compositor ? QStringLiteral("fan-open-compositor") : QStringLiteral("fan-open-opaque"));
            moveTo(work().center());
            QTRY_COMPARE_WITH_TIMEOUT(own->model().phase(), FanModel::Phase::resting, 5000);
            QCOMPARE(own->panel()->geometry().size(), QSize(112, 112));
        }
    }

    void folderOpensInTheFanAndEscapeReturns()
    {
        QVERIFY(hoverOpens(*fan_));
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
        QCOMPARE(fan_->model().entries().size(), 4);
        rest();
    }

    void wheelFlipsThePage()
    {
        QVERIFY(hoverOpens(*fan_));
        xdotool({"click", "5"});
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().currentPage(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().entries().size(), 1, 5000);
        TileStore::shared().setCurrentPage(0);
        rest();
    }

    void pillClickRunsItsTileAndFolds()
    {
        QVERIFY(hoverOpens(*fan_));
        QTest::qWait(700);  // the items unfold
        const QRectF pill = fan_->model().layout().pills[3];
        moveTo(fan_->panel()->mapToGlobal(QPoint(int(pill.left()) + 12, int(pill.center().y()))));
        QTest::qWait(200);
        QVERIFY(fan_->isOpen());
        xdotool({"click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ranFile()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fan_->model().phase(), FanModel::Phase::resting, 5000);
        QCOMPARE(fan_->panel()->geometry().size(), QSize(112, 112));
        moveTo(work().center());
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
