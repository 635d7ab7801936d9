// The script-driven music player (exact scripts through a fake process runner, parsing of the
// app's answers) and the bridge's own rules over any player (artwork files, album order,
// one now-playing artwork read at a time).
#include "actions/MusicBridge.h"
#include "platform/Services.h"
#include "platform/ToolMusicPlayer.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeProcessRunner.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

using platform::FakeMusicPlayer;
using platform::FakeProcessRunner;
using platform::ToolMusicPlayer;

// Both types serve as data table columns, in exactScripts_data() and artworkFiles_data(). The
// macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::function<void(ToolMusicPlayer&)>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

const QString osascript = QStringLiteral("/usr/bin/osascript");
// Stands between name and artist in an album key. A control character is used, so ordinary
// punctuation in a title does not split it.
const QChar US(0x1F);

// Joins with line feeds and adds none at the end, so {"a", "b"} gives "a\nb". The expected scripts
// depend on this: a piece may stop inside an open string literal, the name or path is appended on
// the same line, and the next piece starts with the closing quote.
QString lines(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* l : list)
        out.append(QString::fromUtf8(l));
    return out.join(QLatin1Char('\n'));
}

// Common tail of the artwork scripts, appended right after the path; its first character closes
// the path's literal. Setting the end of file to 0 before writing matters when the file exists
// already: a shorter picture would otherwise keep the last bytes of a longer one.
const QString artworkClosing = lines({
    "\" with write permission",
    "set eof f to 0",
    "write theData to f",
    "close access f",
});

// Where an AppleScript string literal that starts at `from` is closed: the first double quote
// that no backslash escapes.
qsizetype literalEnd(const QString& script, qsizetype from)
{
    for (qsizetype i = from; i < script.size(); ++i) {
        // Skips the character after a backslash, whatever it is. In a\"b" the backslash at 1 hides
        // the quote at 2, so the result is 4; in c\\" the second backslash is the one skipped and
        // the quote at 3 closes. The result is -1 if the literal is never closed.
        if (script.at(i) == QLatin1Char('\\'))
            ++i;
        else if (script.at(i) == QLatin1Char('"'))
            return i;
    }
    return -1;
}

// A real picture that decodes, made in memory. PNG is lossless, so a test can recognise a picture
// by comparing one pixel with the colour it asked for.
QByteArray pngBytes(Qt::GlobalColor color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Two kinds of test share this fixture. Those on ToolMusicPlayer call it directly and look at what
// reached the fake runner or at what its parsers return. Those on MusicBridge call installFake()
// first and wait with QTRY_ macros, because the bridge answers through completions that arrive
// later.
class MusicBridgeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    // This pointer and the next only borrow: the service registry owns both fakes, and cleanup()
    // ends their life. fake_ is valid only in a test that has called installFake().
    FakeProcessRunner* runner_ = nullptr;
    FakeMusicPlayer* fake_ = nullptr;

    // Called by the tests that go through the bridge, before their first MusicBridge call. The
    // returned reference is for setting up answers; the same object stays reachable through fake_.
    FakeMusicPlayer& installFake()
    {
        auto fake = std::make_unique<FakeMusicPlayer>();
        fake_ = fake.get();
        platform::installService<platform::MusicPlayer>(std::move(fake));
        return *fake_;
    }

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto runner = std::make_unique<FakeProcessRunner>();
        runner_ = runner.get();
        platform::installService<platform::ProcessRunner>(std::move(runner));
    }
    void cleanup()
    {
        // The order counts. Work on the global pool may outlive the test that started it, so it
        // has to end before the services it could call are removed, and the environment with its
        // data directory goes last.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::MusicPlayer>();
        platform::resetService<platform::ProcessRunner>();
        env_.reset();
    }

    void albumEntryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::newRow("name and artist") << QStringLiteral("Blue") + US + QStringLiteral("Ada") << "Blue" << "Ada";
        QTest::newRow("no separator") << "Just A Name" << "Just A Name" << "";
        // Only the part up to the second separator counts as the artist, so "Lovelace" is dropped
        // rather than joined to "Ada".
        QTest::newRow("artist holding a separator is cut")
            << QStringLiteral("Blue") + US + QStringLiteral("Ada") + US + QStringLiteral("Lovelace") << "Blue" << "Ada";
        QTest::newRow("empty") << "" << "" << "";
    }
    void albumEntryKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, artist);
        const AlbumEntry entry = AlbumEntry::fromKey(key);
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.artist, artist);
        // The entry must survive a trip through its own key. The key text itself need not: the row
        // with two separators comes back as Blue and Ada, and from then on its key is the shorter
        // one.
        QCOMPARE(AlbumEntry::fromKey(entry.key()), entry);
        QCOMPARE((AlbumEntry{QStringLiteral("Blue"), QStringLiteral("Ada")}).key(), QStringLiteral("Blue") + US + QStringLiteral("Ada"));
    }

    // Every command the tool player sends, argument by argument.
    void exactScripts_data()
    {
        // The command is a function, so one test body can run any method of the player with any
        // arguments. The second column holds the whole argument list, and a changed space in a
        // script is enough to fail the row.
        QTest::addColumn<std::function<void(ToolMusicPlayer&)>>("command");
        QTest::addColumn<QStringList>("arguments");

        const QString e = QStringLiteral("-e");
        // The answer has four lines: state, track, artist and database ID. The try block keeps
        // that number when there is no current track, giving "paused" and three empty lines, which
        // parseNowPlaying() still accepts as an answer.
        QTest::newRow("now playing")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.nowPlaying(); })
            << QStringList{e, lines({
                                  "tell application \"Music\"",
                                  "    if player state is playing then",
                                  "        set st to \"playing\"",
                                  "    else",
                                  "        set st to \"paused\"",
                                  "    end if",
                                  "    try",
                                  "        set tn to name of current track",
                                  "        set ar to artist of current track",
                                  "        set dbid to (database ID of current track) as text",
                                  "    on error",
                                  "        set tn to \"\"",
                                  "        set ar to \"\"",
                                  "        set dbid to \"\"",
                                  "    end try",
                                  "end tell",
                                  "return st & linefeed & tn & linefeed & ar & linefeed & dbid",
                              })};
        // There is no try block here, so a track without artwork stops the script with an error.
        // The data is read before the file is opened, which means that such a failure leaves the
        // file as it was.
        QTest::newRow("now playing artwork")
            << std::function<void(ToolMusicPlayer&)>(
                   [](ToolMusicPlayer& p) { p.saveNowPlayingArtwork(QStringLiteral("/data/dir/nowplaying-art.png")); })
            << QStringList{e, lines({
                                  "tell application \"Music\"",
                                  "    set theData to raw data of artwork 1 of current track",
                                  "end tell",
                                  "set f to open for access POSIX file \"",
                              }) + QStringLiteral("/data/dir/nowplaying-art.png")
                                  + artworkClosing};
        // Three -e arguments form one script of three lines, so pls is still known in the last
        // one. The delimiter has to be set before the list is turned into text, or the names would
        // not stand on lines of their own.
        QTest::newRow("playlists")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.playlists(); })
            << QStringList{e, QStringLiteral("tell application \"Music\" to set pls to name of user playlists"), e,
                           QStringLiteral("set AppleScript's text item delimiters to linefeed"), e,
                           QStringLiteral("pls as text")};
        // Shared by the album artwork and play album rows. Escaping happens twice in this source,
        // once for C++ and once for AppleScript: the album AC\DC "Live" must appear in the script
        // as AC\\DC \"Live\".
        const QString albumHead = lines({
                                      "tell application \"Music\"",
                                      "    set alb to \"",
                                  })
                                  + QStringLiteral("AC\\\\DC \\\"Live\\\"") + lines({"\"", "    set art to \""})
                                  + QStringLiteral("Band \\\"X\\\"");
        // The search goes by album and album artist first, then by album alone if that finds
        // nothing or the artist is empty. The second search is needed for entries whose artist
        // parseAlbums() took from a track: no track has that name as its album artist. Each error
        // is raised before the file is opened.
        QTest::newRow("album artwork")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) {
                   // Quotes and a backslash in the names would end the AppleScript literals early
                   // if they were passed on as they are.
                   p.saveAlbumArtwork(QStringLiteral("AC\\DC \"Live\""), QStringLiteral("Band \"X\""),
                                      QStringLiteral("/icons/album-1.png"));
               })
            << QStringList{e, albumHead + lines({
                                              "\"",
                                              "    set theTracks to {}",
                                              "    if art is not \"\" then",
                                              "        set theTracks to (every track of library playlist 1 whose album is alb and album artist is art)",
                                              "    end if",
                                              "    if (count of theTracks) is 0 then",
                                              "        set theTracks to (every track of library playlist 1 whose album is alb)",
                                              "    end if",
                                              "    if (count of theTracks) is 0 then error \"no tracks\"",
                                              "    set theTrack to item 1 of theTracks",
                                              "    if (count of artworks of theTrack) is 0 then error \"no artwork\"",
                                              "    set theData to raw data of artwork 1 of theTrack",
                                              "end tell",
                                              "set f to open for access POSIX file \"",
                                          })
                                  + QStringLiteral("/icons/album-1.png") + artworkClosing};
        // The playlist's own artwork comes first, then that of its first track. theData starts as
        // missing value, so an empty playlist and a first track without artwork end in the same
        // error, ahead of any file access.
        QTest::newRow("playlist artwork")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) {
                   p.savePlaylistArtwork(QStringLiteral("Mix \"1\""), QStringLiteral("/icons/playlist-1.png"));
               })
            << QStringList{e, lines({
                                  "tell application \"Music\"",
                                  "    set thePlaylist to user playlist \"",
                              }) + QStringLiteral("Mix \\\"1\\\"")
                                  + lines({
                                      "\"",
                                      "    set theData to missing value",
                                      "    if (count of artworks of thePlaylist) > 0 then",
                                      "        set theData to raw data of artwork 1 of thePlaylist",
                                      "    else if (count of tracks of thePlaylist) > 0 then",
                                      "        set theTrack to track 1 of thePlaylist",
                                      "        if (count of artworks of theTrack) > 0 then",
                                      "            set theData to raw data of artwork 1 of theTrack",
                                      "        end if",
                                      "    end if",
                                      "end tell",
                                      "if theData is missing value then error \"no artwork\"",
                                      "set f to open for access POSIX file \"",
                                  })
                                  + QStringLiteral("/icons/playlist-1.png") + artworkClosing};
        // All three lists use the same filter, so item i of each belongs to one track. The loops
        // sort idxs, not the tracks, by disc and then track number. With discs {1, 2, 1} and
        // tracks {2, 1, 1}, idxs starts as {1, 2, 3}; the first pass finds item 3 lowest and swaps
        // to {3, 2, 1}, the second gives {3, 1, 2}, which plays disc 1 track 1, disc 1 track 2,
        // disc 2 track 1.
        QTest::newRow("play album")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) {
                   // The sorted tracks are copied into a queue playlist that is created once and
                   // reused. It is emptied before it is filled, or the previous album would play
                   // first, and shuffle is turned off because it would undo the sorting.
                   p.playAlbum(QStringLiteral("AC\\DC \"Live\""), QStringLiteral("Band \"X\""));
               })
            << QStringList{e, albumHead + lines({
                "\"",
                "    set theTracks to {}",
                "    if art is not \"\" then",
                "        set theTracks to (every track of library playlist 1 whose album is alb and album artist is art)",
                "    end if",
                "    if (count of theTracks) is 0 then",
                "        set theTracks to (every track of library playlist 1 whose album is alb)",
                "        set discNums to (disc number of every track of library playlist 1 whose album is alb)",
                "        set trackNums to (track number of every track of library playlist 1 whose album is alb)",
                "    else",
                "        set discNums to (disc number of every track of library playlist 1 whose album is alb and album artist is art)",
                "        set trackNums to (track number of every track of library playlist 1 whose album is alb and album artist is art)",
                "    end if",
                "    set n to count of theTracks",
                "    if n is 0 then error \"no tracks for album\"",
                "    set idxs to {}",
                "    repeat with i from 1 to n",
                "        set end of idxs to i",
                "    end repeat",
                "    repeat with a from 1 to n - 1",
                "        set best to a",
                "        repeat with b from a + 1 to n",
                "            set bi to item best of idxs",
                "            set ci to item b of idxs",
                "            set bd to item bi of discNums",
                "            set cd to item ci of discNums",
                "            set bt to item bi of trackNums",
                "            set ct to item ci of trackNums",
                "            if (cd < bd) or (cd = bd and ct < bt) then set best to b",
                "        end repeat",
                "        if best is not a then",
                "            set tmp to item a of idxs",
                "            set item a of idxs to item best of idxs",
                "            set item best of idxs to tmp",
                "        end if",
                "    end repeat",
                "    if not (exists user playlist \"Pallavoro Queue\") then",
                "        make new user playlist with properties {name:\"Pallavoro Queue\"}",
                "    end if",
                "    set q to user playlist \"Pallavoro Queue\"",
                "    delete every track of q",
                "    repeat with i from 1 to n",
                "        duplicate (item (item i of idxs) of theTracks) to q",
                "    end repeat",
                "    set shuffle enabled to false",
                "    play q",
                "end tell",
            })};
        // Each quote gains a backslash and the backslash is doubled, so the name stays a single
        // literal.
        QTest::newRow("play playlist with quotes and a backslash")
            << std::function<void(ToolMusicPlayer&)>(
                   [](ToolMusicPlayer& p) { p.playPlaylist(QStringLiteral("Say \"Hi\" \\ Bye")); })
            << QStringList{e, QStringLiteral("tell application \"Music\" to play user playlist \"Say \\\"Hi\\\" \\\\ Bye\"")};
        QTest::newRow("play pause")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.playPause(); })
            << QStringList{e, QStringLiteral("tell application \"Music\" to playpause")};
        QTest::newRow("next track")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.nextTrack(); })
            << QStringList{e, QStringLiteral("tell application \"Music\" to next track")};
        QTest::newRow("previous track")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.previousTrack(); })
            << QStringList{e, QStringLiteral("tell application \"Music\" to previous track")};
        // Asked from outside a tell block, because the question alone must not start the
        // application.
        QTest::newRow("is running")
            << std::function<void(ToolMusicPlayer&)>([](ToolMusicPlayer& p) { p.isRunning(); })
            << QStringList{e, QStringLiteral("application \"Music\" is running")};
    }
    void exactScripts()
    {
        QFETCH(std::function<void(ToolMusicPlayer&)>, command);
        QFETCH(QStringList, arguments);
        // No output is set on the runner: only what the command sends is checked here, not what it
        // makes of the answer.
        ToolMusicPlayer player;
        command(player);
        const auto calls = runner_->calls();
        // Exactly one process per command. The check also comes first because at(0) below needs an
        // entry to exist.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).executable, osascript);
        QCOMPARE(calls.at(0).arguments, arguments);
        // By now the expected list equals the one sent, so looking through it covers the real
        // scripts as well.
        for (const QString& script : arguments)
            QVERIFY2(!script.endsWith(QLatin1Char('\n')), "no script ends with a line feed");
    }

    void playlistNameEndsWithOneQuote()
    {
        ToolMusicPlayer player;
        // The hardest name to quote, as it ends with a backslash. Were that left single, it would
        // escape the closing quote and literalEnd() would return -1.
        player.playPlaylist(QStringLiteral("a \"b\" c\\"));
        // Argument 0 is "-e" and argument 1 the script. value() gives an empty string if the call
        // is not there, so the checks below fail instead of reading past the end.
        const QString script = runner_->calls().value(0).arguments.value(1);
        const QString head = QStringLiteral("tell application \"Music\" to play user playlist \"");
        QVERIFY(script.startsWith(head));
        // The name's own quotes and trailing backslash are escaped: the literal closes at the
        // script's last character, with exactly one quote.
        QCOMPARE(literalEnd(script, head.size()), script.size() - 1);
        // One closing quote was proved above; this rules out a second one right before it.
        QVERIFY(!script.endsWith(QStringLiteral("\"\"")));
    }

    void isRunningAnswer_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("running");
        // The tool ends its answer with a line feed, which must not spoil the comparison with
        // "true".
        QTest::newRow("true") << QByteArray("true\n") << true;
        QTest::newRow("false") << QByteArray("false\n") << false;
        // An empty output, as when nothing could be run, counts as not running.
        QTest::newRow("no tool") << QByteArray() << false;
    }
    void isRunningAnswer()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, running);
        runner_->setOutput(output);
        QCOMPARE(ToolMusicPlayer().isRunning(), running);
    }

    void parseNowPlaying_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("trackID");
        QTest::newRow("playing") << "playing\nSong\nAda\n4711\n" << true << true << "Song" << "Ada" << "4711";
        // Splits into "paused" and three empty fields. That is a full answer, unlike the row with
        // three lines, which is rejected even though its state, track and artist can be read.
        QTest::newRow("paused, no current track") << "paused\n\n\n" << true << false << "" << "" << "";
        QTest::newRow("trimmed of spaces and tabs") << " playing\t\n  Song \n\tAda\n 12 " << true << true << "Song" << "Ada" << "12";
        // The state is compared with its case. "Playing" is still an answer and keeps the track
        // data, but it does not count as playing.
        QTest::newRow("only exactly playing plays") << "Playing\nSong\nAda\n1" << true << false << "Song" << "Ada" << "1";
        QTest::newRow("three lines") << "playing\nSong\nAda" << false << false << "" << "" << "";
        QTest::newRow("nothing") << "" << false << false << "" << "" << "";
    }
    void parseNowPlaying()
    {
        QFETCH(QString, output);
        QFETCH(bool, answered);
        const auto info = ToolMusicPlayer::parseNowPlaying(output);
        QCOMPARE(info.has_value(), answered);
        // Rows without an answer end here; their remaining columns are only fillers.
        if (!info)
            return;
        QFETCH(bool, playing);
        QFETCH(QString, track);
        QFETCH(QString, artist);
        QFETCH(QString, trackID);
        QCOMPARE(*info, (NowPlayingInfo{playing, track, artist, trackID}));
    }

    void parsePlaylists()
    {
        // Names are trimmed and blank lines dropped, but neither order nor repeats change: "Zed"
        // stays in the list twice, since two playlists may have the same name.
        QCOMPARE(ToolMusicPlayer::parsePlaylists(QStringLiteral("Zed\n\n  Alpha \n\t \nZed\nMix 2\n")),
                 (QStringList{QStringLiteral("Zed"), QStringLiteral("Alpha"), QStringLiteral("Zed"), QStringLiteral("Mix 2")}));
        QVERIFY(ToolMusicPlayer::parsePlaylists(QString()).isEmpty());
    }

    void parseAlbums_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("entries");  // "name|artist"
        // Builds a full answer of three sections: album, album artist and track artist. Each has
        // one line per track, and a line's position is all that ties the three together.
        auto out = [](const char* albums, const char* albumArtists, const char* artists) {
            return QString::fromUtf8(albums) + QStringLiteral("\n===SEP===\n") + QString::fromUtf8(albumArtists)
                   + QStringLiteral("\n===SEP===\n") + QString::fromUtf8(artists) + QLatin1Char('\n');
        };
        QTest::newRow("one album artist over several track artists")
            << out("Duets\nDuets", "Ada\nAda", "Ada & Bo\nAda & Cy") << QStringList{"Duets|Ada"};
        // The album artist is part of what makes an entry, so two albums called "Hits" remain
        // apart.
        QTest::newRow("equal names, different album artists")
            << out("Hits\nHits", "Ada\nBo", "Ada\nBo") << QStringList{"Hits|Ada", "Hits|Bo"};
        // Two line feeds make three empty album artists, one for each track. The tracks still form
        // one album, and it gets the artist of its first track, Ada, not an entry each for Ada, Bo
        // and Cy.
        QTest::newRow("empty album artist takes the first track's artist")
            << out("Mixed\nMixed\nMixed", "\n\n", "Ada\nBo\nCy") << QStringList{"Mixed|Ada"};
        // Name and album artist are both compared without case, and the spelling met first is the
        // one shown.
        QTest::newRow("case differences merge, first spelling kept")
            << out("Blue\nBLUE\nblue", "Ada\nada\nADA", "x\ny\nz") << QStringList{"Blue|Ada"};
        // Three albums face four album artist lines, because one name contains line feeds.
        // Positions can no longer be relied on, so every entry loses its artist, even though the
        // track artists would match in number. Without artists, the two "Hits" merge.
        QTest::newRow("not aligned: no artists, equal names merged")
            << out("Hits\nHits\nSolo", "Ada\nwith\nbreak\nBo", "Ada\nBo\nCy") << QStringList{"Hits|", "Solo|"};
        // The blank name is skipped but keeps its place in the count: "Quiet" is the second line
        // and so gets "b", not "a".
        QTest::newRow("empty and blank names skipped, names trimmed")
            << out("  \n Quiet \t", "a\nb", "a\nb") << QStringList{"Quiet|b"};
        // The form of the simpler script that albums() tries second: names only, with repeats
        // merged and no artists.
        QTest::newRow("one section") << "Blue\nRed\nBlue\n" << QStringList{"Blue|", "Red|"};
        QTest::newRow("only newlines") << "\n\r\n\n" << QStringList{};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void parseAlbums()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, entries);
        QStringList got;
        for (const AlbumEntry& entry : ToolMusicPlayer::parseAlbums(output))
            got.append(entry.name + QLatin1Char('|') + entry.artist);
        QCOMPARE(got, entries);
    }

    void albumsRetryWithOneSection()
    {
        // The reply depends on the script, not on the number of the call: the one that asks for
        // three sections succeeds with a blank answer, the plain one returns two names. Only a
        // second attempt can therefore produce albums.
        runner_->setReply([](const FakeProcessRunner::Call& call) {
            const bool threeSections = call.arguments.value(1).contains(QLatin1String("===SEP==="));
            return platform::ProcessRunner::Result{true, threeSections ? QByteArray("\n") : QByteArray("Red\nBlue\n"), {}};
        });
        const auto albums = ToolMusicPlayer().albums();
        // Two calls and no more, the full script first and the plain one as the fallback.
        QCOMPARE(runner_->calls().size(), 2);
        QCOMPARE(runner_->calls().at(1).arguments,
                 (QStringList{QStringLiteral("-e"), lines({
                                                        "tell application \"Music\"",
                                                        "    set albs to album of every track of library playlist 1",
                                                        "end tell",
                                                        "set AppleScript's text item delimiters to linefeed",
                                                        "return albs as text",
                                                    })}));
        QCOMPARE(albums, (QList<AlbumEntry>{{QStringLiteral("Red"), {}}, {QStringLiteral("Blue"), {}}}));
        // The sections have to leave the script in the order in which parseAlbums() reads them:
        // albums, album artists, track artists.
        QVERIFY(runner_->calls().at(0).arguments.value(1).endsWith(
            QStringLiteral("return (albs as text) & linefeed & \"===SEP===\" & linefeed & (aarts as text) & linefeed & "
                           "\"===SEP===\" & linefeed & (tarts as text)")));
    }

    void fetchAlbumsSortsStably()
    {
        // The names differ only in case within each pair. Comparing with case would give Alpha,
        // Beta, alpha, beta; without it the pairs stay together, and inside a pair the player's
        // own order holds, so "beta" remains ahead of "Beta".
        installFake().setAlbums({{QStringLiteral("beta"), QStringLiteral("1")},
                                 {QStringLiteral("Alpha"), {}},
                                 {QStringLiteral("Beta"), QStringLiteral("2")},
                                 {QStringLiteral("alpha"), QStringLiteral("3")}});
        QList<AlbumEntry> albums;
        bool done = false;
        // The completion writes to locals by reference, and the wait on done has to come before
        // albums is read.
        MusicBridge::fetchAlbums([&](QList<AlbumEntry> got) {
            albums = got;
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(albums, (QList<AlbumEntry>{{QStringLiteral("Alpha"), {}},
                                            {QStringLiteral("alpha"), QStringLiteral("3")},
                                            {QStringLiteral("beta"), QStringLiteral("1")},
                                            {QStringLiteral("Beta"), QStringLiteral("2")}}));
    }

    void artworkFiles_data()
    {
        QTest::addColumn<bool>("playlist");
        // Three cases hide in this column: no value means the player has no artwork to save, an
        // empty array means it writes a file of no bytes, and anything else is what it writes.
        QTest::addColumn<std::optional<QByteArray>>("written");
        QTest::addColumn<bool>("kept");
        QTest::newRow("album") << false << std::optional<QByteArray>(pngBytes(Qt::red)) << true;
        QTest::newRow("playlist") << true << std::optional<QByteArray>(pngBytes(Qt::red)) << true;
        QTest::newRow("album, empty file") << false << std::optional<QByteArray>(QByteArray()) << false;
        // Having bytes is not enough for a file to be kept; they must form a picture.
        // QByteArrayLiteral takes its length from the literal, so the text after the first zero
        // byte is part of the data.
        QTest::newRow("playlist, bytes that are no picture")
            << true << std::optional<QByteArray>(QByteArrayLiteral("HOME=/root\0PATH=/usr/bin\0")) << false;
        QTest::newRow("playlist without artwork") << true << std::optional<QByteArray>() << false;
    }
    void artworkFiles()
    {
        QFETCH(bool, playlist);
        QFETCH(std::optional<QByteArray>, written);
        QFETCH(bool, kept);
        installFake().setItemArtwork(written);
        // Starts with a value, so the null result expected from the failing rows can only come
        // from the completion.
        std::optional<QString> name = QStringLiteral("unset");
        bool done = false;
        auto completion = [&](std::optional<QString> got) {
            name = got;
            done = true;
        };
        // The two overloads differ in the artist: an album is looked up by name and artist, a
        // playlist by name alone.
        if (playlist)
            MusicBridge::fetchArtwork(QStringLiteral("Mix"), completion);
        else
            MusicBridge::fetchArtwork(QStringLiteral("Blue"), QStringLiteral("Ada"), completion);
        QTRY_VERIFY(done);

        const QString iconsDir = env_->dataDir() + QStringLiteral("/Icons");
        const QString prefix = playlist ? QStringLiteral("playlist-") : QStringLiteral("album-");
        const auto call = fake_->calls().constLast();
        QCOMPARE(call.name, playlist ? QStringLiteral("savePlaylistArtwork") : QStringLiteral("saveAlbumArtwork"));
        // The item's names come first in the recorded arguments, one for a playlist and two for an
        // album; the target path follows as the last.
        QCOMPARE(call.args.mid(0, playlist ? 1 : 2),
                 playlist ? QStringList{QStringLiteral("Mix")} : (QStringList{QStringLiteral("Blue"), QStringLiteral("Ada")}));
        const QString path = call.args.constLast();
        const QString fileName = QFileInfo(path).fileName();
        QCOMPARE(QFileInfo(path).absolutePath(), iconsDir);
        // The name is a prefix and an upper-case UUID, in groups of 8, 4, 4, 4 and 12 digits. It
        // holds nothing of the title, so characters that are not allowed in file names cannot get
        // in.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + prefix
                                    + QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"))
                     .match(fileName)
                     .hasMatch(),
                 qPrintable(fileName));
        if (kept) {
            // The caller gets the bare file name, not the path, and has to combine it with the
            // Icons directory.
            QCOMPARE(name, std::optional<QString>(fileName));
            QVERIFY(QFileInfo(path).size() > 0);
        } else {
            // A rejected file must also be gone from the disk. The directory can be expected to be
            // empty because init() builds a new environment for every test and row.
            QVERIFY(!name);
            QVERIFY(QDir(iconsDir).entryList(QDir::Files).isEmpty());
        }
    }

    // A track without artwork must not show the picture of the track before it.
    void nowPlayingArtworkWithoutArtIsNull()
    {
        auto& fake = installFake();
        // The directory may not exist yet, and opening a file does not create it.
        QDir().mkpath(env_->dataDir());
        QFile old(MusicBridge::nowPlayingArtworkPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(pngBytes(Qt::green));
        // Closing writes the buffered bytes out, so the old picture is really on disk when the
        // bridge is asked.
        old.close();
        fake.setNowPlayingArtwork(std::nullopt);
        // Deliberately not null, for the check below would otherwise hold even if the completion
        // had passed nothing on.
        QImage image(1, 1, QImage::Format_RGB32);
        bool done = false;
        MusicBridge::fetchNowPlayingArtwork([&](QImage got) {
            image = got;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(image.isNull());
        QCOMPARE(MusicBridge::nowPlayingArtworkPath(), env_->dataDir() + QStringLiteral("/nowplaying-art.png"));

        fake.setNowPlayingArtwork(pngBytes(Qt::blue));
        // Without this reset the next wait would end at once, and the check would look at the
        // image of the first fetch.
        done = false;
        MusicBridge::fetchNowPlayingArtwork([&](QImage got) {
            image = got;
            done = true;
        });
        QTRY_VERIFY(done);
        // Blue shows that the new bytes were read, neither the green file from before nor the
        // earlier null result.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
    }

    // Reads share one file: they must not overlap, and results come back in call order.
    void nowPlayingArtworkReadsOneAtATime()
    {
        auto& fake = installFake();
        fake.setNowPlayingArtwork(pngBytes(Qt::red));
        // Keeps every read busy for a while. Reads that returned instantly could run in parallel
        // without ever being seen to overlap.
        fake.setArtworkHold(30);
        QList<int> order;
        // All four requests are made before the event loop runs, so they have to queue. Each
        // completion holds its own copy of i, which lets order show whose result came when.
        for (int i = 0; i < 4; ++i)
            MusicBridge::fetchNowPlayingArtwork([&order, i](QImage got) {
                // A failed check leaves only this lambda. The index is then never appended, and
                // the wait for four entries fails too.
                QVERIFY(!got.isNull());
                order.append(i);
            });
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order, (QList<int>{0, 1, 2, 3}));
        // Four saves for four requests: waiting requests are carried out one by one, not merged
        // into one read.
        QCOMPARE(fake.count(QStringLiteral("saveNowPlayingArtwork")), 4);
        QCOMPARE(fake.maxArtworkReadsInFlight(), 1);
    }

    void fireAndForgetCommands()
    {
        auto& fake = installFake();
        MusicBridge::play(QStringLiteral("Blue"), QStringLiteral("Ada"));
        MusicBridge::playPlaylist(QStringLiteral("Mix"));
        MusicBridge::playPause();
        MusicBridge::nextTrack();
        MusicBridge::previousTrack();
        // These calls take no completion, so the record of the fake is the only sign that they
        // arrived.
        QTRY_COMPARE(fake.calls().size(), 5);
        QStringList names;
        for (const auto& call : fake.calls())
            names.append(call.name + QLatin1Char(' ') + call.args.join(QLatin1Char(',')));
        // The commands may reach the player in any order, so the names are sorted before the
        // comparison. The space is added even without arguments, hence "nextTrack " in the
        // expected list.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("nextTrack "), QStringLiteral("playAlbum Blue,Ada"),
                                     QStringLiteral("playPause "), QStringLiteral("playPlaylist Mix"),
                                     QStringLiteral("previousTrack ")}));
    }
};

// An event loop is needed for the completions, but no window system: QImage reads and writes
// pictures without a GUI application.
QTEST_GUILESS_MAIN(MusicBridgeTest)
#include "tst_musicbridge.moc"
