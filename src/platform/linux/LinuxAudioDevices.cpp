/*
 * Lists the audio outputs and reads or sets the default one by running pactl. The device list is
 * asked for as JSON first and parsed from the text form when that fails; both parsers yield the
 * same Device values and share channelCount. The default output comes from the shared SoundState,
 * which also reports changes to it. Listening for those changes is requested when something
 * connects to defaultOutputChanged.
 */
#include "platform/AudioDevices.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/linux/SoundState.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace platform {
namespace {

const QString pactl = QStringLiteral("pactl");

// A program that could not be started gives empty output, the same as one that printed nothing.
// The exit code is not looked at, so callers judge by the output.
QByteArray run(const QString& program, const QStringList& arguments)
{
    auto result = service<ProcessRunner>().run(program, arguments);
    return result.started ? result.standardOutput : QByteArray();
}

// pactl's text form is translated; its keys are only read in the C locale.
QByteArray runPactlInC(const QStringList& arguments)
{
    return run(QStringLiteral("env"), QStringList{QStringLiteral("LC_ALL=C"), pactl} + arguments);
}

// The channel map is preferred: "front-left,front-right" gives 2. Without one, the count is taken
// from the sample specification, where "s16le 2ch 48000Hz" also gives 2. Zero means that neither
// told.
int channelCount(const QString& channelMap, const QString& sampleSpec)
{
    if (!channelMap.isEmpty())
        return int(channelMap.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    static const QRegularExpression channels(QStringLiteral("\\b(\\d+)ch\\b"));
    const auto match = channels.match(sampleSpec);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Keeps "no sinks" apart from "no JSON": the output [] gives an empty list, while empty or
// unparsable output gives nullopt and so sends devices() on to the text form.
std::optional<QList<AudioDevices::Device>> sinksFromJson(const QByteArray& out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<AudioDevices::Device> devices;
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject sink = value.toObject();
        devices.append({sink.value(QLatin1String("name")).toString(),
                        sink.value(QLatin1String("description")).toString(),
                        channelCount(sink.value(QLatin1String("channel_map")).toString(),
                                     sink.value(QLatin1String("sample_specification")).toString())});
    }
    return devices;
}

// "Sink #0" opens a device; its fields are tab-indented "Key: value" lines.
QList<AudioDevices::Device> sinksFromText(const QByteArray& out)
{
    struct Fields {
        QString name, description, channelMap, sampleSpec;
    };
    QList<Fields> sinks;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Sink #"))) {
            sinks.append(Fields{});
            continue;
        }
        // Lines before the first sink are skipped, and so are those with two tabs, which belong to
        // a nested block and could otherwise be taken for fields of the sink.
        if (sinks.isEmpty() || !line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1String("\t\t")))
            continue;
        const QString field = line.mid(1);
        // Only the first ": " splits the line, so "Description: HDMI: Left" keeps "HDMI: Left" as
        // its value. A heading that ends in a bare colon has no such separator and is passed over.
        const qsizetype colon = field.indexOf(QLatin1String(": "));
        if (colon < 0)
            continue;
        const QString key = field.left(colon);
        const QString value = field.mid(colon + 2).trimmed();
        Fields& sink = sinks.last();
        if (key == QLatin1String("Name"))
            sink.name = value;
        else if (key == QLatin1String("Description"))
            sink.description = value;
        else if (key == QLatin1String("Channel Map"))
            sink.channelMap = value;
        else if (key == QLatin1String("Sample Specification"))
            sink.sampleSpec = value;
    }
    QList<AudioDevices::Device> devices;
    for (const Fields& sink : sinks)
        devices.append({sink.name, sink.description, channelCount(sink.channelMap, sink.sampleSpec)});
    return devices;
}

// The sound server's sinks (PulseAudio, or PipeWire's PulseAudio service) through pactl: the
// sink name is the UID and its description the name.
class LinuxAudioDevices final : public AudioDevices {
public:
    LinuxAudioDevices()
    {
        QCoreApplication* app = QCoreApplication::instance();
        // The service may be created first on a worker thread. Moving it to the application's
        // thread lets the queued change signal arrive through that thread's event loop, even after
        // the worker has ended. An object can be moved only from its own thread, which here is the
        // one constructing it.
        if (app && QThread::currentThread() != app->thread())
            moveToThread(app->thread());
        connect(&SoundState::shared(), &SoundState::defaultSinkChanged, this,
                [this] { emit defaultOutputChanged(); });
    }

    QList<Device> devices() override
    {
        if (auto sinks = sinksFromJson(run(pactl, {QStringLiteral("--format=json"), QStringLiteral("list"),
                                                   QStringLiteral("sinks")})))
            return *sinks;
        // A pactl without JSON output.
        return sinksFromText(runPactlInC({QStringLiteral("list"), QStringLiteral("sinks")}));
    }

    std::optional<QString> defaultOutputUid() override
    {
        // A value SoundState already knows is used first, and the direct read is made only when
        // there is none.
        if (const auto known = SoundState::shared().knownDefaultSink())
            return *known;
        return SoundState::readDefaultSink();
    }

    void setDefaultOutput(const QString& uid) override
    {
        run(pactl, {QStringLiteral("set-default-sink"), uid});
    }

protected:
    void connectNotify(const QMetaMethod& signal) override
    {
        // Runs for each new connection to the signal, so listen() can be called more than once.
        if (signal == QMetaMethod::fromSignal(&AudioDevices::defaultOutputChanged))
            SoundState::shared().listen();
    }
};

}  // namespace

std::unique_ptr<AudioDevices> AudioDevices::createDefault()
{
    return std::make_unique<LinuxAudioDevices>();
}

}  // namespace platform
