#include "deck/PhosphorFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>

static void initFontResources()
{
    Q_INIT_RESOURCE(phosphor);
}

namespace PhosphorFont {
namespace {
struct State {
    bool loaded = false;
    bool registered = false;
    QHash<QString, int> mapping;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

void ensureLoaded()
{
    State& s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    initFontResources();
    s.registered = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Phosphor-Fill.ttf")) >= 0;
    QFile table(QStringLiteral(":/fonts/PhosphorFill.json"));
    if (!table.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(table.readAll());
    if (!doc.isObject())
        return;
    QHash<QString, int> mapping;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble())
            mapping.insert(it.key(), it.value().toInt());
    }
    s.mapping = std::move(mapping);
}

QString glyph(const QString& name)
{
    ensureLoaded();
    const auto it = state().mapping.constFind(name);
    if (it == state().mapping.constEnd())
        return QStringLiteral("?");
    const int code = *it;
    const bool scalar = code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!scalar)
        return QStringLiteral("?");
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

const QHash<QString, int>& mapping()
{
    ensureLoaded();
    return state().mapping;
}

bool isRegistered()
{
    ensureLoaded();
    return state().registered;
}

}  // namespace PhosphorFont
