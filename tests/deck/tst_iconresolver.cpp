// Custom pictures, plates, automatic pictures and symbols, and the import pipeline with its
// exact output sizes, measured on generated pictures.
#include "deck/IconResolver.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeIconTheme.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

// Paints small pictures, runs them through IconResolver and IconNormalizer, and checks sizes,
// alpha, log lines and the contents of the icons folder. Each test starts from init with a new
// TestEnvironment, an icons folder, a FakeIconTheme and emptied caches, because IconResolver keeps
// pictures between calls. Helpers write source files into the temporary folder, and imports store
// their result in the icons folder under a new name. The table-driven tests take their rows from
// the matching _data method; QTest finds column types by metatype, hence the declaration for
// optional actions.
Q_DECLARE_METATYPE(std::optional<TileAction>)

namespace {

QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so even a transparent canvas has to be filled.
    image.fill(fill);
    return image;
}

// A photo-like opaque picture: a grey frame with a coloured disc in the middle.
QImage photo(int w, int h)
{
    // The opaque grey reaches all four corners, so a clear corner after an import can only come
    // from padding.
    QImage image = canvas(w, h, QColor(90, 90, 90));
    QPainter p(&image);
    p.setBrush(QColor(230, 120, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.25, h * 0.25, w * 0.5, h * 0.5));
    return image;
}

// Centres the bar by whole-number division: side 1024 and width 600 put its left edge at (1024 -
// 600) / 2 = 212. The fill is not smoothed, so the content box is exactly the glyph's size and
// expected results can be worked out by hand.
QImage glyphOnTransparent(int side, QSize glyph)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.fillRect(QRect(QPoint((side - glyph.width()) / 2, (side - glyph.height()) / 2), glyph), QColor(20, 140, 240));
    return image;
}

// Both shapes fill 10 to 246 on each axis, a 236 pixel box inside a clear border. The plain one
// has opaque corners in that box; the radius of 100 leaves the rounded one's corners clear, and
// this alone sends the two down different paths on import.
QImage borderedIcon(bool rounded)
{
    QImage image = canvas(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 60, 60));
    if (rounded)
        p.drawRoundedRect(QRectF(10, 10, 236, 236), 100, 100);
    else
        p.drawRect(QRectF(10, 10, 236, 236));
    return image;
}

// A real PNG whose header claims `w` × `h` pixels (the chunk checksum fixed up).
QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray data;
    {
        // The inner scope ends the buffer's use of the array before the bytes are patched.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        canvas(1, 1, Qt::red).save(&buffer, "png");
    }
    // Signature (8), length (4), "IHDR" (4), width, height, ...; CRC over type and data.
    qToBigEndian(w, reinterpret_cast<uchar*>(data.data() + 16));
    // Both sizes are big-endian as PNG demands. Only the header changes, so the file stays tiny
    // whatever size it claims.
    qToBigEndian(h, reinterpret_cast<uchar*>(data.data() + 20));
    // The PNG chunk checksum (CRC-32).
    quint32 c = 0xFFFFFFFFu;
    // Covers 17 bytes: the 4 of the type from offset 12 and the 13 of header data. With a stale
    // checksum a decoder could reject the file for that reason, and the claimed size would go
    // untested.
    for (int i = 12; i < 12 + 17; ++i) {
        c ^= uchar(data[i]);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    // The checksum follows the bytes it covers, at 12 + 17 = 29, and is stored inverted.
    qToBigEndian(c ^ 0xFFFFFFFFu, reinterpret_cast<uchar*>(data.data() + 29));
    return data;
}

}  // namespace

class TestIconResolver : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Not owned: init hands the object to the service registry and keeps this pointer to fill the
    // theme and read what was asked. It must not be used once cleanup has reset the service.
    platform::FakeIconTheme* theme = nullptr;

    // The writer picks the format from the file's suffix, so "big.jpg" really becomes a JPEG. A
    // failed write aborts the whole run, since later checks would mean nothing without the source
    // picture.
    QString write(const QString& name, const QImage& image)
    {
        const QString path = env->tempPath() + QLatin1Char('/') + name;
        QImageWriter writer(path);
        if (!writer.write(image))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Stores the bytes untouched under any name, which lets a test pair broken content with a
    // picture's suffix. The file is closed on return, so the caller can read it at once.
    QString writeBytes(const QString& name, const QByteArray& data)
    {
        const QString path = env->tempPath() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        QDir().mkpath(TileStore::iconsDir());
        auto fake = std::make_unique<platform::FakeIconTheme>();
        // Taken before the move, which leaves the unique_ptr empty.
        theme = fake.get();
        platform::installService<platform::IconTheme>(std::move(fake));
        IconResolver::clearCaches();
        installLogCapture();
        // Drops lines logged during the set-up, so a test can demand an empty log or an exact
        // list.
        takeLog();
    }
    // QTest runs this after failed and skipped tests too, so the capture and the fake theme do not
    // leak into the next one. The environment goes last, after what was installed on top of it.
    void cleanup()
    {
        removeLogCapture();
        platform::resetService<platform::IconTheme>();
        env.reset();
    }

    void importSizes_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("transparentCorner");
        QTest::newRow("transparent glyph 600x300 → 512 square") << glyphOnTransparent(1024, {600, 300}) << QSize(512, 512) << true;
        // 92 / 0.92 = 100: the longer side takes 92 percent of the square. That is below the cap
        // of 512, so nothing is scaled.
        QTest::newRow("small glyph squared at 0.92") << glyphOnTransparent(200, {92, 46}) << QSize(100, 100) << true;
        QTest::newRow("opaque 300 photo whole") << photo(300, 300) << QSize(300, 300) << false;
        // The aspect of 3 is too long for a tile, so the picture is centred on a square, and the
        // padding makes the corner clear.
        QTest::newRow("opaque 1200x400 letterboxed") << photo(1200, 400) << QSize(512, 512) << true;
        // 1000 / 800 is exactly 1.25, which still counts as square enough. Only the cap applies:
        // 800 × 512 / 1000 = 409.6, rounded to 410.
        QTest::newRow("opaque aspect 1.25 capped") << photo(1000, 800) << QSize(512, 410) << false;
        // One pixel wider gives 1.25125, which is past the limit, so this row and the one above
        // pin both sides of it.
        QTest::newRow("opaque aspect above 1.25 squared") << photo(1001, 800) << QSize(512, 512) << true;
        // The content box has opaque corners, so the picture is cut down to its 236 pixels and
        // gets no margin.
        QTest::newRow("square plate on a border, cropped") << borderedIcon(false) << QSize(236, 236) << false;
        // 236 / 0.92 = 256.5, rounded to 257, one pixel more than the source canvas.
        QTest::newRow("rounded icon squared to 257") << borderedIcon(true) << QSize(257, 257) << true;
        // With no content there is no box to crop or square, so the picture is only scaled to 512
        // wide and 350 × 512 / 700 = 256 high.
        QTest::newRow("fully transparent falls back to capped") << canvas(700, 350) << QSize(512, 256) << true;
    }
    void importSizes()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, stored);
        QFETCH(bool, transparentCorner);
        const auto name = IconResolver::importCustomImage(write(QStringLiteral("pick.png"), picture));
        QVERIFY(name);
        // The stored name has the form of an upper-case UUID and shares nothing with "pick.png",
        // so picking two files of the same name does not make them collide.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$")).match(*name).hasMatch());
        const QImage result(TileStore::iconsDir() + QLatin1Char('/') + *name);
        QCOMPARE(result.size(), stored);
        // Only an alpha of exactly 0 counts as clear here; a faint corner would count as opaque.
        QCOMPARE(qAlpha(result.pixel(0, 0)) == 0, transparentCorner);
        // The content sits in the middle.
        QVERIFY(qAlpha(result.pixel(result.width() / 2, result.height() / 2)) == 255 || picture.pixelColor(0, 0).alpha() == 0);
        QVERIFY(takeLog().isEmpty());
    }

    void squaredCentresTheGlyph()
    {
        // 600 / 0.92 = 652.17 → canvas 652, scaled by 512 / 652: the glyph is 471.2 × 235.6.
        const QImage out = IconNormalizer::normalized(glyphOnTransparent(1024, {600, 300}));
        QCOMPARE(out.size(), QSize(512, 512));
        QCOMPARE(qAlpha(out.pixel(256, 256)), 255);
        // Each probe stays more than two pixels away from the computed edge, outside or inside, so
        // the soft rim left by scaling cannot decide the result.
        QCOMPARE(qAlpha(out.pixel(256, 256 - 120)), 0);   // above the glyph's top (138.2)
        QCOMPARE(qAlpha(out.pixel(256, 256 - 110)), 255);
        QCOMPARE(qAlpha(out.pixel(256 - 240, 256)), 0);   // left of the glyph's edge (20.4)
        QCOMPARE(qAlpha(out.pixel(256 - 230, 256)), 255);
    }

    void backgroundCornerAlpha_data()
    {
        QTest::addColumn<QList<int>>("corners");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("sum 95") << QList<int>{23, 24, 24, 24} << true;
        // The four corner alphas are summed: 23 + 3 × 24 = 95 is still a transparent background, 4
        // × 24 = 96 no longer is.
        QTest::newRow("sum 96") << QList<int>{24, 24, 24, 24} << false;
        QTest::newRow("all clear") << QList<int>{0, 0, 0, 0} << true;
    }
    void backgroundCornerAlpha()
    {
        QFETCH(QList<int>, corners);
        QFETCH(bool, transparent);
        QImage image(10, 10, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        const QPoint at[4] = {{0, 0}, {9, 0}, {0, 9}, {9, 9}};
        for (int i = 0; i < 4; ++i)
            image.setPixelColor(at[i], QColor(0, 0, 0, corners[i]));
        // One opaque pixel guarantees some content, so a box exists even in the row with clear
        // corners.
        image.setPixelColor(5, 5, QColor(255, 255, 255, 255));
        const auto box = IconNormalizer::contentBox(image);
        QVERIFY(box);
        QCOMPARE(box->transparentBackground, transparent);
        // Corners of alpha 23 count as content although the background is transparent, so the box
        // spans all 10 × 10 pixels. With clear corners only the pixel at (5, 5) remains.
        if (transparent)
            QCOMPARE(box->rect, corners[0] > 16 ? QRect(0, 0, 10, 10) : QRect(5, 5, 1, 1));
    }

    void cappedRoundsHalvesAway()
    {
        // A longer side of exactly 512 is left alone.
        QCOMPARE(IconNormalizer::capped(canvas(512, 100)).size(), QSize(512, 100));
        QCOMPARE(IconNormalizer::capped(canvas(1024, 1)).size(), QSize(512, 1));
        // 1 × 512 / 4096 = 0.125 would round to a height of 0, which is no picture at all.
        QCOMPARE(IconNormalizer::capped(canvas(4096, 1)).size(), QSize(512, 1));   // at least 1
        QCOMPARE(IconNormalizer::capped(canvas(1024, 5)).size(), QSize(512, 3));   // 2.5 → 3
        QVERIFY(IconNormalizer::squared(QImage()).isNull());
    }

    void decodeCapsLargePictures()
    {
        const QString path = write(QStringLiteral("big.jpg"), photo(4000, 3000));
        // The longer side is held to 2048 while decoding, and the shape is kept: 3000 × 2048 /
        // 4000 = 1536.
        QCOMPARE(IconNormalizer::decode(path).size(), QSize(2048, 1536));
    }

    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("file");
        QTest::newRow("not a picture") << QByteArray("just some words\n") << "notes.txt";
        QTest::newRow("empty file") << QByteArray() << "empty.png";
        // At four bytes a pixel this would need 6.4 GB, so the import has to give up without such
        // an allocation.
        QTest::newRow("header claims 40000 x 40000") << pngClaiming(40000, 40000) << "bomb.png";
        // 0x7FFFFFFF is the largest signed 32-bit value, so size arithmetic in int would overflow.
        // The name carries printf directives, which must reach the log as plain text.
        QTest::newRow("header claims 2^31 wide") << pngClaiming(0x7FFFFFFF, 2) << "wide %s %n.png";
    }
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, file);
        const QString path = writeBytes(file, bytes);
        QCOMPARE(IconResolver::importCustomImage(path), std::nullopt);
        // Only our own lines: the decoder may add its complaints.
        const QStringList ours = takeLog().filter(QRegularExpression(QStringLiteral("^Pallavoro: ")));
        // Exactly one line, naming the file without its folder.
        QCOMPARE(ours, QStringList{QStringLiteral("Pallavoro: icon import failed: could not decode ") + file});
        // A failed import leaves nothing behind in the folder, not even an empty file.
        QCOMPARE(QDir(TileStore::iconsDir()).entryList(QDir::Files), QStringList());
    }

    void importWriteFailureLogsBothSteps()
    {
        const QString path = write(QStringLiteral("pick.png"), photo(64, 64));
        QDir(TileStore::iconsDir()).removeRecursively();
        // A file where the folder should be: neither write can succeed.
        QFile blocker(TileStore::iconsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(IconResolver::importCustomImage(path), std::nullopt);
        const QStringList log = takeLog();
        // The source decodes well, so the failure comes from writing. The normalised write is
        // logged first, then the import as a whole, whose reason must not blame the decoder.
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith(QLatin1String("Pallavoro: icon normalize-write failed: ")));
        QVERIFY(log[1].startsWith(QLatin1String("Pallavoro: icon import failed: ")));
        QVERIFY(!log[1].contains(QLatin1String("could not decode")));
    }

    void importOnAFullDiskStoresNothing()
    {
        // Noise does not compress: more than the room left, yet less than a file's write
        // buffer, so only a checked flush sees the failure.
        QImage noise(40, 40, QImage::Format_RGB32);
        // Forcing alpha to 255 keeps the noise opaque. At three random bytes a pixel the PNG needs
        // about 40 × 40 × 3 = 4800 bytes.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000);
        // Written before the small disk takes the icons folder's place, so the source does not use
        // up its room.
        const QString path = write(QStringLiteral("pick.png"), noise);
        SmallDisk disk(256 * 1024, TileStore::iconsDir());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        disk.fill(1024);
        // Hidden files are listed as well, so a leftover temporary file with a dotted name would
        // show up as a difference.
        const QStringList before = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(IconResolver::importCustomImage(path), std::nullopt);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), before);
        const QStringList log = takeLog();
        QVERIFY(!log.isEmpty());
        // Only the last line is pinned; earlier steps may log their own failures before it.
        QVERIFY(log.last().startsWith(QLatin1String("Pallavoro: icon import failed: ")));
    }

    void customImagesStayInsideTheIconsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("plain name") << "inside.png" << true;
        QTest::newRow("link to a file inside") << "inner-link.png" << true;
        QTest::newRow("parent path") << "../outside.png" << false;
        QTest::newRow("deeper parent path") << "../../data/outside.png" << false;
        QTest::newRow("absolute path") << "" << false;  // filled in below
        QTest::newRow("link out of the folder") << "outer-link.png" << false;
        // Being somewhere below the icons folder is not enough: a name has to stand for an entry
        // directly in it.
        QTest::newRow("sub folder") << "sub/nested.png" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("empty") << "" << false;
    }
    void customImagesStayInsideTheIconsFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const QString icons = TileStore::iconsDir();
        const QString outside = QFileInfo(icons).absolutePath() + QStringLiteral("/outside.png");
        // The file outside really exists, so a refused name is refused for where it leads and not
        // because nothing is there.
        photo(20, 20).save(outside);
        photo(20, 20).save(icons + QStringLiteral("/inside.png"));
        QDir(icons).mkpath(QStringLiteral("sub"));
        photo(20, 20).save(icons + QStringLiteral("/sub/nested.png"));
        QFile::link(outside, icons + QStringLiteral("/outer-link.png"));
        // Both links sit in the icons folder and have valid targets; only where the target lies
        // tells them apart.
        QFile::link(icons + QStringLiteral("/inside.png"), icons + QStringLiteral("/inner-link.png"));
        // QTest calls the _data method before init, when this row's environment does not exist
        // yet, so the real path can only be set here.
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("absolute path"))
            name = outside;
        QCOMPARE(!IconResolver::customImage(name).isNull(), found);
        QCOMPARE(IconResolver::isPlate(name), found);  // the photo has opaque corners
    }

    void missingCustomPictureIsFoundOnceItExists()
    {
        const QString name = QStringLiteral("later.png");
        QVERIFY(IconResolver::customImage(name).isNull());
        QVERIFY(!IconResolver::isPlate(name));
        // No caches are emptied here: a miss for a custom picture is not remembered, or the new
        // file would stay unseen.
        borderedIcon(true).save(TileStore::iconsDir() + QLatin1Char('/') + name);
        QCOMPARE(IconResolver::customImage(name).size(), QSize(256, 256));
        QVERIFY(!IconResolver::isPlate(name));  // transparent corners
        // Cached: a changed file keeps its picture until the caches are emptied.
        photo(30, 30).save(TileStore::iconsDir() + QLatin1Char('/') + name);
        QCOMPARE(IconResolver::customImage(name).size(), QSize(256, 256));
        IconResolver::clearCaches();
        QCOMPARE(IconResolver::customImage(name).size(), QSize(30, 30));
        // The plate answer follows the reloaded picture: the photo has opaque corners, the rounded
        // icon had clear ones.
        QVERIFY(IconResolver::isPlate(name));
    }

    void automaticPictures()
    {
        const QString app = writeBytes(QStringLiteral("editor.desktop"), "[Desktop Entry]\nName=Editor\n");
        const QString doc = write(QStringLiteral("report.png"), photo(8, 8));
        // The fake theme is keyed by the full path, and the different sizes show which entry an
        // answer came from.
        theme->icons.insert(app, photo(48, 48));
        theme->icons.insert(doc, photo(32, 32));
        QCOMPARE(IconResolver::autoImage(TileAction::launchApp(app)).size(), QSize(48, 48));
        QCOMPARE(IconResolver::autoImage(TileAction::openFile(doc)).size(), QSize(32, 32));
        QCOMPARE(IconResolver::autoImage(TileAction::launchApp(app)).size(), QSize(48, 48));
        QCOMPARE(theme->asked, (QStringList{app, doc}));  // the second ask came from the cache
        // The file does not exist, so the answer is null without asking the theme. Web addresses
        // and empty slots do not reach it either, and the count below stays at 2.
        QVERIFY(IconResolver::autoImage(TileAction::launchApp(env->tempPath() + QStringLiteral("/gone.desktop"))).isNull());
        QVERIFY(IconResolver::autoImage(TileAction::openURL(QStringLiteral("https://example.com"))).isNull());
        QVERIFY(IconResolver::autoImage(std::nullopt).isNull());
        QCOMPARE(theme->asked.size(), 2);
    }

    void automaticMissIsNotAskedAgainAtOnce()
    {
        // An entry the theme has no picture for: painting its face on every frame must not ask
        // the theme (and read the disk) every time.
        const QString app = writeBytes(QStringLiteral("bare.desktop"), "[Desktop Entry]\nName=Bare\n");
        for (int frame = 0; frame < 3; ++frame)
            QVERIFY(IconResolver::autoImage(TileAction::launchApp(app)).isNull());
        QCOMPARE(theme->asked, QStringList{app});
        theme->icons.insert(app, photo(48, 48));
        // Unlike a custom picture, an automatic miss is remembered, so the theme's new picture is
        // asked for here only after the caches are emptied.
        IconResolver::clearCaches();
        QCOMPARE(IconResolver::autoImage(TileAction::launchApp(app)).size(), QSize(48, 48));
    }

    void automaticSymbols_data()
    {
        QTest::addColumn<std::optional<TileAction>>("action");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("empty slot") << std::optional<TileAction>() << "plus";
        // QTest compares a value's type with its column's type at run time, so each action has to
        // be wrapped in an optional before it is streamed in.
        QTest::newRow("app") << std::optional(TileAction::launchApp("/a")) << "square.dashed";
        QTest::newRow("file") << std::optional(TileAction::openFile("/f")) << "square.dashed";
        QTest::newRow("url") << std::optional(TileAction::openURL("u")) << "globe";
        QTest::newRow("playlist") << std::optional(TileAction::playPlaylist("p")) << "music.note.list";
        QTest::newRow("album") << std::optional(TileAction::playAlbum("a", "b")) << "opticaldisc";
        QTest::newRow("now playing") << std::optional(TileAction::nowPlaying()) << "play.circle";
        QTest::newRow("volume up") << std::optional(TileAction::systemAction(SystemAction::volumeUp)) << "speaker.wave.3.fill";
        QTest::newRow("volume down") << std::optional(TileAction::systemAction(SystemAction::volumeDown)) << "speaker.wave.1.fill";
        QTest::newRow("mute") << std::optional(TileAction::systemAction(SystemAction::muteToggle)) << "speaker.slash.fill";
        QTest::newRow("dark mode") << std::optional(TileAction::systemAction(SystemAction::darkModeToggle)) << "circle.lefthalf.filled";
        QTest::newRow("lock") << std::optional(TileAction::systemAction(SystemAction::lockScreen)) << "lock.fill";
        QTest::newRow("sleep") << std::optional(TileAction::systemAction(SystemAction::sleep)) << "moon.fill";
        QTest::newRow("snap left") << std::optional(TileAction::systemAction(SystemAction::snapLeft)) << "rectangle.lefthalf.filled";
        QTest::newRow("snap right") << std::optional(TileAction::systemAction(SystemAction::snapRight)) << "rectangle.righthalf.filled";
        QTest::newRow("snap full") << std::optional(TileAction::systemAction(SystemAction::snapFull)) << "rectangle.fill";
        QTest::newRow("snap centre") << std::optional(TileAction::systemAction(SystemAction::snapCentre)) << "rectangle.center.inset.filled";
        QTest::newRow("shortcut") << std::optional(TileAction::runShortcut("s")) << "wand.and.stars";
        QTest::newRow("script") << std::optional(TileAction::runScript("x", true)) << "terminal";
        QTest::newRow("sequence") << std::optional(TileAction::sequence({})) << "square.stack.3d.down.right";
        QTest::newRow("bluetooth") << std::optional(TileAction::connectBluetooth("a", "n")) << "hifispeaker";
        QTest::newRow("audio output") << std::optional(TileAction::audioOutput("u", "n")) << "airplayaudio";
        QTest::newRow("snippet") << std::optional(TileAction::snippet("t")) << "doc.on.clipboard";
        QTest::newRow("folder") << std::optional(TileAction::folder({})) << "folder";
    }
    void automaticSymbols()
    {
        QFETCH(std::optional<TileAction>, action);
        QFETCH(QString, symbol);
        QCOMPARE(IconResolver::autoSymbol(action), symbol);
    }

    void opaqueCornerProbe()
    {
        QVERIFY(IconResolver::hasOpaqueCorners(photo(50, 50)));
        QVERIFY(!IconResolver::hasOpaqueCorners(borderedIcon(true)));
        // A null picture has no corners to probe and counts as not opaque.
        QVERIFY(!IconResolver::hasOpaqueCorners(QImage()));
        // One pixel in from the corner at 16 × 16 decides: a 16 × 16 picture clear only there.
        QImage almost = canvas(16, 16, Qt::white);
        // On a 16 pixel side the last index is 15, so one pixel in is 14. Alpha 200 is still too
        // clear and 201 is enough.
        almost.setPixelColor(14, 14, QColor(255, 255, 255, 200));
        QVERIFY(!IconResolver::hasOpaqueCorners(almost));
        almost.setPixelColor(14, 14, QColor(255, 255, 255, 201));
        QVERIFY(IconResolver::hasOpaqueCorners(almost));
    }
};

QTEST_MAIN(TestIconResolver)
#include "tst_iconresolver.moc"
