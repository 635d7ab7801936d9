// The deck's click sound on the session's sound server: each click opens a playback stream of
// its own and returns at once.
#include "platform/Services.h"
#include "platform/Sounds.h"
#include "support/SmallDisk.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

class SoundsDesktopTest : public QObject {
    Q_OBJECT

    QProcess events_;
    QByteArray seen_;

    // Reads the server's event lines until one holds `text`.
    bool waitForEvent(const QByteArray& text, int milliseconds, const std::function<void()>& meanwhile = {})
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (meanwhile)
                meanwhile();
            events_.waitForReadyRead(100);
            seen_ += events_.readAllStandardOutput();
            const qsizetype at = seen_.indexOf(text);
            if (at >= 0) {
                seen_.remove(0, at + text.size());
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        events_.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        QVERIFY(events_.waitForStarted(5000));
        // The subscription is live once a change of our own comes back; each try is a real change.
        int percent = 50;
        QVERIFY(waitForEvent("on sink #", 10000, [&percent] {
            percent = percent == 50 ? 51 : 50;
            QProcess::execute(QStringLiteral("pactl"),
                              {"set-sink-volume", "pallavoro_sink_b", QString::number(percent) + "%"});
        }));
        seen_.clear();
    }
    void cleanupTestCase()
    {
        events_.kill();
        events_.waitForFinished(3000);
    }

    void clickOpensAPlaybackStream()
    {
        auto& sounds = platform::service<platform::Sounds>();
        sounds.playClick(0.4);
        QVERIFY(waitForEvent("'new' on sink-input", 10000));
        sounds.playClick(1.0);
        QVERIFY(waitForEvent("'new' on sink-input", 10000));
    }

    // The click is copied into the cache to be played: no room there leaves no empty copy.
    void aFullCacheLeavesNoEmptyClick()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        const QByteArray cache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path()));
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(dir.startsWith(disk.path()));
        QVERIFY(QDir().mkpath(dir));
        disk.fill();
        platform::Sounds::createDefault()->playClick(0.4);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/click.wav")));
        qputenv("XDG_CACHE_HOME", cache);
    }

    // The refusal beep is the desktop's bell: the X server reports each ring to whoever asks.
    void beepRingsTheDesktopBell()
    {
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        QVERIFY(XkbQueryExtension(display, &opcode, &event, &error, &major, &minor));
        QVERIFY(XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
        XSync(display, False);
        platform::service<platform::Sounds>().beep();
        bool rang = false;
        QDeadlineTimer deadline(10000);
        while (!rang && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            while (!rang && XPending(display) > 0) {
                XEvent received;
                XNextEvent(display, &received);
                rang = received.type == event
                       && reinterpret_cast<XkbEvent*>(&received)->any.xkb_type == XkbBellNotify;
            }
            if (!rang)
                QTest::qWait(20);
        }
        XCloseDisplay(display);
        QVERIFY(rang);
    }
};

QTEST_MAIN(SoundsDesktopTest)
#include "tst_sounds.moc"
