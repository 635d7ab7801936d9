/*
 * Controls the Music app by building AppleScript text, running it through osascript and parsing
 * what it prints. Queries use fixed scripts whose output is split on linefeeds by the static parse
 * functions, so script and parser must agree on line order and separators. Commands that take
 * names or paths are glued together from script pieces, each piece ending or starting inside an
 * open string literal, with names passed through escaped() first. Commands return nothing, so a
 * script that fails goes unnoticed by the caller.
 */
#include "platform/ToolMusicPlayer.h"

#include "platform/ProcessUtil.h"
#include "platform/Text.h"

#include <QSet>

namespace platform {
namespace {

const QString kOsascript = QStringLiteral("/usr/bin/osascript");

QString run(const QString& script)
{
    return ProcessUtil::capture(kOsascript, {QStringLiteral("-e"), script});
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Strips line breaks at both ends but leaves spaces and inner breaks: "\n A \n" becomes " A ".
// Text made only of line breaks becomes empty, because begin stops at end.
QString trimNewlines(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isNewline(text.at(begin)))
        ++begin;
    while (end > begin && isNewline(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The state is read outside the try block, so it is still reported when there is no current track;
// the three other lines are then empty but present, which keeps the count parseNowPlaying()
// expects. Every state other than playing is reported as paused.
const QString kNowPlayingScript = QStringLiteral(R"AS(tell application "Music"
    if player state is playing then
        set st to "playing"
    else
        set st to "paused"
    end if
    try
        set tn to name of current track
        set ar to artist of current track
        set dbid to (database ID of current track) as text
    on error
        set tn to ""
        set ar to ""
        set dbid to ""
    end try
end tell
return st & linefeed & tn & linefeed & ar & linefeed & dbid)AS");

// Ends inside the quotes of the file path, which the caller appends. The picture is fetched before
// the file is opened, so a track without artwork stops the script with the file untouched.
const QString kNowPlayingArtworkPiece = QStringLiteral(R"AS(tell application "Music"
    set theData to raw data of artwork 1 of current track
end tell
set f to open for access POSIX file ")AS");

// Setting eof to 0 empties an existing file first; otherwise a smaller picture would leave the
// tail of the larger one behind it.
const QString kArtworkClosingPiece = QStringLiteral(R"AS(" with write permission
set eof f to 0
write theData to f
close access f)AS");

// Each list has one item per track in the same order, so line i of every section describes the
// same track. The delimiter must be set before the lists are turned into text, since it is what
// puts each item on its own line.
const QString kAlbumsScript = QStringLiteral(R"AS(tell application "Music"
    set albs to album of every track of library playlist 1
    set aarts to album artist of every track of library playlist 1
    set tarts to artist of every track of library playlist 1
end tell
set AppleScript's text item delimiters to linefeed
return (albs as text) & linefeed & "===SEP===" & linefeed & (aarts as text) & linefeed & "===SEP===" & linefeed & (tarts as text))AS");

const QString kAlbumsOneSectionScript = QStringLiteral(R"AS(tell application "Music"
    set albs to album of every track of library playlist 1
end tell
set AppleScript's text item delimiters to linefeed
return albs as text)AS");

// Pieces 1 and 2 set alb and art, the variables that both the artwork script and the play script
// go on to use.
const QString kAlbumPiece1 = QStringLiteral(R"AS(tell application "Music"
    set alb to ")AS");

const QString kAlbumPiece2 = QStringLiteral(R"AS("
    set art to ")AS");

// Looks for album and album artist together first, then for the album title alone, which also
// covers an empty artist. Both error lines come before the file is opened, so no file is created
// when there is nothing to write.
const QString kAlbumArtworkPiece3 = QStringLiteral(R"AS("
    set theTracks to {}
    if art is not "" then
        set theTracks to (every track of library playlist 1 whose album is alb and album artist is art)
    end if
    if (count of theTracks) is 0 then
        set theTracks to (every track of library playlist 1 whose album is alb)
    end if
    if (count of theTracks) is 0 then error "no tracks"
    set theTrack to item 1 of theTracks
    if (count of artworks of theTrack) is 0 then error "no artwork"
    set theData to raw data of artwork 1 of theTrack
end tell
set f to open for access POSIX file ")AS");

const QString kPlaylistArtworkPiece1 = QStringLiteral(R"AS(tell application "Music"
    set thePlaylist to user playlist ")AS");

// Prefers the playlist's own picture and falls back to that of its first track. Later tracks are
// not tried.
const QString kPlaylistArtworkPiece2 = QStringLiteral(R"AS("
    set theData to missing value
    if (count of artworks of thePlaylist) > 0 then
        set theData to raw data of artwork 1 of thePlaylist
    else if (count of tracks of thePlaylist) > 0 then
        set theTrack to track 1 of thePlaylist
        if (count of artworks of theTrack) > 0 then
            set theData to raw data of artwork 1 of theTrack
        end if
    end if
end tell
if theData is missing value then error "no artwork"
set f to open for access POSIX file ")AS");

// discNums and trackNums must use the same filter as theTracks, because all three are read by the
// same index. A selection sort orders the indexes in idxs by disc, then track, and leaves the
// lists alone: discs {2, 1, 1} with tracks {1, 2, 1} give idxs {3, 2, 1}. The queue playlist is
// reused and emptied first, so nothing from an earlier album remains, and shuffle is switched off
// before playing, so the sorted order is the one heard.
const QString kPlayAlbumPiece3 = QStringLiteral(R"AS("
    set theTracks to {}
    if art is not "" then
        set theTracks to (every track of library playlist 1 whose album is alb and album artist is art)
    end if
    if (count of theTracks) is 0 then
        set theTracks to (every track of library playlist 1 whose album is alb)
        set discNums to (disc number of every track of library playlist 1 whose album is alb)
        set trackNums to (track number of every track of library playlist 1 whose album is alb)
    else
        set discNums to (disc number of every track of library playlist 1 whose album is alb and album artist is art)
        set trackNums to (track number of every track of library playlist 1 whose album is alb and album artist is art)
    end if
    set n to count of theTracks
    if n is 0 then error "no tracks for album"
    set idxs to {}
    repeat with i from 1 to n
        set end of idxs to i
    end repeat
    repeat with a from 1 to n - 1
        set best to a
        repeat with b from a + 1 to n
            set bi to item best of idxs
            set ci to item b of idxs
            set bd to item bi of discNums
            set cd to item ci of discNums
            set bt to item bi of trackNums
            set ct to item ci of trackNums
            if (cd < bd) or (cd = bd and ct < bt) then set best to b
        end repeat
        if best is not a then
            set tmp to item a of idxs
            set item a of idxs to item best of idxs
            set item best of idxs to tmp
        end if
    end repeat
    if not (exists user playlist "Pallavoro Queue") then
        make new user playlist with properties {name:"Pallavoro Queue"}
    end if
    set q to user playlist "Pallavoro Queue"
    delete every track of q
    repeat with i from 1 to n
        duplicate (item (item i of idxs) of theTracks) to q
    end repeat
    set shuffle enabled to false
    play q
end tell)AS");

}  // namespace

QString ToolMusicPlayer::escaped(const QString& name)
{
    QString text = name;
    // Backslashes must go first. In the other order, the backslash put before a quote would itself
    // be doubled, and the quote would end the literal.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return text;
}

bool ToolMusicPlayer::isRunning()
{
    // Asking this way does not launch the app.
    return run(QStringLiteral("application \"Music\" is running")).trimmed() == QLatin1String("true");
}

std::optional<NowPlayingInfo> ToolMusicPlayer::parseNowPlaying(const QString& output)
{
    QStringList lines = output.split(QLatin1Char('\n'));
    // A trailing linefeed only adds a fifth, empty piece, which is ignored:
    // "playing\nSong\nBand\n42\n" splits into five. "paused\n\n\n" still has four, so a missing
    // track gives an answer with empty fields, not nullopt.
    if (lines.size() < 4)
        return std::nullopt;
    for (QString& line : lines)
        line = platform::trimSpacesAndTabs(line);
    return NowPlayingInfo{lines.at(0) == QLatin1String("playing"), lines.at(1), lines.at(2), lines.at(3)};
}

std::optional<NowPlayingInfo> ToolMusicPlayer::nowPlaying()
{
    return parseNowPlaying(run(kNowPlayingScript));
}

void ToolMusicPlayer::saveNowPlayingArtwork(const QString& path)
{
    run(kNowPlayingArtworkPiece + path + kArtworkClosingPiece);
}

// Blank lines are dropped, while order and repeated names are kept.
QStringList ToolMusicPlayer::parsePlaylists(const QString& output)
{
    QStringList names;
    for (const QString& piece : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = platform::trimSpacesAndTabs(piece);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList ToolMusicPlayer::playlists()
{
    // The three -e arguments are lines of one script, so pls and the delimiter set by the earlier
    // lines still hold in the last.
    return parsePlaylists(ProcessUtil::capture(
        kOsascript, {QStringLiteral("-e"), QStringLiteral("tell application \"Music\" to set pls to name of user playlists"),
                     QStringLiteral("-e"), QStringLiteral("set AppleScript's text item delimiters to linefeed"),
                     QStringLiteral("-e"), QStringLiteral("pls as text")}));
}

QList<AlbumEntry> ToolMusicPlayer::parseAlbums(const QString& output)
{
    const QString text = trimNewlines(output);
    if (text.isEmpty())
        return {};
    const QStringList sections = text.split(QStringLiteral("\n===SEP===\n"));
    const QStringList albums = sections.at(0).split(QLatin1Char('\n'));
    const QStringList albumArtists = sections.size() > 1 ? sections.at(1).split(QLatin1Char('\n')) : QStringList();
    const QStringList trackArtists = sections.size() > 2 ? sections.at(2).split(QLatin1Char('\n')) : QStringList();
    // Artists are used only if all three sections have the same number of lines. With 3 albums and
    // 2 album artists, a line could belong to the wrong track, so every entry is left without an
    // artist. Output with a single section takes this path too.
    const bool aligned = albumArtists.size() == albums.size() && trackArtists.size() == albums.size();

    QList<AlbumEntry> entries;
    QSet<QString> seen;
    for (qsizetype i = 0; i < albums.size(); ++i) {
        const QString name = platform::trimSpacesAndTabs(albums.at(i));
        if (name.isEmpty())
            continue;
        const QString albumArtist = aligned ? platform::trimSpacesAndTabs(albumArtists.at(i)) : QString();
        const QString trackArtist = aligned ? platform::trimSpacesAndTabs(trackArtists.at(i)) : QString();
        // The separator keeps pairs apart that would otherwise join to the same text, such as "ab"
        // + "c" and "a" + "bc". Case is ignored and the first spelling is kept. The track artist
        // is left out of the key, so an album with no album artist becomes one entry showing its
        // first track's artist.
        const QString key = name.toLower() + QChar(0x1F) + albumArtist.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        entries.append({name, albumArtist.isEmpty() ? trackArtist : albumArtist});
    }
    return entries;
}

QList<AlbumEntry> ToolMusicPlayer::albums()
{
    QList<AlbumEntry> entries = parseAlbums(run(kAlbumsScript));
    // An empty result may mean that the three-list script failed, so the album titles are asked
    // for alone; those entries carry no artist. An empty library also runs both scripts.
    if (entries.isEmpty())
        entries = parseAlbums(run(kAlbumsOneSectionScript));
    return entries;
}

void ToolMusicPlayer::saveAlbumArtwork(const QString& album, const QString& artist, const QString& path)
{
    run(kAlbumPiece1 + escaped(album) + kAlbumPiece2 + escaped(artist) + kAlbumArtworkPiece3 + path
        + kArtworkClosingPiece);
}

void ToolMusicPlayer::savePlaylistArtwork(const QString& playlist, const QString& path)
{
    run(kPlaylistArtworkPiece1 + escaped(playlist) + kPlaylistArtworkPiece2 + path + kArtworkClosingPiece);
}

void ToolMusicPlayer::playAlbum(const QString& album, const QString& artist)
{
    // An empty artist is valid: the script then matches by album title alone.
    run(kAlbumPiece1 + escaped(album) + kAlbumPiece2 + escaped(artist) + kPlayAlbumPiece3);
}

void ToolMusicPlayer::playPlaylist(const QString& name)
{
    run(QStringLiteral("tell application \"Music\" to play user playlist \"") + escaped(name) + QLatin1Char('"'));
}

void ToolMusicPlayer::playPause()
{
    run(QStringLiteral("tell application \"Music\" to playpause"));
}

void ToolMusicPlayer::nextTrack()
{
    run(QStringLiteral("tell application \"Music\" to next track"));
}

void ToolMusicPlayer::previousTrack()
{
    run(QStringLiteral("tell application \"Music\" to previous track"));
}

}  // namespace platform
