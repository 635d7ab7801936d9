#pragma once

#include <QJsonValue>
#include <QSettings>
#include <QVariant>

namespace platform {

// A QSettings storage format that keeps value types: strings, Booleans, numbers, lists,
// maps and bytes come back as they went in.
QSettings::Format jsonSettingsFormat();

QJsonValue settingsValueToJson(const QVariant& value);
QVariant settingsValueFromJson(const QJsonValue& value);

}  // namespace platform
