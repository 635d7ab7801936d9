/*
 * Runs two sync_peer processes, each with its own data folder, against one shared folder and
 * checks how decks pass between them. Peer turns a process into questions and one-line answers,
 * and ask() waits for each answer, so the steps of the two sides run in the fixed order that the
 * expectations need. The shared deck file is also read directly, to see what the peers left there.
 */
#include "sync/CloudDeckFile.h"
#include "sync/DeckTransfer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One sync_peer process: a command, then its one-line answer.
class Peer {
public:
    // Expects the sync_peer program beside the test's own executable. Its error output goes
    // straight to the test's, so only answers arrive on the channel that ask() reads. Returns
    // false when the process hasn't started within ten seconds.
    bool start(const QString& data, const QString& root)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sync_peer"), {data, root});
        return process_.waitForStarted(10'000);
    }
    // Closing the write channel ends the peer's input, which should make it quit. One that is
    // still running after ten seconds is killed.
    ~Peer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000))
            process_.kill();
    }
    // Waits up to 30 seconds for a whole line. After that it returns an empty string, so the
    // caller's comparison fails instead of hanging. A second line for one command would be taken
    // as the answer to the next.
    QString ask(const QString& command)
    {
        process_.write(command.toUtf8() + '\n');
        QDeadlineTimer deadline(30'000);
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

// Gives an empty string for a file that doesn't decode or has no pages.
QString firstLabel(const QString& path)
{
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const auto file = DeckTransfer::decode(in.readAll());
    return file && !file->pages.isEmpty() ? file->pages.at(0).at(0).label : QString();
}

}  // namespace

class TwoMachinesTest : public QObject {
    Q_OBJECT

private slots:
    void editsTravelAndTheLaterWins()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + QStringLiteral("/shared");
        QDir().mkpath(CloudDeckFile::folder(root));
        // A file that isn't a deck lies beside the shared one from before the start. The last step
        // checks that neither peer has changed it.
        const QString conflict = CloudDeckFile::folder(root) + QStringLiteral("/Deck (conflicted copy).pallavoro");
        {
            QFile copy(conflict);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write("another machine's version");
        }
        Peer a, b;
        QVERIFY(a.start(temp.path() + QStringLiteral("/a"), root));
        QVERIFY(b.start(temp.path() + QStringLiteral("/b"), root));

        // A edits: B takes A's deck over.
        QCOMPARE(a.ask(QStringLiteral("edit A1")), QStringLiteral("edited"));
        QVERIFY(a.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Last synced at ")));
        QVERIFY(b.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Updated from ")));
        QCOMPARE(b.ask(QStringLiteral("label")), QStringLiteral("label A1"));

        // Neither sends an applied deck back.
        const QString file = CloudDeckFile::file(root);
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // Both peers check again with no new edit, and the bytes must stay the same. If B sent
        // back what it had just applied, the two could go on updating each other.
        const QByteArray bytes = before.readAll();
        QVERIFY(b.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Updated from ")));
        QVERIFY(a.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Last synced at ")));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);

        // Both edit; A's edit is the later one (file dates have whole seconds).
        QCOMPARE(b.ask(QStringLiteral("edit B2")), QStringLiteral("edited"));
        // B's edit at 10.95 s counts as 10, and A's at least 1.1 s later as 12 or more. With a
        // shorter wait both could fall in the same second, and neither would be the later one.
        QTest::qWait(1'100);
        QCOMPARE(a.ask(QStringLiteral("edit A2")), QStringLiteral("edited"));
        // A sends first, so B meets a newer shared deck while it still holds its own edit.
        QVERIFY(a.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Last synced at ")));
        QVERIFY(b.ask(QStringLiteral("check")).startsWith(QStringLiteral("checked Updated from ")));
        QCOMPARE(b.ask(QStringLiteral("label")), QStringLiteral("label A2"));
        QCOMPARE(firstLabel(file), QStringLiteral("A2"));
        // The loser's newest deck is in its backups.
        QVERIFY(b.ask(QStringLiteral("backups")).mid(8).split(u',').contains(QStringLiteral("B2")));

        QFile copy(conflict);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("another machine's version"));
    }
};

QTEST_MAIN(TwoMachinesTest)
#include "tst_twomachines.moc"
