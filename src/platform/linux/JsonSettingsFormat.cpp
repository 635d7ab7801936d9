/*
 * Stores QSettings as one JSON object with a member for each settings key. QSettings calls
 * readJson and writeJson through the format that jsonSettingsFormat registers, and they pass each
 * value through settingsValueFromJson and settingsValueToJson. Those two converters are a pair
 * that must change together: a shape written by one has to be recognised by the other. Both call
 * themselves for the items of nested lists and maps.
 */
#include "platform/linux/JsonSettingsFormat.h"

#include "platform/Log.h"

#include <QFileDevice>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace platform {
namespace {

// JSON has no byte strings; bytes travel as a one-key object so they are told from text.
const QString kBytesKey = QStringLiteral("$bytes");

// A blank file loads as no settings and counts as success. Text that does not parse, or whose root
// is not an object, returns false before the map is touched.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray data = device.readAll();
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it)
        map.insert(it.key(), settingsValueFromJson(it.value()));
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it)
        root.insert(it.key(), settingsValueToJson(it.value()));
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // The settings are written to a save file: a write that stays in its buffer and a final
    // flush that fails inside the commit would go unnoticed, so both are checked here and a
    // failure keeps the old file.
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (device.write(bytes) != bytes.size() || (file && !file->flush())) {
        logLine(QStringLiteral("could not write the settings file (") + device.errorString()
                + QStringLiteral("); it was kept as it was"));
        return false;
    }
    return true;
}

}  // namespace

QJsonValue settingsValueToJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    // The bytes of "hi" become {"$bytes": "aGk="}. Base64 is plain ASCII, so the Latin-1
    // conversions in both directions lose nothing.
    case QMetaType::QByteArray:
        return QJsonObject{{kBytesKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(settingsValueToJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            object.insert(it.key(), settingsValueToJson(it.value()));
        return object;
    }
    // Other types are kept as their text form, so they come back as a QString.
    default:
        return value.toString();
    }
}

QVariant settingsValueFromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON does not mark a number as integer or floating, so the value decides: 5.0 comes back
        // as the qlonglong 5, while 2.5 stays a double. From 9007199254740992 upwards a double can
        // no longer hold every integer, so such values stay doubles too.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(d));
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : value.toArray())
            list.append(settingsValueFromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // All three tests are needed to tell bytes from a map: an object with a second key, or
        // with a number under this one, is read as a map.
        if (object.size() == 1 && object.contains(kBytesKey) && object.value(kBytesKey).isString())
            return QByteArray::fromBase64(object.value(kBytesKey).toString().toLatin1());
        QVariantMap m;
        for (auto it = object.begin(); it != object.end(); ++it)
            m.insert(it.key(), settingsValueFromJson(it.value()));
        return m;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QSettings::Format jsonSettingsFormat()
{
    // The static registers the format once. Each registration would otherwise hand out a further
    // format value, and QSettings has room for only a few.
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return format;
}

}  // namespace platform
