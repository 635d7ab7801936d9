// A test surface on a real desktop: its window states under the window manager, a click on it
// that leaves another application's window focused, clicks elsewhere reported as outside, and
// Escape held by this process only while armed.
#include "DesktopWindows.h"
#include "ToolProcess.h"

#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/DeckScene.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"
#include "styles/SurfaceServices.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

// Cuts the answer of xprop down to bare state names: "_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE,
// _NET_WM_STATE_SKIP_PAGER" gives ABOVE and SKIP_PAGER. Without an equals sign, as when the window
// does not have the property, the section after it is empty and so is the list; a caller can
// therefore poll until the states come.
QStringList windowStates(quint64 window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QStringList states;
    for (QString part : out.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        states << part.trimmed().remove(QStringLiteral("_NET_WM_STATE_"));
    return states;
}

// Moves the real pointer to a screen position and presses button 1 there, so whichever window is
// on top at that point gets the click. The pause lets the windows take in the pointer's arrival
// before the press.
void clickAt(const QPoint& global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(200);
    xdotool({"click", "1"});
}

}  // namespace

class TestDesktopSurfaces : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<SurfacePanel> panel_;
    // Addresses the editor was asked to open, in order. The opener set in initTestCase fills it,
    // and a test clears it before the click it wants to check.
    QList<TileAddress> edited_;
    QProcess other_;

    // Looked up at each call, so no reference is held from before the services are set up.
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        TileStore::shared().setPages({page({})});
        TileStore::shared().setCurrentPage(0);
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });

        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other app")});
        QVERIFY(other_.waitForStarted(5000));
        const auto other = DesktopWindows::waitFor(QStringLiteral("Other app"));
        QVERIFY(other);
        // Spans x 400 to 719 and y 300 to 539, clear of the panel at x 60 to 319 and y 80 to 259,
        // so a click meant for one cannot land on the other. The tests below use these numbers
        // again.
        windows().setFrameGeometry(other->id, QRect(400, 300, 320, 240));

        panel_ = std::make_unique<SurfacePanel>(QRect(60, 80, 260, 180), false);
        panel_->setWindowTitle(QStringLiteral("Test surface"));
        panel_->setLevel(SurfacePanel::Level::popUpMenu);
        panel_->setBehaviour({true, true});
        // Two rows of three cells, 64 wide at a pitch of 80 from a margin of 16: cell 1 starts at
        // (96, 16) and cell 4 at (96, 96).
        for (int i = 0; i < 6; ++i) {
            auto* cell = new StyleTileView({0, i, std::nullopt}, 64);
            cell->setPos(16 + (i % 3) * 80, 16 + (i / 3) * 80);
            panel_->scene()->addItem(cell);
        }
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
        // Being exposed does not mean that the window manager has finished with the window, so it
        // gets a little longer.
        QTest::qWait(500);
    }
    void cleanupTestCase()
    {
        // The panel goes while the application still runs, and the opener, which captures this
        // object, is replaced before the object is destroyed.
        panel_.reset();
        EditorWindowController::setOpener({});
        other_.kill();
        other_.waitForFinished(3000);
    }

    void surfaceFloatsOnEveryDesktopOffTheTaskbar()
    {
        const quint64 id = quint64(panel_->winId());
        // The window manager sets the states in its own time, so each one is polled for; on
        // failure the message lists the states that were there.
        for (const char* state : {"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"})
            QTRY_VERIFY2_WITH_TIMEOUT(windowStates(id).contains(QLatin1String(state)),
                                      qPrintable(windowStates(id).join(u' ')), 5000);
        // Sticky: this manager keeps it as the desktop number "all" rather than as a state.
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_DESKTOP")});
        xprop.waitForFinished(5000);
        // The number is 0xFFFFFFFF, the desktop value that stands for all desktops. It is read
        // once, after the loop above has already waited for the window manager.
        QVERIFY(QString::fromLocal8Bit(xprop.readAllStandardOutput()).contains(QStringLiteral("= 4294967295")));
    }

    void clickActsWithoutTakingTheFocus()
    {
        const quint64 other = DesktopWindows::waitFor(QStringLiteral("Other app"))->id;
        // The other window must be active before the click, or finding it active afterwards would
        // prove nothing.
        windows().raise(other);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopWindows::activeId(), other, 5000);
        // Raised again because the other window has just been brought to the front.
        panel_->raise();
        QTest::qWait(300);
        edited_.clear();
        // The empty slot in the middle of the first row opens the editor.
        clickAt(panel_->mapToGlobal(QPoint(16 + 80 + 32, 16 + 32)));
        // The click went to (128, 48) in the panel, the centre of cell 1, which spans 96 to 160
        // across and 16 to 80 down. The list must hold that address and no other.
        QTRY_COMPARE_WITH_TIMEOUT(edited_, (QList<TileAddress>{{0, 1, std::nullopt}}), 5000);
        // A change of focus would arrive later than the click, so the check waits for it.
        QTest::qWait(300);
        QCOMPARE(DesktopWindows::activeId(), other);
        QVERIFY(!panel_->isActiveWindow());
    }

    void clicksElsewhereAreOutside()
    {
        int outside = 0;
        OutsideClick watcher(panel_.get(), [&] { ++outside; });
        // The centre of the other window: half of 320 by 240 added to its corner.
        clickAt(QPoint(400 + 160, 300 + 120));  // the other application's window
        QTRY_COMPARE_WITH_TIMEOUT(outside, 1, 5000);
        clickAt(QPoint(900, 700));  // the bare desktop
        QTRY_COMPARE_WITH_TIMEOUT(outside, 2, 5000);
        // Inside the panel's 260 by 180 but beyond the cells, which end at x 240 and y 160, so the
        // surface is hit without a tile being clicked.
        clickAt(panel_->mapToGlobal(QPoint(250, 170)));  // on the surface itself
        // That nothing happens cannot be polled for, so a fixed time is given in which a wrong
        // report would show.
        QTest::qWait(600);
        QCOMPARE(outside, 2);
        // From here the same click that counted before must leave the count at 2.
        watcher.stop();
        clickAt(QPoint(900, 700));
        QTest::qWait(600);
        QCOMPARE(outside, 2);
    }

    void escapeIsHeldWhileArmed()
    {
        QObject owner;
        int escapes = 0;
        EscapeKey::arm(&owner, [&] { ++escapes; });
        {
            // Another process asks for the same key and is refused, which shows that this one
            // holds it. The block ends this helper before Escape is pressed.
            ToolProcess holder;
            QVERIFY(holder.start(QStringLiteral("hotkey_holder"), {QStringLiteral("53:0")}));
            QVERIFY(!holder.waitForLine(QStringLiteral("refused 1")).isEmpty());
        }
        xdotool({"key", "Escape"});
        QTRY_COMPARE_WITH_TIMEOUT(escapes, 1, 5000);
        // The owner is the handle: the object that armed the key is the one that disarms it.
        EscapeKey::disarm(&owner);
        ToolProcess holder;
        QVERIFY(holder.start(QStringLiteral("hotkey_holder"), {QStringLiteral("53:0")}));
        // Now the same request succeeds, so the key was really given up. The press that follows
        // must leave the count at 1.
        QVERIFY(!holder.waitForLine(QStringLiteral("grabbed 1")).isEmpty());
        xdotool({"key", "Escape"});
        QTest::qWait(500);
        QCOMPARE(escapes, 1);
    }
};

QTEST_MAIN(TestDesktopSurfaces)
#include "tst_surfaces.moc"
