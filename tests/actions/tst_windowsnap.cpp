/*
 * Checks window snapping at two levels. The geometry in frame(), screenContaining() and flipped()
 * is fed plain rectangles, while snap() is driven through a fake window system that is installed
 * once and shared by all cases. The snap cases arrange windows, choose the active one, call snap()
 * and compare the frames and calls the fake recorded. Their order matters:
 * nothingTrackedRightAfterStart() must run before another application has been seen, and it starts
 * the tracking that later cases depend on.
 */
#include "actions/WindowSnap.h"

#include "platform/Services.h"
#include "platform/fake/FakeApplications.h"
#include "platform/fake/FakeWindowSystem.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using WindowSnap::Position;

// Lets Position be used as a column type in the data table of frame().
Q_DECLARE_METATYPE(WindowSnap::Position)

class WindowSnapTest : public QObject {
    Q_OBJECT

    TestEnvironment env_;
    platform::FakeWindowSystem* windows_ = nullptr;
    // Windows carrying this process id count as this application's own, which a snap must pass
    // over in favour of the last other application.
    const qint64 ownPid_ = QCoreApplication::applicationPid();
    // It only has to differ from the own id. Cases add 1, 2 or 3 to it to get further applications
    // that are not mixed up with earlier ones.
    const qint64 otherPid_ = ownPid_ + 1000;

    // Leaves the frame out: a window has one only after setFrame(), and the last failure case
    // relies on that.
    static platform::WindowInfo window(quint64 id, qint64 pid, const QString& wmClass = {})
    {
        platform::WindowInfo info;
        info.id = id;
        info.pid = pid;
        info.wmClass = wmClass;
        return info;
    }

    // Where a snap to `position` must put a window on the offscreen platform's one screen,
    // 800 x 800 with nothing reserved, in Qt coordinates: 86 % of the height, centred, and half
    // the width or 68 % of it.
    static QRect expectedOnFirstScreen(Position position)
    {
        // For 800 x 800: 86 % of the height is 688, which leaves 112, so 56 above and below. Half
        // the width is 400; 68 % of it is 544, which leaves 128 on either side.
        switch (position) {
        case Position::left:
            return {0, 56, 400, 688};
        case Position::right:
            return {400, 56, 400, 688};
        case Position::centre:
            return {128, 56, 544, 688};
        case Position::full:
            break;
        }
        return {0, 0, 800, 800};
    }

private slots:
    void initTestCase()
    {
        // The expected frames hold for this screen only. Checking it first gives a clear failure
        // if the tests run on another platform or screen size.
        QCOMPARE(QGuiApplication::screens().first()->availableGeometry(), QRect(0, 0, 800, 800));
        auto windows = std::make_unique<platform::FakeWindowSystem>();
        windows_ = windows.get();
        platform::installService<platform::WindowSystem>(std::move(windows));
        platform::installService<platform::Applications>(
            std::make_unique<platform::FakeApplications>());
    }

    void frame_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<Position>("position");
        QTest::addColumn<QRectF>("expected");
        // 86 % of 875 is 752.5, rounded to 753, and the remaining 122 put the top at 61. For the
        // centre, 68 % of 1440 is 979.2, rounded to 979, and half of the remaining 461 is 230.5,
        // rounded to 231.
        const QRectF laptop(0, 0, 1440, 875);
        QTest::newRow("left") << laptop << Position::left << QRectF(0, 61, 720, 753);
        QTest::newRow("right") << laptop << Position::right << QRectF(720, 61, 720, 753);
        QTest::newRow("centre") << laptop << Position::centre << QRectF(231, 61, 979, 753);
        QTest::newRow("full") << laptop << Position::full << laptop;
        // An odd width leaves one point free between the halves.
        const QRectF odd(0, 0, 1511, 875);
        QTest::newRow("odd left") << odd << Position::left << QRectF(0, 61, 755, 753);
        QTest::newRow("odd right") << odd << Position::right << QRectF(756, 61, 755, 753);
        // A screen away from the origin keeps the frames on it.
        const QRectF shifted(1440, -300, 1000, 700);
        QTest::newRow("shifted left") << shifted << Position::left << QRectF(1440, -251, 500, 602);
        QTest::newRow("shifted centre")
            << shifted << Position::centre << QRectF(1600, -251, 680, 602);
    }

    void frame()
    {
        QFETCH(QRectF, visible);
        QFETCH(Position, position);
        QFETCH(QRectF, expected);
        QCOMPARE(WindowSnap::frame(position, visible), expected);
    }

    void screenContaining_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QList<QRectF>>("screens");
        QTest::addColumn<int>("mainScreen");  // -1: none
        QTest::addColumn<int>("expected");    // -1: nothing
        // The screens meet at x = 1440. A window from 1300 to 1700 has 140 on the first and 260 on
        // the second; from 1200 to 1600 it is 240 and 160; from 1240 it is 200 each, and the
        // earlier screen wins.
        const QList<QRectF> two{QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)};
        QTest::newRow("inside first") << QRectF(100, 100, 400, 300) << two << 0 << 0;
        QTest::newRow("mostly on second") << QRectF(1300, 100, 400, 300) << two << 0 << 1;
        QTest::newRow("mostly on first") << QRectF(1200, 100, 400, 300) << two << 1 << 0;
        QTest::newRow("equal halves: earlier") << QRectF(1240, 100, 400, 300) << two << 1 << 0;
        QTest::newRow("off screen: main") << QRectF(-5000, -5000, 400, 300) << two << 1 << 1;
        // The window ends at x = 0, where the first screen begins. The shared area is zero, so it
        // counts as off screen and the main screen is chosen.
        QTest::newRow("touching edge only: main") << QRectF(-400, 0, 400, 300) << two << 1 << 1;
        QTest::newRow("off screen, no main: first") << QRectF(9000, 0, 10, 10) << two << -1 << 0;
        QTest::newRow("no screens") << QRectF(0, 0, 10, 10) << QList<QRectF>() << -1 << -1;
    }

    void screenContaining()
    {
        QFETCH(QRectF, window);
        QFETCH(QList<QRectF>, screens);
        QFETCH(int, mainScreen);
        QFETCH(int, expected);
        // The table writes a missing index as -1, which is turned into an empty optional here and
        // back again for the comparison.
        const auto main = mainScreen < 0 ? std::nullopt : std::optional<qsizetype>(mainScreen);
        const auto chosen = WindowSnap::screenContaining(window, screens, main);
        QCOMPARE(chosen ? int(*chosen) : -1, expected);
    }

    void flippedMapsTopLeftToBottomLeft()
    {
        // First screen 1440 x 900 at the origin: a window 50 below its top edge.
        const QRectF qt(100, 50, 400, 300);
        // The new y is 900 - 50 - 300 = 550. The same formula maps back, so flipping twice must
        // give the original rectangle.
        QCOMPARE(WindowSnap::flipped(qt, 900), QRectF(100, 550, 400, 300));
        QCOMPARE(WindowSnap::flipped(WindowSnap::flipped(qt, 900), 900), qt);
        // A screen above the first one has negative Qt y and lies above 900 in snap space.
        QCOMPARE(WindowSnap::flipped(QRectF(0, -1080, 1920, 1080), 900),
                 QRectF(0, 900, 1920, 1080));
    }

    // Runs first: nothing has been seen yet.
    void nothingTrackedRightAfterStart()
    {
        // Only this application has a window and it is active before tracking starts, so there is
        // no other application to fall back on.
        windows_->setWindows({window(1, ownPid_)});
        windows_->activate(1);
        WindowSnap::startTrackingFrontmost();
        // The expected message is part of the check: Qt Test fails the case if it does not arrive.
        QTest::ignoreMessage(QtInfoMsg, "Pallavoro snap: no target app (frontmost is Pallavoro "
                                        "and nothing tracked yet)");
        WindowSnap::snap(Position::left);
        QVERIFY(windows_->calls().isEmpty());
    }

    void snapsLastOtherApplicationWhenThisOneIsFrontmost()
    {
        windows_->setWindows({window(1, ownPid_), window(7, otherPid_, QStringLiteral("Other"))});
        windows_->setFrame(7, QRect(10, 20, 300, 200));
        // Window 7 is activated first so that its application is tracked. Activating the own
        // window afterwards makes this application frontmost, as when the user clicks a tile.
        windows_->activate(7);
        windows_->activate(1);
        WindowSnap::startTrackingFrontmost();  // a second call changes nothing
        windows_->clearCalls();

        WindowSnap::snap(Position::left);
        QCOMPARE(windows_->frameGeometry(7), expectedOnFirstScreen(Position::left));
        WindowSnap::snap(Position::centre);
        QCOMPARE(windows_->frameGeometry(7), expectedOnFirstScreen(Position::centre));
        // Each snap may move the window once, so two snaps leave two calls. The clearCalls() above
        // keeps the setup out of this count.
        QCOMPARE(windows_->calls().size(), 2);
    }

    void snapsFrontmostApplicationsFocusedWindow()
    {
        // Both windows belong to one application, and the active one is second in the list. Moving
        // simply the first window of the application would be caught by the last check.
        windows_->setWindows({window(8, otherPid_ + 1), window(9, otherPid_ + 1)});
        windows_->setFrame(8, QRect(0, 0, 100, 100));
        windows_->setFrame(9, QRect(0, 0, 100, 100));
        windows_->activate(9);
        WindowSnap::snap(Position::right);
        QCOMPARE(windows_->frameGeometry(9), expectedOnFirstScreen(Position::right));
        QCOMPARE(windows_->frameGeometry(8), QRect(0, 0, 100, 100));
    }

    void failuresLogAndMoveNothing()
    {
        // The last other application has since minimised its only window.
        const qint64 pid = otherPid_ + 2;
        windows_->setWindows({window(1, ownPid_), window(20, pid, QStringLiteral("Hidden"))});
        // The window has to be active while it is still visible, so that its application is
        // tracked before the list is replaced by one where it is minimised.
        windows_->activate(20);
        platform::WindowInfo hidden = window(20, pid, QStringLiteral("Hidden"));
        hidden.minimised = true;
        // Window 21 gets no setFrame(), which is what makes its frame unreadable in the second
        // half.
        windows_->setWindows({window(1, ownPid_), hidden, window(21, otherPid_ + 3)});
        windows_->activate(1);
        windows_->clearCalls();
        QTest::ignoreMessage(QtInfoMsg, "Pallavoro snap: no focused window for Hidden (AXError 0)");
        WindowSnap::snap(Position::full);

        // A window whose frame cannot be read (it went away).
        windows_->activate(21);
        QTest::ignoreMessage(QtInfoMsg, "Pallavoro snap: couldn't read the window's frame");
        WindowSnap::snap(Position::full);
        // Covers both attempts, since the calls were cleared before the first one: neither may
        // have moved a window or asked for access.
        QVERIFY(windows_->calls().isEmpty());
    }

    void withoutAccessPromptsAndDoesNothingElse()
    {
        windows_->trusted = false;
        windows_->clearCalls();
        QTest::ignoreMessage(QtInfoMsg, "Pallavoro snap: no Accessibility access, prompting");
        WindowSnap::snap(Position::left);
        // Restored before the comparison, because a failing QCOMPARE leaves the function and the
        // shared fake would stay without access.
        windows_->trusted = true;
        QCOMPARE(windows_->calls(), QStringList{QStringLiteral("requestAccess")});
    }
};

// A GUI application is needed here, since initTestCase() asks QGuiApplication for its screens.
QTEST_MAIN(WindowSnapTest)
#include "tst_windowsnap.moc"
