// The compositing manager followed as it starts and stops, on an X server of this test's own so
// that the session's compositor is left alone: each change is told once, and the answer between
// changes is the one told last.
#include "platform/WindowLevels.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Runs a private Xvfb server for the whole test case and starts xcompmgr on it twice, comparing
// what WindowLevels answers with the signals it emits. initTestCase has to come first: it fills
// display_, which levelsOnServer and startCompositor both use to reach the private server. The
// WindowLevels object is made while no compositor runs, so the signal count starts from zero and
// rises by one at each start and each stop.
class TestCompositor : public QObject {
    Q_OBJECT

    QProcess server_;
    QString display_;

    std::unique_ptr<platform::WindowLevels> levelsOnServer()
    {
        // DISPLAY belongs to the whole process, so it is changed just around createDefault and put
        // back before anything else can read it.
        const QByteArray before = qgetenv("DISPLAY");
        qputenv("DISPLAY", display_.toLocal8Bit());
        auto levels = platform::WindowLevels::createDefault();
        qputenv("DISPLAY", before);
        return levels;
    }

    void startCompositor(QProcess& compositor)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        compositor.start(QStringLiteral("xcompmgr"), {});
        QVERIFY(compositor.waitForStarted(5000));
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        // A process that ignores the polite request for three seconds is killed, and the second
        // wait collects it.
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
            QSKIP("Xvfb and xcompmgr are needed");
        // The server picks a free display and writes its number on standard output.
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        // With -displayfd 1 the number arrives on standard output; separate channels keep the
        // server's error messages out of that line.
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("320x240x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server_.waitForStarted(5000));
        // The wait also ends when the server exits, so a failed start shows up at once as an empty
        // number instead of after 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(server_.canReadLine() || server_.state() == QProcess::NotRunning, 15000);
        const QByteArray number = server_.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "the X server did not start");
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }

    void cleanupTestCase() { stop(server_); }

    void followsStartsAndStops()
    {
        const auto levels = levelsOnServer();
        QVERIFY(levels);
        QVERIFY(!levels->hasCompositor());
        QSignalSpy told(levels.get(), &platform::WindowLevels::compositorChanged);
        for (int round = 0; round < 2; ++round) {
            QProcess compositor;
            startCompositor(compositor);
            QTRY_VERIFY_WITH_TIMEOUT(levels->hasCompositor(), 5000);
            // Exact counts catch a change told twice: 1 and 2 in the first round, 3 and 4 in the
            // second.
            QCOMPARE(told.size(), 2 * round + 1);
            QCOMPARE(told.last().first().toBool(), true);
            stop(compositor);
            QTRY_VERIFY_WITH_TIMEOUT(!levels->hasCompositor(), 5000);
            QCOMPARE(told.size(), 2 * round + 2);
            QCOMPARE(told.last().first().toBool(), false);
        }
    }
};

QTEST_MAIN(TestCompositor)
#include "tst_compositor.moc"
