// Output volume, mute and the default output on the session's sound server, with its two null
// sinks "pallavoro_sink_a" (default) and "pallavoro_sink_b".
#include "actions/AudioOutput.h"
#include "actions/SystemActionRunner.h"
#include "platform/Services.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

namespace {

const QString sinkA = QStringLiteral("pallavoro_sink_a");
const QString sinkB = QStringLiteral("pallavoro_sink_b");

// Runs pactl to its end and returns its trimmed output. A failed start and a run over 10 s both
// give an empty string, and the exit code is not looked at, so callers check the effect instead.
QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int defaultVolume()
{
    const QString out = pactl({"get-sink-volume", "@DEFAULT_SINK@"});
    // Takes the first percentage after a slash, which is the first channel's: "front-left: 26214 /
    // 40% / -23.88 dB" gives 40. Without a match the result is -1, which equals no expected
    // volume.
    const auto match = QRegularExpression(QStringLiteral("/\\s*(\\d+)%")).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool defaultMuted()
{
    return pactl({"get-sink-mute", "@DEFAULT_SINK@"}).endsWith(QLatin1String("yes"));
}

// The action works on the global thread pool; waiting for the pool lets the next pactl call see
// its effect.
void runAndWait(SystemAction action)
{
    SystemActions::run(action);
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace

class AudioTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, a failed one included, so the next starts with sink A as default, at
    // 100% and unmuted.
    void cleanup()
    {
        pactl({"set-default-sink", sinkA});
        pactl({"set-sink-volume", sinkA, "100%"});
        pactl({"set-sink-mute", sinkA, "0"});
    }

    void volumeSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("end");
        // A step is 10 points, held within 0 to 100: 95 + 10 stops at 100, and 5 - 10 stops at 0.
        QTest::newRow("up from 95 ends at 100") << 95 << true << 100;
        QTest::newRow("up from 40") << 40 << true << 50;
        QTest::newRow("down from 5 ends at 0") << 5 << false << 0;
        QTest::newRow("down from 70") << 70 << false << 60;
    }
    void volumeSteps()
    {
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, end);
        pactl({"set-sink-volume", sinkA, QString::number(start) + "%"});
        // Proves that the start value took hold, as pactl() reports no failure.
        QCOMPARE(defaultVolume(), start);
        runAndWait(up ? SystemAction::volumeUp : SystemAction::volumeDown);
        QCOMPARE(defaultVolume(), end);
    }

    void muteTwiceRestores_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::newRow("from unmuted") << false;
        QTest::newRow("from muted") << true;
    }
    void muteTwiceRestores()
    {
        QFETCH(bool, muted);
        pactl({"set-sink-mute", sinkA, muted ? "1" : "0"});
        QCOMPARE(defaultMuted(), muted);
        runAndWait(SystemAction::muteToggle);
        QCOMPARE(defaultMuted(), !muted);
        runAndWait(SystemAction::muteToggle);
        QCOMPARE(defaultMuted(), muted);
    }

    void listsBothSinks()
    {
        // The comparison includes the order, so sink A has to come first.
        const QList<AudioOutput::Device> expected{{sinkA, "Pallavoro-Sink-A"}, {sinkB, "Pallavoro-Sink-B"}};
        QCOMPARE(AudioOutput::outputDevices(), expected);
        QCOMPARE(AudioOutput::currentDefaultUID(), std::optional<QString>(sinkA));
    }

    void setDefaultOutputSwitchesSinks()
    {
        AudioOutput::setDefaultOutput(sinkB);
        // Asked of the server through pactl, so the check does not rest on AudioOutput's own
        // answer.
        QCOMPARE(pactl({"get-default-sink"}), sinkB);
        QCOMPARE(AudioOutput::currentDefaultUID(), std::optional<QString>(sinkB));
        AudioOutput::setDefaultOutput(sinkA);
        QCOMPARE(pactl({"get-default-sink"}), sinkA);
    }

    // Near misses of real names: a UID has to match a sink exactly, in letter case and without the
    // ".monitor" suffix.
    void unknownUidChangesNothing_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::newRow("unknown") << "no_such_sink";
        QTest::newRow("letter case") << "PALLAVORO_SINK_B";
        QTest::newRow("monitor source") << "pallavoro_sink_b.monitor";
    }
    void unknownUidChangesNothing()
    {
        QFETCH(QString, uid);
        AudioOutput::setDefaultOutput(uid);
        // Sink A is the default here because cleanup() restores it after each test.
        QCOMPARE(pactl({"get-default-sink"}), sinkA);
    }
};

QTEST_GUILESS_MAIN(AudioTest)
#include "tst_audio.moc"
