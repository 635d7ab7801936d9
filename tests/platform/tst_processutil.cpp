// The process helper against real processes: output is returned whole and intact, a flood on
// standard error cannot stall it, and failures come back as "" with the launch failure logged.
#include "support/LogCapture.h"
#include "platform/ProcessUtil.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <csignal>
#include <sys/types.h>

namespace {

const QString sh = QStringLiteral("/bin/sh");

}  // namespace

// The commands run through /bin/sh, with scripts that produce exactly the output or failure a test
// needs.
class ProcessUtilTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Removes any runner installed in the registry, so that the calls below start real
        // programs.
        platform::resetService<platform::ProcessRunner>();
        installLogCapture();
    }
    void cleanupTestCase() { removeLogCapture(); }
    // Drops lines logged by the test before, so that the counts below concern one test only.
    void init() { takeLog(); }

    void returnsStandardOutputUntrimmed()
    {
        QCOMPARE(ProcessUtil::capture(sh, {"-c", "printf '  two\\nlines \\n\\n'"}), QStringLiteral("  two\nlines \n\n"));
        // The two bytes are the UTF-8 form of one letter, so the output has to be decoded as a
        // whole and not byte by byte.
        QCOMPARE(ProcessUtil::capture(sh, {"-c", "printf 'caf\\303\\251'"}), QStringLiteral("café"));
        QVERIFY(takeLog().isEmpty());
    }

    void largeOutputIsReturnedWhole()
    {
        // Far more than a pipe usually holds, so the output has to be read while the tool is still
        // running. Waiting for its end first would leave both sides stuck.
        const QString out = ProcessUtil::capture(sh, {"-c", "head -c 700000 /dev/zero | tr '\\000' x"});
        QCOMPARE(out.size(), 700000);
        QVERIFY(out.count(QLatin1Char('x')) == 700000);
    }

    // More on standard error than a pipe holds, before and after standard output.
    void floodOnStandardErrorDoesNotStall()
    {
        // If standard error were not emptied, the first head would block and "done" would never be
        // printed.
        const QString out = ProcessUtil::capture(
            sh, {"-c", "head -c 2000000 /dev/zero >&2; echo done; head -c 2000000 /dev/zero >&2"});
        QCOMPARE(out, QStringLiteral("done\n"));
    }

    void onlyStandardErrorYieldsEmpty()
    {
        QCOMPARE(ProcessUtil::capture(sh, {"-c", "echo oops >&2; exit 3"}), QString());
    }

    void invalidUtf8YieldsEmpty_data()
    {
        QTest::addColumn<QString>("script");
        // Byte 0xFF never occurs in UTF-8. The good text around it is given up too, so a caller
        // never gets a damaged string.
        QTest::newRow("stray byte") << "printf 'ok\\377ok'";
        QTest::newRow("truncated sequence at the end") << "printf 'caf\\303'";
        // These two bytes spell "/" in a longer form than needed, which UTF-8 forbids.
        QTest::newRow("overlong encoding") << "printf '\\300\\257'";
    }
    void invalidUtf8YieldsEmpty()
    {
        QFETCH(QString, script);
        QCOMPARE(ProcessUtil::capture(sh, {"-c", script}), QString());
    }

    void launchFailureLogsOneLineNamingThePath_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("not executable") << true;
    }
    void launchFailureLogsOneLineNamingThePath()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tool"));
        // A newly created file has no execute permission, so this one exists but cannot be run.
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\necho hi\n");
        }
        QCOMPARE(ProcessUtil::capture(path, {"x"}), QString());
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QStringLiteral("Pallavoro: failed to run ") + path + QStringLiteral(": ")),
                 qPrintable(log.first()));
        // The line has to be longer than its fixed text and the path together, which means a
        // reason follows the colon.
        QVERIFY(log.first().size() > QStringLiteral("Pallavoro: failed to run : ").size() + path.size());
    }

    // Each element is one argument: nothing is split, quoted or interpreted on the way.
    void argumentsArriveUnchanged()
    {
        const QStringList args{QStringLiteral("two words"), QStringLiteral("say \"hi\" 'there'"),
                               QStringLiteral("line one\nline two"), QStringLiteral("back\\slash $HOME `x` *"),
                               QString(), QStringLiteral("Grüße")};
        // The shell repeats the format for each argument and puts byte 0x1E after it, which none
        // of the arguments contains. The "sh" before them fills $0; without it the first argument
        // would be lost.
        const QString out = ProcessUtil::capture(sh, QStringList{"-c", "printf '%s\\036' \"$@\"", "sh"} + args);
        QStringList parts = out.split(QChar(0x1e));
        // The last separator leaves one empty part at the end. It is removed here, while the empty
        // argument in the middle has to stay.
        QCOMPARE(parts.takeLast(), QString());
        QCOMPARE(parts, args);
    }

    void runsConcurrently()
    {
        QList<int> inputs{1, 2, 3, 4, 5, 6, 7, 8};
        // The results come back in the order of the inputs, whichever process ends first, so
        // number n is found at n - 1.
        const QList<QString> outs = QtConcurrent::blockingMapped(inputs, [](int n) {
            return ProcessUtil::capture(sh, {"-c", "echo $1", "sh", QString::number(n)});
        });
        for (int n : inputs)
            QCOMPARE(outs.at(n - 1), QString::number(n) + QLatin1Char('\n'));
    }

    void fireAndForgetRunsInTheBackground()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran"));
        // The path is passed as $1 and not pasted into the script, so it needs no quoting.
        ProcessUtil::fireAndForget(sh, {"-c", "echo yes > \"$1\"", "sh", marker});
        QTRY_VERIFY(QFile::exists(marker));
        QThreadPool::globalInstance()->waitForDone();
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("yes\n"));
    }

    // A user's tool that keeps running holds no thread of the shared pool, so nothing waits
    // for it: not the other work on the pool, not quitting.
    void aToolThatKeepsRunningHoldsNoPoolThread()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("pid"));
        // The number is written to another name and then renamed, so once the marker exists it is
        // complete. exec keeps the same process number for sleep, so the number read below is that
        // of the running tool.
        ProcessUtil::fireAndForget(sh, {"-c", "echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\" && exec sleep 120", "sh", marker});
        QTRY_VERIFY(QFile::exists(marker));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        // The limit of 60 s is half the tool's 120 s, so a pool thread held by the tool would make
        // this false.
        const bool poolFree = QThreadPool::globalInstance()->waitForDone(60000);
        // Signal 0 is not delivered and only tells whether the process exists. Both results are
        // stored and the tool is ended before the checks, since a failed QVERIFY would return and
        // leave it running.
        const bool stillRunning = ::kill(pid, 0) == 0;
        ::kill(pid, SIGTERM);
        QVERIFY(poolFree);
        QVERIFY(stillRunning);
    }

    void aToolThatCannotStartIsLogged()
    {
        const QString missing = QStringLiteral("/nonexistent/tool");
        ProcessUtil::fireAndForget(missing, {});
        // Lets launch work on the pool finish before the log is read.
        QThreadPool::globalInstance()->waitForDone();
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QStringLiteral("Pallavoro: failed to run ") + missing), qPrintable(log.first()));
    }
};

QTEST_GUILESS_MAIN(ProcessUtilTest)
#include "tst_processutil.moc"
