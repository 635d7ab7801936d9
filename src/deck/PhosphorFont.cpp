#include "deck/PhosphorFont.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QThread>
#include <optional>

static void initFontResources()
{
    Q_INIT_RESOURCE(phosphor);
}

namespace PhosphorFont {
namespace {

QHash<QString, int> readTable()
{
    initFontResources();
    QFile file(QStringLiteral(":/fonts/PhosphorFill.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return {};
    QHash<QString, int> mapping;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble())
            mapping.insert(it.key(), it.value().toInt());
    }
    return mapping;
}

// Read once, by whichever thread asks first (the symbol catalogue warms up on the pool).
const QHash<QString, int>& loadedTable()
{
    static const QHash<QString, int> table = readTable();
    return table;
}

std::optional<QHash<QString, int>>& testTable()
{
    static std::optional<QHash<QString, int>> table;
    return table;
}

struct FontState {
    bool tried = false;
    bool registered = false;
};
FontState& fontState()
{
    static FontState s;
    return s;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void ensureLoaded()
{
    loadedTable();
    // The font database is the GUI thread's: a worker only gets the name table.
    if (!onMainThread())
        return;
    FontState& s = fontState();
    if (s.tried)
        return;
    s.tried = true;
    initFontResources();
    // Registered from the resource's own bytes: loading it by name would copy the font twice
    // into the heap (once for the database, once for the font engine).
    const QResource font(QStringLiteral(":/fonts/Phosphor-Fill.ttf"));
    if (font.isValid() && font.compressionAlgorithm() == QResource::NoCompression && font.data())
        s.registered = QFontDatabase::addApplicationFontFromData(
                           QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()), qsizetype(font.size()))) >= 0;
    else
        s.registered = QFontDatabase::addApplicationFont(font.fileName()) >= 0;
}

QString glyph(const QString& name)
{
    ensureLoaded();
    const QHash<QString, int>& table = mapping();
    const auto it = table.constFind(name);
    if (it == table.constEnd())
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
    if (const auto& replaced = testTable())
        return *replaced;
    return loadedTable();
}

bool isRegistered()
{
    ensureLoaded();
    return fontState().registered;
}

void replaceTableForTests(std::optional<QHash<QString, int>> table)
{
    testTable() = std::move(table);
}

}  // namespace PhosphorFont
