#pragma once

#include "model/SystemAction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QUrl>
#include <optional>

struct Tile;

// How a tile is drawn.
struct TileIcon {
    // `auto` is a C++ keyword, hence the trailing underscore.
    enum class Kind { auto_, symbol, custom, builder };

    Kind kind = Kind::auto_;
    QString name;      // symbol
    QString hexColor;  // symbol
    QString fileName;  // custom
    QString bgHex;     // builder
    QString iconName;  // builder

    static TileIcon automatic() { return {}; }
    static TileIcon symbol(const QString& name, const QString& hexColor);
    static TileIcon custom(const QString& fileName);
    static TileIcon builder(const QString& bgHex, const QString& iconName);

    // Same case with equal payload texts; fields of other cases are not looked at.
    friend bool operator==(const TileIcon& a, const TileIcon& b);
};

// What a click on a tile runs. A tagged record: only the fields of `kind` carry meaning,
// the others stay empty (the factories below guarantee that).
struct TileAction {
    enum class Kind {
        launchApp,
        openFile,
        openURL,
        playPlaylist,
        playAlbum,
        nowPlaying,
        systemAction,
        runShortcut,
        runScript,
        sequence,
        connectBluetooth,
        audioOutput,
        snippet,
        folder,
    };

    Kind kind = Kind::nowPlaying;
    QString path;                               // launchApp, openFile
    QString urlString;                          // openURL
    QString name;                               // playPlaylist, playAlbum, runShortcut, connectBluetooth, audioOutput
    QString artist;                             // playAlbum
    SystemAction action = SystemAction::volumeUp;  // systemAction
    QString source;                             // runScript
    bool isAppleScript = false;                 // runScript
    QList<TileAction> steps;                    // sequence
    QString address;                            // connectBluetooth
    QString deviceUID;                          // audioOutput
    QString text;                               // snippet
    QList<Tile> tiles;                          // folder

    static TileAction launchApp(const QString& path);
    static TileAction openFile(const QString& path);
    static TileAction openURL(const QString& urlString);
    static TileAction playPlaylist(const QString& name);
    static TileAction playAlbum(const QString& name, const QString& artist);
    static TileAction nowPlaying();
    static TileAction systemAction(SystemAction action);
    static TileAction runShortcut(const QString& name);
    static TileAction runScript(const QString& source, bool isAppleScript);
    static TileAction sequence(const QList<TileAction>& steps);
    static TileAction connectBluetooth(const QString& address, const QString& name);
    static TileAction audioOutput(const QString& deviceUID, const QString& name);
    static TileAction snippet(const QString& text);
    static TileAction folder(const QList<Tile>& tiles);

    bool isFolder() const { return kind == Kind::folder; }

    // The short name shown for a tile whose label is empty.
    QString defaultLabel() const;
    // The longer text of the tile's tooltip.
    QString tooltipDescription() const;

    // Same case and equal fields of that case (lists element by element).
    friend bool operator==(const TileAction& a, const TileAction& b);
};

// One slot of a page. Every slot holds a tile; an empty slot holds a tile without action.
struct Tile {
    QUuid id = QUuid::createUuid();
    QString label;
    TileIcon icon;
    std::optional<TileAction> action;

    // A new empty tile: fresh id, empty label, automatic icon, no action.
    Tile() = default;
    Tile(const QString& label, const TileIcon& icon, const std::optional<TileAction>& action)
        : label(label), icon(icon), action(action) {}
    // A tile that keeps a known id (reading a file); makes no fresh one.
    Tile(const QUuid& id, const QString& label, const TileIcon& icon, const std::optional<TileAction>& action)
        : id(id), label(label), icon(icon), action(action) {}

    bool isEmpty() const { return !action.has_value(); }
    bool isFolder() const { return action && action->isFolder(); }

    // All four fields, the id included.
    friend bool operator==(const Tile& a, const Tile& b);
};

// Where a tile stands: a page slot, or a position inside the folder at that slot.
struct TileAddress {
    int page = 0;
    int index = 0;
    std::optional<int> child;

    friend bool operator==(const TileAddress& a, const TileAddress& b) = default;
};

size_t qHash(const TileAddress& address, size_t seed = 0);

using Page = QList<Tile>;
using Pages = QList<Page>;
// One optional name per page; absent means "Page " and its 1-based number is shown.
using PageNames = QList<std::optional<QString>>;

namespace TileText {
// The newline set of the deck's texts: LF, VT, FF, CR, NEL, LS, PS; CR LF counts as one.
// Empty pieces are dropped.
QStringList splitLines(const QString& text);
// Removes spaces and tabs (Unicode space separators and the tab) from both ends.
QString trimSpacesAndTabs(const QString& text);
// Number of user-perceived characters (grapheme clusters).
int characterCount(const QString& text);
// The first `count` user-perceived characters.
QString leftCharacters(const QString& text, int count);
// The first non-blank line, cut to 44 characters with "…" appended when longer.
QString firstLine(const QString& text);
// "Parses as a URL", the one reading of it for labels and for opening: the non-empty text in
// the parser's tolerant mode, which percent-encodes stray characters in a path or query
// ("https://example.com/a b" parses) but refuses a host no host may be ("http://exa mple.com").
std::optional<QUrl> parsedURL(const QString& text);
}  // namespace TileText
