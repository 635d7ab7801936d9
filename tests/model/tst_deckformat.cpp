// The tiles file in both formats, the order in which a file is read, and the layout fingerprint.
#include "model/DeckBounds.h"
#include "model/DeckFormat.h"
#include "model/TileJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// The data tables carry these types in their columns, which needs them known to the meta-type
// system.
Q_DECLARE_METATYPE(PageNames)
Q_DECLARE_METATYPE(Pages)
Q_DECLARE_METATYPE(TileAction)

namespace {

// A tile with no label and the automatic icon, so the path is all that tells two of them apart
// besides their ids.
Tile app(const QString& path) { return Tile(QString(), TileIcon::automatic(), TileAction::launchApp(path)); }

Tile folderOf(const QList<Tile>& tiles)
{
    return Tile(QStringLiteral("Tools"), TileIcon::builder("#336699", "wrench"), TileAction::folder(tiles));
}

// One tile as compact JSON, to be spliced into file texts written by hand in the tables below.
QByteArray tileBytes(const Tile& tile)
{
    return QJsonDocument(TileJson::encode(tile)).toJson(QJsonDocument::Compact);
}

QString times(const QString& piece, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// A thumb with a skin tone: two code points and four UTF-16 units, but one character to the
// reader. Names made of it show whether a cut counts characters or units.
const QString kThumb = QStringLiteral("\U0001F44D\U0001F3FD");

}  // namespace

// Writer and reader are checked against each other and, separately, against JSON built by hand or
// by Qt, so that a mistake made alike in both would still show.
class DeckFormatTest : public QObject {
    Q_OBJECT

    const Tile a_ = app(QStringLiteral("/usr/bin/a"));
    const Tile b_ = Tile(QStringLiteral("B"), TileIcon::symbol("star", "#FFFFFF"), TileAction::snippet("b"));
    // A default tile, used as an empty slot.
    const Tile empty_;

private slots:
    // The writer stops where the reader stops: a file nested one level deeper than the bound
    // does not read, so the writer gives nothing for it rather than a file that would be lost.
    void theWriterKeepsToTheReadersDepth_data()
    {
        QTest::addColumn<int>("scenes");
        QTest::addColumn<TileAction>("innermost");
        QTest::addColumn<bool>("written");
        // An action's depth is what counts. Here the deepest one is an empty scene inside
        // maxNesting others, which is still allowed.
        QTest::newRow("at the bound") << DeckBounds::maxNesting << TileAction::sequence({}) << true;
        // The same number of scenes as in the row above, but the innermost now holds an action,
        // which lies one level past the bound.
        QTest::newRow("one deeper") << DeckBounds::maxNesting + 1 << TileAction::nowPlaying() << false;
    }

    void theWriterKeepsToTheReadersDepth()
    {
        QFETCH(int, scenes);
        QFETCH(TileAction, innermost);
        QFETCH(bool, written);
        // Built from the inside out: each round wraps what there is so far in one more scene.
        TileAction action = innermost;
        for (int i = 0; i < scenes; ++i)
            action = TileAction::sequence({action});
        const Pages pages{{Tile(QStringLiteral("deep"), TileIcon::automatic(), action)}};
        const QByteArray bytes = DeckFormat::tilesFileData(pages, {});
        // Empty bytes are how the writer reports a deck it won't write.
        QCOMPARE(!bytes.isEmpty(), written);
        // The same deck written without the check reads back only when the writer wrote it.
        QJsonArray file;
        file.append(TileJson::encodePage(pages.first()));
        QCOMPARE(DeckFormat::readTilesFile(QJsonDocument(file).toJson()).has_value(), written);
        if (written)
            QCOMPARE(DeckFormat::readTilesFile(bytes)->pages, pages);
    }

    // Each bound of a deck: at it the file reads and is written, one past it neither.
    void decksWithinTheBounds_data()
    {
        using namespace DeckBounds;
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<bool>("fits");
        // Makes pages of default tiles, so these decks reach their bounds by number alone.
        const auto deck = [](int pageCount, int slotCount) { return Pages(pageCount, Page(slotCount)); };
        // Takes the deck by value and puts the folder in its first slot, so there must be a page
        // with at least one slot.
        const auto withFolder = [](Pages pages, int children) {
            pages.first().first() = folderOf(QList<Tile>(children, app(QStringLiteral("/usr/bin/a"))));
            return pages;
        };
        const auto scene = [](int steps) {
            return Pages{{Tile(QStringLiteral("s"), TileIcon::automatic(), TileAction::sequence(QList<TileAction>(steps, TileAction::nowPlaying())))}};
        };
        QTest::newRow("pages at") << deck(maxPages, 1) << true;
        QTest::newRow("pages past") << deck(maxPages + 1, 1) << false;
        QTest::newRow("slots at") << deck(1, maxSlotsPerPage) << true;
        QTest::newRow("slots past") << deck(1, maxSlotsPerPage + 1) << false;
        QTest::newRow("children at") << withFolder(deck(1, 1), maxFolderChildren) << true;
        QTest::newRow("children past") << withFolder(deck(1, 1), maxFolderChildren + 1) << false;
        QTest::newRow("steps at") << scene(maxSceneSteps) << true;
        QTest::newRow("steps past") << scene(maxSceneSteps + 1) << false;
        // Full pages up to the limit on all tiles together, with the number of pages taken from
        // the two bounds.
        QTest::newRow("tiles at") << deck(maxTiles / maxSlotsPerPage, maxSlotsPerPage) << true;
        // The folder replaces a slot and adds no tile itself. Its single child is what goes past
        // the total, so tiles inside folders count too.
        QTest::newRow("tiles past") << withFolder(deck(maxTiles / maxSlotsPerPage, maxSlotsPerPage), 1) << false;
        // Short pages count as padded to the largest grid, so padding never passes the bound.
        QTest::newRow("short pages past") << deck(maxTiles / paddedSlots + 1, 1) << false;
    }

    void decksWithinTheBounds()
    {
        QFETCH(Pages, pages);
        QFETCH(bool, fits);
        // The reader gets JSON encoded here and not the writer's output, which is empty for a deck
        // past the bound and would prove nothing about reading.
        QJsonArray file;
        for (const Page& page : pages)
            file.append(TileJson::encodePage(page));
        QCOMPARE(DeckFormat::readTilesFile(QJsonDocument(file).toJson()).has_value(), fits);
        // The writer must refuse exactly the decks the reader refuses.
        QCOMPARE(DeckFormat::tilesFileData(pages, {}).isEmpty(), !fits);
    }

    // Text past the bounds is refused before it is parsed: parsing alone would cost more than
    // the deck could.
    void refusesTextPastTheBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray page = "[]";
        // maxJsonArray pages with a comma after each, then one more, make an array one element too
        // long.
        QTest::newRow("empty pages") << "[" + (page + ",").repeated(DeckBounds::maxJsonArray) + page + "]";
        // The brackets balance, so this is proper JSON and just one level too deep.
        QTest::newRow("deep") << QByteArray(DeckBounds::maxJsonDepth + 1, '[') + QByteArray(DeckBounds::maxJsonDepth + 1, ']');
        // Half as many members as maxJsonValues must already be too much, so a member has to weigh
        // more than one in the scan. The rest is a well-formed tile, so the number of values is
        // what gets the text refused.
        QTest::newRow("values") << "[[{" + QByteArray("\"k\":0,").repeated(DeckBounds::maxJsonValues / 2) + "\"icon\":{\"auto\":{}},\"id\":\"00000000-0000-0000-0000-000000000000\",\"label\":\"\"}]]";
    }

    void refusesTextPastTheBounds()
    {
        QFETCH(QByteArray, bytes);
        // Asks the scan by itself first, to show that the bounds turn the text away and not a
        // later step of the reader.
        QVERIFY(!DeckBounds::scanText(bytes).ok);
        QVERIFY(!DeckFormat::readTilesFile(bytes));
    }

    void readsEachForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<PageNames>("names");
        QTest::addColumn<bool>("wasFlat");

        const QByteArray a = tileBytes(a_);
        const QByteArray b = tileBytes(b_);
        // With no element to go by, the array counts as a deck without pages, not as a flat page
        // without tiles.
        QTest::newRow("empty array: no pages") << QByteArray("[]") << 0 << PageNames{} << false;
        QTest::newRow("one empty page") << QByteArray("[[]]") << 1 << PageNames{std::nullopt} << false;
        // An array of arrays is one page per inner array. This form has no names, yet the list
        // still gets one empty entry per page.
        QTest::newRow("format 1") << "[[" + a + "],[" + b + "," + a + "]]" << 2
                                  << PageNames{std::nullopt, std::nullopt} << false;
        // An array of tiles is a single page, and wasFlat tells the caller that the file had this
        // form.
        QTest::newRow("flat page") << "[" + a + "," + b + "]" << 1 << PageNames{std::nullopt} << true;
        // The first name loses its outer blanks; a missing name, a null and a blank one all count
        // as none; the fifth is cut from 50 characters to 40.
        QTest::newRow("format 2 names normalised")
            << QStringLiteral(R"({"format":2,"pages":[{"name":"  Work  ","tiles":[]},{"tiles":[]},)"
                              R"({"name":null,"tiles":[]},{"name":" \n\t ","tiles":[]},{"name":"%1","tiles":[]}]})")
                   .arg(times("n", 50))
                   .toUtf8()
            << 5 << PageNames{QStringLiteral("Work"), std::nullopt, std::nullopt, std::nullopt, times("n", 40)} << false;
        // Extra keys beside the pages and inside a page are passed over and don't make the file
        // unreadable.
        QTest::newRow("format 2 with unknown keys")
            << R"({"format":2,"extra":1,"pages":[{"tiles":[)" + a + R"(],"colour":"red"}]})" << 1
            << PageNames{std::nullopt} << false;
    }

    void readsEachForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pageCount);
        QFETCH(PageNames, names);
        QFETCH(bool, wasFlat);
        const auto contents = DeckFormat::readTilesFile(bytes);
        // Must come before the fields are read, since a refused file gives an empty optional.
        QVERIFY(contents);
        QCOMPARE(contents->pages.size(), pageCount);
        QCOMPARE(contents->names, names);
        QCOMPARE(contents->wasFlat, wasFlat);
    }

    void refusesWhatIsNoTilesFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray a = tileBytes(a_);
        // Shaped like a tile, but its id is not a UUID. One such tile makes the whole file
        // unreadable in all three forms; it is not skipped, as that would silently lose a tile.
        const QByteArray bad = R"({"id":"x","label":"","icon":{"auto":{}}})";
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("tiles");
        QTest::newRow("truncated") << "[[" + a;
        QTest::newRow("empty object") << QByteArray("{}");
        // Of the object forms just the number 2 is accepted: 3, 1 and the text "2" are all
        // refused, although their pages would be in order.
        QTest::newRow("format 3") << QByteArray(R"({"format":3,"pages":[]})");
        QTest::newRow("format 1 as object") << QByteArray(R"({"format":1,"pages":[]})");
        QTest::newRow("format as text") << QByteArray(R"({"format":"2","pages":[]})");
        QTest::newRow("format 2 without pages") << QByteArray(R"({"format":2})");
        QTest::newRow("format 2 page without tiles") << QByteArray(R"({"format":2,"pages":[{"name":"P"}]})");
        QTest::newRow("format 2 name not text") << QByteArray(R"({"format":2,"pages":[{"name":1,"tiles":[]}]})");
        QTest::newRow("one bad tile in format 1") << "[[" + a + "],[" + a + "," + bad + "]]";
        QTest::newRow("one bad tile in a flat page") << "[" + a + "," + bad + "]";
        QTest::newRow("one bad tile in format 2") << R"({"format":2,"pages":[{"tiles":[)" + bad + "]}]}";
        // The elements must be all pages or all tiles, so the form can't be settled by the first
        // one alone.
        QTest::newRow("pages and tiles mixed") << "[[]," + a + "]";
        QTest::newRow("array of numbers") << QByteArray("[1,2]");
    }

    void refusesWhatIsNoTilesFile()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!DeckFormat::readTilesFile(bytes).has_value());
    }

    void roundTripsInBothFormats()
    {
        // Covers a plain page, a page with a folder and an empty page. The empty one must come
        // back too, or the names after it would belong to the wrong pages.
        const Pages pages{{a_, b_, empty_}, {folderOf({app("/x"), Tile()}), Tile()}, {}};
        const PageNames names{QStringLiteral(" Home "), std::nullopt, times(kThumb, 45)};
        const QByteArray v2 = DeckFormat::tilesFileData(pages, names);
        QVERIFY(QJsonDocument::fromJson(v2).isObject());
        auto back = DeckFormat::readTilesFile(v2);
        QVERIFY(back);
        QCOMPARE(back->pages, pages);
        // Names are normalised on the way, so they don't come back as given: " Home " loses its
        // blanks and 45 thumbs become 40.
        QCOMPARE(back->names, (PageNames{QStringLiteral("Home"), std::nullopt, times(kThumb, 40)}));
        QVERIFY(!back->wasFlat);

        // Without names and folders the array form is enough, and the two pages still come back as
        // two.
        const Pages flat{{a_, b_}, {empty_}};
        const QByteArray v1 = DeckFormat::tilesFileData(flat, {});
        QVERIFY(QJsonDocument::fromJson(v1).isArray());
        back = DeckFormat::readTilesFile(v1);
        QVERIFY(back);
        QCOMPARE(back->pages, flat);
        // The deck was written with an empty list of names, but the reader gives one entry for
        // each page.
        QCOMPARE(back->names, (PageNames{std::nullopt, std::nullopt}));
        QVERIFY(!back->wasFlat);
    }

    void writtenFormatFollowsTheDeck()
    {
        Pages pages{{a_, empty_}, {b_}};
        PageNames names{std::nullopt, std::nullopt};
        // Holds the deck and the names by reference, so each call writes them as they are at that
        // moment. An object at the top means format 2, an array format 1.
        const auto formatOfWrite = [&] {
            return QJsonDocument::fromJson(DeckFormat::tilesFileData(pages, names)).isObject() ? 2 : 1;
        };
        QCOMPARE(DeckFormat::requiredFormat(pages, names), 1);
        QCOMPARE(formatOfWrite(), 1);

        names[1] = QStringLiteral("   ");  // blanks count before normalising
        QCOMPARE(DeckFormat::requiredFormat(pages, names), 2);
        QCOMPARE(formatOfWrite(), 2);
        // The deck goes back to format 1 once the name is gone; the choice depends on the present
        // content alone.
        names[1].reset();
        QCOMPARE(formatOfWrite(), 1);

        // A folder needs format 2 by itself, even with no page named.
        pages[1][0] = folderOf({b_});
        QCOMPARE(DeckFormat::requiredFormat(pages, names), 2);
        QCOMPARE(formatOfWrite(), 2);
        pages[1][0] = b_;
        QCOMPARE(formatOfWrite(), 1);

        // A name beyond the last page asks for format 2 but gives no page a name.
        names.append(QStringLiteral("Ghost"));
        QCOMPARE(DeckFormat::requiredFormat(pages, names), 2);
        const QJsonObject file = QJsonDocument::fromJson(DeckFormat::tilesFileData(pages, names)).object();
        QCOMPARE(file.value("format"), QJsonValue(2));
        const QJsonArray written = file.value("pages").toArray();
        // The third name adds no third page, and the check below finds no name key on the two that
        // exist.
        QCOMPARE(written.size(), 2);
        for (const QJsonValue& page : written)
            QCOMPARE(page.toObject().keys(), QStringList{"tiles"});
    }

    void fileIsPrettyPrintedWithSortedKeys()
    {
        const QByteArray bytes = DeckFormat::tilesFileData({{b_}}, {QStringLiteral("P")});
        QVERIFY(bytes.contains("\n    "));
        // Keys are sorted within each object: format before pages, name before tiles, and action,
        // icon, id and label within the tile.
        const QList<QByteArray> order{"\"format\"", "\"pages\"", "\"name\"", "\"tiles\"", "\"action\"", "\"icon\"",
                                      "\"id\"", "\"label\""};
        // Each key's first place must lie after the one before. Starting at -1 lets a key stand at
        // 0, while a missing key gives -1 and fails.
        qsizetype last = -1;
        for (const QByteArray& key : order) {
            const qsizetype at = bytes.indexOf(key);
            QVERIFY2(at > last, key.constData());
            last = at;
        }
        QVERIFY(bytes.contains(TileJson::uuidString(b_.id).toLatin1()));
    }

    // The file is written directly; it must read exactly as Qt's own indented writer would
    // write the same values.
    void bytesAreThoseOfTheJsonDocumentWriter()
    {
        // Gathers what a JSON writer can treat differently: quote, backslash, slash, the short
        // escapes, other control characters, DEL, accented text, a line separator and a character
        // outside the basic plane. The two halves of a surrogate pair at the end are kept apart by
        // an x, so each stands alone.
        const QString tricky = QStringLiteral("q\"b\\s/ \b\f\n\r\t\x01\x1f\x7f \u00e9 \u2028 \U0001F600 ")
                               + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00);
        // One tile for each kind of action, with empty texts, empty lists and both values of the
        // script flag among them, so each encoding is compared at least once.
        QList<Tile> all;
        for (const TileAction& action :
             {TileAction::launchApp(tricky), TileAction::openFile(""), TileAction::openURL(tricky),
              TileAction::playPlaylist(tricky), TileAction::playAlbum(tricky, tricky), TileAction::nowPlaying(),
              TileAction::systemAction(SystemAction::snapFull), TileAction::runShortcut(tricky),
              TileAction::runScript(tricky, true), TileAction::runScript("", false),
              TileAction::sequence({}), TileAction::sequence({TileAction::nowPlaying(), TileAction::snippet(tricky)}),
              TileAction::connectBluetooth(tricky, ""), TileAction::audioOutput("", tricky),
              TileAction::snippet(tricky), TileAction::folder({})}) {
            all.append(Tile(tricky, TileIcon::symbol(tricky, "#000000"), action));
        }
        // A custom icon on a tile without an action, which the loop above does not produce.
        all.append(Tile(QString(), TileIcon::custom(tricky), std::nullopt));
        all.append(Tile(QString(), TileIcon::builder(tricky, ""), TileAction::folder({all.first(), Tile()})));
        const Pages pages{all, {}, {Tile()}};

        // Builds the file from the same encoded pages but lets QJsonDocument write it, so the
        // comparison is about the bytes alone. QJsonObject sorts its keys, so it doesn't matter
        // that tiles is inserted before name.
        const auto expected = [&](const PageNames& names) {
            QJsonArray encoded;
            for (const Page& page : pages)
                encoded.append(TileJson::encodePage(page));
            if (DeckFormat::requiredFormat(pages, names) == 1)
                return QJsonDocument(encoded).toJson(QJsonDocument::Indented);
            // The names are fitted to the number of pages first, so at(i) below is valid for every
            // page.
            const PageNames normalized = DeckFormat::normalizedNames(names, int(pages.size()));
            QJsonArray withNames;
            for (qsizetype i = 0; i < pages.size(); ++i) {
                QJsonObject page{{"tiles", encoded.at(i)}};
                if (normalized.at(i))
                    page.insert("name", *normalized.at(i));
                withNames.append(page);
            }
            return QJsonDocument(QJsonObject{{"format", 2}, {"pages", withNames}}).toJson(QJsonDocument::Indented);
        };
        const PageNames names{tricky, std::nullopt, QStringLiteral("Last")};
        QCOMPARE(DeckFormat::tilesFileData(pages, names), expected(names));
        // The big deck holds folders and so needs the object form; this smaller one covers the
        // array form, with an empty page in it.
        const Pages noFolders{{all.first(), Tile()}, {}};
        QCOMPARE(DeckFormat::tilesFileData(noFolders, {}),
                 QJsonDocument(QJsonArray{TileJson::encodePage(noFolders[0]), QJsonArray()}).toJson(QJsonDocument::Indented));
        // A deck without pages is written as an empty array. It is not refused, which would give
        // empty bytes.
        QCOMPARE(DeckFormat::tilesFileData({}, {}), QJsonDocument(QJsonArray()).toJson(QJsonDocument::Indented));
        QCOMPARE(DeckFormat::readTilesFile(DeckFormat::tilesFileData(pages, names))->pages, pages);
    }

    void normalizedNames_data()
    {
        QTest::addColumn<PageNames>("names");
        QTest::addColumn<int>("count");
        QTest::addColumn<PageNames>("expected");
        // Wraps a text in an optional, so that named and missing pages can stand side by side in
        // the lists below.
        const auto s = [](const QString& t) { return std::optional<QString>(t); };
        QTest::newRow("count 0") << PageNames{s("A")} << 0 << PageNames{};
        // The result has as many entries as the count asks for: missing ones are filled with no
        // name, and the next row drops those beyond it.
        QTest::newRow("padded") << PageNames{s("A")} << 3 << PageNames{s("A"), std::nullopt, std::nullopt};
        QTest::newRow("dropped beyond count") << PageNames{std::nullopt, s("B"), s("C")} << 2
                                              << PageNames{std::nullopt, s("B")};
        QTest::newRow("trimmed, newlines too") << PageNames{s("\n\t Work \u2028")} << 1 << PageNames{s("Work")};
        QTest::newRow("blanks absent") << PageNames{s(" \t\n"), s("")} << 2 << PageNames{std::nullopt, std::nullopt};
        QTest::newRow("40 kept") << PageNames{s(times("x", 40))} << 1 << PageNames{s(times("x", 40))};
        QTest::newRow("cut at 40") << PageNames{s(times("x", 41))} << 1 << PageNames{s(times("x", 40))};
        // 41 thumbs are 164 UTF-16 units but 41 characters, so a single one goes and none is
        // split.
        QTest::newRow("cut counts clusters") << PageNames{s(times(kThumb, 41))} << 1 << PageNames{s(times(kThumb, 40))};
        // Trimming comes before the cut and is not repeated. From 42 characters the first 40
        // remain, 39 times x and the space, which is then the last character.
        QTest::newRow("cut keeps a space") << PageNames{s(times("x", 39) + " yz")} << 1
                                           << PageNames{s(times("x", 39) + " ")};
    }

    void normalizedNames()
    {
        QFETCH(PageNames, names);
        QFETCH(int, count);
        QFETCH(PageNames, expected);
        QCOMPARE(DeckFormat::normalizedNames(names, count), expected);
    }

    // Compares with fixed digests, so a change in key order, spacing or key names shows up even
    // when it affects all decks alike. The tests that compare two fingerprints with each other
    // would miss that.
    void fingerprintHasAStableByteForm()
    {
        // Pins the compact, sorted record: the "names" key only when a name is present.
        QCOMPARE(DeckFormat::fingerprint({}, 4, 3, {}),
                 QStringLiteral("40d70e1f0de88a875ea92cbe20071dc987d54318f4bbedabf8b9036df72bd711"));
        // Two empty pages, the second one named, so the record holds names as well.
        QCOMPARE(DeckFormat::fingerprint({{}, {}}, 4, 3, {std::nullopt, QStringLiteral(" Work ")}),
                 QStringLiteral("f5576b5b9c3872b16cc7c6b766199fad8649c39863dd657c8a076cfde3369c81"));
    }

    void fingerprintChangesWithTheLayoutOnly()
    {
        const Pages pages{{a_, b_}, {empty_}};
        const PageNames names{QStringLiteral("Home"), std::nullopt};
        const QString base = DeckFormat::fingerprint(pages, 3, 3, names);
        QCOMPARE(base.size(), 64);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(base).hasMatch());
        // Copies with equal content must give the same result; nothing about the objects
        // themselves may enter the hash.
        QCOMPARE(DeckFormat::fingerprint(Pages(pages), 3, 3, PageNames(names)), base);
        // Names are normalised before hashing, so outer blanks and a line break change nothing.
        QCOMPARE(DeckFormat::fingerprint(pages, 3, 3, {QStringLiteral("  Home\n"), std::nullopt}), base);

        // The checks from here change one thing at a time against base: either number of the grid,
        // the order of the pages, a name, all names, a label and an id.
        QVERIFY(DeckFormat::fingerprint(pages, 4, 3, names) != base);
        QVERIFY(DeckFormat::fingerprint(pages, 3, 4, names) != base);
        QVERIFY(DeckFormat::fingerprint({pages[1], pages[0]}, 3, 3, names) != base);
        QVERIFY(DeckFormat::fingerprint(pages, 3, 3, {QStringLiteral("Away"), std::nullopt}) != base);
        QVERIFY(DeckFormat::fingerprint(pages, 3, 3, {}) != base);
        Pages relabelled = pages;
        relabelled[0][1].label = QStringLiteral("C");
        QVERIFY(DeckFormat::fingerprint(relabelled, 3, 3, names) != base);
        // The changed tile is an empty one, so the id counts even where nothing else can be seen.
        Pages newId = pages;
        newId[1][0].id = QUuid::createUuid();
        QVERIFY(DeckFormat::fingerprint(newId, 3, 3, names) != base);

        // A list of missing names, or one blank name, must hash like no list at all, since all
        // three describe the same layout.
        QCOMPARE(DeckFormat::fingerprint(pages, 3, 3, {std::nullopt, std::nullopt}),
                 DeckFormat::fingerprint(pages, 3, 3, {}));
        QCOMPARE(DeckFormat::fingerprint(pages, 3, 3, {QStringLiteral("   ")}),
                 DeckFormat::fingerprint(pages, 3, 3, {}));
    }
};

// Tiles, JSON and hashes need no GUI application.
QTEST_GUILESS_MAIN(DeckFormatTest)
#include "tst_deckformat.moc"
