// X errors of our own connections, used on two threads at once, stay with the connection that
// caused them: none is lost, and none reaches the process's handler (Xlib's default one ends
// the program).
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "platform/linux/XConnection.h"

#include <QApplication>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <X11/Xlib.h>
#include <atomic>

namespace {
std::atomic<int> escaped{0};

int recordEscape(Display*, XErrorEvent*)
{
    ++escaped;
    return 0;
}
}  // namespace

class TestDesktopXErrors : public QObject {
    Q_OBJECT

private slots:
    void errorsStayWithTheirConnection()
    {
        // Stands in for the process's own handler.
        XSetErrorHandler(recordEscape);
        auto x = platform::x11::XConnection::open([](XEvent&) {});
        QVERIFY(x);
        platform::WindowSystem& windows = platform::service<platform::WindowSystem>();
        QVERIFY(windows.isAvailable());

        // A window id that no longer names a window, for either connection.
        Display* display = x->display();
        const Window gone = XCreateSimpleWindow(display, x->root(), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        XSync(display, False);

        std::atomic<bool> stop{false};
        auto reader = QtConcurrent::run([&] {
            int refusedReads = 0;
            while (!stop) {
                if (!windows.frameGeometry(gone))
                    ++refusedReads;
                windows.windows();
            }
            return refusedReads;
        });
        int missed = 0;
        for (int i = 0; i < 3000; ++i) {
            if (x->checked([&] { XMapWindow(display, gone); }) != BadWindow)
                ++missed;
        }
        stop = true;
        QVERIFY(reader.result() > 0);
        QCOMPARE(missed, 0);
        QCOMPARE(escaped.load(), 0);
    }
};

QTEST_MAIN(TestDesktopXErrors)
#include "tst_xerrors.moc"
