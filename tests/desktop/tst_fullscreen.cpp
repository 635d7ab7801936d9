// The full-screen browser on a real desktop, driven by its pop-out hot key with another
// application's window focused: it covers the screen at the top of the stack and takes the keyboard,
// typing lands in its search, arrows and Return run a tile and it fades, Escape clears the
// query then closes and gives the keyboard back, a tile's menu leaves it open, and a click on
// the backdrop or a desktop switch closes it. With PALLAVORO_SHOT_DIR set it keeps a picture
// of the open browser there.
#include "DesktopWindows.h"
#include "support/DeckFixtures.h"
#include "actions/DeckHotKeys.h"
#include "app/DesktopPanelController.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/ScreenGrab.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "styles/FullScreenController.h"
#include "styles/FullScreenViews.h"
#include "styles/StyleCoordinator.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"
#include "support/TestEnvironment.h"
#include "ToolProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

constexpr quint32 controlOption = 0x1800;
constexpr quint32 space = 49;

QString xprop(quint64 window, const QString& property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The window at the top of the window manager's stacking order.
quint64 topOfStack()
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    p.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    const QString last = out.section(u',', -1).section(u' ', -1).trimmed();
    bool ok = false;
    const quint64 id = last.toULongLong(&ok, 16);
    return ok ? id : 0;
}

void moveTo(const QPoint& global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(200);
}

}  // namespace

class TestDesktopFullScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    QProcess other_;
    quint64 otherId_ = 0;
    QString ranFile_;

    static FullScreenController& fs() { return FullScreenController::shared(); }
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }
    quint64 panelId() const { return quint64(fs().panel()->winId()); }

    // The other window has the keyboard; then the hot key opens the browser over it.
    void openByHotKey()
    {
        windows().raise(otherId_);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopWindows::activeId(), otherId_, 5000);
        QTest::qWait(200);
        xdotool({"key", "ctrl+alt+space"});
        QTRY_VERIFY_WITH_TIMEOUT(fs().isOpen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopWindows::activeId(), panelId(), 5000);
        QTest::qWait(250);  // past the fade-in
    }
    QPoint global(const QGraphicsItem* item) const
    {
        const QPoint inPanel = fs().panel()->view()->mapFromScene(item->sceneBoundingRect().center());
        return fs().panel()->view()->viewport()->mapToGlobal(inPanel);
    }
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("PALLAVORO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(300);  // the window repaints before the picture is taken
        QProcess::execute(QStringLiteral("sh"), {"-c", QStringLiteral("xwd -root | convert xwd:- '%1/%2.png'").arg(dir, name)});
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        ranFile_ = env_->tempPath() + QStringLiteral("/ran");
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        Tile runs(QStringLiteral("Touch"), TileIcon::automatic(),
                  TileAction::runScript(QStringLiteral("touch '%1'").arg(ranFile_), false));
        TileStore::shared().setPages({page({runs, app("Notes"), Tile(), folderOfApps("Games", {"Chess", "Go"})}),
                                      page(apps(5)), page(apps(3))});
        TileStore::shared().setPageNames({QStringLiteral("Home"), QStringLiteral("Work")});
        TileStore::shared().setCurrentPage(0);

        StyleCoordinator& coordinator = StyleCoordinator::shared();
        coordinator.register_(&fs(), DeckStyle::fullScreen);
        coordinator.apply(DeckStyle::fullScreen);
        DeckSettings::shared().setFullScreenShortcut(KeyCombo{space, controlOption});
        DeckHotKeys::startPopOutTriggers();
        QVERIFY(DeckHotKeys::unavailable().isEmpty());

        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other app")});
        QVERIFY(other_.waitForStarted(5000));
        const auto other = DesktopWindows::waitFor(QStringLiteral("Other app"));
        QVERIFY(other);
        otherId_ = other->id;
    }
    void cleanupTestCase()
    {
        fs().uninstall();
        other_.kill();
        other_.waitForFinished(3000);
    }
    void cleanup()
    {
        fs().hide();
        QTest::qWait(300);
    }

    // The picture through shared memory is the screen as the toolkit's own grab sees it: a
    // one-off segment, the kept one, and a one-off again while a picture still holds the kept one.
    void sharedGrabMatchesTheToolkits()
    {
        fs().hide();
        QTest::qWait(500);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->geometry();
        const auto same = [&](const QImage& ours) {
            const QImage theirs = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            return !ours.isNull() && ours.size() == area.size() && qAlpha(ours.pixel(5, 5)) == 255 &&
                   ours.convertToFormat(QImage::Format_RGB32) == theirs;
        };
        QTRY_VERIFY_WITH_TIMEOUT(same(platform::grabScreenArea(area)), 3000);
        platform::prepareScreenGrab(area);
        QImage held;
        QTRY_VERIFY_WITH_TIMEOUT(same(held = platform::grabScreenArea(area)), 3000);
        QImage later;
        QTRY_VERIFY_WITH_TIMEOUT(same(later = platform::grabScreenArea(area)), 3000);
        QVERIFY(later.constBits() != held.constBits());  // never written into a picture still held
        held = later = QImage();
        QVERIFY(same(held = platform::grabScreenArea(area)));
        held = QImage();
        platform::releaseScreenGrab();
        QTRY_VERIFY_WITH_TIMEOUT(same(platform::grabScreenArea(area)), 3000);
        // Part of the screen, away from its corner.
        const QRect part(area.x() + 10, area.y() + 20, 200, 100);
        const QImage piece = platform::grabScreenArea(part);
        QCOMPARE(piece.size(), part.size());
        // As the browser had it, for the tests that follow.
        platform::prepareScreenGrab(area);
    }

    void coversTheScreenAndTakesTheKeyboard()
    {
        // Over another window in the full-screen state, too.
        QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-r", QString::number(otherId_), "-b", "add,fullscreen"});
        openByHotKey();
        QVERIFY(fs().isOpen());
        QVERIFY(QTest::qWaitForWindowExposed(fs().panel()));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(fs().panel()->geometry(), screen);
        // Above everything: the ABOVE layer and the top of the stack. (The window manager here
        // keeps the full-screen state from utility windows, so the covering is ours alone.)
        const QString states = xprop(panelId(), QStringLiteral("_NET_WM_STATE"));
        for (const char* state : {"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(state)), qPrintable(states));
        QCOMPARE(topOfStack(), panelId());
        QVERIFY(xprop(panelId(), QStringLiteral("_NET_WM_DESKTOP")).contains(QStringLiteral("= 4294967295")));
        xdotool({"type", "--delay", "40", "in"});
        QTRY_COMPARE_WITH_TIMEOUT(fs().model().query(), QStringLiteral("in"), 5000);
        QCOMPARE(fs().view()->searchField()->text(), QStringLiteral("in"));
        QTest::qWait(200);
        shot(fs().panel()->isTranslucent() ? QStringLiteral("fullscreen-search") : QStringLiteral("fullscreen-search-opaque"));

        // Escape: the query goes, then the browser, and the keyboard goes back.
        xdotool({"key", "Escape"});
        QTRY_COMPARE_WITH_TIMEOUT(fs().model().query(), QString(), 5000);
        QVERIFY(fs().isOpen());
        shot(fs().panel()->isTranslucent() ? QStringLiteral("fullscreen-pages") : QStringLiteral("fullscreen-pages-opaque"));
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!fs().isOpen(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fs().panel()->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopWindows::activeId(), otherId_, 5000);
        QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-r", QString::number(otherId_), "-b", "remove,fullscreen"});
    }

    void reopensOnEveryPress()
    {
        for (int i = 0; i < 3; ++i) {
            openByHotKey();
            QVERIFY(fs().isOpen());
            QCOMPARE(fs().panel()->geometry(), QGuiApplication::primaryScreen()->geometry());
            QCOMPARE(topOfStack(), panelId());
            xdotool({"key", "ctrl+alt+space"});  // the hot key toggles it away again
            QTRY_VERIFY_WITH_TIMEOUT(!fs().isOpen(), 5000);
            QTest::qWait(300);
        }
    }

    void arrowsAndReturnRunATile()
    {
        QFile::remove(ranFile_);
        openByHotKey();
        QVERIFY(fs().isOpen());
        xdotool({"key", "Down"});  // the first arrow selects the first slot
        QTRY_COMPARE_WITH_TIMEOUT(fs().model().selectedPage(), std::optional<TileAddress>(TileAddress{0, 0, std::nullopt}), 5000);
        xdotool({"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(!fs().isOpen(), 5000);
        QVERIFY(!fs().model().shown());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ranFile_), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fs().panel()->isVisible(), 5000);
    }

    void aTilesMenuLeavesItOpen()
    {
        openByHotKey();
        QVERIFY(fs().isOpen());
        FullScreenStrip* strip = fs().view()->strip();
        QVERIFY(strip && !strip->cards().isEmpty());
        const FullScreenCell* cell = strip->cards().first()->cells().at(1);
        QVERIFY(cell->tileView());
        moveTo(global(cell->tileView()));
        xdotool({"click", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 5000);
        QTest::qWait(400);
        QVERIFY(fs().isOpen());
        xdotool({"key", "Escape"});  // closes the menu only
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);
        QTest::qWait(400);
        QVERIFY(fs().isOpen());
    }

    void closes_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("a click on the backdrop") << 0;
        QTest::newRow("a desktop switch") << 1;
        QTest::newRow("another window takes the keyboard") << 2;
    }
    void closes()
    {
        QFETCH(int, how);
        openByHotKey();
        QVERIFY(fs().isOpen());
        switch (how) {
        case 0:
            moveTo(QGuiApplication::primaryScreen()->geometry().bottomLeft() + QPoint(20, -20));
            xdotool({"click", "1"});
            break;
        case 1:
            QProcess::execute(QStringLiteral("wmctrl"), {"-s", "1"});
            break;
        case 2:
            windows().raise(otherId_);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!fs().isOpen(), 5000);
        if (how == 1)
            QProcess::execute(QStringLiteral("wmctrl"), {"-s", "0"});
        QTRY_VERIFY_WITH_TIMEOUT(!fs().panel()->isVisible(), 5000);
    }
};

QTEST_MAIN(TestDesktopFullScreen)
#include "tst_fullscreen.moc"
