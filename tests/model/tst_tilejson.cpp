// The JSON form of tiles, addresses, icons and actions: what reads, what fails and where.
#include "model/TileJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Lets the expected kind of error be a column in fails_data().
Q_DECLARE_METATYPE(DecodingError::Kind)

namespace {

// The same id in both letter cases. Reading accepts either one, and writing gives upper case.
const QString kLowerId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kUpperId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Any JSON value, scalars and null included.
QJsonValue parse(const QString& text)
{
    // The text is wrapped in an array so that a bare null, number or string can be parsed as well,
    // and the first element is taken out again.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8(), &error);
    // A broken fixture stops the run at once; otherwise it could pass for input the decoder was
    // right to refuse.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(text));
    return doc.array().first();
}

QString compact(const QJsonValue& value)
{
    // Wraps the value for the same reason as parse() and then removes the brackets: "[{}]" loses
    // its first character and its last, leaving "{}".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Decodes `value` as `type` and writes it back; nothing on failure.
std::optional<QJsonValue> decodeAndEncode(const QString& type, const QJsonValue& value, DecodingError* error)
{
    // Each branch passes the error on to the decoder and returns only on success. A failed decode
    // falls through to the end.
    if (type == QLatin1String("tile")) {
        if (auto tile = TileJson::decodeTile(value, error))
            return TileJson::encode(*tile);
    } else if (type == QLatin1String("action")) {
        if (auto action = TileJson::decodeAction(value, error))
            return TileJson::encode(*action);
    } else if (type == QLatin1String("icon")) {
        if (auto icon = TileJson::decodeIcon(value, error))
            return TileJson::encode(*icon);
    } else if (type == QLatin1String("address")) {
        if (auto address = TileJson::decodeAddress(value, error))
            return TileJson::encode(*address);
    } else if (type == QLatin1String("page")) {
        if (auto page = TileJson::decodePage(value, error))
            return TileJson::encodePage(*page);
    } else {
        // A misspelt type in a data row would otherwise return nothing and let a test that expects
        // failure pass.
        qFatal("unknown type");
    }
    return std::nullopt;
}

// The extra text goes straight after the icon, so it must begin with a comma. The id is not
// checked, which lets the failing rows put in malformed ones.
QString tileJson(const QString& id, const QString& extra = QString())
{
    return QStringLiteral(R"({"id":"%1","label":"L","icon":{"auto":{}}%2})").arg(id, extra);
}

}  // namespace

// The tables give JSON as text and name the type to decode. Rows that must succeed are compared
// after writing the value back; rows that must fail are compared by kind of error and by the path
// to the bad value.
class TileJsonTest : public QObject {
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");  // the value written back

        QTest::newRow("nowPlaying empty") << "action" << R"({"nowPlaying":{}})" << R"({"nowPlaying":{}})";
        // Unknown keys are accepted while reading but not kept, so they are gone from the written
        // form.
        QTest::newRow("nowPlaying with other key") << "action" << R"({"nowPlaying":{"x":1}})" << R"({"nowPlaying":{}})";
        QTest::newRow("auto with other key") << "icon" << R"({"auto":{"x":[]}})" << R"({"auto":{}})";
        // The extra key beside the case name does not count as a second case, and the one inside
        // the payload is ignored too.
        QTest::newRow("case key plus unknown key")
            << "action" << R"({"launchApp":{"path":"/a","x":2},"extra":true})" << R"({"launchApp":{"path":"/a"}})";
        QTest::newRow("album with empty artist")
            << "action" << R"({"playAlbum":{"name":"N","artist":""}})" << R"({"playAlbum":{"artist":"","name":"N"}})";
        QTest::newRow("system action") << "action" << R"({"systemAction":{"action":"darkModeToggle"}})"
                                       << R"({"systemAction":{"action":"darkModeToggle"}})";
        QTest::newRow("script") << "action" << R"({"runScript":{"source":"ls","isAppleScript":false}})"
                                << R"({"runScript":{"isAppleScript":false,"source":"ls"}})";
        // The inner scene stays a step of its own and is not merged into the outer one, even when
        // it is empty.
        QTest::newRow("scene inside a scene")
            << "action" << R"({"sequence":{"steps":[{"sequence":{"steps":[]}},{"snippet":{"text":"t"}}]}})"
            << R"({"sequence":{"steps":[{"sequence":{"steps":[]}},{"snippet":{"text":"t"}}]}})";
        QTest::newRow("symbol icon") << "icon" << R"({"symbol":{"name":"star","hexColor":"#FFCC00"}})"
                                     << R"({"symbol":{"hexColor":"#FFCC00","name":"star"}})";
        QTest::newRow("tile without action") << "tile" << tileJson(kUpperId)
                                              << tileJson(kUpperId);
        // A null action reads like a missing one, and the key is then left out on writing.
        QTest::newRow("tile with null action") << "tile" << tileJson(kUpperId, R"(,"action":null)")
                                               << tileJson(kUpperId);
        QTest::newRow("lower-case id written upper") << "tile" << tileJson(kLowerId) << tileJson(kUpperId);
        QTest::newRow("tile with unknown key") << "tile" << tileJson(kUpperId, R"(,"colour":"red")")
                                               << tileJson(kUpperId);
        QTest::newRow("address without child") << "address" << R"({"page":1,"index":4})" << R"({"index":4,"page":1})";
        QTest::newRow("address with null child") << "address" << R"({"page":1,"index":4,"child":null})"
                                                 << R"({"index":4,"page":1})";
        // Zero is a real child and has to be written; testing the number for truth would lose it.
        QTest::newRow("address with child 0") << "address" << R"({"page":0,"index":0,"child":0})"
                                              << R"({"child":0,"index":0,"page":0})";
        // A number written with a fraction part is accepted if its value is whole. The negative
        // index shows that decoding does not check ranges, so that is left to whoever uses the
        // address.
        QTest::newRow("whole-valued fraction") << "address" << R"({"page":2.0,"index":-1})" << R"({"index":-1,"page":2})";
        QTest::newRow("empty page") << "page" << "[]" << "[]";
    }

    void reads()
    {
        QFETCH(QString, type);
        QFETCH(QString, input);
        QFETCH(QString, written);
        DecodingError error;
        const auto back = decodeAndEncode(type, parse(input), &error);
        QVERIFY2(back, qPrintable(error.message()));
        // Parsed values are compared, so neither the key order nor the spacing of the expected
        // text matters.
        QCOMPARE(*back, parse(written));
    }

    // A missing key gives keyNotFound and a null in a required field valueNotFound. The wrong JSON
    // type gives typeMismatch, and the right type with unusable content gives dataCorrupted.
    void fails_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<DecodingError::Kind>("kind");
        QTest::addColumn<QString>("path");  // keys and indexes joined with "."

        using K = DecodingError::Kind;
        // Null is a type mismatch here because the payload must be an object. Compare the null
        // artist below, which is a missing value.
        QTest::newRow("nowPlaying null") << "action" << R"({"nowPlaying":null})" << K::typeMismatch << "nowPlaying";
        QTest::newRow("nowPlaying true") << "action" << R"({"nowPlaying":true})" << K::typeMismatch << "nowPlaying";
        QTest::newRow("auto null") << "icon" << R"({"auto":null})" << K::typeMismatch << "auto";
        QTest::newRow("auto string") << "icon" << R"({"auto":""})" << K::typeMismatch << "auto";
        // An empty path stands for the value passed in itself.
        QTest::newRow("action not an object") << "action" << R"("launchApp")" << K::typeMismatch << "";
        QTest::newRow("album without artist")
            << "action" << R"({"playAlbum":{"name":"N"}})" << K::keyNotFound << "playAlbum.artist";
        QTest::newRow("album with null artist")
            << "action" << R"({"playAlbum":{"name":"N","artist":null}})" << K::valueNotFound << "playAlbum.artist";
        QTest::newRow("album with number artist")
            << "action" << R"({"playAlbum":{"name":"N","artist":3}})" << K::typeMismatch << "playAlbum.artist";
        QTest::newRow("system action in other case")
            << "action" << R"({"systemAction":{"action":"DarkModeToggle"}})" << K::dataCorrupted << "systemAction.action";
        QTest::newRow("script flag as text")
            << "action" << R"({"runScript":{"source":"ls","isAppleScript":"yes"}})" << K::typeMismatch
            << "runScript.isAppleScript";
        // Array positions count from 0, so the second step appears as 1 between "steps" and
        // "snippet".
        QTest::newRow("bad step deep in a scene")
            << "action" << R"({"sequence":{"steps":[{"nowPlaying":{}},{"snippet":{}}]}})" << K::keyNotFound
            << "sequence.steps.1.snippet.text";
        QTest::newRow("steps not an array")
            << "action" << R"({"sequence":{"steps":{}}})" << K::typeMismatch << "sequence.steps";
        // The first tile is good, which shows that the path names the failing element and not the
        // array as a whole.
        QTest::newRow("bad tile in a folder")
            << "action" << QStringLiteral(R"({"folder":{"tiles":[%1,%2]}})").arg(tileJson(kUpperId), tileJson("nope"))
            << K::dataCorrupted << "folder.tiles.1.id";
        QTest::newRow("tile without icon")
            << "tile" << QStringLiteral(R"({"id":"%1","label":""})").arg(kUpperId) << K::keyNotFound << "icon";
        QTest::newRow("tile with null icon")
            << "tile" << QStringLiteral(R"({"id":"%1","label":"","icon":null})").arg(kUpperId) << K::valueNotFound
            << "icon";
        QTest::newRow("tile without label")
            << "tile" << QStringLiteral(R"({"id":"%1","icon":{"auto":{}}})").arg(kUpperId) << K::keyNotFound << "label";
        // The id and the icon are missing and the label has the wrong type. Reporting the id fixes
        // the order in which the fields are read.
        QTest::newRow("id is read first") << "tile" << R"({"label":3})" << K::keyNotFound << "id";
        // QUuid can read an id in braces, so the decoder has to hold the text to the plain
        // hyphenated form itself.
        QTest::newRow("id with braces") << "tile" << tileJson("{" + kUpperId + "}") << K::dataCorrupted << "id";
        QTest::newRow("id without hyphens")
            << "tile" << tileJson(QString(kUpperId).remove(u'-')) << K::dataCorrupted << "id";
        // Length and hyphens stay right; only the first digit becomes "G", so the characters need
        // checking too.
        QTest::newRow("id with a non-hex digit")
            << "tile" << tileJson(QString(kUpperId).replace(0, 1, u'G')) << K::dataCorrupted << "id";
        QTest::newRow("id as number") << "tile" << R"({"id":7,"label":"","icon":{"auto":{}}})" << K::typeMismatch
                                      << "id";
        QTest::newRow("bad action of a tile")
            << "tile" << tileJson(kUpperId, R"(,"action":{"openURL":{}})") << K::keyNotFound << "action.openURL.urlString";
        QTest::newRow("tile not an object") << "tile" << "[]" << K::typeMismatch << "";
        // A page is a bare array, so its paths begin with the index.
        QTest::newRow("page of a bad tile")
            << "page" << QStringLiteral("[%1,%2]").arg(tileJson(kUpperId), "{}") << K::keyNotFound << "1.id";
        // A number that is not whole has the right JSON type but no usable value, unlike the text
        // "0" in the next row.
        QTest::newRow("fractional page") << "address" << R"({"page":1.5,"index":0})" << K::dataCorrupted << "page";
        QTest::newRow("index as text") << "address" << R"({"page":1,"index":"0"})" << K::typeMismatch << "index";
        QTest::newRow("missing index") << "address" << R"({"page":1})" << K::keyNotFound << "index";
        QTest::newRow("child as text") << "address" << R"({"page":1,"index":0,"child":"0"})" << K::typeMismatch
                                       << "child";
    }

    void fails()
    {
        QFETCH(QString, type);
        QFETCH(QString, input);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QString, path);
        DecodingError error;
        const auto back = decodeAndEncode(type, parse(input), &error);
        // The message shows what was decoded by mistake. value_or() keeps the expression valid
        // when nothing was decoded, which is the passing case.
        QVERIFY2(!back, qPrintable(compact(back.value_or(QJsonValue()))));
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.path.join(u'.'), path);
        QVERIFY(!error.description.isEmpty());
    }

    void oneCaseKeyExactly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("input");
        QTest::newRow("two action cases") << "action" << R"({"launchApp":{"path":"/a"},"openFile":{"path":"/b"}})";
        QTest::newRow("empty action") << "action" << "{}";
        // Only known case names are counted, so this object has none, although it does have one
        // key.
        QTest::newRow("other keys only") << "action" << R"({"launch":{"path":"/a"}})";
        QTest::newRow("case name in other case") << "action" << R"({"NowPlaying":{}})";
        QTest::newRow("two icon cases") << "icon" << R"({"auto":{},"custom":{"fileName":"a.png"}})";
        QTest::newRow("empty icon") << "icon" << "{}";
        QTest::newRow("icon inside a tile") << "tile" << QStringLiteral(R"({"id":"%1","label":"","icon":{}})").arg(kUpperId);
    }

    void oneCaseKeyExactly()
    {
        QFETCH(QString, type);
        QFETCH(QString, input);
        DecodingError error;
        QVERIFY(!decodeAndEncode(type, parse(input), &error));
        QCOMPARE(error.kind, DecodingError::Kind::typeMismatch);
        QCOMPARE(error.description, QStringLiteral("Invalid number of keys found, expected one."));
        // The tile row fails inside its icon, so the path leads there; the other rows fail at the
        // top.
        QCOMPARE(error.path, type == QLatin1String("tile") ? QStringList{"icon"} : QStringList{});
    }

    void everyKindRoundTrips()
    {
        // This tile goes into a folder that itself goes into a folder below, so the decoder has to
        // call itself through tiles and actions in turn.
        const Tile inner(QStringLiteral("inner"), TileIcon::builder("#112233", "house"), TileAction::nowPlaying());
        const Tile nestedFolder(QString(), TileIcon::custom("x.png"), TileAction::folder({inner, Tile()}));
        const QList<TileAction> actions{
            TileAction::launchApp("/usr/share/applications/a.desktop"),
            TileAction::openFile("/home/u/é x.txt"),
            TileAction::openURL("https://example.com/?q=\"1\""),
            TileAction::playPlaylist("P"),
            TileAction::playAlbum("A", ""),
            TileAction::nowPlaying(),
            TileAction::systemAction(SystemAction::snapCentre),
            TileAction::runShortcut(""),
            TileAction::runScript("echo \\\n\ttab", true),
            TileAction::sequence({TileAction::snippet("a"), TileAction::sequence({TileAction::nowPlaying()})}),
            TileAction::connectBluetooth("AA:BB", ""),
            TileAction::audioOutput("uid", "Speakers"),
            TileAction::snippet("line\r\nline \U0001F600"),
            // A folder inside a folder is read as written.
            TileAction::folder({nestedFolder, Tile()}),
        };
        // Covers each system action, while the list above holds just one of them.
        for (SystemAction s : SystemActions::allCases()) {
            const TileAction a = TileAction::systemAction(s);
            QCOMPARE(TileJson::decodeAction(TileJson::encode(a)), a);
        }
        for (const TileAction& action : actions) {
            const Tile tile(QStringLiteral("label"), TileIcon::symbol("star", "#FFFFFF"), action);
            DecodingError error;
            const auto back = TileJson::decodeTile(TileJson::encode(tile), &error);
            QVERIFY2(back, qPrintable(error.message()));
            // Equality includes the id, so this also proves that ids survive, those of tiles
            // inside folders included.
            QCOMPARE(*back, tile);
            // Through bytes too, as the files carry it.
            const QByteArray bytes = QJsonDocument(TileJson::encode(tile)).toJson();
            // Serialising adds escaping and UTF-8, which the direct round trip skips. The quotes,
            // line breaks, accent and emoji in the list are there for this step.
            QCOMPARE(TileJson::decodeTile(QJsonDocument::fromJson(bytes).object()), tile);
        }
    }

    void nowPlayingTileHasExactlyThisForm()
    {
        Tile tile(QString(), TileIcon::automatic(), TileAction::nowPlaying());
        // Replaces the generated id with a known one so that the whole text can be compared. It
        // goes in lower case and must come out upper.
        tile.id = QUuid::fromString(kLowerId);
        // QJsonObject keeps its keys sorted, which gives this order. The empty label is written
        // out and not dropped.
        const QByteArray expected = "{\"action\":{\"nowPlaying\":{}},\"icon\":{\"auto\":{}},\"id\":\""
                                    + kUpperId.toLatin1() + "\",\"label\":\"\"}";
        QCOMPARE(QJsonDocument(TileJson::encode(tile)).toJson(QJsonDocument::Compact), expected);
        QCOMPARE(TileJson::uuidString(tile.id), kUpperId);
    }

    void messageNamesKindAndPath()
    {
        DecodingError error;
        const QJsonValue album = parse(R"({"playAlbum":{"name":"N"}})");
        QVERIFY(!TileJson::decodeAction(album, &error));
        // Only the start is compared, so the wording after the colon may change without breaking
        // the test.
        QVERIFY2(error.message().startsWith(QStringLiteral("keyNotFound at playAlbum.artist: ")), qPrintable(error.message()));
        // The error object still holds the first failure. "top level" below requires the decoder
        // to replace the old path and not add to it.
        QVERIFY(!TileJson::decodeAction(parse("{}"), &error));
        QCOMPARE(error.message(), QStringLiteral("typeMismatch at top level: Invalid number of keys found, expected one."));
    }
};

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TileJsonTest)
#include "tst_tilejson.moc"
