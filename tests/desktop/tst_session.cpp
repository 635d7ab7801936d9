// The throw-away desktop really is a desktop: a window manager that speaks EWMH, a system
// tray and a sound server with the two test sinks.
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Checks the ground the desktop tests stand on, by asking the X server through Xlib and the sound
// server through pactl. The three tests are independent and need no GUI application. Those that
// open a display close it before their last check, because a failing QVERIFY returns from the
// function at once.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void windowManagerIsEwmh()
    {
        Display* display = XOpenDisplay(nullptr);
        QVERIFY2(display, "no X server");
        // False creates the atom if it is unknown, so without a window manager the property is
        // simply absent.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data);
        // Format 32 data arrives as an array of longs, which is why it can be read as a Window.
        const bool found = data && count == 1 && *reinterpret_cast<Window*>(data) != None;
        if (data)
            XFree(data);
        XCloseDisplay(display);
        QVERIFY(found);
    }

    void systemTrayExists()
    {
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const Atom tray = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        bool owned = false;
        // The tray may start late: 100 tries with 100 ms between them give it about 10 seconds.
        for (int i = 0; i < 100 && !owned; ++i) {
            owned = XGetSelectionOwner(display, tray) != None;
            if (!owned)
                QTest::qWait(100);
        }
        XCloseDisplay(display);
        QVERIFY(owned);
    }

    void soundServerHasBothSinks()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        QVERIFY(pactl.waitForFinished(10000));
        const QString out = QString::fromUtf8(pactl.readAllStandardOutput());
        // On a failure the full list of sinks is printed.
        QVERIFY2(out.contains(QLatin1String("pallavoro_sink_a")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("pallavoro_sink_b")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
