/*
 * Reads the state of Do Not Disturb from a JSON file and switches it by running one of two named
 * shortcuts. read() loads the file, hands its bytes to assertedFocusMode() and compares the mode
 * found there with doNotDisturbMode. Switching takes a separate path: set() starts the
 * command-line tool without checking that the shortcut exists, which is the question switchReady()
 * answers.
 */
#include "platform/ToolDoNotDisturb.h"

#include "platform/ProcessUtil.h"
#include "platform/Services.h"
#include "platform/Shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

const QString ToolDoNotDisturb::onShortcut = QStringLiteral("Do Not Disturb On");
const QString ToolDoNotDisturb::offShortcut = QStringLiteral("Do Not Disturb Off");
const QString ToolDoNotDisturb::doNotDisturbMode = QStringLiteral("com.apple.donotdisturb.mode.default");

std::optional<QString> assertedFocusMode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QStringLiteral("data"));
    if (!list.isArray())
        return std::nullopt;
    const QJsonArray elements = list.toArray();
    // "data" must be a list of objects as a whole.
    for (const QJsonValue& element : elements)
        if (!element.isObject())
            return std::nullopt;
    // Elements and records are tried in order and the first string identifier wins. Unlike the
    // checks above, a part of the wrong shape here is skipped, so a later element can still supply
    // the mode.
    for (const QJsonValue& element : elements) {
        const QJsonValue records = element.toObject().value(QStringLiteral("storeAssertionRecords"));
        if (!records.isArray())
            continue;
        const QJsonArray recordList = records.toArray();
        // One record that is not an object rules out its whole list: [5, {...}] yields nothing,
        // even if the second record names a mode.
        bool allObjects = true;
        for (const QJsonValue& record : recordList)
            allObjects = allObjects && record.isObject();
        if (!allObjects)
            continue;
        for (const QJsonValue& record : recordList) {
            const QJsonValue details = record.toObject().value(QStringLiteral("assertionDetails"));
            if (!details.isObject())
                continue;
            const QJsonValue mode = details.toObject().value(QStringLiteral("assertionDetailsModeIdentifier"));
            if (mode.isString())
                return mode.toString();
        }
    }
    return std::nullopt;
}

// The path is settled once, here; the emptiness test runs before the argument is moved from.
ToolDoNotDisturb::ToolDoNotDisturb(QString assertionsFile)
    : file_(assertionsFile.isEmpty()
                ? QDir::homePath() + QStringLiteral("/Library/DoNotDisturb/DB") + QStringLiteral("/Assertions.json")
                : std::move(assertionsFile))
{
}

DoNotDisturb::State ToolDoNotDisturb::read()
{
    // No file means no Focus was ever asserted; only a file that exists and cannot be read
    // means access is missing.
    if (!QFileInfo::exists(file_))
        return State::off;
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly))
        return State::unreadable;
    const QByteArray data = file.readAll();
    // readAll() returns whatever bytes it got, so only the error state tells a failed read from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return State::unreadable;
    // An empty optional never equals a string, so content without a usable mode counts as off, as
    // does any other Focus mode.
    return assertedFocusMode(data) == doNotDisturbMode ? State::on : State::off;
}

bool ToolDoNotDisturb::switchReady()
{
    const QStringList names = service<Shortcuts>().list();
    return names.contains(onShortcut) && names.contains(offShortcut);
}

void ToolDoNotDisturb::set(bool on)
{
    // The tool's output is dropped and no result is reported; a caller learns the outcome only by
    // calling read() again.
    ProcessUtil::capture(QStringLiteral("/usr/bin/shortcuts"), {QStringLiteral("run"), on ? onShortcut : offShortcut});
}

}  // namespace platform
