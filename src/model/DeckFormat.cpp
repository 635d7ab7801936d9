/*
 * Writes and reads the tiles file and computes a deck's fingerprint. Writing checks the bounds,
 * picks the format the content requires and streams the text through IndentedWriter. Reading scans
 * the raw bytes, parses them, and then tells a format 1 array, an older flat array and a format 2
 * object apart by shape. Both directions pass page names through normalizedNames(), so there is
 * one entry per page. The fingerprint builds its own compact JSON through TileJson, so it does not
 * depend on the layout of the file.
 */
#include "model/DeckFormat.h"

#include "model/DeckBounds.h"
#include "model/TileJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <vector>

namespace DeckFormat {
namespace {

// Applied after trimming, so surrounding spaces do not use up any of it.
constexpr int kNameLimit = 40;

// Writes the tiles file directly, byte for byte as QJsonDocument's indented form of the same
// values would read (sorted keys, four-space indent, the same escapes): building the QJsonObject
// tree of a large deck first costs several times more than the writing itself.
class IndentedWriter {
public:
    // Ends the text with the newline the indented form has and moves the buffer out, so the writer
    // is finished after this call.
    QByteArray take()
    {
        out_ += '\n';
        return std::move(out_);
    }

    void reserve(qsizetype bytes) { out_.reserve(bytes); }
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The next object member; keys must come in ascending order.
    void key(const char* name)
    {
        next();
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }
    // The next array element.
    void element() { next(); }

    // Like boolean() and integer(), writes the value alone; the key() or element() call before it
    // has already placed the comma and the indent.
    void string(const QString& text)
    {
        out_ += '"';
        escape(text);
        out_ += '"';
    }
    void boolean(bool value) { out_ += value ? "true" : "false"; }
    void integer(int value) { out_ += QByteArray::number(value); }

    // The members come in the order action, icon, id, label to keep the keys ascending. A tile
    // without an action leaves that key out instead of writing null.
    void tile(const Tile& tile)
    {
        beginObject();
        if (tile.action) {
            key("action");
            action(*tile.action);
        }
        key("icon");
        icon(tile.icon);
        key("id");
        string(TileJson::uuidString(tile.id));
        key("label");
        string(tile.label);
        endObject();
    }

    // For a folder this recurses: tiles() calls tile(), which calls action(), which comes back
    // here. The writer has no depth limit of its own; tilesFileData() checks the bounds before it
    // starts.
    void tiles(const QList<Tile>& tiles)
    {
        beginArray();
        for (const Tile& t : tiles) {
            element();
            tile(t);
        }
        endArray();
    }

private:
    // The bracket continues the current line, after a key or an element's indent. The new entry in
    // empty_ also deepens the indent, which is taken from the number of open containers.
    void open(char bracket)
    {
        out_ += bracket;
        out_ += '\n';
        empty_.push_back(true);
    }

    void close(char bracket)
    {
        // The entry is removed before indent() runs, so the closing bracket lines up with the
        // level outside. An empty container already has its line break from open(), and a second
        // one would leave a blank line.
        const bool wasEmpty = empty_.back();
        empty_.pop_back();
        if (!wasEmpty)
            out_ += '\n';
        indent();
        out_ += bracket;
    }

    // The comma is written before each item except the first, so no item needs to know whether
    // another follows. The first one finds the line already broken by open().
    void next()
    {
        if (!empty_.back())
            out_ += ",\n";
        empty_.back() = false;
        indent();
    }

    void indent() { out_.append(4 * qsizetype(empty_.size()), ' '); }

    // Turns UTF-16 into UTF-8 while escaping. ASCII is dealt with first; whatever remains is a
    // single unit, a surrogate pair to be joined, or half a pair.
    void escape(const QString& text)
    {
        static const char hex[] = "0123456789abcdef";
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* end = p + text.size();
        while (p < end) {
            const char16_t c = *p++;
            if (c < 0x80) {
                switch (c) {
                case u'"': out_ += "\\\""; break;
                case u'\\': out_ += "\\\\"; break;
                case u'\b': out_ += "\\b"; break;
                case u'\f': out_ += "\\f"; break;
                case u'\n': out_ += "\\n"; break;
                case u'\r': out_ += "\\r"; break;
                case u'\t': out_ += "\\t"; break;
                default:
                    // Control characters without a short form become a four-digit escape: 0x1f
                    // gives the digits 1 and f after the two zeros. From 0x20 upwards the
                    // character is copied as it is.
                    if (c < 0x20) {
                        const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
                        out_.append(u, sizeof u);
                    } else {
                        out_ += char(c);
                    }
                }
                continue;
            }
            char32_t code = c;
            // The check against end keeps a high surrogate in last place from reading past the
            // text. A proper pair consumes both units: D83D and DE00 become U+1F600, written as F0
            // 9F 98 80.
            if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                code = QChar::surrogateToUcs4(c, *p++);
            } else if (QChar::isSurrogate(c)) {
                // A lone surrogate has no UTF-8 form; it is kept as an escape.
                const char u[] = {'\\', 'u', hex[c >> 12], hex[(c >> 8) & 0xf], hex[(c >> 4) & 0xf], hex[c & 0xf]};
                out_.append(u, sizeof u);
                continue;
            }
            utf8(code);
        }
    }

    // Expects a code of 0x80 or more, since ASCII never gets here. Each branch writes the lead
    // byte and any middle bytes, and the last line adds the final one: U+00E9 becomes C3 A9,
    // U+20AC becomes E2 82 AC.
    void utf8(char32_t code)
    {
        if (code < 0x800) {
            out_ += char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            out_ += char(0xE0 | (code >> 12));
            out_ += char(0x80 | ((code >> 6) & 0x3F));
        } else {
            out_ += char(0xF0 | (code >> 18));
            out_ += char(0x80 | ((code >> 12) & 0x3F));
            out_ += char(0x80 | ((code >> 6) & 0x3F));
        }
        out_ += char(0x80 | (code & 0x3F));
    }

    // An icon is an object with a single key, its kind, whose value is an object of fields. Each
    // case opens the inner object and leaves it open; the two closing calls at the end serve all
    // of them. An automatic icon has an empty inner object.
    void icon(const TileIcon& icon)
    {
        beginObject();
        switch (icon.kind) {
        case TileIcon::Kind::auto_:
            key("auto");
            beginObject();
            break;
        case TileIcon::Kind::symbol:
            key("symbol");
            beginObject();
            member("hexColor", icon.hexColor);
            member("name", icon.name);
            break;
        case TileIcon::Kind::custom:
            key("custom");
            beginObject();
            member("fileName", icon.fileName);
            break;
        case TileIcon::Kind::builder:
            key("builder");
            beginObject();
            member("bgHex", icon.bgHex);
            member("iconName", icon.iconName);
            break;
        }
        endObject();
        endObject();
    }

    void member(const char* name, const QString& value)
    {
        key(name);
        string(value);
    }

    // Has the same two-level shape as icon(). A case must open exactly one inner object and close
    // whatever else it opens, because the two endObject() calls after the switch close the inner
    // and the outer one. Fields within a case go in ascending key order.
    void action(const TileAction& a)
    {
        using K = TileAction::Kind;
        beginObject();
        switch (a.kind) {
        case K::launchApp:
            key("launchApp");
            beginObject();
            member("path", a.path);
            break;
        case K::openFile:
            key("openFile");
            beginObject();
            member("path", a.path);
            break;
        case K::openURL:
            key("openURL");
            beginObject();
            member("urlString", a.urlString);
            break;
        case K::playPlaylist:
            key("playPlaylist");
            beginObject();
            member("name", a.name);
            break;
        case K::playAlbum:
            key("playAlbum");
            beginObject();
            member("artist", a.artist);
            member("name", a.name);
            break;
        case K::nowPlaying:
            key("nowPlaying");
            beginObject();
            break;
        case K::systemAction:
            key("systemAction");
            beginObject();
            member("action", SystemActions::rawValue(a.action));
            break;
        case K::runShortcut:
            key("runShortcut");
            beginObject();
            member("name", a.name);
            break;
        case K::runScript:
            key("runScript");
            beginObject();
            // Comes before the source because the keys are sorted, here by their first letters.
            key("isAppleScript");
            boolean(a.isAppleScript);
            member("source", a.source);
            break;
        case K::sequence:
            key("sequence");
            beginObject();
            key("steps");
            beginArray();
            // Each step is written as a complete action with its own kind key, so a scene inside a
            // scene needs no special treatment.
            for (const TileAction& step : a.steps) {
                element();
                action(step);
            }
            endArray();
            break;
        case K::connectBluetooth:
            key("connectBluetooth");
            beginObject();
            member("address", a.address);
            member("name", a.name);
            break;
        case K::audioOutput:
            key("audioOutput");
            beginObject();
            member("deviceUID", a.deviceUID);
            member("name", a.name);
            break;
        case K::snippet:
            key("snippet");
            beginObject();
            member("text", a.text);
            break;
        case K::folder:
            key("folder");
            beginObject();
            key("tiles");
            tiles(a.tiles);
            break;
        }
        endObject();
        endObject();
    }

    QByteArray out_;
    // One entry per open object or array: whether nothing has been written into it yet.
    std::vector<bool> empty_;
};

// Used for the fingerprint only; the file itself is written by IndentedWriter without building
// this tree.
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
    // The whole deck is counted before the first page is decoded, so an oversized one is refused
    // before any tiles are built from it.
    DeckBounds::Counter counter;
    for (const QJsonValue& value : array) {
        if (!value.isArray() || !counter.addPage(value.toArray()))
            return std::nullopt;
    }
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
    // A missing key yields an undefined value, which fails these type checks just as a wrong type
    // does.
    if (!format.isDouble() || !pagesValue.isArray())
        return std::nullopt;
    const double number = format.toDouble();
    // JSON numbers arrive as doubles: 2 and 2.0 are the same here, while 2.5 is refused.
    if (number != std::trunc(number))
        return std::nullopt;
    TilesFileContents contents;
    const QJsonArray pages = pagesValue.toArray();
    DeckBounds::Counter counter;
    for (const QJsonValue& pageValue : pages) {
        // A page that is not an object, or has no array of tiles, counts as an empty page in this
        // pass. Judging its shape is left to the decoding loop below.
        if (!counter.addPage(pageValue.toObject().value(QLatin1String("tiles")).toArray()))
            return std::nullopt;
    }
    contents.pages.reserve(pages.size());
    contents.names.reserve(pages.size());
    for (const QJsonValue& pageValue : pages) {
        if (!pageValue.isObject())
            return std::nullopt;
        const QJsonObject page = pageValue.toObject();
        const QJsonValue name = page.value(QLatin1String("name"));
        // Every branch that goes on appends exactly one entry, which keeps names and pages aligned
        // by index.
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

// Returns the lowest format that can hold the deck: 2 as soon as one page name is set or a page
// has a folder tile, otherwise 1. The names are taken as given, so even a blank one that is set
// asks for format 2.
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

// The result has exactly count entries: missing names become empty entries and surplus ones are
// dropped. With a count of 3, the names " Work " and "" give "Work" and two empty entries. A
// negative count gives an empty list.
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
    // An empty byte array means the deck is beyond the bounds. It cannot be confused with a deck
    // without pages, which still produces a pair of brackets and line breaks.
    if (!DeckBounds::fits(pages))
        return QByteArray();
    IndentedWriter writer;
    qsizetype tileCount = 0;
    for (const Page& page : pages)
        tileCount += page.size();
    // A rough guess to avoid repeated growth, counting only tiles directly on the pages: 24 tiles
    // reserve 13,312 bytes. Longer output simply makes the buffer grow.
    writer.reserve(1024 + tileCount * 512);

    if (requiredFormat(pages, names) == 1) {
        writer.beginArray();
        for (const Page& page : pages) {
            writer.element();
            writer.tiles(page);
        }
        writer.endArray();
        return writer.take();
    }

    // Gives one entry per page, which is what makes at(i) valid in the loop below even when fewer
    // names were passed in.
    const PageNames normalized = normalizedNames(names, int(pages.size()));
    writer.beginObject();
    writer.key("format");
    writer.integer(2);
    writer.key("pages");
    writer.beginArray();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        writer.element();
        writer.beginObject();
        if (normalized.at(i)) {
            writer.key("name");
            writer.string(*normalized.at(i));
        }
        // Follows the optional name, as the sorted order requires.
        writer.key("tiles");
        writer.tiles(pages.at(i));
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    return writer.take();
}

std::optional<TilesFileContents> readTilesFile(const QByteArray& bytes)
{
    // Has to come before parsing, since its purpose is to refuse oversized text before the parser
    // spends memory on it.
    if (!DeckBounds::scanText(bytes).ok)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;

    if (document.isArray()) {
        // The layouts are told apart by trying: a flat file's elements are tile objects, not
        // arrays, so decodePages() fails on them and the flat reading follows. An empty array
        // already succeeds as format 1, with no pages.
        const QJsonArray array = document.array();
        // Format 1: pages of tiles.
        if (auto pages = decodePages(array)) {
            TilesFileContents contents;
            // The size is read here, before the next line moves the pages away.
            contents.names = PageNames(pages->size(), std::nullopt);
            contents.pages = std::move(*pages);
            return contents;
        }
        // The old flat layout: one page of tiles.
        DeckBounds::Counter counter;
        // Read as a flat file, the array is a single page and so must keep within the slot limit
        // of one page.
        if (!counter.addPage(array))
            return std::nullopt;
        if (auto page = TileJson::decodePage(array)) {
            TilesFileContents contents;
            contents.pages = Pages{std::move(*page)};
            contents.names = PageNames{std::nullopt};
            // Lets the caller tell this layout from a format 1 file with one page, which otherwise
            // yields the same contents.
            contents.wasFlat = true;
            return contents;
        }
        return std::nullopt;
    }
    if (document.isObject())
        return decodeFormat2(document.object());
    return std::nullopt;
}

// Hashes the grid size, the pages and any names with SHA-256 and returns 64 hex digits.
// QJsonObject keeps its keys sorted, so the order of insertion does not affect the result.
QString fingerprint(const Pages& pages, int columns, int rows, const PageNames& names)
{
    const PageNames normalized = normalizedNames(names, int(pages.size()));
    QJsonObject record{
        {QStringLiteral("columns"), columns},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("pages"), encodePages(pages)},
    };
    // Names enter the record only if at least one remains after normalising, so a deck with blank
    // names has the same fingerprint as one without names.
    const bool anyName = std::any_of(normalized.cbegin(), normalized.cend(), [](const auto& n) { return n.has_value(); });
    if (anyName) {
        QJsonArray list;
        // Unnamed pages are held by null, so a name keeps its position: naming the first of two
        // pages gives a different fingerprint from giving that name to the second.
        for (const auto& name : normalized)
            list.append(name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null));
        record.insert(QStringLiteral("names"), list);
    }
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace DeckFormat
