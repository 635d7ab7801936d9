// Detached tools as the deck starts them: one spawn that is this process's own child, in a
// session of its own, with this process's environment and the arguments unchanged, reaped once it
// ends; and the monitors' children, which end with the process that started them.
#include "platform/ProcessRunner.h"
#include "platform/QuitSignals.h"
#include "platform/Services.h"
#include "platform/linux/Spawn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <climits>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString sh = QStringLiteral("/bin/sh");

QByteArray readWhenThere(const QString& path)
{
    QFile file(path);
    for (int i = 0; i < 500 && !file.exists(); ++i)
        QTest::qWait(10);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The process exists (a zombie too: only its parent can take that away).
bool exists(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Running: it exists and is no zombie waiting for a parent that does not reap.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

}  // namespace

class SpawnTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        platform::resetService<platform::ProcessRunner>();
        // As in the deck once QProcess has run: an ignored signal would pass on to every child.
        ::signal(SIGPIPE, SIG_IGN);
    }

    // The tool writes what it is: its pid, its parent, its session, where its standard output
    // goes and the variable it was given; then it ends.
    void aDetachedToolIsOurOwnChildInItsOwnSession()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("facts"));
        qputenv("PALLAVORO_SPAWN_TEST", "handed on");
        const auto result = platform::service<platform::ProcessRunner>().startDetached(
            sh, {"-c",
                 "set -- \"$1\" $(cut -d' ' -f4,6 /proc/$$/stat); "
                 "printf '%s\\n' $$ \"$2\" \"$3\" \"$(readlink /proc/$$/fd/1)\" \"$PALLAVORO_SPAWN_TEST\" > \"$1.part\"; "
                 "mv \"$1.part\" \"$1\"",
                 "sh", marker});
        qunsetenv("PALLAVORO_SPAWN_TEST");
        QVERIFY2(result.started, qPrintable(result.errorDescription));
        const QList<QByteArray> facts = readWhenThere(marker).split('\n');
        QCOMPARE(facts.size(), 5);
        const qint64 pid = facts[0].toLongLong();
        QVERIFY(pid > 0);
        // One spawn: no intermediate process between us and the tool.
        QCOMPARE(facts[1].toLongLong(), qint64(::getpid()));
        QCOMPARE(facts[2].toLongLong(), pid);
        QCOMPARE(facts[3], QByteArray("/dev/null"));
        QCOMPARE(facts[4], QByteArray("handed on"));
        // Reaped once it ended: no zombie is left behind.
        QTRY_VERIFY(!exists(pid));
    }

    void optionsAndExitStatus_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exit status") << "exit 3" << QString() << 3;
        QTest::newRow("working folder") << "[ \"$(pwd -P)\" = \"$(cd \"$1\" && pwd -P)\" ]" << "folder" << 0;
        QTest::newRow("a broken pipe ends it again") << "trap - PIPE; kill -PIPE $$; exit 9" << QString() << -SIGPIPE;
    }
    void optionsAndExitStatus()
    {
        QFETCH(QString, script);
        QFETCH(QString, folder);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        platform::SpawnOptions options;
        if (!folder.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkdir(folder));
            options.workingFolder = dir.filePath(folder);
        }
        std::atomic<int> status{INT_MIN};
        options.onExit = [&status](int waitStatus) {
            status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -WTERMSIG(waitStatus);
        };
        const platform::Spawned spawned = platform::spawnDetached(sh, {"-c", script, "sh", options.workingFolder}, options);
        QVERIFY2(spawned.pid > 0, qPrintable(spawned.error));
        QTRY_COMPARE(status.load(), exitCode);
        QTRY_VERIFY(!exists(spawned.pid));
    }

    void aToolThatCannotStartSaysWhy_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing path") << "/nonexistent/tool" << QString();
        QTest::newRow("not on PATH") << "pallavoro-no-such-tool" << QString();
        QTest::newRow("missing working folder") << "/bin/true" << "/nonexistent/folder";
    }
    void aToolThatCannotStartSaysWhy()
    {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        platform::SpawnOptions options;
        options.workingFolder = folder;
        const platform::Spawned spawned = platform::spawnDetached(program, {}, options);
        QCOMPARE(spawned.pid, 0);
        QVERIFY(!spawned.error.isEmpty());
    }

    // However the process that started the monitors ends, their tools end with it.
    void monitorsEndWithTheirStarter_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("quit") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGKILL") << SIGKILL;
    }
    void monitorsEndWithTheirStarter()
    {
        QFETCH(int, how);
        // Stand-ins for both tools: each notes its pid and keeps running, as a monitor does.
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString pids = dir.filePath(QStringLiteral("pids"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(pids));
        for (const QString& tool : {QStringLiteral("pactl"), QStringLiteral("gsettings")}) {
            QFile script(bin + QLatin1Char('/') + tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\ncase \"$1\" in subscribe|monitor) ;; *) exit 0 ;; esac\n"
                         "echo $$ > \"$PIDS/$$\"\nexec sleep 600\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        env.insert(QStringLiteral("PIDS"), pids);
        QProcess starter;
        starter.setProcessEnvironment(env);
        starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        starter.start(QCoreApplication::applicationDirPath() + QStringLiteral("/monitor_starter"), {});
        QVERIFY(starter.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(pids).entryList(QDir::Files).size(), 2, 10000);
        QList<qint64> tools;
        for (const QString& name : QDir(pids).entryList(QDir::Files))
            tools << name.toLongLong();
        // A tool that outlives its starter is not left running after a failed check.
        const auto reap = qScopeGuard([&tools] {
            for (qint64 pid : tools) {
                if (alive(pid))
                    ::kill(pid_t(pid), SIGKILL);
            }
        });
        for (qint64 pid : tools)
            QVERIFY(alive(pid));

        if (how == 0)
            starter.closeWriteChannel();
        else
            ::kill(pid_t(starter.processId()), how);
        QVERIFY(starter.waitForFinished(10000));
        if (how != SIGKILL) {
            QCOMPARE(starter.exitStatus(), QProcess::NormalExit);
            QCOMPARE(starter.exitCode(), 0);
        }
        for (qint64 pid : tools)
            QTRY_VERIFY2_WITH_TIMEOUT(!alive(pid), qPrintable(QStringLiteral("tool %1 outlived its starter").arg(pid)), 5000);
    }

    // The socket that turns quit signals into a quit stays in this process.
    void aToolHoldsNoneOfOurSockets()
    {
        const auto sockets = [](const QString& folder) {
            QSet<QString> out;
            for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::System)) {
                const QString target = entry.symLinkTarget().section(u'/', -1);
                if (target.startsWith(QLatin1String("socket:")))
                    out.insert(target);
            }
            return out;
        };
        const QSet<QString> before = sockets(QStringLiteral("/proc/self/fd"));
        platform::quitOnTerminationSignals();
        const QSet<QString> ours = sockets(QStringLiteral("/proc/self/fd")) - before;
        QCOMPARE(ours.size(), 2);

        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("fds"));
        const auto result = platform::service<platform::ProcessRunner>().startDetached(
            sh, {"-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$1.part\"; mv \"$1.part\" \"$1\"", "sh", marker});
        QVERIFY2(result.started, qPrintable(result.errorDescription));
        const QByteArray held = readWhenThere(marker);
        QVERIFY(!held.isEmpty());
        for (const QString& socket : ours)
            QVERIFY2(!held.contains(socket.toLatin1()), qPrintable(socket));
    }
};

QTEST_GUILESS_MAIN(SpawnTest)
#include "tst_spawn.moc"
