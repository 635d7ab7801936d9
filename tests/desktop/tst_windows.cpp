// Other applications' windows on a real X11 desktop: snapping one to the deck's frames, and
// launching an application from its desktop entry, then bringing its minimised window back.
#include "actions/AppActivator.h"
#include "actions/WindowSnap.h"
#include "platform/Applications.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>
#include <signal.h>

using WindowSnap::Position;

// Lets a snap position be a column of the data table and be fetched back as the same type.
Q_DECLARE_METATYPE(WindowSnap::Position)

class WindowsTest : public QObject {
    Q_OBJECT

    TestEnvironment env_;
    // Processes that the tests caused to start. They run detached and would outlive the test, so
    // their ids are kept for ending them with SIGTERM.
    QList<qint64> started_;
    // Created on the first call of bringOwnWindowForward() and reused after that. It has no
    // parent, so cleanupTestCase() deletes it; deleting null is harmless if no test needed it.
    QWidget* own_ = nullptr;

    static platform::WindowSystem& windowSystem()
    {
        return platform::service<platform::WindowSystem>();
    }
    // The helper program is looked up beside the test's own executable, whatever the working
    // directory is.
    static QString testWindowProgram()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/test_window");
    }

    // The windows titled `title`.
    static QList<platform::WindowInfo> windowsTitled(const QString& title)
    {
        QList<platform::WindowInfo> found;
        const QList<platform::WindowInfo> all = windowSystem().windows();
        for (const platform::WindowInfo& window : all) {
            if (window.title == title)
                found.append(window);
        }
        return found;
    }

    // Polls 200 times with 50 ms between, so it gives up after about 10 seconds. The wait runs the
    // event loop, which lets notices from the X server be handled meanwhile. With several windows
    // of the same title the first one listed is returned.
    static std::optional<platform::WindowInfo> waitForWindow(const QString& title)
    {
        for (int i = 0; i < 200; ++i) {
            const auto found = windowsTitled(title);
            if (!found.isEmpty())
                return found.first();
            QTest::qWait(50);
        }
        return std::nullopt;
    }

    // Zero stands for no active window. X never gives a window that id, so a comparison with a
    // real id simply keeps waiting.
    static quint64 activeId()
    {
        const auto active = windowSystem().activeWindow();
        return active ? active->id : 0;
    }

    // Puts one of this process's own windows in front, as a click on the deck does.
    void bringOwnWindowForward()
    {
        // Later calls bring the same window forward again, so its title keeps naming one window.
        if (!own_) {
            own_ = new QWidget;
            own_->setWindowTitle(QStringLiteral("Pallavoro under test"));
            own_->resize(200, 150);
        }
        own_->show();
        own_->raise();
        own_->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(own_));
        // The service learns of the window from the window manager's notice, a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(own_->windowTitle()).isEmpty(), 5000);
        const auto own = windowsTitled(own_->windowTitle());
        // Asked for through the window system as well, since a window manager may decline a plain
        // activation request. The wait that follows makes sure callers continue only when this
        // window is really the active one.
        windowSystem().raise(own.first().id);
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), own.first().id, 5000);
    }

    // The window's own area on the root window and the window manager's frame extents
    // (left, right, top, bottom), read straight from the X server.
    static std::pair<QRect, QList<long>> clientAndExtents(quint64 id)
    {
        Display* display = XOpenDisplay(nullptr);
        Window root = None, child = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, Window(id), &root, &x, &y, &width, &height, &border, &depth);
        // XGetGeometry reports the position relative to the parent, which is the decoration frame
        // once the window manager has reparented the window. Translating the window's own corner
        // to the root replaces x and y with screen coordinates; width and height stay as read.
        XTranslateCoordinates(display, Window(id), root, 0, 0, &x, &y, &child);
        QList<long> extents;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most four 32-bit items from the start of the property. If the property is
        // absent no items come back, the list stays empty and the caller's size check fails.
        XGetWindowProperty(display, Window(id), XInternAtom(display, "_NET_FRAME_EXTENTS", False),
                           0, 4, False, AnyPropertyType, &type, &format, &count, &after, &data);
        // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits,
        // so the data must be read as long and not as a 32-bit type.
        for (unsigned long i = 0; data && i < count; ++i)
            extents.append(reinterpret_cast<long*>(data)[i]);
        if (data)
            XFree(data);
        XCloseDisplay(display);
        return {QRect(x, y, int(width), int(height)), extents};
    }

    // Repeats the calculation in the coordinates that WindowSnap::frame works in: the work area is
    // flipped about the bottom edge of the first screen, the frame is computed, and the result is
    // flipped back with the same edge. For a screen at y 0 that is 1080 high, the edge is 1080.
    // toRect() rounds to whole pixels, so the result can be compared with the frame the window
    // system reports.
    static QRect expectedFrame(Position position)
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        const qreal top = screens.first()->geometry().y() + screens.first()->geometry().height();
        const QRectF visible = WindowSnap::flipped(QRectF(screens.first()->availableGeometry()), top);
        return WindowSnap::flipped(WindowSnap::frame(position, visible), top).toRect();
    }

private slots:
    void initTestCase()
    {
        // A failed check here ends the run before any test function, so the tests can rely on a
        // working window system and an existing helper program.
        QVERIFY2(windowSystem().isAvailable(), "no X11 window system");
        QVERIFY(windowSystem().isAccessTrusted());
        QVERIFY(QFile::exists(testWindowProgram()));
        // Started before any window is activated, because the snap tests depend on knowing which
        // other application was in front last.
        WindowSnap::startTrackingFrontmost();
    }

    void cleanupTestCase()
    {
        for (qint64 pid : std::as_const(started_))
            ::kill(pid_t(pid), SIGTERM);
        delete own_;
    }

    // The rows share one target window: the first row that finds none starts it and the later ones
    // move it on from where the previous row left it.
    void snapMovesAnotherApplicationsWindow_data()
    {
        QTest::addColumn<Position>("position");
        QTest::newRow("left") << Position::left;
        QTest::newRow("right") << Position::right;
        QTest::newRow("centre") << Position::centre;
        QTest::newRow("full") << Position::full;
    }

    void snapMovesAnotherApplicationsWindow()
    {
        QFETCH(Position, position);
        const QString title = QStringLiteral("Snap target");
        auto target = windowsTitled(title);
        // The program gets the title as its argument and is then found by that title.
        if (target.isEmpty()) {
            qint64 pid = 0;
            QVERIFY(QProcess::startDetached(testWindowProgram(), {title}, {}, &pid));
            started_.append(pid);
            const auto window = waitForWindow(title);
            QVERIFY(window);
            target = {*window};
        }
        const quint64 id = target.first().id;
        // The other application was active last, then this one came forward: the snap goes to
        // the other one.
        windowSystem().raise(id);
        // The activation must have arrived before the test's own window comes forward; otherwise
        // the target might never be seen as the last active application.
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), id, 5000);
        bringOwnWindowForward();

        const QRect before = *windowSystem().frameGeometry(id);
        WindowSnap::snap(position);
        const QRect expected = expectedFrame(position);
        // Without a different starting frame, a snap that did nothing would pass.
        QVERIFY(expected != before);
        QTRY_COMPARE_WITH_TIMEOUT(windowSystem().frameGeometry(id), expected, 5000);
        // The decorations are part of the frame: the window itself sits inside them.
        const auto [client, extents] = clientAndExtents(id);
        QCOMPARE(extents.size(), 4);
        // A top extent above zero shows that the window really has a title bar, so the next
        // comparison tells the frame and the window's own area apart.
        QVERIFY(extents[2] > 0);
        // The extents come as left, right, top, bottom, while adjusted() takes left, top, right,
        // bottom. With a frame of 800 by 600 at 0,0 and extents 1, 1, 20, 5, the window must be at
        // 1,20 and measure 798 by 575.
        QCOMPARE(client, expected.adjusted(int(extents[0]), int(extents[2]), -int(extents[1]),
                                           -int(extents[3])));
    }

    // Uses the target window left open by the previous test function, so it depends on the order
    // of declaration and fails at the first check when run alone.
    void snapLeavesTheMaximisedState()
    {
        const auto target = windowsTitled(QStringLiteral("Snap target"));
        QVERIFY(!target.isEmpty());
        const quint64 id = target.first().id;
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        // Zeroed first, so the fields not set below are sent as zero.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(id);
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // add
        // Both directions go in one message, so the window becomes fully maximised in a single
        // step.
        event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 2;
        // A window manager takes state requests from client messages sent to the root window with
        // these two masks; sent to the target itself, the message would go to the application
        // instead.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
        XCloseDisplay(display);
        const QRect maximised = QGuiApplication::screens().first()->availableGeometry();
        // The snap must start from a window that has reached the maximised state, so the test
        // waits until its frame fills the work area.
        QTRY_COMPARE_WITH_TIMEOUT(windowSystem().frameGeometry(id), maximised, 20000);

        // Here the target itself is in front when the snap runs, unlike the previous test, where
        // this process's window was.
        windowSystem().raise(id);
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), id, 5000);
        WindowSnap::snap(Position::centre);
        QTRY_COMPARE_WITH_TIMEOUT(windowSystem().frameGeometry(id), expectedFrame(Position::centre),
                                  5000);
    }

    void desktopEntryLaunchesAndRestoresMinimisedWindow()
    {
        // The snap target runs the same program; it must be gone for a fresh start.
        for (qint64 pid : std::as_const(started_))
            ::kill(pid_t(pid), SIGTERM);
        // Forgotten at once, so that cleanup does not signal ids that may by then belong to other
        // processes.
        started_.clear();
        // SIGTERM takes effect a little later. Until the old process has gone, it could count as a
        // running instance of the same program.
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(QStringLiteral("Snap target")).isEmpty(), 5000);

        // Quoted words, a field code for the name and one for files that are not given.
        const QString entryPath = env_.tempPath() + QStringLiteral("/launch-target.desktop");
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // Only %1 is replaced by arg(), since %c and %U carry no digit and stay in the file for
        // the launcher. There %c becomes the entry's name, which makes the second argument
        // "Launched Launch Target", and %U vanishes because no files are given.
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Launch Target\n"
                                   "Exec=\"%1\" \"Launched %c\" %U\n")
                        .arg(testWindowProgram())
                        .toUtf8());
        // Closing writes out the buffered text, which must be on disk before the entry is read.
        entry.close();
        const QString title = QStringLiteral("Launched Launch Target");
        auto& applications = platform::service<platform::Applications>();
        QVERIFY(!applications.runningInstance(entryPath));

        AppActivator::launch(entryPath);
        const auto window = waitForWindow(title);
        QVERIFY(window);
        // This process was started by the launcher and not by the test, so its id is taken from
        // the window to let cleanup end it.
        started_.append(window->pid);
        // The expected path is canonical, with symbolic links resolved, because the build folder
        // may be reached through one.
        QCOMPARE(window->executable, QFileInfo(testWindowProgram()).canonicalFilePath());
        // A trailing slash on the entry's path must still find the same running instance.
        const auto running = applications.runningInstance(entryPath + QStringLiteral("/"));
        QVERIFY(running);
        QCOMPARE(running->pid, window->pid);

        // Minimise it the way a user would, then put another window in front.
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        XIconifyWindow(display, Window(window->id), DefaultScreen(display));
        XFlush(display);
        XCloseDisplay(display);
        // value(0) gives a default entry when the list is empty, so a window missing for a moment
        // does not crash the poll.
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(title).value(0).minimised, 5000);
        bringOwnWindowForward();

        // The same call as before, but now an instance is running, so its minimised window has to
        // be restored and activated.
        AppActivator::launch(entryPath);
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(title).value(0).minimised, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(activeId(), window->id, 5000);
        // Brought forward, not started a second time.
        QTest::qWait(300);
        QCOMPARE(windowsTitled(title).size(), 1);
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
