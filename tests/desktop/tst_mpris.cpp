// The music service against a real MPRIS player on the session bus (tests/tools/fake_mpris_player).
#include "actions/MusicBridge.h"
#include "actions/NowPlayingModel.h"
#include "model/TileStore.h"
#include "platform/MusicPlayer.h"
#include "platform/Services.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The cases build on each other and run in the order they are declared: the first starts the
// player, and the later ones go on with the same process and the track it has reached. The player
// prints the reads and calls it receives, and the cases check those lines.
class MprisTest : public QObject {
    Q_OBJECT

private:
    TestEnvironment* env_ = nullptr;
    QTemporaryDir artDir_;
    QProcess player_;
    // Complete lines printed by the player since its start. The list is never emptied; cases
    // remember its size and look at what follows.
    QStringList lines_;
    // The end of the output that has no line break yet.
    QByteArray pending_;

    int countOf(const QString& line) const { return int(lines_.count(line)); }
    // The calls printed from index `from` on. Lines such as "get Metadata" are left out, because
    // reading the state between commands adds them.
    QStringList callsSince(qsizetype from) const
    {
        QStringList calls;
        for (qsizetype i = from; i < lines_.size(); ++i) {
            if (lines_.at(i).startsWith(QLatin1String("call ")))
                calls.append(lines_.at(i));
        }
        return calls;
    }
    platform::MusicPlayer& music() { return platform::service<platform::MusicPlayer>(); }


private slots:
    void initTestCase()
    {
        env_ = new TestEnvironment;
        platform::resetService<platform::MusicPlayer>();
        connect(&player_, &QProcess::readyReadStandardOutput, this, [this] {
            pending_ += player_.readAllStandardOutput();
            qsizetype end;
            // One read can bring several lines or part of one. From "call Next\nge" the first line
            // is taken, and "ge" waits for the rest.
            while ((end = pending_.indexOf('\n')) >= 0) {
                lines_.append(QString::fromUtf8(pending_.left(end)));
                pending_.remove(0, end + 1);
            }
        });
    }

    void cleanupTestCase()
    {
        player_.terminate();
        player_.waitForFinished(5000);
        delete env_;
    }

    void noPlayerOnTheBus()
    {
        // Checked before the player is started, so this needs a session bus without another player
        // on it.
        QVERIFY(!music().isRunning());
        QVERIFY(!music().nowPlaying());
        QVERIFY(music().playlists().isEmpty());
        player_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_mpris_player"));
        player_.setArguments({QStringLiteral("--art-dir"), artDir_.path()});
        // Standard output carries the lines the test reads. The player's error messages go to the
        // test's own error output instead.
        player_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player_.start();
        QVERIFY(player_.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(lines_.contains(QStringLiteral("ready")), 10000);
        // The same service must notice a player that appeared after it was first asked.
        QVERIFY(music().isRunning());
    }

    void whatPlays()
    {
        const auto info = music().nowPlaying();
        QVERIFY(info);
        QCOMPARE(info->isPlaying, false);
        QCOMPARE(info->track, QStringLiteral("First Song"));
        QCOMPARE(info->artist, QStringLiteral("Ada"));
        QCOMPARE(info->trackID, QStringLiteral("/org/pallavoro/track/1"));
        // The answer comes over D-Bus but the player's report over a pipe, so the line may arrive
        // after the value.
        QTRY_VERIFY(countOf(QStringLiteral("get PlaybackStatus")) >= 1);
        QTRY_VERIFY(countOf(QStringLiteral("get Metadata")) >= 1);
    }

    void commandsReachThePlayer()
    {
        const qsizetype from = lines_.size();
        MusicBridge::playPause();
        QTRY_COMPARE(callsSince(from), QStringList{QStringLiteral("call PlayPause")});
        // The player may need a moment to change state. The optional is tested first because the
        // expression is evaluated again on each try.
        QTRY_VERIFY(music().nowPlaying() && music().nowPlaying()->isPlaying);
        MusicBridge::nextTrack();
        QTRY_COMPARE(callsSince(from).size(), 2);
        QCOMPARE(music().nowPlaying()->track, QStringLiteral("Second Song"));
        // The second track has two artists, which are joined with a comma and a space.
        QCOMPARE(music().nowPlaying()->artist, QStringLiteral("Bo, Cy"));
        MusicBridge::previousTrack();
        QTRY_COMPARE(callsSince(from),
                     (QStringList{QStringLiteral("call PlayPause"), QStringLiteral("call Next"), QStringLiteral("call Previous")}));
        QCOMPARE(music().nowPlaying()->track, QStringLiteral("First Song"));
    }

    void playlistsAndAlbums()
    {
        bool done = false;
        QStringList names;
        MusicBridge::fetchPlaylists([&](QStringList got) {
            names = got;
            done = true;
        });
        // The callback writes to local variables by reference, so the case waits here for its
        // answer before using them.
        QTRY_VERIFY(done);
        // The quotation marks in the second name must come through unchanged; the same name is
        // used below to play that list.
        QCOMPARE(names, (QStringList{QStringLiteral("Road Trip"), QStringLiteral("Focus \"Deep\"")}));

        // A playlist's picture is its file:// icon; one without an icon has none.
        QStringList pictures;
        int answers = 0;
        for (const QString& name : names) {
            MusicBridge::fetchArtwork(name, [&](std::optional<QString> file) {
                // The answer is a file name inside the icons directory, so the stored picture is
                // loaded and its first pixel compared.
                pictures.append(file ? QImage(TileStore::iconsDir() + QLatin1Char('/') + *file).pixelColor(0, 0).name()
                                     : QStringLiteral("none"));
                ++answers;
            });
        }
        QTRY_COMPARE(answers, 2);
        // The two answers may come in either order. After sorting, "#ff0000" stands before "none".
        pictures.sort();
        QCOMPARE(pictures, (QStringList{QColor(Qt::red).name(), QStringLiteral("none")}));

        qsizetype from = lines_.size();
        MusicBridge::playPlaylist(QStringLiteral("Focus \"Deep\""));
        // The bridge is given a name but the player expects an object path, so the name has to be
        // looked up first; the second list ends in 2.
        QTRY_VERIFY(callsSince(from).contains(QStringLiteral("call ActivatePlaylist /org/pallavoro/playlist/2")));

        done = false;
        // Starts with an entry so that an empty list at the end can only come from the callback.
        QList<AlbumEntry> albums{{QStringLiteral("x"), {}}};
        MusicBridge::fetchAlbums([&](QList<AlbumEntry> got) {
            albums = got;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(albums.isEmpty());

        // Albums are not an MPRIS thing: playing one sends nothing to the player.
        from = lines_.size();
        music().playAlbum(QStringLiteral("Blue"), QStringLiteral("Ada"));
        music().playPause();  // a marker: its call arrives after anything sent before it
        QTRY_VERIFY(callsSince(from).contains(QStringLiteral("call PlayPause")));
        QCOMPARE(callsSince(from), QStringList{QStringLiteral("call PlayPause")});
        // Starts with a value for the same reason: having none afterwards must be the answer
        // itself.
        std::optional<QString> file = QStringLiteral("unset");
        done = false;
        MusicBridge::fetchArtwork(QStringLiteral("Blue"), QStringLiteral("Ada"), [&](std::optional<QString> f) {
            file = f;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!file);
    }

    // The poll: status and metadata every 5 s while the deck has a Now Playing tile;
    // the art once per track, from file:// only.
    void nowPlayingModelPolls()
    {
        auto& model = NowPlayingModel::shared();
        bool gate = false;
        // The closure refers to the local gate, and the model outlives this function, so the last
        // statement puts a closure without captures in its place.
        model.setTileGate([&] { return gate; });
        QSignalSpy tracks(&model, &NowPlayingModel::trackNameChanged);
        QSignalSpy arts(&model, &NowPlayingModel::artworkChanged);

        qsizetype from = lines_.size();
        model.start();
        model.refreshSoon();
        QTest::qWait(NowPlayingModel::refreshDelayMs + 200);
        // With the gate closed neither the timer nor the requested refresh may touch the player,
        // so not even a "get" line is added.
        QCOMPARE(lines_.size(), from);
        QCOMPARE(tracks.size(), 0);

        gate = true;
        // Nothing is requested here: the running timer has to find the gate open at its next tick,
        // so the limit is one interval plus a margin.
        QTRY_VERIFY_WITH_TIMEOUT(tracks.size() >= 1, NowPlayingModel::pollIntervalMs + 2000);
        QCOMPARE(model.trackName(), QStringLiteral("First Song"));
        QTRY_COMPARE(arts.size(), 1);
        QCOMPARE(model.artwork().pixelColor(0, 0), QColor(Qt::red));
        // The next timer poll reads again but leaves the art alone.
        QTRY_VERIFY_WITH_TIMEOUT(tracks.size() >= 2, NowPlayingModel::pollIntervalMs + 2000);
        // The name is published again on each poll, even if unchanged, which is how the second
        // poll is noticed. The short wait leaves time for a picture that should not come.
        QTest::qWait(200);
        QCOMPARE(arts.size(), 1);

        // The track is changed through the service, behind the model's back, so the model learns
        // of it from the refresh.
        music().nextTrack();
        model.refreshSoon();
        QTRY_COMPARE(model.trackName(), QStringLiteral("Second Song"));
        QTRY_COMPARE(arts.size(), 2);
        QCOMPARE(model.artwork().pixelColor(0, 0), QColor(Qt::blue));

        // Art that lives only on the network is not fetched, and the blue one must not stay.
        music().nextTrack();
        model.refreshSoon();
        QTRY_COMPARE(model.trackName(), QStringLiteral("Third Song"));
        // The third change is the removal of the old picture, which is why the count rises
        // although nothing was loaded.
        QTRY_COMPARE(arts.size(), 3);
        QVERIFY(model.artwork().isNull());

        // Closed gate: a whole poll interval passes without a read.
        gate = false;
        // A poll that began before the gate closed may still be printing. Its lines are let in
        // before the starting point is taken.
        QTest::qWait(300);
        from = lines_.size();
        QTest::qWait(NowPlayingModel::pollIntervalMs + 500);
        // Comparing the lines and not just their number makes a failure show what was read.
        QCOMPARE(lines_.mid(from), QStringList());
        model.setTileGate([] { return false; });
    }
};

QTEST_GUILESS_MAIN(MprisTest)
#include "tst_mpris.moc"
