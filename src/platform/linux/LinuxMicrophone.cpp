#include "platform/Microphone.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

const QString env = QStringLiteral("env");
const QString cLocale = QStringLiteral("LC_ALL=C");
const QString pactl = QStringLiteral("pactl");

// pactl's words are translated, so every read asks for them in the C locale.
std::optional<QString> ask(const QStringList& arguments)
{
    const auto result = service<ProcessRunner>().run(env, QStringList{cLocale, pactl} + arguments);
    if (!result.started)
        return std::nullopt;
    return QString::fromUtf8(result.standardOutput);
}

// The sound server's default source through pactl. pactl reports no exit status through the
// runner, so a change counts as done when reading back gives the new value.
class LinuxMicrophone final : public Microphone {
public:
    std::optional<QString> defaultInput() override
    {
        const auto out = ask({QStringLiteral("get-default-source")});
        if (!out)
            return std::nullopt;
        const QString name = out->trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(' ')))
            return std::nullopt;
        return name;
    }

    std::optional<bool> readMute(const QString& device) override
    {
        const auto out = ask({QStringLiteral("get-source-mute"), device});
        if (!out)
            return std::nullopt;
        const QString line = out->trimmed();
        if (line == QLatin1String("Mute: yes"))
            return true;
        if (line == QLatin1String("Mute: no"))
            return false;
        return std::nullopt;
    }

    bool writeMute(const QString& device, bool muted) override
    {
        if (!ask({QStringLiteral("set-source-mute"), device, muted ? QStringLiteral("1") : QStringLiteral("0")}))
            return false;
        return readMute(device) == muted;
    }

    bool hasVolume(const QString& device) override { return readVolume(device).has_value(); }

    std::optional<float> readVolume(const QString& device) override
    {
        // "Volume: front-left: 26214 /  40% / -23.88 dB,   front-right: ..." — the mean of the
        // channels' raw values over the server's full scale (65536).
        const auto out = ask({QStringLiteral("get-source-volume"), device});
        if (!out)
            return std::nullopt;
        static const QRegularExpression channel(QStringLiteral(":\\s*(\\d+)\\s*/\\s*\\d+%"));
        double sum = 0;
        int count = 0;
        for (const auto& match : channel.globalMatch(*out)) {
            sum += match.captured(1).toDouble();
            ++count;
        }
        if (count == 0)
            return std::nullopt;
        return static_cast<float>(sum / count / 65536.0);
    }

    bool writeVolume(const QString& device, float volume) override
    {
        const long raw = std::lround(std::clamp(volume, 0.0f, 1.5f) * 65536.0);
        if (!ask({QStringLiteral("set-source-volume"), device, QString::number(raw)}))
            return false;
        const auto now = readVolume(device);
        return now && std::fabs(*now - volume) < 0.01f;
    }
};

}  // namespace

std::unique_ptr<Microphone> Microphone::createDefault()
{
    return std::make_unique<LinuxMicrophone>();
}

}  // namespace platform
