// The tile cell on a real desktop: a file dragged from another program onto a tile makes it an
// open-file tile, and a launcher count announced on the session bus shows as the badge of the
// tile that launches that application.
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/TileView.h"
#include "deck/UnreadBadge.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QWindow>

namespace {

// Runs xdotool without stopping this process's event loop: the drop target has to answer
// the drag's messages meanwhile.
bool xdotoolAsync(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    // Both calls are needed: processEvents answers the drag's messages, and the short wait notices
    // the end of xdotool. Neither takes long, so the two take turns until the process ends or ten
    // seconds have passed.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Lets at least this many milliseconds pass while events are still handled, so the drop target
// keeps answering between two moves of the pointer.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

class TestDesktopTileCell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

    static TileStore& store() { return TileStore::shared(); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        // The badge test needs this on, since the badge is what it reads.
        DeckSettings::shared().setShowUnreadBadges(true);
        store().setPageNames({std::nullopt});
        store().setPages({page({app("A"), Tile("Mail", TileIcon::automatic(),
                                                 TileAction::launchApp("/usr/share/applications/org.example.Mail.desktop"))})});
        store().setCurrentPage(0);
        DockBadges::shared().start();
    }
    void cleanupTestCase()
    {
        // A save still waiting is written while the test environment exists.
        store().flushPendingSave();
    }

    void launcherCountShowsBadge()
    {
        DeckScene scene;
        auto* cell = new TileView(TileAddress{0, 1, {}}, 1);
        scene.addItem(cell);
        // Shows that the text seen below comes from the signal and was not there before.
        QVERIFY(cell->badge()->text().isEmpty());

        ToolProcess sender;
        QVERIFY(sender.start("launcher_entry", {"application://org.example.Mail.desktop", "count=1234", "count-visible=true"}));
        QVERIFY(!sender.waitForLine("sent").isEmpty());
        // 1234 is above what the badge spells out, so it shows the capped text.
        QTRY_COMPARE_WITH_TIMEOUT(cell->badge()->text(), QStringLiteral("999+"), 10000);
        QVERIFY(cell->badge()->isVisible());

        // Each signal carries only what changed: hiding the count keeps the number known.
        ToolProcess hide;
        QVERIFY(hide.start("launcher_entry", {"application://org.example.Mail.desktop", "count-visible=false"}));
        QVERIFY(!hide.waitForLine("sent").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(cell->badge()->text().isEmpty(), 10000);
        ToolProcess show;
        QVERIFY(show.start("launcher_entry", {"application://org.example.Mail.desktop", "count-visible=true"}));
        QVERIFY(!show.waitForLine("sent").isEmpty());
        // This signal carried no count, so the text can only come from the 1234 remembered from
        // the first one.
        QTRY_COMPARE_WITH_TIMEOUT(cell->badge()->text(), QStringLiteral("999+"), 10000);
        // Another application's count leaves this tile alone.
        ToolProcess other;
        QVERIFY(other.start("launcher_entry", {"application://org.example.Chat.desktop", "count=3", "count-visible=true"}));
        QVERIFY(!other.waitForLine("sent").isEmpty());
        // Two entries, Mail and Chat, show that the second application's signal has been taken in.
        // Without this wait the unchanged badge could merely mean that the signal had not arrived.
        QTRY_COMPARE_WITH_TIMEOUT(DockBadges::shared().counts().size(), 2, 10000);
        QCOMPARE(cell->badge()->text(), QStringLiteral("999+"));
    }

    void fileDraggedOntoTile()
    {
        const QString path = env_->tempPath() + QStringLiteral("/report.txt");
        {
            // The block closes the file, so its contents are written before another program is
            // given its path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("report");
        }
        DeckScene scene;
        DeckSceneView view(&scene);
        auto* cell = new TileView(TileAddress{0, 0, {}}, 0);
        cell->setPos(20, 20);
        scene.addItem(cell);
        view.setGeometry(60, 100, 300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // From the cell to the scene, then to the view and then to the screen, since xdotool wants
        // screen coordinates.
        const QPoint target = view.mapToGlobal(view.mapFromScene(cell->mapToScene(cell->boundingRect().center())));

        ToolProcess dragger;
        QVERIFY(dragger.start("file_dragger", {path}));
        const QString ready = dragger.waitForLine("ready", 10000);
        QVERIFY2(!ready.isEmpty(), "the dragging window did not show");
        const QStringList parts = ready.split(u' ');
        // The helper's line has the form "ready x y", and the two numbers are where its window can
        // be grabbed. A missing part would give 0.
        const QPoint source(parts.value(1).toInt(), parts.value(2).toInt());

        QVERIFY(xdotoolAsync({"mousemove", QString::number(source.x()), QString::number(source.y())}));
        settle(200);
        QVERIFY(xdotoolAsync({"mousedown", "1"}));
        // The press needs time to reach the other program before the pointer leaves, or the moves
        // would not count as a drag.
        settle(300);
        // Through a few steps, so both sides see the pointer travel.
        for (int step = 1; step <= 8; ++step) {
            // Multiplying before dividing makes the last step land exactly on the target: from
            // (500, 100) to (100, 200), step 4 is at (300, 150) and step 8 at (100, 200).
            const QPoint at = source + (target - source) * step / 8;
            QVERIFY(xdotoolAsync({"mousemove", QString::number(at.x()), QString::number(at.y())}));
            settle(100);
        }
        // The button is released only once the tile has accepted the drag; a release before that
        // could drop the file on nothing.
        QTRY_VERIFY_WITH_TIMEOUT(cell->dropTargeted(), 5000);
        QVERIFY(xdotoolAsync({"mouseup", "1"}));
        QVERIFY(!dragger.waitForLine("dragged", 10000).isEmpty());
        // The slot held an application tile, so the new kind shows that the drop replaced its
        // action in the store and did not just change the cell.
        QTRY_VERIFY_WITH_TIMEOUT(store().tile(0, 0).action->kind == TileAction::Kind::openFile, 10000);
        QCOMPARE(store().tile(0, 0).action->path, path);
        QCOMPARE(store().tile(0, 0).label, QString());
        // The highlight must go with the drop and not stay on the finished tile.
        QVERIFY(!cell->dropTargeted());
    }
};

QTEST_MAIN(TestDesktopTileCell)
#include "tst_tilecell.moc"
