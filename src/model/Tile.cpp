/*
 * Builds and compares the tagged records behind a tile and derives the text shown for them. A
 * factory sets a kind and that kind's fields, equality reads only those fields, and defaultLabel
 * and tooltipDescription switch on the same kind to turn them into words. Both rely on the
 * TileText helpers, which count and cut by grapheme cluster instead of by code unit. A new action
 * kind therefore needs its own case in the equality, the label and the tooltip.
 */
#include "model/Tile.h"

#include "platform/Applications.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QHashFunctions>
#include <QTextBoundaryFinder>
#include <QUrl>

// ---- TileIcon ---------------------------------------------------------------------------

TileIcon TileIcon::symbol(const QString& name, const QString& hexColor)
{
    TileIcon icon;
    icon.kind = Kind::symbol;
    icon.name = name;
    icon.hexColor = hexColor;
    return icon;
}

TileIcon TileIcon::custom(const QString& fileName)
{
    TileIcon icon;
    icon.kind = Kind::custom;
    icon.fileName = fileName;
    return icon;
}

TileIcon TileIcon::builder(const QString& bgHex, const QString& iconName)
{
    TileIcon icon;
    icon.kind = Kind::builder;
    icon.bgHex = bgHex;
    icon.iconName = iconName;
    return icon;
}

bool operator==(const TileIcon& a, const TileIcon& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    // No payload belongs to this kind, so matching kinds are enough.
    case TileIcon::Kind::auto_:
        return true;
    case TileIcon::Kind::symbol:
        return a.name == b.name && a.hexColor == b.hexColor;
    case TileIcon::Kind::custom:
        return a.fileName == b.fileName;
    case TileIcon::Kind::builder:
        return a.bgHex == b.bgHex && a.iconName == b.iconName;
    }
    return false;
}

// ---- TileAction factories -------------------------------------------------------------------

namespace {
// Starts from the member defaults, so whatever a factory does not set stays an empty text or list,
// volumeUp or false.
TileAction ofKind(TileAction::Kind kind)
{
    TileAction action;
    action.kind = kind;
    return action;
}
}  // namespace

TileAction TileAction::launchApp(const QString& path)
{
    TileAction a = ofKind(Kind::launchApp);
    a.path = path;
    return a;
}

TileAction TileAction::openFile(const QString& path)
{
    TileAction a = ofKind(Kind::openFile);
    a.path = path;
    return a;
}

TileAction TileAction::openURL(const QString& urlString)
{
    TileAction a = ofKind(Kind::openURL);
    a.urlString = urlString;
    return a;
}

TileAction TileAction::playPlaylist(const QString& name)
{
    TileAction a = ofKind(Kind::playPlaylist);
    a.name = name;
    return a;
}

TileAction TileAction::playAlbum(const QString& name, const QString& artist)
{
    TileAction a = ofKind(Kind::playAlbum);
    a.name = name;
    a.artist = artist;
    return a;
}

TileAction TileAction::nowPlaying()
{
    return ofKind(Kind::nowPlaying);
}

TileAction TileAction::systemAction(SystemAction action)
{
    TileAction a = ofKind(Kind::systemAction);
    a.action = action;
    return a;
}

TileAction TileAction::runShortcut(const QString& name)
{
    TileAction a = ofKind(Kind::runShortcut);
    a.name = name;
    return a;
}

TileAction TileAction::runScript(const QString& source, bool isAppleScript)
{
    TileAction a = ofKind(Kind::runScript);
    a.source = source;
    a.isAppleScript = isAppleScript;
    return a;
}

TileAction TileAction::sequence(const QList<TileAction>& steps)
{
    TileAction a = ofKind(Kind::sequence);
    // Steps are full TileActions, so a sequence may hold another sequence. QList shares its data
    // on copy, so taking the list over is cheap.
    a.steps = steps;
    return a;
}

TileAction TileAction::connectBluetooth(const QString& address, const QString& name)
{
    TileAction a = ofKind(Kind::connectBluetooth);
    a.address = address;
    a.name = name;
    return a;
}

TileAction TileAction::audioOutput(const QString& deviceUID, const QString& name)
{
    TileAction a = ofKind(Kind::audioOutput);
    a.deviceUID = deviceUID;
    a.name = name;
    return a;
}

TileAction TileAction::snippet(const QString& text)
{
    TileAction a = ofKind(Kind::snippet);
    a.text = text;
    return a;
}

TileAction TileAction::folder(const QList<Tile>& tiles)
{
    TileAction a = ofKind(Kind::folder);
    a.tiles = tiles;
    return a;
}

bool operator==(const TileAction& a, const TileAction& b)
{
    using K = TileAction::Kind;
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case K::launchApp:
    case K::openFile:
        return a.path == b.path;
    case K::openURL:
        return a.urlString == b.urlString;
    case K::playPlaylist:
    case K::runShortcut:
        return a.name == b.name;
    case K::playAlbum:
        return a.name == b.name && a.artist == b.artist;
    case K::nowPlaying:
        return true;
    case K::systemAction:
        return a.action == b.action;
    case K::runScript:
        return a.source == b.source && a.isAppleScript == b.isAppleScript;
    // Comes back to this operator for the steps, so nested sequences are compared to their full
    // depth.
    case K::sequence:
        return a.steps == b.steps;
    // The name counts as well as the address: one device saved under two names gives two unequal
    // actions.
    case K::connectBluetooth:
        return a.address == b.address && a.name == b.name;
    case K::audioOutput:
        return a.deviceUID == b.deviceUID && a.name == b.name;
    case K::snippet:
        return a.text == b.text;
    // Goes through Tile's equality, which includes ids, so folders whose tiles look alike but have
    // different ids are unequal.
    case K::folder:
        return a.tiles == b.tiles;
    }
    return false;
}

bool operator==(const Tile& a, const Tile& b)
{
    // Two freshly made empty tiles differ here because their ids differ; use isEmpty() to ask
    // about content alone.
    return a.id == b.id && a.label == b.label && a.icon == b.icon && a.action == b.action;
}

size_t qHash(const TileAddress& address, size_t seed)
{
    // Hashes the presence of child apart from its value, so slot (1, 2) feeds in false, 0 and the
    // first tile in its folder feeds in true, 0. Fields used here must stay within those equality
    // compares, or equal addresses could hash differently.
    return qHashMulti(seed, address.page, address.index, address.child.has_value(), address.child.value_or(0));
}

// ---- Texts ----------------------------------------------------------------------------------

namespace TileText {
namespace {

// Testing a single UTF-16 unit is enough, as none of these newlines needs a surrogate pair.
bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

}  // namespace

QStringList splitLines(const QString& text)
{
    // CR LF yields an empty piece between CR and LF, which is dropped like every empty piece,
    // so it counts as one newline.
    QStringList lines;
    // Index of the first unit of the current piece. In "a\n\nb" the newline at 1 ends "a" and
    // moves start to 2, the newline at 2 finds nothing to add and moves it to 3, and "b" is added
    // after the loop.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!isNewline(text.at(i)))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    // A text that ends in a newline has start equal to n here and gains no empty last line.
    if (n > start)
        lines.append(text.mid(start));
    return lines;
}

QString trimSpacesAndTabs(const QString& text)
{
    return platform::trimSpacesAndTabs(text);
}

int characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and stops at the end of each cluster, so the number of stops is the
    // number of characters: "e" with a combining accent followed by "x" is three code units but
    // counts 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftCharacters(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    // A character spans at least one code unit, so a short text needs no walk.
    if (text.size() <= count)
        return text;
    // Walks cluster by cluster so that a surrogate pair or a combining mark is not split. For "e"
    // plus a combining accent plus "xy" and a count of 2, the stops are 2 and 3, and the first
    // three code units are returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before count characters were found, so it is short enough as a whole.
        if (next == -1)
            return text;
        position = next;
    }
    return text.left(position);
}

namespace {
// The text itself when it has at most `limit` characters, else its first `limit` and "…".
QString cut(const QString& text, int limit)
{
    // Code units are at least as many as characters, so this settles short texts without a walk.
    if (text.size() <= limit)
        return text;
    const QString head = leftCharacters(text, limit);
    // More code units than the limit but not more characters: nothing was cut off, so no ellipsis
    // is added. A plain line of 50 letters with limit 44 does go on, and comes out as 44 letters
    // and the ellipsis.
    if (head.size() == text.size())
        return text;
    return head + QChar(0x2026);
}
}  // namespace

QString firstLine(const QString& text)
{
    // Lines holding only spaces or tabs are passed over, so a blank line followed by an indented
    // "Hello" gives "Hello". A text with no other content gives an empty string, which callers
    // replace with a fixed word.
    for (const QString& piece : splitLines(text)) {
        const QString trimmed = trimSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            return cut(trimmed, 44);
    }
    return QString();
}

std::optional<QUrl> parsedURL(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}  // namespace TileText

// ---- Labels ---------------------------------------------------------------------------------

namespace {

QString withoutTrailingSlashes(const QString& path)
{
    // Stops at length 1 so that the root path survives: "/opt/app/" becomes "/opt/app", while
    // "///" becomes "/".
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.left(end);
}

QString lastComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    // The root has no component after its slash; without this case the label would be empty.
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // With no slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// Removes the last extension; a name that only starts with a dot (".profile") has none.
QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Also keeps a name that ends in a dot. Only the last extension goes: "archive.tar.gz" becomes
    // "archive.tar".
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

QString applicationLabel(const QString& path)
{
    // A desktop entry's file name is often not the application's name, so the Applications service
    // is asked first. An empty answer falls through to the file name, as for other paths:
    // "/usr/share/applications/foo.desktop" gives "foo".
    if (path.endsWith(QLatin1String(".desktop"))) {
        const QString name = platform::service<platform::Applications>().displayName(path);
        if (!name.isEmpty())
            return name;
    }
    return withoutExtension(lastComponent(path));
}

// The host when the text parses as a URL with an authority ("https://example.com/a",
// "ftp://[::1]/"), else the whole text: a mail link, a bare word or a host without a scheme
// ("example.com" is only a path to a URL parser) and what does not parse are shown as written.
// The host comes as the parser gives it, in lower case.
QString urlLabel(const QString& urlString)
{
    const auto url = TileText::parsedURL(urlString);
    const QString host = url ? url->host() : QString();
    return host.isEmpty() ? urlString : host;
}

QString snippetCaption(const QString& text)
{
    // Unlike firstLine, only the first non-empty piece is considered: if it holds just spaces or
    // tabs, the caption is "Snippet" even when later lines have text.
    const QStringList lines = TileText::splitLines(text);
    const QString first = lines.isEmpty() ? QString() : TileText::trimSpacesAndTabs(lines.first());
    if (first.isEmpty())
        return QStringLiteral("Snippet");
    // Captions get 18 characters, against 44 for the tooltip's line.
    return TileText::cut(first, 18);
}

}  // namespace

QString TileAction::defaultLabel() const
{
    // Names are returned as stored for playlists, albums and shortcuts, so an empty name gives an
    // empty label there; the two device kinds have a fallback word.
    switch (kind) {
    case Kind::launchApp:
        return applicationLabel(path);
    case Kind::openFile:
        return lastComponent(path);
    case Kind::openURL:
        return urlLabel(urlString);
    case Kind::playPlaylist:
    case Kind::playAlbum:
    case Kind::runShortcut:
        return name;
    case Kind::nowPlaying:
        return QStringLiteral("Now Playing");
    case Kind::systemAction:
        return SystemActions::title(action);
    case Kind::runScript:
        return QStringLiteral("Script");
    case Kind::sequence:
        return QStringLiteral("Scene");
    case Kind::connectBluetooth:
        return name.isEmpty() ? QStringLiteral("Bluetooth") : name;
    case Kind::audioOutput:
        return name.isEmpty() ? QStringLiteral("Output") : name;
    case Kind::snippet:
        return snippetCaption(text);
    case Kind::folder:
        return QStringLiteral("Folder");
    }
    return QString();
}

QString TileAction::tooltipDescription() const
{
    // Gives more than the label where the record holds more: an album's artist, a script's or
    // snippet's first non-blank line, a sequence's steps, a folder's size. The other kinds repeat
    // the label or vary only its fallback word.
    switch (kind) {
    case Kind::launchApp:
    case Kind::openFile:
    case Kind::openURL:
    case Kind::systemAction:
        return defaultLabel();
    case Kind::playPlaylist:
    case Kind::runShortcut:
        return name;
    case Kind::playAlbum:
        // The dash is added only with an artist, so an album without one does not end in a
        // dangling separator.
        return artist.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + artist;
    case Kind::nowPlaying:
        return QStringLiteral("Now Playing");
    case Kind::runScript: {
        const QString line = TileText::firstLine(source);
        return line.isEmpty() ? QStringLiteral("Script") : line;
    }
    case Kind::sequence: {
        if (steps.isEmpty())
            return QStringLiteral("Scene");
        QStringList labels;
        // Uses the steps' short labels instead of their tooltips, so a nested sequence shows as
        // "Scene" and the text does not grow with depth.
        for (qsizetype i = 0; i < steps.size() && i < 3; ++i)
            labels.append(steps.at(i).defaultLabel());
        QString result = labels.join(QStringLiteral(", "));
        // Marks steps beyond the three listed: volume up, volume down, mute and lock give "Volume
        // Up, Volume Down, Mute Toggle" and an ellipsis, while exactly three steps give none.
        if (steps.size() >= 4)
            result += QChar(0x2026);
        return result;
    }
    case Kind::connectBluetooth:
        return name.isEmpty() ? QStringLiteral("Bluetooth device") : name;
    case Kind::audioOutput:
        return name.isEmpty() ? QStringLiteral("Audio output") : name;
    case Kind::snippet: {
        const QString line = TileText::firstLine(text);
        return line.isEmpty() ? QStringLiteral("Snippet") : line;
    }
    case Kind::folder:
        // Only the singular needs its own text; an empty folder reads "Folder, 0 tiles".
        if (tiles.size() == 1)
            return QStringLiteral("Folder, 1 tile");
        return QStringLiteral("Folder, %1 tiles").arg(tiles.size());
    }
    return QString();
}
