// The default input of the session's sound server (the monitor of its default null sink), read
// and switched through the microphone service and the band's microphone engine.
#include "band/MicMuteEngine.h"
#include "platform/Microphone.h"
#include "platform/Services.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs pactl and returns its trimmed output, or an empty string if it cannot be started or takes
// longer than ten seconds. LC_ALL=C keeps the output untranslated, because the tests compare it
// with English text.
QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("env"), QStringList{"LC_ALL=C", "pactl"} + arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// True only for the exact answer "Mute: yes"; an empty answer counts as not muted.
bool sourceMuted()
{
    return pactl({"get-source-mute", "@DEFAULT_SOURCE@"}) == QLatin1String("Mute: yes");
}

}  // namespace

class MicrophoneTest : public QObject {
    Q_OBJECT

private slots:
    // The cases change the real default source, so each one, passed or failed, is followed by a
    // return to unmuted and full volume, the state the next one expects.
    void cleanup()
    {
        pactl({"set-source-mute", "@DEFAULT_SOURCE@", "0"});
        pactl({"set-source-volume", "@DEFAULT_SOURCE@", "100%"});
    }

    void readsAndWritesTheDefaultInput()
    {
        platform::Microphone& mic = platform::service<platform::Microphone>();
        const auto device = mic.defaultInput();
        QVERIFY(device);
        // The service's device identifier is the sound server's own source name, so the two can be
        // compared directly.
        QCOMPARE(*device, pactl({"get-default-source"}));

        // The optional keeps "not muted" apart from "could not be read". Writes are checked
        // through pactl, so the service is not judged by its own reading.
        QCOMPARE(mic.readMute(*device), std::optional(false));
        QVERIFY(mic.writeMute(*device, true));
        QVERIFY(sourceMuted());
        QCOMPARE(mic.readMute(*device), std::optional(true));
        QVERIFY(mic.writeMute(*device, false));
        QVERIFY(!sourceMuted());

        QVERIFY(mic.hasVolume(*device));
        pactl({"set-source-volume", "@DEFAULT_SOURCE@", "40%"});
        // A failed read becomes -1, which is 1.4 away from 0.4 and cannot pass the tolerance.
        QVERIFY(qAbs(mic.readVolume(*device).value_or(-1) - 0.4f) < 0.01f);
        QVERIFY(mic.writeVolume(*device, 0.25f));
        QVERIFY(pactl({"get-source-volume", "@DEFAULT_SOURCE@"}).contains(QLatin1String("25%")));
        QVERIFY(mic.writeVolume(*device, 0.0f));
        // The space before the zero matters: "100%" also contains "0%", but not " 0%".
        QVERIFY(pactl({"get-source-volume", "@DEFAULT_SOURCE@"}).contains(QLatin1String(" 0%")));

        QCOMPARE(mic.readMute(QStringLiteral("no_such_source")), std::nullopt);
        QVERIFY(!mic.writeMute(QStringLiteral("no_such_source"), true));
    }

    void engineTogglesTheDefaultInput()
    {
        MicMuteEngine engine;
        QSignalSpy published(&engine, &MicMuteEngine::isMutedChanged);
        engine.refresh();
        // The engine works asynchronously and the count of published changes marks the end of each
        // step: 1 after the first read, 2 after the toggle, 3 after the outside change.
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 10000);
        QVERIFY(!engine.isMuted());
        engine.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, 10000);
        QVERIFY(engine.isMuted());
        QVERIFY(sourceMuted());

        // A change made elsewhere is seen at the next refresh.
        pactl({"set-source-mute", "@DEFAULT_SOURCE@", "0"});
        engine.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 3, 10000);
        QVERIFY(!engine.isMuted());
    }
};

QTEST_GUILESS_MAIN(MicrophoneTest)
#include "tst_microphone.moc"
