/*
 * Checks how a deck is turned into bytes, read back and brought into the local store, with both
 * accepted and refused input. The first tests send a DeckFile, built by hand or by snapshot,
 * through encode and then decode or read; the later ones push icon bytes through vet, storeIcon
 * and storeIcons and end with apply. Helpers in the unnamed namespace make the input, from images
 * with false headers to a valid JSON object that a test spoils one key at a time. The tests share
 * the process-wide TileStore and DeckSettings, one temporary environment and the captured log, so
 * init resets the grid, the icons folder and the log before each run. A function ending in _data
 * fills a table, and its namesake runs once per row.
 */
#include "model/DeckBounds.h"
#include "model/DeckSettings.h"
#include "model/TileJson.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "sync/DeckTransfer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>
#include <QtEndian>

using namespace DeckTransfer;

// Lets TransferError be stored as a column of decodeTable, since Qt Test keeps table cells by meta
// type. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(DeckTransfer::TransferError)

namespace {

// Bitwise CRC-32 as PNG defines it: start from all ones, take in each byte low bit first, invert
// at the end. Inside the inner loop, 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch. Empty data gives 0.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    // The cast to quint8 matters where char is signed: a byte such as 0xFF would otherwise widen
    // to 0xFFFFFFFF and flip the upper bits of the register too.
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one PNG chunk: big-endian length, type, body, CRC. The length counts the body alone,
// while the CRC covers type and body, so the two are computed from different arrays. An empty
// body, as for IEND, gives 12 bytes with length 0.
QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray out(4, 0);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    const QByteArray typed = QByteArray(type) + body;
    out += typed;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return out + crc;
}

// A PNG whose header claims `width` x `height` RGBA pixels and whose data holds one row.
QByteArray claimedPng(quint32 width, quint32 height)
{
    // The header is 13 bytes: width in bytes 0 to 3, height in 4 to 7, then one byte each for
    // depth, colour type, compression, filter and interlace. The last three stay zero.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    // One filter byte and 16 pixels of 4 bytes, 65 bytes in all, whatever width the header claims.
    const QByteArray row(1 + 4 * 16, 0);
    // qCompress puts a 4-byte length before the zlib stream. PNG wants the bare stream, so mid(4)
    // cuts that length off.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(row).mid(4))
           + chunk("IEND", QByteArray());
}

// A GIF of `frames` one-pixel frames.
QByteArray gifFrames(int frames)
{
    QByteArray out("GIF89a");
    // The explicit lengths are needed because the literals contain zero bytes; built from the
    // pointer alone, each array would end at its first zero.
    out += QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7);
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    // Each pass adds 8 + 10 + 5 = 23 bytes, so 64 frames make a file of 6 + 7 + 6 + 1472 + 1 =
    // 1492 bytes. The frame count can thus be tested far below the limit on bytes.
    for (int i = 0; i < frames; ++i) {
        out += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
        out += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        out += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    return out + ';';
}

// The buffer writes through its pointer into bytes, which holds the complete encoded file once
// save returns. The format name picks the image writer.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A fixed pattern, not random data, so the same size gives the same pixels in each run. Pixel (1,
// 2), for example, gets red 7 + 2 = 9, green 6 and blue 1 ^ 2 = 3.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores one 32-bit value per pixel, which is what makes a scan line usable
        // as an array of QRgb. Another format would need other access.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    return image;
}

// An SVG document that draws the picture at `path`.
QByteArray svgNaming(const QString& path)
{
    // The path goes into the document as the raw bytes the file system uses, so the reference
    // names exactly the file or pipe the test created.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
           "height=\"64\"><image x=\"0\" y=\"0\" width=\"64\" height=\"64\" xlink:href=\""
           + QFile::encodeName(path) + "\"/></svg>";
}

QByteArray smallPng()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return encoded(image, "png");
}

// Makes a tile with a chosen id, so that encoded text containing the id can be compared character
// by character.
Tile fixed(const char* id, const QString& label, const TileIcon& icon, const std::optional<TileAction>& action)
{
    return Tile(QUuid(QString::fromLatin1(id)), label, icon, action);
}

// A valid file's JSON object; tests change single keys.
QJsonObject validObject()
{
    // Goes through encode and back into an object, so the keys are the ones encode really writes.
    // With a fixed date and format 1, a row that changes one key differs from an accepted file in
    // that key only.
    DeckFile file;
    file.format = 1;
    file.exportedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    file.pages = {page({app("A")})};
    return QJsonDocument::fromJson(encode(file)).object();
}

QByteArray bytesOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

// Qt Test runs initTestCase once, init before each test function and again before each data row,
// and cleanupTestCase at the end. Only the private slots are run as tests; the helpers above them
// are not.
class DeckTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    QString iconPath(const QString& name) const { return TileStore::iconsDir() + u'/' + name; }

    // QVERIFY returns from the function it stands in, so this helper has to return void. The file
    // is closed, and its bytes flushed, when f goes out of scope, which is before the caller looks
    // at it.
    void writeIcon(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(TileStore::iconsDir());
        QFile f(iconPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        installLogCapture();
        TileStore::shared();
    }

    void cleanupTestCase() { removeLogCapture(); }

    // The 3 x 3 grid is the starting point the rows of applyGrid count on: after the row that ends
    // at 4 x 3, the next must begin at 3 x 3 again. The log is taken last and thrown away, so a
    // test that expects an empty log sees only its own messages.
    void init()
    {
        DeckSettings::shared().setGrid(3, 3);
        QDir(TileStore::iconsDir()).removeRecursively();
        QDir().mkpath(TileStore::iconsDir());
        takeLog();
    }

    // Pins the exact text of an encoded deck. Each value that could vary, such as the id, the date
    // and the version, is set by hand, and encoding twice must give equal bytes.
    void encodeIsCompactSortedAndStable()
    {
        DeckFile file;
        file.format = 2;
        file.appVersion = QStringLiteral("1.2");
        // The 999 milliseconds must not survive: the text below ends in 03:02:01Z, cut and not
        // rounded up, and the decoded time is compared with one that has no milliseconds.
        file.exportedAt = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1, 999), Qt::UTC);
        file.pages = {{fixed("{00000000-0000-0000-0000-000000000001}", QStringLiteral("A"),
                             TileIcon::custom(QStringLiteral("a.png")), TileAction::openURL(QStringLiteral("https://x/")))}};
        file.pageNames = PageNames{QStringLiteral("One")};
        // These bytes show which Base64 alphabet is used. FF FE 01 splits into the six-bit values
        // 63, 63, 56 and 1, written as //4B; the URL variant would give __4B. The slashes must
        // also stay unescaped in the JSON.
        file.icons.insert(QStringLiteral("a.png"), QByteArray("\xff\xfe\x01", 3));
        const QByteArray once = encode(file);
        QCOMPARE(encode(file), once);
        QCOMPARE(QString::fromUtf8(once),
                 QStringLiteral("{\"app\":\"Pallavoro\",\"appVersion\":\"1.2\",\"exportedAt\":\"2026-05-04T03:02:01Z\","
                                "\"format\":2,\"gridColumns\":3,\"gridRows\":3,\"icons\":{\"a.png\":\"//4B\"},"
                                "\"pageNames\":[\"One\"],\"pages\":[[{\"action\":{\"openURL\":{\"urlString\":\"https://x/\"}},"
                                "\"icon\":{\"custom\":{\"fileName\":\"a.png\"}},"
                                "\"id\":\"00000000-0000-0000-0000-000000000001\",\"label\":\"A\"}]]}"));
        const auto back = decode(once);
        QVERIFY(back);
        QCOMPARE(back->pages, file.pages);
        QCOMPARE(back->icons, file.icons);
        QCOMPARE(back->pageNames, file.pageNames);
        QCOMPARE(back->exportedAt, QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC));
        QCOMPARE(back->appVersion, file.appVersion);
        // Fields that were not set come back unset and not as zero or empty text, so a reader can
        // tell a deck without a revision from one at revision 0.
        QVERIFY(!back->revision && !back->sourceDevice && !back->sourceName);
    }

    void syncFieldsRoundTrip()
    {
        DeckFile file;
        // A time is needed because decode refuses a file without exportedAt. It is not compared
        // afterwards, since encode drops the fraction of a second that the current time carries.
        file.exportedAt = QDateTime::currentDateTimeUtc();
        file.pages = {page({app("A")})};
        file.revision = 7;
        file.sourceDevice = QStringLiteral("dev");
        file.sourceName = QStringLiteral("Desk");
        const auto back = decode(encode(file));
        QVERIFY(back);
        QCOMPARE(back->revision, std::optional<qint64>(7));
        QCOMPARE(back->sourceDevice, file.sourceDevice);
        QCOMPARE(back->sourceName, file.sourceName);
    }

    // The format number depends on the names: a deck without page names is written as format 1
    // without the pageNames key, and one with a name as format 2.
    void snapshotNamesAndKeys()
    {
        const Pages three = {page({app("A")}), page({app("B")}), page({app("C")})};
        const QJsonObject unnamed = QJsonDocument::fromJson(encode(snapshot(three, {}, 3, 3))).object();
        for (const char* key : {"pageNames", "revision", "sourceDevice", "sourceName"})
            QVERIFY2(!unnamed.contains(QLatin1String(key)), key);
        QCOMPARE(unnamed.value(QStringLiteral("format")).toInt(), 1);
        // The icons object is written even when it holds nothing, because decode refuses a file
        // that lacks the key.
        QVERIFY(unnamed.value(QStringLiteral("icons")).isObject());

        const QJsonObject named =
            QJsonDocument::fromJson(encode(snapshot(three, {std::nullopt, QStringLiteral(" Two "), std::nullopt}, 3, 3)))
                .object();
        // Names stay lined up with pages: one entry per page, null where a page has no name.
        // Surrounding spaces are trimmed, so " Two " comes back as "Two".
        const QJsonArray names = named.value(QStringLiteral("pageNames")).toArray();
        QCOMPARE(names.size(), 3);
        QVERIFY(names.at(0).isNull() && names.at(2).isNull());
        QCOMPARE(names.at(1).toString(), QStringLiteral("Two"));
        QCOMPARE(named.value(QStringLiteral("format")).toInt(), 2);
    }

    // Icons are read only as regular files named inside the icons folder.
    void snapshotReadsOnlyIconsFolderFiles()
    {
        writeIcon(QStringLiteral("in.png"), "inside");
        QFile outside(env->tempPath() + QStringLiteral("/secret.png"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();
        // The link itself lies in the icons folder under an ordinary name, but its target lies
        // outside. Checking the name alone would let the target's bytes into the deck.
        QFile::link(outside.fileName(), iconPath(QStringLiteral("link.png")));
        const Pages pages = {page({Tile(QStringLiteral("a"), TileIcon::custom(QStringLiteral("in.png")), TileAction::nowPlaying()),
                                   Tile(QStringLiteral("b"), TileIcon::custom(QStringLiteral("../secret.png")), TileAction::nowPlaying()),
                                   Tile(QStringLiteral("c"), TileIcon::custom(QStringLiteral("link.png")), TileAction::nowPlaying()),
                                   Tile(QStringLiteral("d"), TileIcon::custom(QStringLiteral("gone.png")), TileAction::nowPlaying())})};
        const DeckFile file = snapshot(pages, {}, 3, 3);
        // Comparing the whole key list covers the three other tiles at once: the path that climbs
        // out, the link and the missing file each leave no entry, and none of them makes snapshot
        // fail.
        QCOMPARE(file.icons.keys(), QStringList{QStringLiteral("in.png")});
        QCOMPARE(file.icons.value(QStringLiteral("in.png")), QByteArray("inside"));
    }

    // The error column counts only where ok is false; accepted rows carry U as a filler that
    // decodeTable does not look at.
    void decodeTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<TransferError>("error");
        const auto U = TransferError::unreadable;
        // Starts from a fresh valid object on each call, so changes never add up from row to row.
        auto with = [](const char* key, const QJsonValue& value) {
            QJsonObject o = validObject();
            o.insert(QLatin1String(key), value);
            return bytesOf(o);
        };
        auto without = [](const char* key) {
            QJsonObject o = validObject();
            o.remove(QLatin1String(key));
            return bytesOf(o);
        };
        QTest::newRow("valid") << bytesOf(validObject()) << true << U;
        // The format is judged before the rest. This text has no icons and a number for pages, yet
        // the answer must be newerFormat, so that the user is told to update and not that the file
        // is damaged.
        QTest::newRow("format 3, rest garbage") << QByteArray("{\"format\":3,\"pages\":7}") << false << TransferError::newerFormat;
        // JSON has one number type, so 3.0 counts as 3. A fraction such as 1.5 is no format at all
        // and makes the file unreadable.
        QTest::newRow("format 3.0") << QByteArray("{\"format\":3.0}") << false << TransferError::newerFormat;
        QTest::newRow("format as text") << with("format", QStringLiteral("2")) << false << U;
        QTest::newRow("format 1.5") << with("format", 1.5) << false << U;
        // Only formats above the known ones are turned away as newer; a whole number below them is
        // read like any other.
        QTest::newRow("format -4") << with("format", -4) << true << U;
        QTest::newRow("not json") << QByteArray("hello") << false << U;
        QTest::newRow("array") << QByteArray("[1]") << false << U;
        QTest::newRow("empty") << QByteArray() << false << U;
        QTest::newRow("no icons") << without("icons") << false << U;
        QTest::newRow("icons {}") << with("icons", QJsonObject()) << true << U;
        QTest::newRow("no exportedAt") << without("exportedAt") << false << U;
        // The time must have whole seconds and a zone. Z and an offset such as +02:00 both pass,
        // while a fraction, a missing zone or a bare date does not.
        QTest::newRow("fractional seconds") << with("exportedAt", QStringLiteral("2026-03-01T12:00:00.5Z")) << false << U;
        QTest::newRow("no zone") << with("exportedAt", QStringLiteral("2026-03-01T12:00:00")) << false << U;
        QTest::newRow("offset") << with("exportedAt", QStringLiteral("2026-03-01T12:00:00+02:00")) << true << U;
        QTest::newRow("date only") << with("exportedAt", QStringLiteral("2026-03-01")) << false << U;
        // Base64 is read strictly, and each row breaks one rule: "abc" is not a multiple of four
        // characters, "ab c" has a space, and "a=bc" has its padding inside.
        QTest::newRow("bad base64") << with("icons", QJsonObject{{"a.png", "abc"}}) << false << U;
        QTest::newRow("base64 with space") << with("icons", QJsonObject{{"a.png", "ab c"}}) << false << U;
        QTest::newRow("base64 inner pad") << with("icons", QJsonObject{{"a.png", "a=bc"}}) << false << U;
        QTest::newRow("icon not text") << with("icons", QJsonObject{{"a.png", 5}}) << false << U;
        QTest::newRow("unknown keys") << with("later", QJsonObject{{"x", 1}}) << true << U;
        // The app key must be present, but its value is not compared: another name passes here,
        // while the row without the key is refused.
        QTest::newRow("other app") << with("app", QStringLiteral("Other")) << true << U;
        QTest::newRow("no app") << without("app") << false << U;
        QTest::newRow("pages not arrays") << with("pages", QJsonArray{1}) << false << U;
        QTest::newRow("bad tile") << with("pages", QJsonArray{QJsonArray{QJsonObject{{"id", 3}}}}) << false << U;
        QTest::newRow("names of numbers") << with("pageNames", QJsonArray{1}) << false << U;
        QTest::newRow("revision text") << with("revision", QStringLiteral("1")) << false << U;

        // The tiles file's bounds, no tighter: 1,001 pages travel; one past any bound does not.
        using namespace DeckBounds;
        // The pages are empty arrays, so these rows test the number of pages and nothing else.
        const auto pages = [](int count) {
            QJsonArray list;
            for (int i = 0; i < count; ++i)
                list.append(QJsonArray());
            return list;
        };
        QTest::newRow("1,001 pages") << with("pages", pages(1001)) << true << U;
        QTest::newRow("pages at the bound") << with("pages", pages(maxPages)) << true << U;
        QTest::newRow("pages past the bound") << with("pages", pages(maxPages + 1)) << false << U;
        const auto page = [](int count) {
            QJsonArray list;
            for (int i = 0; i < count; ++i)
                list.append(TileJson::encode(Tile()));
            return QJsonArray{list};
        };
        QTest::newRow("slots at the bound") << with("pages", page(maxSlotsPerPage)) << true << U;
        QTest::newRow("slots past the bound") << with("pages", page(maxSlotsPerPage + 1)) << false << U;
        // All the children sit in one folder on one page, which leaves the page and slot counts at
        // one while the folder grows.
        const auto inFolder = [](int count) {
            return QJsonArray{QJsonArray{TileJson::encode(folder(QStringLiteral("F"), apps(count)))}};
        };
        QTest::newRow("folder at the bound") << with("pages", inFolder(maxFolderChildren)) << true << U;
        QTest::newRow("folder past the bound") << with("pages", inFolder(maxFolderChildren + 1)) << false << U;
        // Wraps one action in depth scenes, each with a single step: depth 2 gives a scene holding
        // a scene holding nowPlaying. This grows in depth only, while steps below grows in width
        // only.
        const auto nested = [](int depth) {
            TileAction action = TileAction::nowPlaying();
            for (int i = 0; i < depth; ++i)
                action = TileAction::sequence({action});
            return QJsonArray{QJsonArray{TileJson::encode(Tile(QString(), TileIcon(), action))}};
        };
        QTest::newRow("scenes at the bound") << with("pages", nested(maxNesting)) << true << U;
        QTest::newRow("scenes past the bound") << with("pages", nested(maxNesting + 1)) << false << U;
        QTest::newRow("deeper than the JSON reader") << with("pages", nested(400)) << false << U;
        const auto steps = [](int count) {
            const TileAction scene = TileAction::sequence(QList<TileAction>(count, TileAction::nowPlaying()));
            return QJsonArray{QJsonArray{TileJson::encode(Tile(QString(), TileIcon(), scene))}};
        };
        QTest::newRow("steps at the bound") << with("pages", steps(maxSceneSteps)) << true << U;
        QTest::newRow("steps past the bound") << with("pages", steps(maxSceneSteps + 1)) << false << U;
        // The repeated part gives maxJsonArray elements and the closing "[]" adds one more. With a
        // bound of 2 the array would read [],[],[] and hold three.
        QTest::newRow("text past the bound")
            << "{\"format\":1,\"pages\":[" + QByteArray("[],").repeated(maxJsonArray) + "[]]}" << false << U;
        QTest::newRow("too large") << QByteArray(maxFileBytes + 1, ' ') << false << U;
    }
    void decodeTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(TransferError, error);
        // Starts as a value no row expects, so a refusal that leaves the reason unset fails the
        // comparison below.
        TransferError reason = TransferError::empty;
        const auto file = decode(bytes, &reason);
        QCOMPARE(file.has_value(), ok);
        if (!ok)
            QCOMPARE(reason, error);
    }

    void errorTexts()
    {
        QCOMPARE(description(TransferError::unreadable), QStringLiteral("That file isn't a Pallavoro deck, or it's damaged."));
        QCOMPARE(description(TransferError::newerFormat),
                 QStringLiteral("That deck was made by a newer version of Pallavoro. Update Pallavoro, then import it again."));
        QCOMPARE(description(TransferError::empty), QStringLiteral("That deck doesn't have any tiles in it."));
    }

    // Icons no tile shows are never decoded or kept.
    void unusedIconsDropped()
    {
        QJsonObject o = validObject();
        // "AAAA" is well-formed Base64, so the file is accepted, and the empty icon list can only
        // come from no tile showing the entry.
        o.insert(QStringLiteral("icons"), QJsonObject{{"unused.png", "AAAA"}});
        const auto file = decode(bytesOf(o));
        QVERIFY(file);
        QVERIFY(file->icons.isEmpty());
    }

    // A folder counts as a tile along with its children, so a folder of three gives 4. A scene is
    // one tile whatever its steps, but each script step in it counts, also inside an inner scene;
    // a shortcut does not.
    void readCounts_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("scripts");
        const Tile script(QString(), TileIcon(), TileAction::runScript(QStringLiteral("echo"), false));
        const TileAction shortcut = TileAction::runShortcut(QStringLiteral("s"));
        const TileAction scriptAction = TileAction::runScript(QStringLiteral("x"), true);
        QTest::newRow("folder of three") << Pages{page({folderOfApps("F", {"a", "b", "c"})})} << 4 << 0;
        QTest::newRow("script in folder") << Pages{page({folder(QStringLiteral("F"), {app("a"), script})})} << 3 << 1;
        QTest::newRow("scene of two scripts and a shortcut")
            << Pages{page({Tile(QString(), TileIcon(), TileAction::sequence({scriptAction, shortcut, scriptAction}))})} << 1 << 2;
        QTest::newRow("scene in scene")
            << Pages{page({Tile(QString(), TileIcon(),
                                TileAction::sequence({TileAction::sequence({scriptAction}), scriptAction}))}),
                     page({})}
            << 1 << 2;
    }
    void readCounts()
    {
        QFETCH(Pages, pages);
        QFETCH(int, tiles);
        QFETCH(int, scripts);
        const QString path = env->tempPath() + QStringLiteral("/counts.pallavoro");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(encode(snapshot(pages, {}, 3, 3)));
        // Closing flushes the bytes to disk before read opens the same path through a handle of
        // its own.
        out.close();
        const auto prepared = read(path);
        QVERIFY(prepared);
        QCOMPARE(prepared->tileCount, tiles);
        QCOMPARE(prepared->scriptTileCount, scripts);
        // Pages without tiles count too: the last row has one scene and an empty page, and gives
        // 2.
        QCOMPARE(prepared->pageCount, int(pages.size()));
    }

    void readRefusals()
    {
        const QString path = env->tempPath() + QStringLiteral("/empty.pallavoro");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Both pages have names but no tiles. Names do not make a deck worth importing, so read
        // must answer empty although the file itself is well formed.
        out.write(encode(snapshot({page({}), page({})}, {QStringLiteral("A"), QStringLiteral("B")}, 3, 3)));
        out.close();
        // Set to something other than the expected error, so the comparison only passes if read
        // writes its own reason.
        TransferError error = TransferError::unreadable;
        QVERIFY(!read(path, &error));
        QCOMPARE(error, TransferError::empty);
        error = TransferError::empty;
        QVERIFY(!read(env->tempPath() + QStringLiteral("/missing.pallavoro"), &error));
        QCOMPARE(error, TransferError::unreadable);
        QVERIFY(!read(env->tempPath(), &error));
        QCOMPARE(error, TransferError::unreadable);
        // Opening a pipe for reading normally waits until somebody opens it for writing. The call
        // runs inside returnsPromptly so that such a wait becomes a failed check.
        NamedPipe pipe(env->tempPath() + QStringLiteral("/pipe.pallavoro"));
        QVERIFY(pipe.made());
        error = TransferError::empty;
        QVERIFY(pipe.returnsPromptly([&] { QVERIFY(!read(pipe.path(), &error)); }));
        QCOMPARE(error, TransferError::unreadable);
    }

    // The reader and the writers' check draw the line at the same byte.
    void sizeBound_data()
    {
        QTest::addColumn<qint64>("over");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at the limit") << qint64(0) << true;
        QTest::newRow("one byte over") << qint64(1) << false;
    }
    void sizeBound()
    {
        QFETCH(qint64, over);
        QFETCH(bool, fits);
        DeckFile file;
        file.exportedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        file.pages = {page({Tile(QStringLiteral("A"), TileIcon::custom(QStringLiteral("a.png")), TileAction::nowPlaying())})};
        // Gives the deck a real icon that its tile shows, so decode has 40,000 Base64 characters
        // to work on besides the padding.
        file.icons.insert(QStringLiteral("a.png"), QByteArray(30000, 'x'));
        QByteArray bytes = encode(file);
        // JSON allows spaces after the opening brace, so the padding changes the length and not
        // the content. The total becomes exactly maxFileBytes + over, and the size is the only
        // thing that can make the second row fail.
        bytes.insert(1, QByteArray(qsizetype(maxFileBytes - bytes.size() + over), ' '));
        // sizeProblem gives an empty text when the deck fits. Both checks must agree, or a deck
        // could be written that no reader accepts.
        QCOMPARE(sizeProblem(file, bytes).isEmpty(), fits);
        QCOMPARE(decode(bytes).has_value(), fits);
    }

    void vetTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("keptAsSent");
        // A valid picture followed by zeros up to one byte past maxIconBytes, so that the row
        // turns on the byte count and not on broken image data.
        QByteArray big = smallPng();
        big.append(QByteArray(maxIconBytes + 1 - big.size(), 0));
        QTest::newRow("20,000,001 bytes") << big << false << QString() << QSize() << false;
        QTest::newRow("64 frames") << gifFrames(64) << true << "gif" << QSize(1, 1) << true;
        QTest::newRow("65 frames") << gifFrames(65) << false << QString() << QSize() << false;
        // The claimed size is 12,000 x 10,001 = 120,012,000 pixels, in a file that holds only a
        // few dozen bytes of picture data.
        QTest::newRow("12,000 x 10,001 header") << claimedPng(12000, 10001) << false << QString() << QSize() << false;
        // Claims 81,000,000 pixels, which at 4 bytes each would need 324,000,000 bytes of memory,
        // from a file of well under 200 bytes.
        QTest::newRow("small file decoding huge") << claimedPng(9000, 9000) << false << QString() << QSize() << false;
        const QByteArray png = encoded(noise(64, 64), "png");
        QTest::newRow("truncated png") << png.left(png.size() / 2) << false << QString() << QSize() << false;
        QTest::newRow("not an image") << QByteArray("hello there") << false << QString() << QSize() << false;
        QTest::newRow("small png") << png << true << "png" << QSize(64, 64) << true;
        QTest::newRow("4096 square png") << encoded(noise(4096, 4096), "png") << true << "png" << QSize(1024, 1024) << false;
        // Not shrunk and not encoded again: a picture of this size keeps its bytes and its format,
        // unlike the larger ones on either side.
        QTest::newRow("2048 x 1536 jpeg") << encoded(noise(2048, 1536), "jpeg") << true << "jpeg" << QSize(2048, 1536) << true;
        // Shrunk to 1024 on the longer side with the proportions kept: 1500 x 1024 / 3000 = 512. A
        // picture that is scaled is written anew as PNG, so the extension changes from jpeg to png
        // as well.
        QTest::newRow("3000 x 1500 jpeg") << encoded(noise(3000, 1500), "jpeg") << true << "png" << QSize(1024, 512) << false;
        // Qt can read this format by itself, so the refusal comes from vet's own choice of formats
        // and not from a failed decode.
        QTest::newRow("unlisted format") << encoded(noise(20, 10), "ppm") << false << QString() << QSize() << false;
        QTest::newRow("bmp") << encoded(noise(20, 10), "bmp") << true << "bmp" << QSize(20, 10) << true;
        QTest::newRow("tiff") << encoded(noise(20, 10), "tiff") << true << "tiff" << QSize(20, 10) << true;
        QTest::newRow("webp") << encoded(noise(20, 10), "webp") << true << "webp" << QSize(20, 10) << true;
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                                           "<rect width=\"8\" height=\"8\" fill=\"red\"/></svg>")
                             << false << QString() << QSize() << false;
        // The picture named by the SVG exists and is a valid PNG, so the refusal cannot be put
        // down to a missing or broken target.
        const QString picture = env->tempPath() + QStringLiteral("/private.png");
        QFile local(picture);
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(png);
        local.close();
        QTest::newRow("svg naming a local picture") << svgNaming(picture) << false << QString() << QSize() << false;
    }
    void vetTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, extension);
        QFETCH(QSize, size);
        QFETCH(bool, keptAsSent);
        const auto vetted = vet(bytes);
        QCOMPARE(vetted.has_value(), accepted);
        // A refused icon has no value to look into; going on would dereference an empty optional.
        if (!accepted)
            return;
        QCOMPARE(vetted->extension, extension);
        QCOMPARE(vetted->bytes == bytes, keptAsSent);
        QImage image;
        // The size is measured by decoding the bytes vet returned, which also proves that a
        // picture written anew can be loaded.
        QVERIFY(image.loadFromData(vetted->bytes));
        QCOMPARE(image.size(), size);
    }

    // A document that names a pipe would wait on it for good.
    void anSvgNamingAPipeIsRefusedAtOnce()
    {
        NamedPipe pipe(env->tempPath() + QStringLiteral("/pipe.png"));
        QVERIFY(pipe.made());
        // Declared outside the lambda so that the result can still be checked after the timed call
        // has ended.
        std::optional<VettedIcon> vetted;
        QVERIFY(pipe.returnsPromptly([&] { vetted = vet(svgNaming(pipe.path())); }));
        QVERIFY(!vetted);
    }

    // The accepted shape is one stem, one dot and a listed lower-case extension. A dash or
    // underscore may stand inside the stem but not first, and a second dot, a space, a slash or an
    // accented letter is refused.
    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("a b.png") << "a b.png" << false;
        QTest::newRow("-a.png") << "-a.png" << false;
        QTest::newRow("_a.png") << "_a.png" << false;
        QTest::newRow("a.PNG") << "a.PNG" << false;
        QTest::newRow("81 characters") << QString(81, u'a') + ".png" << false;
        // The limit of 80 counts the stem without its extension, so this name of 84 characters
        // passes and the one with a stem of 81 does not.
        QTest::newRow("80 characters") << QString(80, u'a') + ".png" << true;
        QTest::newRow("../a.png") << "../a.png" << false;
        QTest::newRow("a/b.png") << "a/b.png" << false;
        QTest::newRow("é.png") << "é.png" << false;
        QTest::newRow("no extension") << "icon" << false;
        QTest::newRow(".png") << ".png" << false;
        // The svg extension is refused as a name, in step with vet, which refuses SVG content.
        QTest::newRow("a.svg") << "a.svg" << false;
        QTest::newRow("a-1_b.webp") << "a-1_b.webp" << true;
        QTest::newRow("a.b.png") << "a.b.png" << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(isPlainFileName(name), plain);
    }

    void storeIconCandidates()
    {
        const VettedIcon icon{smallPng(), QStringLiteral("png")};
        // The fallback name is the first 16 bytes of the SHA-256 of the icon, written as 32 hex
        // digits, plus the extension. It depends on the bytes alone, so the same icon leads to the
        // same name each time.
        const QString digest = QString::fromLatin1(
                                   QCryptographicHash::hash(icon.bytes, QCryptographicHash::Sha256).left(16).toHex())
                               + QStringLiteral(".png");

        QCOMPARE(storeIcon(icon, QStringLiteral("fresh.png")), std::optional<QString>(QStringLiteral("fresh.png")));
        QFile stored(iconPath(QStringLiteral("fresh.png")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), icon.bytes);

        // Same bytes already there: reused, its time now.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        // Qt changes a file's time only through an open file, so this has to come before close.
        QVERIFY(stored.setFileTime(old, QFileDevice::FileModificationTime));
        stored.close();
        QCOMPARE(storeIcon(icon, QStringLiteral("fresh.png")), std::optional<QString>(QStringLiteral("fresh.png")));
        // The old time lies three days back, so two days after it is still yesterday. That shows
        // the time was renewed without depending on the exact clock.
        QVERIFY(QFileInfo(iconPath(QStringLiteral("fresh.png"))).lastModified() > old.addDays(2));

        // Other bytes, a folder, a link, an unreadable file: never touched, the digest name instead.
        writeIcon(QStringLiteral("taken.png"), "other bytes");
        QDir().mkpath(iconPath(QStringLiteral("dir.png")));
        QFile::link(iconPath(QStringLiteral("taken.png")), iconPath(QStringLiteral("link.png")));
        // The first name creates the digest file; the other three find it there with equal bytes
        // and reuse it, so all four expect the same result. The last name is free on disk but not
        // plain.
        for (const char* name : {"taken.png", "dir.png", "link.png", "not plain.png"})
            QCOMPARE(storeIcon(icon, QLatin1String(name)), std::optional<QString>(digest));
        QFile taken(iconPath(QStringLiteral("taken.png")));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        // Checked after the link case as well: writing through link.png would have changed this
        // file, since the link points to it.
        QCOMPARE(taken.readAll(), QByteArray("other bytes"));
        QVERIFY(QFileInfo(iconPath(QStringLiteral("dir.png"))).isDir());
        QVERIFY(takeLog().isEmpty());
    }

    // Comparing needs only reading: a read-only copy with the same bytes is the icon, even when
    // its date cannot be set.
    void aReadOnlyCopyWithTheSameBytesIsReused()
    {
        SmallDisk disk(256 * 1024, TileStore::iconsDir());
        // Mounting a file system may not be possible on the machine at hand, so the test is
        // skipped there and does not fail.
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system: ") + disk.error()));
        const VettedIcon icon{smallPng(), QStringLiteral("png")};
        // Written after the disk is mounted and before it becomes read-only, so that the copy lies
        // on that disk.
        writeIcon(QStringLiteral("same.png"), icon.bytes);
        QVERIFY(disk.makeReadOnly());
        QCOMPARE(storeIcon(icon, QStringLiteral("same.png")), std::optional<QString>(QStringLiteral("same.png")));
        // Failing to renew the date is not worth a message, because the icon is there and usable.
        QVERIFY(takeLog().isEmpty());
    }

    // No room for an icon: its tiles get the automatic icon, and no empty file is left behind.
    void iconsOnAFullDiskFallBackToAutomatic()
    {
        SmallDisk disk(256 * 1024, TileStore::iconsDir());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        disk.fill();
        DeckFile file;
        file.pages = {page({Tile(QStringLiteral("a"), TileIcon::custom(QStringLiteral("good.png")), TileAction::nowPlaying())})};
        file.icons.insert(QStringLiteral("good.png"), smallPng());
        // storeIcons still returns the pages when an icon cannot be written; only the tile's icon
        // changes.
        QCOMPARE(storeIcons(file).at(0).at(0).icon, TileIcon::automatic());
        // The file used to fill the disk is the only one left, so neither the name from the deck
        // nor the digest name remains as an empty or partial file.
        QCOMPARE(QDir(TileStore::iconsDir()).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 2);  // the name in the file, then the digest name
        QVERIFY(log.at(0).contains(QStringLiteral("deck import couldn't write an icon: No space left on device")));
    }

    void storeIconsRewritesNames()
    {
        // Puts a usable icon in the local folder under a name that the deck mentions but sends no
        // bytes for. Tile b must not pick it up, since a picture that happens to share the name is
        // not the sender's.
        writeIcon(QStringLiteral("local.png"), smallPng());
        DeckFile file;
        file.pages = {page({Tile(QStringLiteral("a"), TileIcon::custom(QStringLiteral("good.png")), TileAction::nowPlaying()),
                            Tile(QStringLiteral("b"), TileIcon::custom(QStringLiteral("local.png")), TileAction::nowPlaying()),
                            Tile(QStringLiteral("c"), TileIcon::custom(QStringLiteral("bad.png")), TileAction::nowPlaying()),
                            folder(QStringLiteral("F"), {Tile(QStringLiteral("d"), TileIcon::custom(QStringLiteral("good.png")),
                                                               TileAction::nowPlaying())}),
                            Tile(QStringLiteral("e"), TileIcon::symbol(QStringLiteral("star"), QStringLiteral("#FFFFFF")),
                                 TileAction::nowPlaying())})};
        file.icons.insert(QStringLiteral("good.png"), smallPng());
        // This entry exists but its bytes are no image, so it fails on its content, while
        // local.png fails for want of an entry. Both tiles end with the automatic icon.
        file.icons.insert(QStringLiteral("bad.png"), "not an image");
        const Pages pages = storeIcons(file);
        const Page& p = pages.at(0);
        QCOMPARE(p.at(0).icon, TileIcon::custom(QStringLiteral("good.png")));
        QCOMPARE(p.at(1).icon, TileIcon::automatic());  // no entry in the file, even with a local file
        QCOMPARE(p.at(2).icon, TileIcon::automatic());
        // Tiles inside a folder are rewritten too, and two tiles that share an icon end with the
        // same stored name.
        QCOMPARE(p.at(3).action->tiles.at(0).icon, TileIcon::custom(QStringLiteral("good.png")));
        QCOMPARE(p.at(4).icon, file.pages.at(0).at(4).icon);
        // Only the icon may change; the tile keeps its id.
        QCOMPARE(p.at(0).id, file.pages.at(0).at(0).id);
    }

    void applyGrid_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("afterColumns");
        QTest::addColumn<int>("afterRows");
        // A size that is not taken over leaves the 3 x 3 grid alone, but the pages still arrive:
        // the checks on the store below hold for this row too.
        QTest::newRow("5 x 5 ignored") << 5 << 5 << false << 3 << 3;
        QTest::newRow("4 x 3") << 4 << 3 << true << 4 << 3;
        QTest::newRow("3 x 4") << 3 << 4 << true << 3 << 4;
        QTest::newRow("same") << 3 << 3 << false << 3 << 3;
    }
    void applyGrid()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(bool, changed);
        QFETCH(int, afterColumns);
        QFETCH(int, afterRows);
        DeckFile file = snapshot({page({app("X")}), page({app("Y")})}, {QStringLiteral("N")}, columns, rows);
        // The result tells whether the grid changed, not whether the deck was applied, so it is
        // false for an equal grid and for an ignored one.
        QCOMPARE(apply(file), changed);
        QCOMPARE(DeckSettings::shared().gridColumns(), afterColumns);
        QCOMPARE(DeckSettings::shared().gridRows(), afterRows);
        const TileStore& store = TileStore::shared();
        QCOMPARE(store.pages().size(), 2);
        QCOMPARE(store.pages().at(1).at(0).label, QStringLiteral("Y"));
        // The first page fills the grid now in force, not the one in the file: 12 slots at 4 x 3,
        // but 9 for the file that asked for 5 x 5.
        QCOMPARE(store.pages().at(0).size(), afterColumns * afterRows);
        // The deck names one page out of two; the store holds an entry for each page, with the
        // second left without a name.
        QCOMPARE(store.pageNames(), (PageNames{QStringLiteral("N"), std::nullopt}));
    }
};

// Supplies main with an application object and runs the private slots. As the class with Q_OBJECT
// is declared in a .cpp file, the moc output has to be included after it.
QTEST_MAIN(DeckTransferTest)
#include "tst_decktransfer.moc"
