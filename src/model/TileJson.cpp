/*
 * Turns tiles, icons, actions and addresses into JSON and back. An icon or action is written as an
 * object with one member, whose key names the case and whose value holds that case's fields;
 * folders and sequences recurse through the same functions. For reading, a decode function creates
 * one Reader, which descends through the value while keeping the path from the root. The first
 * mismatch is stored in the caller's DecodingError and false is passed up through the callers, so
 * the result is either complete or absent. What encode writes and what Reader expects must be
 * changed together.
 */
#include "model/TileJson.h"

#include <QHash>
#include <QJsonArray>
#include <cmath>
#include <limits>

QString DecodingError::message() const
{
    // Produces texts such as "keyNotFound at 0.icon: ...", where 0 is an array index. An empty
    // path means that the outermost value itself was at fault.
    QString kindName;
    switch (kind) {
    case Kind::typeMismatch:
        kindName = QStringLiteral("typeMismatch");
        break;
    case Kind::keyNotFound:
        kindName = QStringLiteral("keyNotFound");
        break;
    case Kind::valueNotFound:
        kindName = QStringLiteral("valueNotFound");
        break;
    case Kind::dataCorrupted:
        kindName = QStringLiteral("dataCorrupted");
        break;
    }
    const QString where = path.isEmpty() ? QStringLiteral("top level") : path.join(u'.');
    // The three texts go in with one arg call, so a "%1" or "%2" inside a path or description is
    // not taken for a placeholder, as it would be with chained calls.
    return QStringLiteral("%1 at %2: %3").arg(kindName, where, description);
}

namespace TileJson {
namespace {

using Kind = DecodingError::Kind;

// ---- Writing --------------------------------------------------------------------------------

QJsonObject oneCase(const QString& name, const QJsonObject& fields)
{
    // A case without fields still gets an object, as in {"auto": {}}, because caseKey insists on
    // one when reading.
    return QJsonObject{{name, fields}};
}

// ---- Reading --------------------------------------------------------------------------------

QString describe(const QJsonValue& value)
{
    // Supplies the "found" half of a type mismatch text; an undefined value is reported as
    // "nothing".
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Walks a JSON value keeping the path from the root, and records the first failure.
class Reader {
public:
    explicit Reader(DecodingError* error) : error_(error) {}

    // Returns false so that callers can write "return fail(...)". The path is copied at this
    // moment, so the call must be made while the failing key is still on it. A later call would
    // overwrite the error, which is why callers stop at the first false. A null error pointer just
    // drops the details.
    bool fail(Kind kind, const QString& description)
    {
        if (error_)
            *error_ = DecodingError{kind, path_, description};
        return false;
    }

    bool typeMismatch(const char* expected, const QJsonValue& found)
    {
        return fail(Kind::typeMismatch, QStringLiteral("Expected to decode %1 but found %2 instead.")
                                            .arg(QLatin1String(expected), describe(found)));
    }

    // Runs `read` with `key` appended to the path.
    template <class F>
    bool at(const QString& key, F&& read)
    {
        // The key is removed on failure too, which does no harm to the report since fail has
        // already copied the path. The push and pop must stay paired, or later errors would name
        // the wrong place.
        path_.append(key);
        const bool ok = read();
        path_.removeLast();
        return ok;
    }

    bool object(const QJsonValue& value, QJsonObject& out)
    {
        // Checked first because toObject gives an empty object for other types, which would hide
        // the mismatch. On failure out is left untouched.
        if (!value.isObject())
            return typeMismatch("Dictionary<String, Any>", value);
        out = value.toObject();
        return true;
    }

    bool array(const QJsonValue& value, QJsonArray& out)
    {
        if (!value.isArray())
            return typeMismatch("Array<Any>", value);
        out = value.toArray();
        return true;
    }

    // A required member: missing is key-not-found, null is value-not-found.
    bool member(const QJsonObject& object, const QString& key, const char* expected, QJsonValue& out)
    {
        // Does not put the key on the path itself; callers wrap the call in at(), so that both
        // failures name the member.
        const auto it = object.constFind(key);
        if (it == object.constEnd())
            return fail(Kind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key));
        out = it.value();
        if (out.isNull())
            return fail(Kind::valueNotFound,
                        QStringLiteral("Expected %1 value but found null instead.").arg(QLatin1String(expected)));
        return true;
    }

    bool string(const QJsonObject& object, const QString& key, QString& out)
    {
        // The lookup and the type check both run inside at(), so a missing, null or wrongly typed
        // member is reported under its own key.
        return at(key, [&] {
            QJsonValue value;
            if (!member(object, key, "String", value))
                return false;
            if (!value.isString())
                return typeMismatch("String", value);
            out = value.toString();
            return true;
        });
    }

    bool boolean(const QJsonObject& object, const QString& key, bool& out)
    {
        return at(key, [&] {
            QJsonValue value;
            if (!member(object, key, "Bool", value))
                return false;
            if (!value.isBool())
                return typeMismatch("Bool", value);
            out = value.toBool();
            return true;
        });
    }

    // A number that is a whole value within the range of int.
    bool integerValue(const QJsonValue& value, int& out)
    {
        if (!value.isDouble())
            return typeMismatch("Int", value);
        // JSON numbers arrive as doubles, which hold the whole int range exactly. 3.0 is accepted
        // as 3, while 2.5 and 2147483648 are refused. The range test has to come before the cast,
        // since converting an out-of-range double to int is undefined.
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int>::min())
            || d > double(std::numeric_limits<int>::max()))
            return fail(Kind::dataCorrupted,
                        QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(d));
        out = int(d);
        return true;
    }

    bool integer(const QJsonObject& object, const QString& key, int& out)
    {
        return at(key, [&] {
            QJsonValue value;
            return member(object, key, "Int", value) && integerValue(value, out);
        });
    }

    bool uuid(const QJsonObject& object, const QString& key, QUuid& out)
    {
        // string() has taken the key off the path again by the time it returns, so the format
        // check enters at() a second time to report a malformed id under the same key.
        QString text;
        if (!string(object, key, text))
            return false;
        return at(key, [&] {
            // Must precede the conversion: QUuid::fromString does not signal an error but returns
            // a null id for text it cannot read, and it also takes spellings that are refused
            // here.
            if (!isUuidText(text))
                return fail(Kind::dataCorrupted, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
            out = QUuid::fromString(text);
            return true;
        });
    }

    // 8-4-4-4-12 hexadecimal digits in either case; braces and other spellings are refused.
    static bool isUuidText(const QString& text)
    {
        // 32 digits and 4 hyphens make 36. The hyphens sit at 8, 13, 18 and 23, after groups of 8,
        // 4, 4 and 4 digits.
        if (text.size() != 36)
            return false;
        for (qsizetype i = 0; i < 36; ++i) {
            const char16_t c = text.at(i).unicode();
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c != u'-')
                    return false;
            } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
                return false;
            }
        }
        return true;
    }

    // The one case-name key of an icon or action object; keys that are no case name are ignored.
    template <class K>
    bool caseKey(const QJsonObject& object, const QHash<QString, K>& cases, K& kind, QJsonObject& fields)
    {
        // Counts the known names among the keys. {"symbol": {...}, "extra": 1} counts 1 and is
        // read as a symbol; {} counts 0 and {"auto": {}, "symbol": {...}} counts 2, and both fail.
        // The error is placed at the object itself, as no single key is to blame.
        int found = 0;
        QString key;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const auto match = cases.constFind(it.key());
            if (match == cases.constEnd())
                continue;
            if (++found > 1)
                break;
            key = it.key();
            // May be set even when the call fails in the end, so callers use kind only after a
            // true result.
            kind = match.value();
        }
        if (found != 1)
            return fail(Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
        // The case's value must be an object, so {"auto": null} is a type mismatch at "auto". The
        // explicit this-> is needed because the parameter named object hides the method.
        return at(key, [&] { return this->object(object.value(key), fields); });
    }

    bool icon(const QJsonValue& value, TileIcon& out);
    bool action(const QJsonValue& value, TileAction& out);
    // Appends the tile read: a tile is only made once its id is known, as making one draws a
    // fresh random id.
    bool appendTile(const QJsonValue& value, QList<Tile>& out);
    // Has the same shape as appendTile so that list() and elements() can take either. The action
    // is read into a local first, so a failed one is not appended.
    bool appendAction(const QJsonValue& value, QList<TileAction>& out)
    {
        TileAction a;
        if (!action(value, a))
            return false;
        out.append(std::move(a));
        return true;
    }
    bool page(const QJsonValue& value, Page& out);
    bool address(const QJsonValue& value, TileAddress& out);

    // Pointer to a member function that reads one value and appends it; it lets one loop serve
    // both tiles and steps.
    template <class T>
    using Append = bool (Reader::*)(const QJsonValue&, QList<T>&);

    template <class T>
    bool list(const QJsonObject& object, const QString& key, QList<T>& out, Append<T> readOne)
    {
        // The array is required: a folder without "tiles" or a sequence without "steps" fails,
        // while an empty array is accepted.
        return at(key, [&] {
            QJsonValue value;
            QJsonArray items;
            if (!member(object, key, "Array<Any>", value) || !array(value, items))
                return false;
            return elements(items, out, readOne);
        });
    }

    template <class T>
    bool elements(const QJsonArray& items, QList<T>& out, Append<T> readOne)
    {
        // Clears the list, then appends in order with the index on the path, so the third item
        // reports as "2". A failure leaves the items read so far in out, so callers fill a list
        // that they discard when false comes back.
        out.clear();
        out.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            path_.append(QString::number(i));
            const bool ok = (this->*readOne)(items.at(i), out);
            path_.removeLast();
            if (!ok)
                return false;
        }
        return true;
    }

private:
    DecodingError* error_;
    QStringList path_;
};

const QHash<QString, TileIcon::Kind>& iconCases()
{
    using K = TileIcon::Kind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, K> cases{
        {QStringLiteral("auto"), K::auto_},
        {QStringLiteral("symbol"), K::symbol},
        {QStringLiteral("custom"), K::custom},
        {QStringLiteral("builder"), K::builder},
    };
    return cases;
}

const QHash<QString, TileAction::Kind>& actionCases()
{
    using K = TileAction::Kind;
    // These keys must match kActionCaseNames: a name written from there but absent here could not
    // be read back.
    static const QHash<QString, K> cases{
        {QStringLiteral("launchApp"), K::launchApp},
        {QStringLiteral("openFile"), K::openFile},
        {QStringLiteral("openURL"), K::openURL},
        {QStringLiteral("playPlaylist"), K::playPlaylist},
        {QStringLiteral("playAlbum"), K::playAlbum},
        {QStringLiteral("nowPlaying"), K::nowPlaying},
        {QStringLiteral("systemAction"), K::systemAction},
        {QStringLiteral("runShortcut"), K::runShortcut},
        {QStringLiteral("runScript"), K::runScript},
        {QStringLiteral("sequence"), K::sequence},
        {QStringLiteral("connectBluetooth"), K::connectBluetooth},
        {QStringLiteral("audioOutput"), K::audioOutput},
        {QStringLiteral("snippet"), K::snippet},
        {QStringLiteral("folder"), K::folder},
    };
    return cases;
}

// In the order of TileAction::Kind.
constexpr const char* kActionCaseNames[] = {
    "launchApp", "openFile", "openURL", "playPlaylist", "playAlbum", "nowPlaying", "systemAction",
    "runShortcut", "runScript", "sequence", "connectBluetooth", "audioOutput", "snippet", "folder",
};

QString actionCaseName(TileAction::Kind kind)
{
    // Indexes by the enum's number, from 0 for launchApp to 13 for folder, so a kind inserted in
    // the enum needs its name at the same position in the table.
    return QLatin1String(kActionCaseNames[static_cast<int>(kind)]);
}

bool Reader::icon(const QJsonValue& value, TileIcon& out)
{
    QJsonObject object;
    QJsonObject fields;
    TileIcon::Kind kind{};
    // The short circuit matters: caseKey looks at object only once the value is known to be one,
    // and kind and fields are valid only when both calls succeed.
    if (!this->object(value, object) || !caseKey(object, iconCases(), kind, fields))
        return false;
    // Filled locally and copied to out only on success, so a symbol with a name but no hexColor
    // leaves the caller's icon as it was.
    TileIcon icon;
    icon.kind = kind;
    bool ok = true;
    switch (kind) {
    case TileIcon::Kind::auto_:
        break;
    case TileIcon::Kind::symbol:
        // caseKey has already taken the case name off the path, so it goes back on while the
        // fields are read; a missing colour then reports as "symbol.hexColor" below the icon's own
        // path.
        ok = at(QStringLiteral("symbol"), [&] {
            return string(fields, QStringLiteral("name"), icon.name)
                   && string(fields, QStringLiteral("hexColor"), icon.hexColor);
        });
        break;
    case TileIcon::Kind::custom:
        ok = at(QStringLiteral("custom"), [&] { return string(fields, QStringLiteral("fileName"), icon.fileName); });
        break;
    case TileIcon::Kind::builder:
        ok = at(QStringLiteral("builder"), [&] {
            return string(fields, QStringLiteral("bgHex"), icon.bgHex)
                   && string(fields, QStringLiteral("iconName"), icon.iconName);
        });
        break;
    }
    if (ok)
        out = icon;
    return ok;
}

bool Reader::action(const QJsonValue& value, TileAction& out)
{
    using K = TileAction::Kind;
    QJsonObject object;
    QJsonObject fields;
    K kind{};
    if (!this->object(value, object) || !caseKey(object, actionCases(), kind, fields))
        return false;
    TileAction a;
    a.kind = kind;
    // Shorthand for a required string field of this case. Chained with &&, the fields are read in
    // the written order and the first bad one is reported.
    const auto s = [&](const char* key, QString& into) { return string(fields, QLatin1String(key), into); };
    const bool ok = at(actionCaseName(kind), [&] {
        switch (kind) {
        case K::launchApp:
        case K::openFile:
            return s("path", a.path);
        case K::openURL:
            return s("urlString", a.urlString);
        case K::playPlaylist:
        case K::runShortcut:
            return s("name", a.name);
        case K::playAlbum:
            return s("name", a.name) && s("artist", a.artist);
        // Has no fields to read; caseKey has already made sure that its value is an object, and
        // members inside it are ignored.
        case K::nowPlaying:
            return true;
        case K::systemAction: {
            QString raw;
            if (!s("action", raw))
                return false;
            const auto system = SystemActions::fromRawValue(raw);
            if (!system) {
                // s() has popped "action" by now, so it is put back for an unknown name to be
                // reported at "systemAction.action" instead of at the case.
                return at(QStringLiteral("action"), [&] {
                    return fail(Kind::dataCorrupted,
                                QStringLiteral("Cannot initialize SystemAction from invalid String value %1").arg(raw));
                });
            }
            a.action = *system;
            return true;
        }
        case K::runScript:
            return s("source", a.source) && boolean(fields, QStringLiteral("isAppleScript"), a.isAppleScript);
        // Recurses through appendAction into this method, so the depth of nesting in the data sets
        // the depth of the calls.
        case K::sequence:
            return list(fields, QStringLiteral("steps"), a.steps, &Reader::appendAction);
        case K::connectBluetooth:
            return s("address", a.address) && s("name", a.name);
        case K::audioOutput:
            return s("deviceUID", a.deviceUID) && s("name", a.name);
        case K::snippet:
            return s("text", a.text);
        case K::folder:
            return list(fields, QStringLiteral("tiles"), a.tiles, &Reader::appendTile);
        }
        return false;
    });
    // a is moved out only when complete; list elements already read for a failed folder or
    // sequence vanish with it.
    if (ok)
        out = std::move(a);
    return ok;
}

bool Reader::appendTile(const QJsonValue& value, QList<Tile>& out)
{
    QJsonObject object;
    if (!this->object(value, object))
        return false;
    // The parts are collected in locals and joined at the end, so a tile with a bad member adds
    // nothing to out.
    QUuid id;
    QString label;
    TileIcon tileIcon;
    std::optional<TileAction> tileAction;
    if (!uuid(object, QStringLiteral("id"), id) || !string(object, QStringLiteral("label"), label))
        return false;
    const QString iconKey = QStringLiteral("icon");
    const bool iconOk = at(iconKey, [&] {
        QJsonValue iconValue;
        return member(object, iconKey, "TileIcon", iconValue) && icon(iconValue, tileIcon);
    });
    if (!iconOk)
        return false;
    // The only optional member of a tile. Missing and null both mean an empty slot, but a value
    // that is present and malformed fails the tile instead of emptying it.
    const QJsonValue actionValue = object.value(QStringLiteral("action"));
    if (!actionValue.isUndefined() && !actionValue.isNull()) {
        TileAction a;
        if (!at(QStringLiteral("action"), [&] { return action(actionValue, a); }))
            return false;
        tileAction = std::move(a);
    }
    out.append(Tile(id, label, tileIcon, tileAction));
    return true;
}

bool Reader::page(const QJsonValue& value, Page& out)
{
    // A page is a bare array of tiles with no wrapping object, so its tiles report under their
    // index alone.
    QJsonArray items;
    return array(value, items) && elements(items, out, &Reader::appendTile);
}

bool Reader::address(const QJsonValue& value, TileAddress& out)
{
    QJsonObject object;
    if (!this->object(value, object))
        return false;
    TileAddress address;
    if (!integer(object, QStringLiteral("page"), address.page) || !integer(object, QStringLiteral("index"), address.index))
        return false;
    // Missing and null both mean the page slot itself. {"page": 1, "index": 4, "child": 0} is the
    // first position in the folder at that slot, so 0 must not be treated as absent. Only the
    // number format is checked here; negative values pass.
    const QJsonValue child = object.value(QStringLiteral("child"));
    if (!child.isUndefined() && !child.isNull()) {
        int c = 0;
        if (!at(QStringLiteral("child"), [&] { return integerValue(child, c); }))
            return false;
        address.child = c;
    }
    out = address;
    return true;
}

template <class T>
std::optional<T> run(const QJsonValue& value, DecodingError* error, bool (Reader::*read)(const QJsonValue&, T&))
{
    // A fresh Reader starts with an empty path, so reported paths are relative to the value handed
    // in. T must be default constructible, and what was partly read is dropped on failure.
    Reader reader(error);
    T result;
    if (!(reader.*read)(value, result))
        return std::nullopt;
    return result;
}

}  // namespace

QString uuidString(const QUuid& id)
{
    // Upper case without braces, 36 characters, which is the form isUuidText demands; it accepts
    // lower case as well.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject encode(const Tile& tile)
{
    QJsonObject object{
        {QStringLiteral("id"), uuidString(tile.id)},
        {QStringLiteral("label"), tile.label},
        {QStringLiteral("icon"), encode(tile.icon)},
    };
    // An empty tile has no "action" member at all, instead of a null one; appendTile reads both as
    // empty.
    if (tile.action)
        object.insert(QStringLiteral("action"), encode(*tile.action));
    return object;
}

QJsonObject encode(const TileAddress& address)
{
    QJsonObject object{{QStringLiteral("page"), address.page}, {QStringLiteral("index"), address.index}};
    // Left out when absent, so that a slot address stays distinct from child 0.
    if (address.child)
        object.insert(QStringLiteral("child"), *address.child);
    return object;
}

QJsonObject encode(const TileIcon& icon)
{
    switch (icon.kind) {
    case TileIcon::Kind::auto_:
        return oneCase(QStringLiteral("auto"), {});
    case TileIcon::Kind::symbol:
        return oneCase(QStringLiteral("symbol"),
                       {{QStringLiteral("name"), icon.name}, {QStringLiteral("hexColor"), icon.hexColor}});
    case TileIcon::Kind::custom:
        return oneCase(QStringLiteral("custom"), {{QStringLiteral("fileName"), icon.fileName}});
    case TileIcon::Kind::builder:
        return oneCase(QStringLiteral("builder"),
                       {{QStringLiteral("bgHex"), icon.bgHex}, {QStringLiteral("iconName"), icon.iconName}});
    }
    // Reached only for a kind outside the enum, and written as an automatic icon so that the
    // output can still be decoded.
    return oneCase(QStringLiteral("auto"), {});
}

QJsonObject encode(const TileAction& a)
{
    using K = TileAction::Kind;
    // Stays empty for nowPlaying, which is written as {"nowPlaying": {}}. The field names set
    // below are the same ones that Reader::action asks for.
    QJsonObject fields;
    switch (a.kind) {
    case K::launchApp:
    case K::openFile:
        fields = {{QStringLiteral("path"), a.path}};
        break;
    case K::openURL:
        fields = {{QStringLiteral("urlString"), a.urlString}};
        break;
    case K::playPlaylist:
    case K::runShortcut:
        fields = {{QStringLiteral("name"), a.name}};
        break;
    case K::playAlbum:
        fields = {{QStringLiteral("name"), a.name}, {QStringLiteral("artist"), a.artist}};
        break;
    case K::nowPlaying:
        break;
    case K::systemAction:
        fields = {{QStringLiteral("action"), SystemActions::rawValue(a.action)}};
        break;
    case K::runScript:
        fields = {{QStringLiteral("source"), a.source}, {QStringLiteral("isAppleScript"), a.isAppleScript}};
        break;
    case K::sequence: {
        QJsonArray steps;
        for (const TileAction& step : a.steps)
            steps.append(encode(step));
        fields = {{QStringLiteral("steps"), steps}};
        break;
    }
    case K::connectBluetooth:
        fields = {{QStringLiteral("address"), a.address}, {QStringLiteral("name"), a.name}};
        break;
    case K::audioOutput:
        fields = {{QStringLiteral("deviceUID"), a.deviceUID}, {QStringLiteral("name"), a.name}};
        break;
    case K::snippet:
        fields = {{QStringLiteral("text"), a.text}};
        break;
    // encodePage encodes the tiles, and their actions come back to this function, so the contents
    // of a folder are written with it.
    case K::folder:
        fields = {{QStringLiteral("tiles"), encodePage(a.tiles)}};
        break;
    }
    return oneCase(actionCaseName(a.kind), fields);
}

QJsonArray encodePage(const Page& page)
{
    QJsonArray tiles;
    for (const Tile& tile : page)
        tiles.append(encode(tile));
    return tiles;
}

std::optional<Tile> decodeTile(const QJsonValue& value, DecodingError* error)
{
    // Does not go through run, which would default-construct a Tile and draw a random id just to
    // replace it. appendTile adds exactly one tile when it succeeds, so first() is valid after the
    // check.
    Reader reader(error);
    QList<Tile> one;
    if (!reader.appendTile(value, one))
        return std::nullopt;
    return one.first();
}

std::optional<TileAddress> decodeAddress(const QJsonValue& value, DecodingError* error)
{
    return run<TileAddress>(value, error, &Reader::address);
}

std::optional<TileIcon> decodeIcon(const QJsonValue& value, DecodingError* error)
{
    return run<TileIcon>(value, error, &Reader::icon);
}

std::optional<TileAction> decodeAction(const QJsonValue& value, DecodingError* error)
{
    return run<TileAction>(value, error, &Reader::action);
}

std::optional<Page> decodePage(const QJsonValue& value, DecodingError* error)
{
    // One bad tile fails the page as a whole. The error then tells where it lies:
    // "3.action.folder.tiles.0.label" is the label of the first tile in the folder at slot 3.
    return run<Page>(value, error, &Reader::page);
}

}  // namespace TileJson
