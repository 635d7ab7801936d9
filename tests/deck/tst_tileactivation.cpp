// What a click on a tile does: open its folder, open the editor, or click and run; and the
// folder warning sentence.
#include "actions/TileStateProvider.h"
#include "app/HookWiring.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/TileActivation.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/AudioDevices.h"
#include "platform/Services.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeSounds.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the readings of the default output, which every refresh of the lights makes.
class CountingAudio final : public platform::AudioDevices {
public:
    QList<Device> devices() override { return {}; }
    std::optional<QString> defaultOutputUid() override
    {
        QMutexLocker lock(&mutex_);
        // Counted under the lock, so a reading made on another thread is not lost and reads() sees
        // a whole value.
        ++reads_;
        return std::nullopt;
    }
    void setDefaultOutput(const QString&) override {}
    int reads() const
    {
        QMutexLocker lock(&mutex_);
        return reads_;
    }

private:
    mutable QMutex mutex_;
    int reads_ = 0;
};

Tile urlTile(const QString& url)
{
    return Tile({}, TileIcon::automatic(), TileAction::openURL(url));
}

// Pads the page to nine slots with empty tiles: three tiles given means six added. A list of nine
// or more passes unchanged.
Page page(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

}  // namespace

// QTest columns carry their values in QVariant, so these types must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(TileAddress)
Q_DECLARE_METATYPE(std::optional<TileAddress>)
Q_DECLARE_METATYPE(FolderHost)
Q_DECLARE_METATYPE(std::optional<FolderHost>)

class TestTileActivation : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // These three point into services that the registry owns. The sounds and the workspace are
    // replaced before every test and row, which makes their lists start empty; the audio service
    // stays for the whole run, so its count keeps growing.
    platform::FakeSounds* sounds_ = nullptr;
    platform::FakeWorkspace* workspace_ = nullptr;
    CountingAudio* audio_ = nullptr;
    QList<TileAddress> edited_;

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        auto audio = std::make_unique<CountingAudio>();
        audio_ = audio.get();
        platform::installService<platform::AudioDevices>(std::move(audio));
        platform::installService<platform::Bluetooth>(std::make_unique<platform::FakeBluetooth>());
        platform::installService<platform::SystemControls>(std::make_unique<platform::FakeSystemControls>());
        // The opener takes the place of the editor window and holds this object, so
        // cleanupTestCase takes it out again.
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });
    }
    // QTest calls this before every test function and every data row. The deck's state lives in
    // shared objects, so what an earlier test may have changed is set again here.
    void init()
    {
        auto sounds = std::make_unique<platform::FakeSounds>();
        sounds_ = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        auto workspace = std::make_unique<platform::FakeWorkspace>();
        workspace_ = workspace.get();
        platform::installService<platform::Workspace>(std::move(workspace));
        edited_.clear();
        FolderState::shared().close();
        EditModeState::shared().setIsEditing(false);
        DeckSettings::shared().setClickSoundEnabled(true);
        TileStore::shared().setPageNames({std::nullopt});
        // Slot 0 opens a website, slot 1 is empty and slot 2 is a folder whose child 0 opens
        // another address and whose child 1 is empty. The addresses in the tests below rely on
        // this layout.
        TileStore::shared().setPages({page({urlTile("https://example.org/top"), Tile(),
                                            Tile("F", TileIcon::automatic(),
                                                 TileAction::folder({urlTile("https://example.org/child"), Tile()}))})});
        TileStore::shared().setCurrentPage(0);
    }
    void cleanupTestCase()
    {
        EditorWindowController::setOpener({});
        TileStore::shared().flushPendingSave();
    }

    // Before any tile has run, so that no reading is still due.
    void nothingElseRefreshes()
    {
        // QTest runs the slots in the order they are declared, so this one has to stay above those
        // that run a tile: a reading due 0.6 s after their click could otherwise fall into the
        // wait below.
        QSignalSpy applied(&TileStateProvider::shared(), &TileStateProvider::readingApplied);
        // Three clicks that run nothing: a tile in edit mode, an empty slot and a folder.
        EditModeState::shared().setIsEditing(true);
        TileActivation::activate(TileAddress{0, 0, std::nullopt}, FolderHost::deck);
        EditModeState::shared().setIsEditing(false);
        TileActivation::activate(TileAddress{0, 1, std::nullopt}, FolderHost::deck);
        TileActivation::activate(TileAddress{0, 2, std::nullopt}, FolderHost::deck);
        // The wait goes 200 ms past the refresh delay, so that a reading asked for by one of the
        // clicks would have been counted.
        QTest::qWait(TileStateProvider::refreshDelayMs + 200);
        QCOMPARE(applied.count(), 0);
    }

    void everyRunRefreshesTheLights_data()
    {
        QTest::addColumn<bool>("clickSound");
        QTest::newRow("click sound on") << true;
        QTest::newRow("click sound off") << false;
    }
    void everyRunRefreshesTheLights()
    {
        QFETCH(bool, clickSound);
        DeckSettings::shared().setClickSoundEnabled(clickSound);
        // The count is taken first, because the audio service has kept its readings from earlier
        // rows.
        const int before = audio_->reads();
        TileActivation::activate(TileAddress{0, 0, std::nullopt}, FolderHost::deck);
        TileActivation::activate(TileAddress{0, 0, std::nullopt}, FolderHost::deck);
        // Nothing is read at once; each click asks for its own reading 0.6 s later.
        QCOMPARE(audio_->reads(), before);
        // Two clicks in a row must give two readings: neither replaces the other, and the sound
        // preference has no say in it.
        QTRY_COMPARE(audio_->reads(), before + 2);
    }

    void activate_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("clickSound");
        QTest::addColumn<FolderHost>("host");
        QTest::addColumn<std::optional<TileAddress>>("openedFolder");
        QTest::addColumn<std::optional<TileAddress>>("editor");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("opened");

        const std::optional<TileAddress> none;
        const TileAddress top{0, 0, std::nullopt};
        const TileAddress empty{0, 1, std::nullopt};
        const TileAddress folder{0, 2, std::nullopt};
        // An address is page, slot and, for a tile inside a folder, the child's index; without an
        // index it means the slot itself.
        const TileAddress child{0, 2, 0};
        const TileAddress emptyChild{0, 2, 1};
        const QString nothing;
        QTest::newRow("tile runs with a click") << top << false << true << FolderHost::deck << none << none << 1 << "https://example.org/top";
        QTest::newRow("tile runs silently") << top << false << false << FolderHost::deck << none << none << 0 << "https://example.org/top";
        QTest::newRow("tile while editing") << top << true << true << FolderHost::deck << none << std::optional(top) << 0 << nothing;
        QTest::newRow("empty slot") << empty << false << true << FolderHost::deck << none << std::optional(empty) << 0 << nothing;
        QTest::newRow("empty slot while editing") << empty << true << true << FolderHost::deck << none << std::optional(empty) << 0 << nothing;
        QTest::newRow("folder opens in its host") << folder << false << true << FolderHost::fan << std::optional(folder) << none << 0 << nothing;
        QTest::newRow("folder opens while editing") << folder << true << true << FolderHost::deck << std::optional(folder) << none << 0 << nothing;
        QTest::newRow("child runs") << child << false << true << FolderHost::deck << none << none << 1 << "https://example.org/child";
        QTest::newRow("child while editing") << child << true << true << FolderHost::rail << none << std::optional(child) << 0 << nothing;
        QTest::newRow("empty child") << emptyChild << false << true << FolderHost::deck << none << std::optional(emptyChild) << 0 << nothing;
        // An address outside the pages is treated as an empty slot: the editor gets the address as
        // it was clicked.
        QTest::newRow("slot that does not exist") << TileAddress{4, 40, std::nullopt} << false << true << FolderHost::deck
                                                  << none << std::optional(TileAddress{4, 40, std::nullopt}) << 0 << nothing;
        // The folder has two children, so index 7 also counts as an empty slot.
        QTest::newRow("child past the end") << TileAddress{0, 2, 7} << false << true << FolderHost::deck << none
                                            << std::optional(TileAddress{0, 2, 7}) << 0 << nothing;
    }
    void activate()
    {
        QFETCH(TileAddress, address);
        QFETCH(bool, editing);
        QFETCH(bool, clickSound);
        QFETCH(FolderHost, host);
        QFETCH(std::optional<TileAddress>, openedFolder);
        QFETCH(std::optional<TileAddress>, editor);
        QFETCH(int, clicks);
        QFETCH(QString, opened);

        EditModeState::shared().setIsEditing(editing);
        DeckSettings::shared().setClickSoundEnabled(clickSound);
        // The results below are compared without waiting: by the time activate returns, the
        // folder, the editor, the sound and the opened address must all be recorded.
        TileActivation::activate(address, host);

        QCOMPARE(FolderState::shared().openAddress(), openedFolder);
        QCOMPARE(FolderState::shared().host(), openedFolder ? std::optional(host) : std::nullopt);
        QCOMPARE(edited_, editor ? QList<TileAddress>{*editor} : QList<TileAddress>{});
        // The list holds as many copies of 0.4 as clicks says, so 0 means an empty list and 1
        // means {0.4}.
        QCOMPARE(sounds_->clicks(), QList<double>(clicks, 0.4));
        QCOMPARE(workspace_->opened(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    void openingTheEditorDismissesTheStarterNote()
    {
        // Running a tile leaves the note pending; the click on the empty slot opens the editor,
        // and that clears the flag.
        env_->defaults().setValue(StarterHint::pendingKey(), true);
        TileActivation::activate(TileAddress{0, 0, std::nullopt}, FolderHost::deck);
        QVERIFY(env_->defaults().value(StarterHint::pendingKey()).toBool());
        TileActivation::activate(TileAddress{0, 1, std::nullopt}, FolderHost::deck);
        QCOMPARE(env_->defaults().value(StarterHint::pendingKey()), QVariant(false));
    }

    void clickSoundFollowsThePreference()
    {
        TileActivation::playClickSound();
        DeckSettings::shared().setClickSoundEnabled(false);
        TileActivation::playClickSound();
        // init() switched the sound on, so the first call is heard and the second, after switching
        // it off, adds nothing.
        QCOMPARE(sounds_->clicks(), QList<double>{0.4});
    }

    void removesTiles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("one") << 1 << "Clearing" << "This folder holds 1 tile. Clearing it removes it.";
        QTest::newRow("two") << 2 << "Changing" << "This folder holds 2 tiles. Changing it removes them.";
        QTest::newRow("twelve") << 12 << "Changing" << "This folder holds 12 tiles. Changing it removes them.";
        // The count picks both the noun and the pronoun: 1 gives "tile" and "it", while 0 takes
        // the plural like 2 and 12.
        QTest::newRow("none") << 0 << "Clearing" << "This folder holds 0 tiles. Clearing it removes them.";
    }
    void removesTiles()
    {
        QFETCH(int, count);
        QFETCH(QString, verb);
        QFETCH(QString, sentence);
        QCOMPARE(FolderCopy::removesTiles(count, verb), sentence);
    }
};

QTEST_MAIN(TestTileActivation)
#include "tst_tileactivation.moc"
