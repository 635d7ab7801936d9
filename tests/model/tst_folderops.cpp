/*
 * Checks how tiles move into and out of folders, how a tile id is turned into an address, and how
 * a slot becomes a folder, all on plain Pages values held in memory. The refusal tests are table
 * driven: Qt Test runs the test once for each row of the matching _data slot, and the test
 * compares the pages with a copy taken before the call, so a refusal must leave the pages exactly
 * as they were. The other tests build a small deck, make the call and inspect both the place a
 * tile left and the place it reached. Addresses count pages, slots and children from zero.
 */
#include "model/FolderOps.h"

#include "support/DeckFixtures.h"
#include <QSet>
#include <QTest>

namespace {

TileAddress top(int page, int index)
{
    // No child index means the slot itself; TileAddress{0, 1, 0} would instead be the first tile
    // inside the folder at that slot.
    return {page, index, std::nullopt};
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry a TileAddress, which they store by its meta type.
Q_DECLARE_METATYPE(TileAddress)

class FolderOpsTest : public QObject {
    Q_OBJECT

    // Page 0: A, folder F [B], empty, folder G (full at capacity 3); page 1: C.
    Pages deck() const
    {
        return {{app("A"), folder("F", {app("B")}), Tile(), folder("G", apps(3))}, {app("C")}};
    }

private slots:
    void moveIntoFolderRefuses_data()
    {
        QTest::addColumn<TileAddress>("from");
        QTest::addColumn<TileAddress>("target");
        // Slot 1 of page 0 is folder F, so source and target are the same tile here.
        QTest::newRow("own slot") << top(0, 1) << top(0, 1);
        QTest::newRow("from a folder child") << TileAddress{0, 1, 0} << top(0, 1);
        // The target must be a slot. An address with a child index is refused even though its slot
        // does hold a folder.
        QTest::newRow("into a folder child") << top(0, 0) << TileAddress{0, 1, 0};
        QTest::newRow("from out of range page") << top(5, 0) << top(0, 1);
        QTest::newRow("from out of range slot") << top(0, 9) << top(0, 1);
        QTest::newRow("empty slot") << top(0, 2) << top(0, 1);
        QTest::newRow("folder into folder") << top(0, 3) << top(0, 1);
        QTest::newRow("target out of range") << top(0, 0) << top(3, 0);
        QTest::newRow("target not a folder") << top(0, 0) << top(1, 0);
        // G already holds three tiles and the test passes 3 as the capacity, so not even one more
        // fits.
        QTest::newRow("target full") << top(0, 0) << top(0, 3);
    }

    void moveIntoFolderRefuses()
    {
        QFETCH(TileAddress, from);
        QFETCH(TileAddress, target);
        Pages pages = deck();
        // Copied from the same value rather than built by a second deck() call, so the comparison
        // covers tile ids as well.
        const Pages before = pages;
        QVERIFY(!FolderOps::moveIntoFolder(pages, from, target, 3));
        QCOMPARE(pages, before);
    }

    void moveIntoFolderAppendsAndLeavesAFreshSlot()
    {
        Pages pages = deck();
        const Pages before = pages;
        // Taken before the move, because the call puts another tile into this slot.
        const Tile moving = pages.at(1).at(0);
        QVERIFY(FolderOps::moveIntoFolder(pages, top(1, 0), top(0, 1), 3));
        const QList<Tile>& children = pages.at(0).at(1).action->tiles;
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.last(), moving);
        QVERIFY(pages.at(1).at(0).isEmpty());
        // The moved tile keeps its id inside the folder, so the slot it leaves needs a new one;
        // otherwise two tiles in the deck would share an id.
        QVERIFY(pages.at(1).at(0).id != moving.id);
        QCOMPARE(pages.at(0).at(1).id, before.at(0).at(1).id);
        QCOMPARE(pages.at(0).at(1).label, QStringLiteral("F"));
    }

    void capacityCountsTheFolderTiles()
    {
        Pages pages{{folder("F", apps(8)), app("X"), app("Y")}};
        // Eight children plus one make nine, which the limit of 9 still allows. The next move
        // would make ten and is refused, leaving Y in its slot.
        QVERIFY(FolderOps::moveIntoFolder(pages, top(0, 1), top(0, 0), 9));
        QVERIFY(!FolderOps::moveIntoFolder(pages, top(0, 2), top(0, 0), 9));
        QCOMPARE(pages.at(0).at(0).action->tiles.size(), 9);
        QCOMPARE(pages.at(0).at(2).label, QStringLiteral("Y"));
    }

    void addressLooksOneLevelIntoFolders()
    {
        const Tile inner = app("inner");
        const Tile deeper = app("deeper");
        const Pages pages{{app("A"), folder("F", {app("B"), inner, folder("G", {deeper})})}};
        // F sits in slot 1 and inner is its second child, hence {0, 1, 1}. The tile deeper lies in
        // a folder within F, one level too far down to be found.
        QCOMPARE(FolderOps::address(inner.id, pages), std::optional<TileAddress>(TileAddress{0, 1, 1}));
        QCOMPARE(FolderOps::address(pages.at(0).at(1).id, pages), std::optional<TileAddress>(top(0, 1)));
        QVERIFY(!FolderOps::address(deeper.id, pages));
        QVERIFY(!FolderOps::address(QUuid::createUuid(), pages));
    }

    void addressFindsTheFirstMatch()
    {
        const Tile a = app("A");
        // The same tile, id included, stands in page 0 slot 1 and in page 1 slot 0. Pages are
        // searched in order, so the earlier one wins.
        const Pages pages{{Tile(), a}, {a}};
        QCOMPARE(FolderOps::address(a.id, pages), std::optional<TileAddress>(top(0, 1)));
    }

    void moveOutUsesTheFirstFreeSlot()
    {
        const Tile b = app("B");
        Pages pages{{folder("F", {app("X"), b}), app("1"), app("2"), app("3"), app("4"), Tile(), Tile()}};
        // Slots 0 to 4 are taken, so B lands in slot 5, the first of the two empty ones, and no
        // page is added.
        const auto where = FolderOps::moveOut(pages, TileAddress{0, 0, 1}, 9);
        QCOMPARE(where, std::optional<TileAddress>(top(0, 5)));
        QCOMPARE(pages.at(0).at(5), b);
        QCOMPARE(pages.at(0).at(0).action->tiles.size(), 1);
        QCOMPARE(pages.size(), 1);
    }

    void moveOutOfAFullPageAddsAPage()
    {
        QList<Tile> page{folder("F", {app("B")})};
        // The folder and eight apps fill all nine slots. The tile then goes to a new page at the
        // end, index 2, and not to one placed right after its old page.
        page.append(apps(8));
        Pages pages{page, {app("other")}};
        const auto where = FolderOps::moveOut(pages, TileAddress{0, 0, 0}, 9);
        QCOMPARE(where, std::optional<TileAddress>(top(2, 0)));
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages.at(2).size(), 9);
        QCOMPARE(pages.at(2).at(0).label, QStringLiteral("B"));
        // The new page is padded with empty tiles up to nine slots, and each of them must have an
        // id of its own.
        QSet<QUuid> ids;
        for (const Tile& t : pages.at(2))
            ids.insert(t.id);
        QCOMPARE(ids.size(), 9);
        // The emptied folder stays a folder.
        QVERIFY(pages.at(0).at(0).isFolder());
        QVERIFY(pages.at(0).at(0).action->tiles.isEmpty());
    }

    void moveOutLooksOnlyAtTheGridSlots()
    {
        // An empty slot beyond the grid (left after the grid was made smaller) is not used.
        Pages pages{{folder("F", {app("B")}), app("1"), Tile()}};
        // With two grid slots only indexes 0 and 1 count, and both are taken. The new page is made
        // with two slots as well.
        QCOMPARE(FolderOps::moveOut(pages, TileAddress{0, 0, 0}, 2), std::optional<TileAddress>(top(1, 0)));
        QCOMPARE(pages.at(1).size(), 2);
    }

    void moveOutRefuses_data()
    {
        QTest::addColumn<TileAddress>("child");
        QTest::newRow("no child") << top(0, 0);
        // The folder holds two children, so 0 and 1 are the valid indexes and 2 is the first one
        // past the end.
        QTest::newRow("child equal to count") << TileAddress{0, 0, 2};
        QTest::newRow("negative child") << TileAddress{0, 0, -1};
        QTest::newRow("not a folder") << TileAddress{0, 1, 0};
        QTest::newRow("out of range") << TileAddress{4, 0, 0};
    }

    void moveOutRefuses()
    {
        QFETCH(TileAddress, child);
        Pages pages{{folder("F", {app("B"), app("C")}), app("A"), Tile()}};
        const Pages before = pages;
        QVERIFY(!FolderOps::moveOut(pages, child, 9));
        QCOMPARE(pages, before);
    }

    void makeFolderWrapsATile()
    {
        Pages pages{{app("A"), Tile(), folder("F", {})}};
        const Tile a = pages.at(0).at(0);
        FolderOps::makeFolder(pages, top(0, 0), QStringLiteral("Work"));
        const Tile made = pages.at(0).at(0);
        QVERIFY(made.isFolder());
        QVERIFY(made.id != a.id);
        QCOMPARE(made.label, QStringLiteral("Work"));
        // The whole tile, id included, becomes the only child, while the folder around it gets an
        // id of its own.
        QCOMPARE(made.action->tiles, QList<Tile>{a});

        // An empty slot gives a folder without children; the empty tile is not wrapped.
        FolderOps::makeFolder(pages, top(0, 1), QString());
        QVERIFY(pages.at(0).at(1).isFolder());
        QVERIFY(pages.at(0).at(1).action->tiles.isEmpty());

        const Pages before = pages;
        // Three calls that must change nothing: a slot that is already a folder, an address inside
        // a folder, and a slot past the three on the page.
        FolderOps::makeFolder(pages, top(0, 2), QStringLiteral("again"));
        FolderOps::makeFolder(pages, TileAddress{0, 2, 0}, QStringLiteral("child"));
        FolderOps::makeFolder(pages, top(0, 7), QStringLiteral("out"));
        QCOMPARE(pages, before);
    }
};

// The tests need no window, so the program runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(FolderOpsTest)
#include "tst_folderops.moc"
