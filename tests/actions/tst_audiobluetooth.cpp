// Audio outputs and Bluetooth devices: which devices are listed and in what order, exact-UID
// switching, the toggle's choice; and the pactl commands and output forms of the Linux audio
// devices.
#include "actions/AudioOutput.h"
#include "actions/BluetoothConnector.h"
#include "platform/Services.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeProcessRunner.h"

#include <QTest>
#include <QThreadPool>

using platform::FakeProcessRunner;
using Call = FakeProcessRunner::Call;
using Result = platform::ProcessRunner::Result;
using AudioDevice = platform::AudioDevices::Device;
using BluetoothDevice = platform::Bluetooth::Device;

namespace {

// Puts a fake holding these devices in place as the AudioDevices service. The registry owns the
// fake after the move; the returned pointer is a borrowed view that lets a test inspect recorded
// calls, and it dangles once cleanup() resets the service or another one is installed.
platform::FakeAudioDevices* installAudio(const QList<AudioDevice>& devices)
{
    auto fake = std::make_unique<platform::FakeAudioDevices>();
    fake->setDevices(devices);
    // Taken before the move, because a moved-from unique_ptr is null.
    auto* raw = fake.get();
    platform::installService<platform::AudioDevices>(std::move(fake));
    return raw;
}

// Bluetooth counterpart of installAudio(), with the same ownership: the registry keeps the fake
// and the caller borrows it until the next reset or install.
platform::FakeBluetooth* installBluetooth(const QList<BluetoothDevice>& devices)
{
    auto fake = std::make_unique<platform::FakeBluetooth>();
    fake->setDevices(devices);
    auto* raw = fake.get();
    platform::installService<platform::Bluetooth>(std::move(fake));
    return raw;
}

// Sinks 0 and 3 have descriptions that differ only in letter case, sink 2 has none, and sink 3 has
// an empty channel map. Its 6 channels can therefore come only from "6ch" in the sample
// specification, not from counting map entries.
const QByteArray sinksJson = R"([
 {"index":0,"name":"alsa_output.usb-Desk_Speakers","description":"desk speakers","sample_specification":"s16le 2ch 48000Hz","channel_map":"front-left,front-right"},
 {"index":1,"name":"bluez_sink.00_11","description":"Headphones","sample_specification":"s16le 2ch 48000Hz","channel_map":"front-left,front-right"},
 {"index":2,"name":"no_description","sample_specification":"s16le 1ch 48000Hz","channel_map":"mono"},
 {"index":3,"name":"Desk Speakers HDMI","description":"Desk Speakers","sample_specification":"s32le 6ch 48000Hz","channel_map":""}
])";

// Text form with traps for a line parser. The first description contains a colon, so a line must
// be split at its first ": " only. The deeper-indented "Name: nested" under Properties must not
// replace the sink's own name. The second sink has no channel map, so its count of 1 comes from
// "1ch".
const QByteArray sinksText = "Sink #0\n"
                             "\tState: SUSPENDED\n"
                             "\tName: alsa_output.pci\n"
                             "\tDescription: Built-in Audio: Analog Stereo\n"
                             "\tSample Specification: s16le 2ch 44100Hz\n"
                             "\tChannel Map: front-left,front-right\n"
                             "\tProperties:\n"
                             "\t\tdevice.description = \"Not: this one\"\n"
                             "\t\tName: nested\n"
                             "\n"
                             "Sink #4\n"
                             "\tName: null_sink\n"
                             "\tDescription: Null Output\n"
                             "\tSample Specification: float32le 1ch 48000Hz\n";

}  // namespace

// Each test installs the services it needs and cleanup() removes them again, so tests share no
// state and can run alone or in another order.
class AudioBluetoothTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and after each data row, also when the test
    // failed.
    void cleanup()
    {
        // Waits first, so that work still queued on the pool, such as a Bluetooth toggle, can't
        // run while the services below are being taken away.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::AudioDevices>();
        platform::resetService<platform::Bluetooth>();
        platform::resetService<platform::ProcessRunner>();
    }

    // The third value of a device is its output channel count. Zero channels or an empty UID drops
    // a device; an empty name is replaced by the UID before sorting, which is why "aux" lands
    // between "alpha" and "speakers".
    void outputDevicesFilterNameAndSort()
    {
        installAudio({
            {"mic", "Built-in Microphone", 0},        // input only
            {"zeta", "Zeta Speakers", 2},
            {"", "No UID", 2},                         // UID unreadable
            {"usb-headset", "USB Headset", 1},         // input and output
            {"aux", "", 2},                            // name unreadable: listed under its UID
            {"spk-1", "speakers", 2},                  // equal but for letter case: system order
            {"spk-2", "Speakers", 2},
            {"alpha", "alpha", 2},
        });
        // The order ignores letter case: a case-sensitive sort would put "Speakers", "USB Headset"
        // and "Zeta Speakers" ahead of "alpha". "speakers" and "Speakers" compare equal, so the
        // sort must be stable to keep spk-1 before spk-2.
        const QList<AudioOutput::Device> expected{
            {"alpha", "alpha"},
            {"aux", "aux"},
            {"spk-1", "speakers"},
            {"spk-2", "Speakers"},
            {"usb-headset", "USB Headset"},
            {"zeta", "Zeta Speakers"},
        };
        QCOMPARE(AudioOutput::outputDevices(), expected);
    }

    // The device list is empty here, yet "spk" is returned: the default is passed on as the
    // service reports it, without a lookup among the devices.
    void currentDefaultUid()
    {
        auto* audio = installAudio({});
        QCOMPARE(AudioOutput::currentDefaultUID(), std::nullopt);
        audio->setDefault(QString("spk"));
        QCOMPARE(AudioOutput::currentDefaultUID(), std::optional<QString>("spk"));
    }

    void setDefaultOutputNeedsTheExactUid_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("listed") << "Speakers-UID" << QStringList{"Speakers-UID"};
        // The lookup asks whether the UID exists, not whether the device has outputs, so "mic"
        // reaches the service although outputDevices() would leave it out.
        QTest::newRow("input-only device") << "mic" << QStringList{"mic"};
        QTest::newRow("differs in letter case") << "speakers-uid" << QStringList{};
        QTest::newRow("unknown") << "unplugged" << QStringList{};
        // The installed list holds a device whose UID is empty, so a plain equality search would
        // find a match. An empty request has to be turned away separately.
        QTest::newRow("empty") << "" << QStringList{};
    }
    // A refused UID must leave no trace: the fake records what setDefaultOutput() passes on, and
    // the list stays empty for a UID that has no exact match.
    void setDefaultOutputNeedsTheExactUid()
    {
        QFETCH(QString, uid);
        QFETCH(QStringList, calls);
        auto* audio = installAudio({{"Speakers-UID", "Speakers", 2}, {"mic", "Mic", 0}, {"", "No UID", 2}});
        AudioOutput::setDefaultOutput(uid);
        QCOMPARE(audio->setDefaultCalls(), calls);
    }

    // Same naming and sorting rules as the audio outputs, with the address in the UID's role.
    // Connection state plays no part in the order: "BB:00" comes first because its address is its
    // display name, and mouse stays before Mouse because they compare equal.
    void pairedDevicesNameAndSort()
    {
        installBluetooth({
            {"AA:00", "Zulu Speaker", false},
            {"", "No Address", false},
            {"BB:00", "", true},  // unnamed: listed under its address
            {"CC:00", "mouse", false},
            {"DD:00", "Mouse", false},
            {"EE:00", "Keyboard", true},
        });
        const QList<BluetoothConnector::Device> expected{
            {"BB:00", "BB:00"}, {"EE:00", "Keyboard"}, {"CC:00", "mouse"}, {"DD:00", "Mouse"}, {"AA:00", "Zulu Speaker"}};
        QCOMPARE(BluetoothConnector::pairedDevices(), expected);
    }

    // The call that is made depends on the state of the paired device: a connected one is
    // disconnected, and a disconnected one is connected.
    void toggleConnectsOrDisconnects_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("connected") << "AA:01" << QStringList{"disconnect AA:01"};
        QTest::newRow("disconnected") << "AA:02" << QStringList{"connect AA:02"};
        QTest::newRow("no paired device") << "AA:09" << QStringList{};
        // As the tile light matches it: the device is toggled under its own address.
        QTest::newRow("differs in letter case") << "aa:02" << QStringList{"connect AA:02"};
        QTest::newRow("connected, differs in letter case") << "aA:01" << QStringList{"disconnect AA:01"};
        // "Ghost" is paired with an empty address, so an empty request would match it if it
        // weren't rejected first.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void toggleConnectsOrDisconnects()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, calls);
        auto* bluetooth = installBluetooth({{"AA:01", "Phone", true}, {"AA:02", "Speaker", false}, {"", "Ghost", false}});
        BluetoothConnector::toggle(address);
        // The connect or disconnect may run on a pool thread after toggle() has returned. Without
        // the wait, calls() could be read before it is recorded.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(bluetooth->calls(), calls);
    }

    // The Linux audio devices: pactl's JSON form, its text form where JSON is missing.
    void linuxListsSinksFromJson()
    {
        // Installed before the audio devices are created, so that no real pactl is started.
        // setOutput() gives the same reply to whatever command is run.
        auto* runner = platform::FakeProcessRunner::install();
        runner->setOutput(sinksJson);
        const auto audio = platform::AudioDevices::createDefault();
        const QList<AudioDevice> expected{{"alsa_output.usb-Desk_Speakers", "desk speakers", 2},
                                          {"bluez_sink.00_11", "Headphones", 2},
                                          {"no_description", "", 1},
                                          {"Desk Speakers HDMI", "Desk Speakers", 6}};
        QCOMPARE(audio->devices(), expected);
        // Described calls join program and arguments with "|". A single entry shows that readable
        // JSON leaves the text form unasked.
        QCOMPARE(runner->describedCalls(), QStringList{"pactl|--format=json|list|sinks"});

        // Through AudioOutput: named, sorted, stable.
        platform::installService<platform::AudioDevices>(platform::AudioDevices::createDefault());
        // "desk speakers" and "Desk Speakers" tie and keep pactl's order, 0 before 3. Sorting by
        // UID would have put bluez_sink second, so this also pins the sort to the shown name.
        const QList<AudioOutput::Device> listed{{"alsa_output.usb-Desk_Speakers", "desk speakers"},
                                                {"Desk Speakers HDMI", "Desk Speakers"},
                                                {"bluez_sink.00_11", "Headphones"},
                                                {"no_description", "no_description"}};
        QCOMPARE(AudioOutput::outputDevices(), listed);
    }

    // The text form is a second attempt, made after the JSON request has given nothing to parse.
    void linuxFallsBackToText()
    {
        auto* runner = platform::FakeProcessRunner::install();
        runner->setReply([](const Call& call) {
            // The run is reported as successful with empty output, so the fallback can't depend on
            // a failed run alone.
            if (call.arguments.contains("--format=json"))
                return Result{true, {}, {}};  // an old pactl: the option is refused on stderr
            return Result{true, sinksText, {}};
        });
        const QList<AudioDevice> expected{{"alsa_output.pci", "Built-in Audio: Analog Stereo", 2},
                                          {"null_sink", "Null Output", 1}};
        QCOMPARE(platform::AudioDevices::createDefault()->devices(), expected);
        // LC_ALL=C keeps pactl's labels in English. The parser looks for words such as "Name:" and
        // "Description:", which a translated pactl would not print.
        QCOMPARE(runner->describedCalls(),
                 (QStringList{"pactl|--format=json|list|sinks", "env|LC_ALL=C|pactl|list|sinks"}));
    }

    // When each command fails, both queries answer with an empty value, an empty list or nullopt,
    // rather than an error the caller has to handle.
    void linuxNoSoundServerListsNothing()
    {
        auto* runner = platform::FakeProcessRunner::install();
        runner->setReply([](const Call&) { return Result{false, {}, "No such file or directory"}; });
        const auto audio = platform::AudioDevices::createDefault();
        QCOMPARE(audio->devices(), QList<AudioDevice>{});
        QCOMPARE(audio->defaultOutputUid(), std::nullopt);
    }

    // Each row gives the output of get-default-sink, then that of info. The trailing newline must
    // be trimmed from the name, and the placeholder @DEFAULT_SINK@ counts as no default. When the
    // first output is empty, the "Default Sink:" line of info is used, and it must not be confused
    // with "Default Source:".
    void linuxDefaultSink_data()
    {
        QTest::addColumn<QByteArray>("getDefault");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<std::optional<QString>>("uid");
        QTest::newRow("named") << QByteArray("alsa_output.pci\n") << QByteArray() << std::optional<QString>("alsa_output.pci");
        QTest::newRow("none") << QByteArray("@DEFAULT_SINK@\n") << QByteArray() << std::optional<QString>();
        QTest::newRow("old pactl")
            << QByteArray() << QByteArray("Server Name: pulseaudio\nDefault Sink: null_sink\nDefault Source: x\n")
            << std::optional<QString>("null_sink");
        QTest::newRow("nothing readable") << QByteArray() << QByteArray() << std::optional<QString>();
    }
    void linuxDefaultSink()
    {
        QFETCH(QByteArray, getDefault);
        QFETCH(QByteArray, info);
        QFETCH(std::optional<QString>, uid);
        auto* runner = platform::FakeProcessRunner::install();
        // Captures by value, so the stored reply owns its copies of both outputs.
        runner->setReply([=](const Call& call) {
            return Result{true, call.arguments.contains("info") ? info : getDefault, {}};
        });
        QCOMPARE(platform::AudioDevices::createDefault()->defaultOutputUid(), uid);
        // Only the first call is compared, because the number of calls differs by row: a readable
        // name needs no info request.
        QCOMPARE(runner->describedCalls().first(), QStringLiteral("pactl|get-default-sink"));
    }

    // The name goes to pactl without listing the sinks first, as the single call shows. The
    // exact-UID check belongs to AudioOutput, one layer above.
    void linuxSetsTheDefaultSink()
    {
        auto* runner = platform::FakeProcessRunner::install();
        platform::AudioDevices::createDefault()->setDefaultOutput("bluez_sink.00_11");
        QCOMPARE(runner->describedCalls(), QStringList{"pactl|set-default-sink|bluez_sink.00_11"});
    }
};

// Runs on a QCoreApplication, so these tests need no display. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(AudioBluetoothTest)
#include "tst_audiobluetooth.moc"
