#pragma once

#include "model/Tile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

// Why a JSON value could not be read as a deck type, and where.
struct DecodingError {
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };

    Kind kind = Kind::dataCorrupted;
    // Keys and array indexes (as decimal text) from the value passed in to the offending value;
    // for a missing key the path ends with that key.
    QStringList path;
    QString description;

    // "<kind> at <path>: <description>", for log lines.
    QString message() const;
};

// The JSON form of the deck types: each is an object; an icon or action is an object with
// exactly one case-name key holding an object of the case's fields.
namespace TileJson {

QJsonObject encode(const Tile& tile);
QJsonObject encode(const TileAddress& address);
QJsonObject encode(const TileIcon& icon);
QJsonObject encode(const TileAction& action);
QJsonArray encodePage(const Page& page);

// Each returns nothing on failure and, when `error` is given, fills it in.
std::optional<Tile> decodeTile(const QJsonValue& value, DecodingError* error = nullptr);
std::optional<TileAddress> decodeAddress(const QJsonValue& value, DecodingError* error = nullptr);
std::optional<TileIcon> decodeIcon(const QJsonValue& value, DecodingError* error = nullptr);
std::optional<TileAction> decodeAction(const QJsonValue& value, DecodingError* error = nullptr);
// An array of tiles; one bad tile fails the whole page.
std::optional<Page> decodePage(const QJsonValue& value, DecodingError* error = nullptr);

// Upper-case hexadecimal in groups of 8-4-4-4-12, without braces.
QString uuidString(const QUuid& id);

}  // namespace TileJson
