// The Now Playing model over a fake music player: the gate, what a poll applies, the
// artwork rule on a new track.
#include "actions/NowPlayingModel.h"
#include "platform/Services.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using platform::FakeMusicPlayer;

namespace {

// Encodes a solid 4x4 picture as a PNG in memory, giving the fake player bytes that can really be
// decoded. PNG is lossless and RGB32 is opaque, so a red fill reads back as exactly red in the
// artwork check.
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

// Derives the texts from the id: "100" gives "Song 100" and "Artist 100". The id itself goes last,
// as the key that the artwork rule looks at.
NowPlayingInfo track(const QString& id, bool playing = true)
{
    return {playing, QStringLiteral("Song ") + id, QStringLiteral("Artist ") + id, id};
}

}  // namespace

// The model is a shared instance, so its state carries over from one test to the next, and Qt Test
// runs the slots in declaration order. That is why initialState comes first, before any poll, and
// the start test last. Tests that poll a track use ids of their own (100 and 101, 200 and 201,
// 300), so a remembered id can't suppress an artwork read.
class NowPlayingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    // Not owned here: initTestCase hands the object to the service registry and keeps this pointer
    // to steer it.
    FakeMusicPlayer* fake_ = nullptr;
    // Read by the model through the lambda set in initTestCase, so a test closes the gate by
    // assigning this.
    bool gate_ = true;
    NowPlayingModel& model() { return NowPlayingModel::shared(); }

    // One delayed poll, and everything it started, has been applied.
    void pollAndSettle()
    {
        // Counted beforehand so that earlier calls can't satisfy the wait. A new isRunning call
        // shows only that the poll has begun, hence the steps after it. The gate must be open,
        // because a closed gate sends no call at all and the wait would time out.
        const int before = fake_->count(QStringLiteral("isRunning"));
        model().refreshSoon();
        QTRY_VERIFY(fake_->count(QStringLiteral("isRunning")) > before);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);  // the artwork read, then its delivery to the main thread
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto fake = std::make_unique<FakeMusicPlayer>();
        // Taken before the move, which leaves the unique_ptr empty.
        fake_ = fake.get();
        platform::installService<platform::MusicPlayer>(std::move(fake));
        model().setTileGate([this] { return gate_; });
    }
    void cleanupTestCase()
    {
        // The timer from the last test may still fire, so the gate closes first to keep new polls
        // away from the player. Then the pool drains, and only after that is the service reset.
        // This lambda also replaces the one that captured the fixture.
        model().setTileGate([] { return false; });
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::MusicPlayer>();
        env_.reset();
    }
    void init()
    {
        gate_ = true;
        fake_->setRunning(true);
        fake_->setNowPlaying(std::nullopt);
        fake_->setNowPlayingArtwork(std::nullopt);
        // Drops the recorded calls, so counts such as one nowPlaying call are per test.
        fake_->clear();
    }

    void initialState()
    {
        QVERIFY(!model().isStarted());
        QVERIFY(model().artwork().isNull());
        QCOMPARE(model().isPlaying(), false);
        QCOMPARE(model().trackName(), QString());
        QCOMPARE(model().artistName(), QString());
    }

    void gateWalksFolders_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<bool>("holds");
        const Tile nowPlaying(QString(), TileIcon::automatic(), TileAction::nowPlaying());
        const Tile app(QString(), TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/usr/bin/true")));
        // The app comes before the Now Playing tile, so the search has to go past a folder's first
        // entry.
        const Tile folder(QString(), TileIcon::automatic(), TileAction::folder({app, nowPlaying}));
        QTest::newRow("no pages") << Pages{} << false;
        QTest::newRow("empty slots and an app") << Pages{{Tile(), app}, {Tile()}} << false;
        QTest::newRow("on the second page") << Pages{{app}, {Tile(), nowPlaying}} << true;
        QTest::newRow("inside a folder") << Pages{{app, folder}} << true;
    }
    void gateWalksFolders()
    {
        QFETCH(Pages, pages);
        QFETCH(bool, holds);
        QCOMPARE(NowPlayingModel::holdsNowPlayingTile(pages), holds);
    }

    // No Now Playing tile, or no player: nothing is sent and nothing changes.
    void closedGateSendsNothing_data()
    {
        QTest::addColumn<bool>("gate");
        QTest::addColumn<bool>("running");
        QTest::newRow("no Now Playing tile") << false << true;
        QTest::newRow("player not running") << true << false;
    }
    void closedGateSendsNothing()
    {
        QFETCH(bool, gate);
        QFETCH(bool, running);
        gate_ = gate;
        fake_->setRunning(running);
        fake_->setNowPlaying(track(QStringLiteral("closed")));
        QSignalSpy playing(&model(), &NowPlayingModel::isPlayingChanged);
        QSignalSpy art(&model(), &NowPlayingModel::artworkChanged);
        model().refreshSoon();
        // Nothing signals that a poll was withheld, so the test waits past the delay with 150 ms
        // to spare. Otherwise a count of zero could just mean the poll was not due yet.
        QTest::qWait(NowPlayingModel::refreshDelayMs + 150);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(fake_->count(QStringLiteral("nowPlaying")), 0);
        QCOMPARE(fake_->count(QStringLiteral("saveNowPlayingArtwork")), 0);
        // A closed gate must not even ask whether the player is running. With the gate open that
        // question is allowed, so the second row checks only the two counts above.
        if (!gate)
            QCOMPARE(fake_->calls().size(), 0);
        QCOMPARE(playing.size(), 0);
        QCOMPARE(art.size(), 0);
    }

    void noAnswerChangesNothing()
    {
        QSignalSpy name(&model(), &NowPlayingModel::trackNameChanged);
        pollAndSettle();
        // The player was asked once and gave no answer, as init left it at nullopt.
        QCOMPARE(fake_->count(QStringLiteral("nowPlaying")), 1);
        QCOMPARE(name.size(), 0);
        QCOMPARE(fake_->count(QStringLiteral("saveNowPlayingArtwork")), 0);
    }

    // Values publish on every poll; the artwork is read once per track id.
    void pollAppliesAndReadsArtworkOncePerTrack()
    {
        fake_->setNowPlaying(track(QStringLiteral("100")));
        fake_->setNowPlayingArtwork(pngBytes(Qt::red));
        QSignalSpy playing(&model(), &NowPlayingModel::isPlayingChanged);
        QSignalSpy name(&model(), &NowPlayingModel::trackNameChanged);
        QSignalSpy artist(&model(), &NowPlayingModel::artistNameChanged);
        QSignalSpy art(&model(), &NowPlayingModel::artworkChanged);

        pollAndSettle();
        QCOMPARE(model().isPlaying(), true);
        QCOMPARE(model().trackName(), QStringLiteral("Song 100"));
        QCOMPARE(model().artistName(), QStringLiteral("Artist 100"));
        // Artwork arrives later than the texts, so this retries instead of comparing once.
        QTRY_COMPARE(art.size(), 1);
        QCOMPARE(model().artwork().pixelColor(0, 0), QColor(Qt::red));

        // Same id, now paused: each value signal reaches two, one per poll, while the artwork
        // count stays at one.
        fake_->setNowPlaying(track(QStringLiteral("100"), false));
        pollAndSettle();
        QCOMPARE(model().isPlaying(), false);
        QCOMPARE(playing.size(), 2);
        QCOMPARE(name.size(), 2);  // equal values publish too
        QCOMPARE(artist.size(), 2);
        QCOMPARE(fake_->count(QStringLiteral("saveNowPlayingArtwork")), 1);
        QCOMPARE(art.size(), 1);

        // Another track with the same picture is still read again.
        fake_->setNowPlaying(track(QStringLiteral("101")));
        pollAndSettle();
        QTRY_COMPARE(art.size(), 2);
        QCOMPARE(fake_->count(QStringLiteral("saveNowPlayingArtwork")), 2);
    }

    // A new track without artwork clears the last track's picture.
    void newTrackWithoutArtworkClears()
    {
        fake_->setNowPlaying(track(QStringLiteral("200")));
        fake_->setNowPlayingArtwork(pngBytes(Qt::blue));
        QSignalSpy art(&model(), &NowPlayingModel::artworkChanged);
        pollAndSettle();
        QTRY_COMPARE(art.size(), 1);
        QVERIFY(!model().artwork().isNull());

        fake_->setNowPlaying(track(QStringLiteral("201")));
        fake_->setNowPlayingArtwork(std::nullopt);
        pollAndSettle();
        // One signal for the blue picture and one for its removal.
        QTRY_COMPARE(art.size(), 2);
        QVERIFY(model().artwork().isNull());
    }

    // Runs last: the 5 s timer keeps going for the rest of the run.
    void startPollsAtOnceAndOnlyOnce()
    {
        fake_->setNowPlaying(track(QStringLiteral("300")));
        model().start();
        QVERIFY(model().isStarted());
        QTRY_COMPARE(fake_->count(QStringLiteral("nowPlaying")), 1);
        QTRY_COMPARE(model().trackName(), QStringLiteral("Song 300"));
        model().start();
        // A second immediate poll would show up within 100 ms, while the regular timer is still
        // seconds away.
        QTest::qWait(100);
        QCOMPARE(fake_->count(QStringLiteral("nowPlaying")), 1);
        // Found through the QObject tree, so the model has to be the timer's ancestor.
        const auto* timer = model().findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), NowPlayingModel::pollIntervalMs);
        QVERIFY(timer->isActive());
    }
};

QTEST_GUILESS_MAIN(NowPlayingTest)
#include "tst_nowplaying.moc"
