#include "model/DeckFormat.h"

#include "model/TileJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace DeckFormat {
namespace {

constexpr int kNameLimit = 40;

QJsonArray encodePages(const Pages& pages)
{
    QJsonArray array;
    for (const Page& page : pages)
        array.append(TileJson::encodePage(page));
    return array;
}

// Format 1: an array of pages, each an array of tiles. One bad page fails the whole deck.
std::optional<Pages> decodePages(const QJsonArray& array)
{
    Pages pages;
    pages.reserve(array.size());
    for (const QJsonValue& value : array) {
        auto page = TileJson::decodePage(value);
        if (!page)
            return std::nullopt;
        pages.append(std::move(*page));
    }
    return pages;
}

// Format 2: {"format": 2, "pages": [{"name": ..., "tiles": [...]}]}; "format" and "pages" and
// each page's "tiles" are required, "name" is optional (null reads as absent).
std::optional<TilesFileContents> decodeFormat2(const QJsonObject& object)
{
    const QJsonValue format = object.value(QLatin1String("format"));
    const QJsonValue pagesValue = object.value(QLatin1String("pages"));
    if (!format.isDouble() || !pagesValue.isArray())
        return std::nullopt;
    const double number = format.toDouble();
    if (number != std::trunc(number))
        return std::nullopt;
    TilesFileContents contents;
    const QJsonArray pages = pagesValue.toArray();
    contents.pages.reserve(pages.size());
    contents.names.reserve(pages.size());
    for (const QJsonValue& pageValue : pages) {
        if (!pageValue.isObject())
            return std::nullopt;
        const QJsonObject page = pageValue.toObject();
        const QJsonValue name = page.value(QLatin1String("name"));
        if (name.isUndefined() || name.isNull())
            contents.names.append(std::nullopt);
        else if (name.isString())
            contents.names.append(name.toString());
        else
            return std::nullopt;
        auto tiles = TileJson::decodePage(page.value(QLatin1String("tiles")));
        if (!tiles)
            return std::nullopt;
        contents.pages.append(std::move(*tiles));
    }
    // Checked after decoding, as a reader of the whole record would: a well-formed document of
    // another format is no tiles file of ours.
    if (number != 2)
        return std::nullopt;
    contents.names = normalizedNames(contents.names, int(contents.pages.size()));
    return contents;
}

}  // namespace

int requiredFormat(const Pages& pages, const PageNames& names)
{
    for (const auto& name : names) {
        if (name)
            return 2;
    }
    for (const Page& page : pages) {
        for (const Tile& tile : page) {
            if (tile.isFolder())
                return 2;
        }
    }
    return 1;
}

PageNames normalizedNames(const PageNames& names, int count)
{
    PageNames result;
    result.reserve(qMax(count, 0));
    for (int i = 0; i < count; ++i) {
        if (i >= names.size() || !names.at(i)) {
            result.append(std::nullopt);
            continue;
        }
        const QString trimmed = names.at(i)->trimmed();
        if (trimmed.isEmpty())
            result.append(std::nullopt);
        else
            result.append(TileText::leftCharacters(trimmed, kNameLimit));
    }
    return result;
}

QByteArray tilesFileData(const Pages& pages, const PageNames& names)
{
    if (requiredFormat(pages, names) == 1)
        return QJsonDocument(encodePages(pages)).toJson(QJsonDocument::Indented);

    const PageNames normalized = normalizedNames(names, int(pages.size()));
    QJsonArray pageObjects;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QJsonObject page{{QStringLiteral("tiles"), TileJson::encodePage(pages.at(i))}};
        if (normalized.at(i))
            page.insert(QStringLiteral("name"), *normalized.at(i));
        pageObjects.append(page);
    }
    const QJsonObject file{{QStringLiteral("format"), 2}, {QStringLiteral("pages"), pageObjects}};
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

std::optional<TilesFileContents> readTilesFile(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;

    if (document.isArray()) {
        const QJsonArray array = document.array();
        // Format 1: pages of tiles.
        if (auto pages = decodePages(array)) {
            TilesFileContents contents;
            contents.names = PageNames(pages->size(), std::nullopt);
            contents.pages = std::move(*pages);
            return contents;
        }
        // The old flat layout: one page of tiles.
        if (auto page = TileJson::decodePage(array)) {
            TilesFileContents contents;
            contents.pages = Pages{std::move(*page)};
            contents.names = PageNames{std::nullopt};
            contents.wasFlat = true;
            return contents;
        }
        return std::nullopt;
    }
    if (document.isObject())
        return decodeFormat2(document.object());
    return std::nullopt;
}

QString fingerprint(const Pages& pages, int columns, int rows, const PageNames& names)
{
    const PageNames normalized = normalizedNames(names, int(pages.size()));
    QJsonObject record{
        {QStringLiteral("columns"), columns},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("pages"), encodePages(pages)},
    };
    const bool anyName = std::any_of(normalized.cbegin(), normalized.cend(), [](const auto& n) { return n.has_value(); });
    if (anyName) {
        QJsonArray list;
        for (const auto& name : normalized)
            list.append(name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null));
        record.insert(QStringLiteral("names"), list);
    }
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace DeckFormat
