// The full-screen browser's model: which tiles a query finds and in which order, how the
// query's changes report themselves, and how many columns the result grid has.
#include "support/DeckFixtures.h"
#include "styles/FullScreenModel.h"

#include <QTest>

// The expected column carries this list through QVariant, so Qt's meta-type system has to know the
// type before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<TileAddress>)

namespace {

// Without a child this addresses a page's slot; with one, a tile inside the folder there: at(0, 4,
// 0) is Mail within Work.
TileAddress at(int page, int index, std::optional<int> child = std::nullopt)
{
    return {page, index, child};
}

// Page 0: Café, Safety, a Notes tile with no label of its own, an empty slot labelled "Mail",
// the folder Work holding Mail. Page 1: Cafeteria.
Pages deck()
{
    // With its own label cleared, this tile can only be found by its default one, which the
    // "NOTES" row relies on.
    Tile unlabelled = app(QStringLiteral("Notes"));
    unlabelled.label.clear();
    // Shares its text with the folder's child, so a search for "mail" shows whether a labelled
    // slot that holds no tile is wrongly counted.
    Tile emptyButNamed;
    emptyButNamed.label = QStringLiteral("Mail");
    return {page({app(QStringLiteral("Café")), app(QStringLiteral("Safety")), unlabelled, emptyButNamed,
                  folderOfApps(QStringLiteral("Work"), {QStringLiteral("Mail")})}),
            page({app(QStringLiteral("Cafeteria"))})};
}

}  // namespace

// The data-driven tests call the static search and layout functions directly; the others drive a
// model through its setters, with deck() as its pages.
class TestFullScreenModel : public QObject {
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QList<TileAddress>>("expected");
        QTest::newRow("diacritics folded") << "cafe" << 9 << QList<TileAddress>{at(0, 0), at(1, 0)};
        QTest::newRow("case folded") << "SAF" << 9 << QList<TileAddress>{at(0, 1)};
        QTest::newRow("default label") << "NOTES" << 9 << QList<TileAddress>{at(0, 2)};
        QTest::newRow("folder alone") << "work" << 9 << QList<TileAddress>{at(0, 4)};
        // Slot 3 is skipped although its label matches, and Work is not listed for its child's
        // sake.
        QTest::newRow("child alone, empty slot never") << "mail" << 9 << QList<TileAddress>{at(0, 4, 0)};
        QTest::newRow("in the child only") << "ai" << 9 << QList<TileAddress>{at(0, 4, 0)};
        // The reverse of the row above: Work matches by its own name and does not bring Mail
        // along.
        QTest::newRow("in the folder only") << "o" << 9 << QList<TileAddress>{at(0, 2), at(0, 4)};
        QTest::newRow("ends trimmed") << " \tsafety  " << 9 << QList<TileAddress>{at(0, 1)};
        // Split into words, this would find Café and Safety.
        QTest::newRow("not split into words") << "caf saf" << 9 << QList<TileAddress>{};
        QTest::newRow("three spaces") << "   " << 9 << QList<TileAddress>{};
        // A grid of 4 keeps slots 0 to 3, so the folder in slot 4 drops out together with its
        // child.
        QTest::newRow("slots past the grid ignored") << "mail" << 4 << QList<TileAddress>{};
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(int, slotCount);
        QFETCH(QList<TileAddress>, expected);
        QCOMPARE(FullScreenSearch::matches(query, deck(), slotCount), expected);
    }

    void queryChanges()
    {
        FullScreenModel model;
        model.setPages(deck());
        int reported = 0;
        model.onSearchChange = [&] { ++reported; };

        model.setQuery(QStringLiteral("caf"));
        QCOMPARE(model.results().size(), 2);
        QCOMPARE(model.selectedResult(), std::optional<int>(0));
        // Moves off the first result, so that the check after the next search can tell a reset
        // from a value left alone.
        model.setSelectedResult(1);
        model.setQuery(QStringLiteral("cafe"));
        QCOMPARE(model.selectedResult(), std::optional<int>(0));  // every search starts at the first
        QCOMPARE(reported, 2);

        // The same text again searches nothing and reports nothing.
        model.setSelectedResult(1);
        model.setQuery(QStringLiteral("cafe"));
        QCOMPARE(model.selectedResult(), std::optional<int>(1));
        QCOMPARE(reported, 2);

        // A search that finds nothing still reports, and leaves no result selected.
        model.setQuery(QStringLiteral("zz"));
        QVERIFY(model.results().isEmpty());
        QCOMPARE(model.selectedResult(), std::nullopt);
        QCOMPARE(reported, 3);

        model.setQuery(QStringLiteral("   "));
        QVERIFY(!model.searching());
        QVERIFY(model.results().isEmpty());
        QCOMPARE(model.selectedResult(), std::nullopt);

        // Starting over clears everything without a report.
        model.setQuery(QStringLiteral("x"));
        model.setSelectedPage(at(0, 1));
        model.setOpenFolder(at(0, 4));
        model.setSelectedInFolder(0);
        // Counted after the setup, because setting the query to "x" may report by itself; only
        // startOver is measured.
        const int before = reported;
        model.startOver();
        QCOMPARE(reported, before);
        QCOMPARE(model.query(), QString());
        QVERIFY(model.results().isEmpty());
        QCOMPARE(model.selectedResult(), std::nullopt);
        QCOMPARE(model.selectedPage(), std::nullopt);
        QCOMPARE(model.openFolder(), std::nullopt);
        QCOMPARE(model.selectedInFolder(), std::nullopt);
        // Starting over with nothing to clear calls nothing either.
        model.startOver();
        QCOMPARE(reported, before);
    }

    void tileAndName()
    {
        FullScreenModel model;
        model.setPages(deck());
        model.setNames({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        QCOMPARE(model.tile(at(0, 4, 0)).label, QStringLiteral("Mail"));
        // In turn: a page past the end, a slot past the end, a negative slot, a child of a tile
        // that is no folder, and a child past the folder's only one.
        for (const TileAddress& missing : {at(5, 0), at(0, 40), at(0, -1), at(0, 0, 0), at(0, 4, 3)})
            QVERIFY(model.tile(missing).isEmpty());
        QCOMPARE(model.name(1), QStringLiteral("Two"));
        // Past the three given names the name is made from the index, counted from one.
        QCOMPARE(model.name(5), QStringLiteral("Page 6"));
    }

    void resultColumns_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // One column is the least, even for nothing, so code dividing by the count never meets
        // zero.
        QTest::newRow("no results") << 0 << 2000.0 << 1;
        QTest::newRow("too narrow") << 12 << 50.0 << 1;
        // Seven cells of 104 with six gaps of 24 take 872; an eighth would need 1000.
        QTest::newRow("seven fit") << 20 << 880.0 << 7;
        QTest::newRow("fewer results") << 3 << 880.0 << 3;
        // By width alone 11 would fit, as 11 × 104 + 10 × 24 = 1384.
        QTest::newRow("capped at eight") << 20 << 1400.0 << 8;
    }
    void resultColumns()
    {
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(FullScreenLayout::resultColumns(count, width), columns);
    }
};

QTEST_GUILESS_MAIN(TestFullScreenModel)
#include "tst_fullscreenmodel.moc"
