// Opening URLs and files through the desktop's opener: what reaches the opener, and a failure
// (no opener, or an opener that gives up) is one log line of ours and a beep, once.
#include "platform/Services.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeSounds.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A shell script called xdg-open, written anew by each test, plays the desktop's opener. PATH is
// narrowed to the folder it lies in, so a real opener is out of reach. The order of the tests
// matters: the last one announces the end of the application, after which failures are no longer
// reported.
class WorkspaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // PATH as it was at the start, put back at the end.
    QByteArray path_;
    // Not owned: the object belongs to the installed service, and this pointer is kept to count
    // its beeps.
    platform::FakeSounds* sounds_ = nullptr;

    QString bin() const { return dir_.filePath(QStringLiteral("bin")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir().mkpath(bin()));
        auto sounds = std::make_unique<platform::FakeSounds>();
        sounds_ = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        // Drops a Workspace that may already be there, after the fake sounds are in place, so the
        // tests begin with a fresh one.
        platform::resetService<platform::Workspace>();
        path_ = qgetenv("PATH");
        installLogCapture();
    }
    void cleanupTestCase()
    {
        removeLogCapture();
        qputenv("PATH", path_);
    }

    void openerIsToldAndFailuresAreSaid_data()
    {
        QTest::addColumn<int>("openerExit");  // -1: no opener at all
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("logged");

        // The query and the fragment tell two texts apart: the opener must get the whole URL,
        // while the log line stops after /j/123 and so keeps the password out of the log.
        const QUrl page(QStringLiteral("https://meet.example.com/j/123?pwd=secret#x"));
        const QString pageArgument = QStringLiteral("https://meet.example.com/j/123?pwd=secret#x");
        // The blank and the ü show that the opener gets the plain path as a single argument, not a
        // percent-encoded file URL.
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a folder/notes ü.txt"));
        QTest::newRow("a URL opens") << 0 << page << pageArgument << QString();
        QTest::newRow("a file opens by its path") << 0 << file << QStringLiteral("/tmp/a folder/notes ü.txt") << QString();
        QTest::newRow("the opener finds no application")
            << 4 << page << pageArgument
            << QStringLiteral("Pallavoro: could not open https://meet.example.com/j/123: xdg-open ended with status 4");
        QTest::newRow("a file the opener cannot open")
            << 2 << file << QStringLiteral("/tmp/a folder/notes ü.txt")
            << QStringLiteral("Pallavoro: could not open /tmp/a folder/notes ü.txt: xdg-open ended with status 2");
        QTest::newRow("no opener installed")
            << -1 << page << QString()
            << QStringLiteral("Pallavoro: could not open https://meet.example.com/j/123: xdg-open is not installed (package xdg-utils)");
    }
    void openerIsToldAndFailuresAreSaid()
    {
        QFETCH(int, openerExit);
        QFETCH(QUrl, url);
        QFETCH(QString, argument);
        QFETCH(QString, logged);
        const QString opener = bin() + QStringLiteral("/xdg-open");
        const QString told = dir_.filePath(QStringLiteral("told"));
        // The rows share one folder. An opener left from an earlier row would be found by the row
        // that has none, and an old "told" would end the wait below before the new script has run.
        QFile::remove(opener);
        QFile::remove(told);
        if (openerExit >= 0) {
            QFile script(opener);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Writes the number of arguments and the first one, such as "1|/tmp/a folder/notes
            // ü.txt"; a path split at its blank would give 2. The text goes to a .part file that
            // is then renamed, so the test cannot read it half written. mv needs its full path
            // because PATH holds just the test's folder.
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"%1.part\" && /bin/mv \"%1.part\" \"%1\"\nexit %2\n")
                             .arg(told).arg(openerExit).toUtf8());
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        qputenv("PATH", QFile::encodeName(bin()));
        sounds_->clear();
        takeLog();

        const bool handedOver = platform::service<platform::Workspace>().open(url);
        // open() tells only whether the opener was started. One that ends with status 4 still
        // gives true here; its failure is reported later, once it has ended.
        QCOMPARE(handedOver, openerExit >= 0);
        if (openerExit >= 0) {
            QTRY_VERIFY(QFile::exists(told));
            QFile file(told);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("1|") + argument);
        }
        // When nothing should go wrong there is no event to wait for, so a fixed time gives an
        // unwanted beep or line the chance to arrive. Otherwise the beep ends the wait, and the
        // log line must be out by then.
        if (logged.isEmpty()) {
            QTest::qWait(300);
        } else {
            QTRY_COMPARE(sounds_->beeps(), 1);
        }
        QStringList ours;
        // Other code may log as well; lines without our prefix are left out of the comparison.
        for (const QString& line : takeLog()) {
            if (line.startsWith(QLatin1String("Pallavoro:")))
                ours << line;
        }
        QCOMPARE(ours, logged.isEmpty() ? QStringList() : QStringList{logged});
        QCOMPARE(sounds_->beeps(), logged.isEmpty() ? 0 : 1);
    }

    // Last: from aboutToQuit on the application may be going away, and no exit is reported.
    void anExitAfterQuitIsNotReported()
    {
        const QString opener = bin() + QStringLiteral("/xdg-open");
        const QString told = dir_.filePath(QStringLiteral("told"));
        QFile::remove(opener);
        QFile::remove(told);
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The pause keeps the opener running until aboutToQuit has been sent. Status 4 is one that
        // the test above expects to be reported, so silence here is due to the quit alone.
        script.write(QStringLiteral("#!/bin/sh\n/bin/sleep 0.2\n: > \"%1\"\nexit 4\n").arg(told).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("PATH", QFile::encodeName(bin()));
        sounds_->clear();
        takeLog();

        QVERIFY(platform::service<platform::Workspace>().open(QUrl(QStringLiteral("https://example.org"))));
        // Sends the signal by name without quitting, so the test can go on. The direct connection
        // means its receivers have run before the next line.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QTRY_VERIFY(QFile::exists(told));
        // The script creates the file just before it exits; this leaves time for the exit itself
        // to be noticed.
        QTest::qWait(300);
        QCOMPARE(sounds_->beeps(), 0);
        QVERIFY(takeLog().filter(QStringLiteral("could not open")).isEmpty());
    }
};

QTEST_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
