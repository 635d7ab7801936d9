// Music artwork for playlist and album tiles, with the music player faked.
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QThreadPool>

using platform::FakeMusicPlayer;

namespace {

// The label stays empty and the icon defaults to automatic, the state in which the store may fill
// in artwork. Pass another icon to build a playlist tile that must be left alone.
Tile playlist(const QString& name, const TileIcon& icon = TileIcon::automatic())
{
    return Tile(QString(), icon, TileAction::playPlaylist(name));
}

Tile album(const QString& name, const QString& artist)
{
    return Tile(QString(), TileIcon::automatic(), TileAction::playAlbum(name, artist));
}

Tile other(TileAction action)
{
    return Tile(QString(), TileIcon::automatic(), action);
}

}  // namespace

// QFETCH and addColumn carry values in a QVariant, which needs this for a type that is not Qt's
// own.
Q_DECLARE_METATYPE(TileAddress)

class StoreArtworkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Built after the fake services are installed and destroyed before they are reset, so that the
    // store does not outlive the player it asks.
    std::unique_ptr<TileStore> store_;
    // Not owned: init() moves the fake into the service registry and keeps this pointer to steer
    // and question it. It is valid only until cleanup() resets the service.
    FakeMusicPlayer* fake_ = nullptr;

    // Page 0: playlist Mix, symbol-icon playlist, now playing, app, album, folder [app, playlist
    // Inner], empty...; page 1: playlist Late.
    void makeDeck()
    {
        // The tests address these tiles by position, so inserting or reordering one shifts the
        // expectations of the rows below. Six tiles fill slots 0 to 5.
        const Page first{
            playlist(QStringLiteral("Mix")),
            playlist(QStringLiteral("Own"), TileIcon::symbol(QStringLiteral("star"), QStringLiteral("#FFFFFF"))),
            other(TileAction::nowPlaying()),
            other(TileAction::launchApp(QStringLiteral("/apps/a.desktop"))),
            album(QStringLiteral("Blue"), QStringLiteral("Ada")),
            other(TileAction::folder({other(TileAction::launchApp(QStringLiteral("/apps/b.desktop"))),
                                      playlist(QStringLiteral("Inner"))})),
        };
        store_->replace({first, {playlist(QStringLiteral("Late"))}}, {std::nullopt, std::nullopt});
    }

    // Every fetch started so far has been delivered.
    void settle()
    {
        // The order matters: workers on the global pool must finish first, because what they post
        // to this thread is handled only when events run. The second pass picks up events posted
        // while the first was being handled.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Turns the player's recorded calls into short texts and skips other calls such as isRunning.
    // The album Blue by Ada becomes "album Blue/Ada".
    QStringList fetched() const
    {
        QStringList out;
        for (const auto& call : fake_->calls()) {
            if (call.name == QLatin1String("savePlaylistArtwork"))
                out.append(QStringLiteral("playlist ") + call.args.value(0));
            else if (call.name == QLatin1String("saveAlbumArtwork"))
                out.append(QStringLiteral("album ") + call.args.value(0) + QLatin1Char('/') + call.args.value(1));
        }
        return out;
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so every row starts
    // with a new deck and an empty call record.
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto fake = std::make_unique<FakeMusicPlayer>();
        // Taken before the move below, after which the unique_ptr is empty.
        fake_ = fake.get();
        // Only a file that decodes as a picture becomes an icon.
        QImage picture(2, 2, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels until it is filled.
        picture.fill(Qt::blue);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        fake_->setItemArtwork(png.data());
        platform::installService<platform::MusicPlayer>(std::move(fake));
        // Three by three gives slots 0 to 8, which makes slot 8 an empty one on page 0. The
        // settings object is shared, so the size is set again for each test.
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        store_ = std::make_unique<TileStore>();
        makeDeck();
    }
    void cleanup()
    {
        // Fetches still under way are drained while the store and the player exist. The teardown
        // then runs in the reverse order of init().
        settle();
        store_.reset();
        platform::resetService<platform::MusicPlayer>();
        platform::resetService<platform::FavoriteApps>();
        env_.reset();
    }

    void onlyAutomaticMusicTilesAreFetched_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<QStringList>("fetches");
        QTest::addColumn<bool>("iconSet");
        QTest::newRow("playlist") << TileAddress{0, 0, {}} << QStringList{"playlist Mix"} << true;
        QTest::newRow("playlist with a symbol icon") << TileAddress{0, 1, {}} << QStringList{} << false;
        QTest::newRow("now playing") << TileAddress{0, 2, {}} << QStringList{} << false;
        QTest::newRow("app") << TileAddress{0, 3, {}} << QStringList{} << false;
        QTest::newRow("album") << TileAddress{0, 4, {}} << QStringList{"album Blue/Ada"} << true;
        QTest::newRow("folder") << TileAddress{0, 5, {}} << QStringList{} << false;
        // Child 1 of the folder in slot 5 is the playlist Inner; child 0 is an app.
        QTest::newRow("playlist in a folder") << TileAddress{0, 5, 1} << QStringList{"playlist Inner"} << true;
        QTest::newRow("empty slot") << TileAddress{0, 8, {}} << QStringList{} << false;
    }
    void onlyAutomaticMusicTilesAreFetched()
    {
        QFETCH(TileAddress, address);
        QFETCH(QStringList, fetches);
        QFETCH(bool, iconSet);
        // A copy from before the fetch, needed because the store's own tile may be changed by it.
        const Tile before = store_->tile(address);
        store_->fetchArtworkIfNeeded(address);
        settle();
        QCOMPARE(fetched(), fetches);
        const Tile after = store_->tile(address);
        // Artwork may replace the icon and nothing else, so the identity, label and action have to
        // survive.
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.label, before.label);
        QCOMPARE(after.action, before.action);
        if (iconSet) {
            QCOMPARE(after.icon.kind, TileIcon::Kind::custom);
            // The icon holds a bare file name relative to the icons directory. Checking the disk
            // shows that the picture was really written and not just named.
            QVERIFY(QFileInfo::exists(TileStore::iconsDir() + QLatin1Char('/') + after.icon.fileName));
        } else {
            QCOMPARE(after.icon, before.icon);
        }
    }

    void noArtworkLeavesTheTile()
    {
        // The player is still asked, so the call shows up in fetched(), but it has no picture to
        // give.
        fake_->setItemArtwork(std::nullopt);
        store_->fetchArtworkIfNeeded({0, 0, {}});
        settle();
        QCOMPARE(fetched(), QStringList{"playlist Mix"});
        QCOMPARE(store_->tile(0, 0).icon, TileIcon::automatic());
    }

    void wholeDeckWhenMusicRuns()
    {
        store_->fetchAllMissingPlaylistArtwork();
        // Four tiles qualify: Mix, Blue, Inner and Late. Own is left out because of its symbol
        // icon. The macro keeps events running while it waits for the calls to appear.
        QTRY_COMPARE(fetched().size(), 4);
        settle();
        QStringList all = fetched();
        all.sort();  // the fetches run side by side
        QCOMPARE(all, (QStringList{"album Blue/Ada", "playlist Inner", "playlist Late", "playlist Mix"}));
        QCOMPARE(store_->tile(TileAddress{0, 5, 1}).icon.kind, TileIcon::Kind::custom);
        QCOMPARE(store_->tile(1, 0).icon.kind, TileIcon::Kind::custom);
        QCOMPARE(store_->tile(0, 1).icon.kind, TileIcon::Kind::symbol);

        // Tiles that got their artwork are not fetched again.
        fake_->clear();
        store_->fetchAllMissingPlaylistArtwork();
        // Waiting for the question to the player proves that the second pass got that far. Without
        // it, the empty list below could just mean the check came too early.
        QTRY_COMPARE(fake_->count(QStringLiteral("isRunning")), 1);
        settle();
        QCOMPARE(fetched(), QStringList());
    }

    void nothingWhenMusicIsNotRunning()
    {
        fake_->setRunning(false);
        store_->fetchAllMissingPlaylistArtwork();
        // One question covers the whole deck, and the answer "no" ends the pass before any artwork
        // is asked for.
        QTRY_COMPARE(fake_->count(QStringLiteral("isRunning")), 1);
        settle();
        QCOMPARE(fetched(), QStringList());
        QCOMPARE(store_->tile(0, 0).icon, TileIcon::automatic());
    }

    // The user picked another playlist while the fetch ran: the artwork is not applied.
    void changedTileKeepsItsIcon()
    {
        store_->fetchArtworkIfNeeded({0, 0, {}});
        // The copy keeps the tile's id, so only the action shows that it is no longer the tile the
        // fetch was started for. No events run between the fetch and set(), so the change comes
        // first.
        Tile changed = store_->tile(0, 0);
        changed.action = TileAction::playPlaylist(QStringLiteral("Other"));
        store_->set(changed, 0, 0);
        settle();
        QCOMPARE(fetched(), QStringList{"playlist Mix"});
        QCOMPARE(store_->tile(0, 0).icon, TileIcon::automatic());
        QCOMPARE(store_->tile(0, 0).action, TileAction::playPlaylist(QStringLiteral("Other")));
    }

    void storingArtworkIsMarkedAutomatic()
    {
        QList<bool> seen;
        // The flag has to be read inside the handler: it describes the change being announced and
        // is false again afterwards.
        connect(store_.get(), &TileStore::pagesChanged, this, [&] { seen.append(store_->changeIsAutomatic()); });
        store_->fetchArtworkIfNeeded({0, 0, {}});
        settle();
        QCOMPARE(seen, QList<bool>{true});
        QCOMPARE(store_->changeIsAutomatic(), false);
        // An ordinary edit emits the same signal with the flag down, which adds the second entry.
        store_->set(playlist(QStringLiteral("Edit")), 0, 3);
        QCOMPARE(seen, (QList<bool>{true, false}));
    }

    void storeGoneBeforeCompletion()
    {
        store_->fetchArtworkIfNeeded({0, 0, {}});
        // The fetch may still be running here. Its result must find no store to write to and be
        // dropped without a crash, while the player's record of the call remains.
        store_.reset();
        settle();
        QCOMPARE(fetched(), QStringList{"playlist Mix"});
    }
};

QTEST_GUILESS_MAIN(StoreArtworkTest)
#include "tst_storeartwork.moc"
