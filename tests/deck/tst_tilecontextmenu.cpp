// The tile context menu: its items per kind of slot, and what the items do to the deck.
#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/TileActivation.h"
#include "deck/TileContextMenu.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QTest>

Q_DECLARE_METATYPE(TileAddress)

using Item = TileContextMenu::Item;

class TestTileContextMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    QList<TileAddress> edited_;
    QList<int> asked_;
    bool answer_ = false;

    static TileStore& store() { return TileStore::shared(); }

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });
        // Takes the place of the question to the user. answer_ is read when the question is asked,
        // so a test can set it at any time before that.
        TileContextMenu::setConfirm([this](int count) {
            asked_.append(count);
            return answer_;
        });
    }
    void init()
    {
        edited_.clear();
        asked_.clear();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        store().setPageNames({std::nullopt});
        // Slot 0 is an app, 1 a folder of five, 2 an empty folder, 3 the now-playing tile, and 4
        // is empty. Slot 4 is the first free one, which moveOut() relies on.
        store().setPages({page({app("A"), folderOfApps("F", {"a", "b", "c", "d", "e"}), folder("Empty", {}),
                                Tile("N", TileIcon::automatic(), TileAction::nowPlaying()), Tile()})});
        store().setCurrentPage(0);
    }
    void cleanupTestCase()
    {
        // Both callbacks hold this object, so they are taken out before it goes.
        TileContextMenu::setConfirm({});
        EditorWindowController::setOpener({});
        store().flushPendingSave();
    }

    void items_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("ordinary tile") << TileAddress{0, 0, {}}
                                       << QStringList{"Edit Tile…", "New Folder With This Tile", "Clear Tile"};
        QTest::newRow("folder on the page") << TileAddress{0, 1, {}} << QStringList{"Edit Tile…", "Clear Tile"};
        QTest::newRow("empty folder") << TileAddress{0, 2, {}} << QStringList{"Edit Tile…", "Clear Tile"};
        QTest::newRow("now playing") << TileAddress{0, 3, {}}
                                     << QStringList{"Next Track", "Previous Track", "", "Edit Tile…",
                                                    "New Folder With This Tile", "Clear Tile"};
        QTest::newRow("empty slot") << TileAddress{0, 4, {}} << QStringList{"Edit Tile…"};
        QTest::newRow("tile inside a folder") << TileAddress{0, 1, 2}
                                              << QStringList{"Edit Tile…", "Move Out of Folder", "Clear Tile"};
        // The folder has five children, so index 9 has no tile to clear, but the address still
        // lies in a folder and Move Out of Folder stays.
        QTest::newRow("past a folder's end") << TileAddress{0, 1, 9} << QStringList{"Edit Tile…", "Move Out of Folder"};
    }
    void items()
    {
        QFETCH(TileAddress, address);
        QFETCH(QStringList, texts);

        std::unique_ptr<QMenu> menu(TileContextMenu::build(address));
        QStringList shown;
        for (const QAction* action : menu->actions())
            shown.append(action->isSeparator() ? QString() : action->text());
        QCOMPARE(shown, texts);
        // Items that do not apply are left out and not greyed, so whatever is shown must be
        // enabled.
        for (const QAction* action : menu->actions())
            QVERIFY(action->isEnabled());
    }

    void trackSkipping()
    {
        auto player = std::make_unique<platform::FakeMusicPlayer>();
        // The registry takes over the player; the plain pointer is kept to read its calls.
        auto* raw = player.get();
        platform::installService<platform::MusicPlayer>(std::move(player));
        TileContextMenu::perform(Item::nextTrack, {0, 3, {}});
        TileContextMenu::perform(Item::previousTrack, {0, 3, {}});
        QTRY_COMPARE(raw->calls().size(), 2);
        QStringList names;
        for (const auto& call : raw->calls())
            names.append(call.name);
        // Sorted, because the test leaves open in which order the two calls arrive.
        names.sort();
        QCOMPARE(names, (QStringList{"nextTrack", "previousTrack"}));
    }

    void editAndNewFolder()
    {
        TileContextMenu::perform(Item::editTile, {0, 1, 3});
        // Copied before the slot is overwritten, to compare with the folder's single child.
        const Tile a = store().tile(0, 0);
        TileContextMenu::perform(Item::newFolder, {0, 0, {}});
        const Tile made = store().tile(0, 0);
        QVERIFY(made.isFolder());
        QCOMPARE(made.action->tiles, QList<Tile>{a});
        // New Folder opens the editor too, at the slot that now holds the folder, after the first
        // request for child 3 of slot 1.
        QCOMPARE(edited_, (QList<TileAddress>{{0, 1, 3}, {0, 0, {}}}));
    }

    void moveOut()
    {
        TileContextMenu::perform(Item::moveOutOfFolder, {0, 1, 0});
        QCOMPARE(store().tile(0, 1).action->tiles.size(), 4);
        // The child leaves the folder, five becoming four, and lands in slot 4.
        QCOMPARE(store().tile(0, 4).label, QStringLiteral("a"));
    }

    void clear_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");  // the count asked about; 0: no question
        QTest::addColumn<bool>("cleared");

        QTest::newRow("folder, cancelled") << TileAddress{0, 1, {}} << false << 5 << false;
        QTest::newRow("folder, confirmed") << TileAddress{0, 1, {}} << true << 5 << true;
        // The answer is no here, yet the tile goes: with nothing inside, nobody is asked.
        QTest::newRow("empty folder: no question") << TileAddress{0, 2, {}} << false << 0 << true;
        QTest::newRow("ordinary tile: no question") << TileAddress{0, 0, {}} << false << 0 << true;
    }
    void clear()
    {
        QFETCH(TileAddress, address);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(bool, cleared);

        answer_ = answer;
        const Tile before = store().tile(address);
        TileContextMenu::perform(Item::clearTile, address);
        // The question comes after the menu has closed, on a later turn.
        QVERIFY(asked_.isEmpty());
        QCOMPARE(store().tile(address), before);
        // value(0, 0) gives 0 when no question came, which matches the rows that expect none. In
        // the cancelled row 0 is not 5, so the wait lasts until the question was asked and the
        // tile is seen to be still there.
        QTRY_VERIFY(asked_.value(0, 0) == asked && store().tile(address).isEmpty() == cleared);
        QVERIFY(asked_.size() <= 1);
        // Clearing puts an empty tile with a new id in the slot; a cancelled question leaves the
        // very same tile.
        if (cleared)
            QVERIFY(store().tile(address).id != before.id);
        else
            QCOMPARE(store().tile(address), before);
    }

    void clearInsideFolder()
    {
        TileContextMenu::clear({0, 1, 1});
        QStringList labels;
        // A local copy that outlives the loop; a range-for over a member of a temporary need not
        // keep the temporary alive.
        const Tile folderTile = store().tile(0, 1);
        for (const Tile& tile : folderTile.action->tiles)
            labels.append(tile.label);
        // Removing child 1 closes the gap, and a tile inside a folder goes without a question.
        QCOMPARE(labels, (QStringList{"a", "c", "d", "e"}));
        QVERIFY(asked_.isEmpty());
    }

    void folderWarning()
    {
        // The alert's sentence for five tiles.
        QCOMPARE(FolderCopy::removesTiles(5, QStringLiteral("Clearing")),
                 QStringLiteral("This folder holds 5 tiles. Clearing it removes them."));
    }
};

QTEST_MAIN(TestTileContextMenu)
#include "tst_tilecontextmenu.moc"
