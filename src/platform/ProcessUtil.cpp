#include "platform/ProcessUtil.h"

#include "platform/Log.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QStringDecoder>
#include <QThreadPool>

namespace ProcessUtil {

QString capture(const QString& executable, const QStringList& arguments)
{
    const auto result = platform::service<platform::ProcessRunner>().run(executable, arguments);
    if (!result.started) {
        logLine(QStringLiteral("failed to run ") + executable + QStringLiteral(": ") + result.errorDescription);
        return {};
    }
    // The text is returned as printed, a leading byte-order mark included.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(result.standardOutput);
    if (decoder.hasError())
        return {};
    return text;
}

void fireAndForget(const QString& executable, const QStringList& arguments)
{
    // Only the start runs on the shared pool: a tool that keeps running must hold no thread
    // of it, and quitting never waits for it.
    QThreadPool::globalInstance()->start([executable, arguments] {
        const auto result = platform::service<platform::ProcessRunner>().startDetached(executable, arguments);
        if (!result.started)
            logLine(QStringLiteral("failed to run ") + executable + QStringLiteral(": ") + result.errorDescription);
    });
}

}  // namespace ProcessUtil
