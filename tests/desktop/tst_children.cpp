// Nothing the deck starts outlives it: its monitors (`pactl subscribe`, `gsettings monitor`) end
// when it quits through its menu, on SIGTERM, and when it is killed outright.
#include "DeckEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct Proc {
    qint64 pid = 0;
    qint64 parent = 0;
    QByteArray start;  // start time: tells a reused pid from the one seen
    bool zombie = false;
    QString command;
};

// Reads one process from /proc. Nothing is returned when it has ended, which can happen between
// listing the folder and opening the file.
std::optional<Proc> proc(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command stands in parentheses and may hold spaces or a ')' itself, so the last ')' is
    // its end. "42 (a) b) S 1 ..." gives the state "S" and the parent 1.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    // Fields after the command: state, ppid, ... start time is the 22nd field overall.
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    // The list begins at field 3 of the line, so field 22 has index 19 and needs at least 20
    // entries.
    if (fields.size() < 20)
        return std::nullopt;
    Proc p;
    p.pid = pid;
    p.zombie = fields[0] == "Z";
    p.parent = fields[1].toLongLong();
    p.start = fields[19];
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly))
        p.command = QString::fromUtf8(cmdline.readAll().replace('\0', ' ')).trimmed();
    return p;
}

// Takes one snapshot of the process table, then walks it level by level from `root`, which is not
// in the result itself. Grandchildren are found too, such as a monitor started through a shell.
// Zombies are left out, as they have already ended.
QList<Proc> descendants(qint64 root)
{
    QList<Proc> all;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // /proc also holds folders such as "self" and "sys"; the numeric names are the processes.
        if (number) {
            if (auto p = proc(pid))
                all << *p;
        }
    }
    QList<Proc> out;
    QList<qint64> parents{root};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        for (const Proc& p : std::as_const(all)) {
            if (p.parent == parent && !p.zombie) {
                out << p;
                parents << p.pid;
            }
        }
    }
    return out;
}

// A different start time means that the pid now belongs to another process, so the one seen has
// ended.
bool stillRuns(const Proc& seen)
{
    const auto now = proc(seen.pid);
    return now && !now->zombie && now->start == seen.start;
}

}  // namespace

class ChildrenDesktopTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcessEnvironment env_;

    QString path(const QString& name) const { return home_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        env_ = deckEnvironment(home_.path());
    }

    void noChildOutlivesTheDeck_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Quit Pallavoro") << "menu";
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("kill -9") << "kill";
    }
    void noChildOutlivesTheDeck()
    {
        QFETCH(QString, how);
        QProcess deck;
        deck.setProcessEnvironment(env_);
        deck.setProcessChannelMode(QProcess::ForwardedChannels);
        deck.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(deck.waitForStarted(10000));

        // Its monitors run once the deck is up.
        QList<Proc> children;
        auto hasMonitors = [&] {
            // Refreshes `children` on each try; both monitors have to be there at the same time.
            children = descendants(deck.processId());
            bool sound = false, settings = false;
            for (const Proc& p : std::as_const(children)) {
                sound = sound || p.command.contains(QLatin1String("pactl subscribe"));
                settings = settings || p.command.contains(QLatin1String("gsettings monitor"));
            }
            return sound && settings;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasMonitors(), 20000);
        QTest::qWait(1000);
        // Taken again after the pause, to include children started later, and while the deck still
        // runs: once it is gone its children get another parent and can no longer be found from
        // its pid.
        children = descendants(deck.processId());
        // A child that outlives the deck is not left running after a failed check.
        const auto reap = qScopeGuard([&children] {
            for (const Proc& child : std::as_const(children)) {
                // Checked again before the signal, so a pid reused by another process is not hit.
                if (stillRuns(child))
                    ::kill(pid_t(child.pid), SIGKILL);
            }
        });

        if (how == QLatin1String("menu")) {
            // The tray host sits at the top right; ours is its only icon. Its last item quits.
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            // right() is the last column: on a screen 1920 wide starting at 0 it is 1919, so the
            // pointer goes to 1908, 12.
            QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(screen.right() - 11), "12"});
            QTest::qWait(200);
            QProcess::execute(QStringLiteral("xdotool"), {"click", "1"});
            QTest::qWait(800);
            // Up in a freshly opened menu wraps to the last item, and Return runs it.
            QProcess::execute(QStringLiteral("xdotool"), {"key", "Up", "Return"});
        } else {
            ::kill(pid_t(deck.processId()), how == QLatin1String("term") ? SIGTERM : SIGKILL);
        }
        QVERIFY(deck.waitForFinished(15000));
        // SIGKILL leaves the deck no chance to set an exit code. The menu and SIGTERM both have to
        // end in an orderly exit with 0.
        if (how != QLatin1String("kill"))
            QCOMPARE(deck.exitCode(), 0);
        for (const Proc& child : std::as_const(children)) {
            // Each child gets up to 5 s, since it may end a moment after the deck.
            QTRY_VERIFY2_WITH_TIMEOUT(!stillRuns(child),
                                      qPrintable(QStringLiteral("\"%1\" outlived the deck").arg(child.command)), 5000);
        }
    }
};

QTEST_MAIN(ChildrenDesktopTest)
#include "tst_children.moc"
