/*
 * Checks the order in which TileWalk lists the tiles of a deck. Small decks are built in memory,
 * flattened with allTiles and compared by label. A folder comes directly before its children, and
 * those before the next slot.
 */
#include "model/TileWalk.h"

#include <QTest>

namespace {

Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/apps/") + label + QStringLiteral(".desktop")));
}

Tile folder(const QString& label, const QList<Tile>& tiles)
{
    return Tile(label, TileIcon::automatic(), TileAction::folder(tiles));
}

// Shows an unlabelled tile as an underscore, so that an empty slot stays visible in the expected
// list.
QStringList labels(const QList<Tile>& tiles)
{
    QStringList out;
    for (const Tile& t : tiles)
        out.append(t.label.isEmpty() ? QStringLiteral("_") : t.label);
    return out;
}

}  // namespace

class TileWalkTest : public QObject {
    Q_OBJECT

private slots:
    void walksFoldersBeforeTheNextSlot()
    {
        const Pages deck{{app("A"), folder("F", {app("B"), app("C")}), Tile()}, {app("D")}};
        const QList<Tile> all = TileWalk::allTiles(deck);
        QCOMPARE(labels(all), (QStringList{"A", "F", "B", "C", "_", "D"}));
        // Copies keep the ids, empty slots included.
        QCOMPARE(all.at(4).id, deck.at(0).at(2).id);
    }

    void walksNestedFoldersDepthFirst()
    {
        // The reader accepts a folder inside a folder; the walk must still see its contents.
        const Pages deck{{folder("F", {folder("G", {app("X")}), app("Y")}), app("Z")}};
        QCOMPARE(labels(TileWalk::allTiles(deck)), (QStringList{"F", "G", "X", "Y", "Z"}));
    }

    void emptyDeckHasNoTiles()
    {
        QVERIFY(TileWalk::allTiles({}).isEmpty());
        // Pages without any slots add nothing either.
        QVERIFY(TileWalk::allTiles({{}, {}}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TileWalkTest)
#include "tst_tilewalk.moc"
