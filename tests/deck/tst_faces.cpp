// The tile faces rendered offscreen and probed pixel by pixel: each kind of face, the plate's
// corners, the state light, the folder miniature and the Now Playing face.
#include "actions/NowPlayingModel.h"
#include "deck/DeckScene.h"
#include "deck/FaceCache.h"
#include "deck/FacePainters.h"
#include "deck/IconResolver.h"
#include "deck/TileFaces.h"
#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeIconTheme.h"
#include "platform/fake/FakeMotion.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <QTest>

// Column types of the data tables: autoIconKeys_data() stores an optional action and
// lightGoesOnlyOnFacesThatCarryIt_data() a Tile. The declarations have to stand in the global
// namespace, ahead of the tables that use them.
Q_DECLARE_METATYPE(std::optional<TileAction>)
Q_DECLARE_METATYPE(Tile)

namespace {

// Side of the frame that the fixed probe points are counted from. Centred in it, the 76 plate runs
// from 8 to 84 and an 88 picture from 2 to 90.
constexpr int kSide = 92;

QImage blank(int w = kSide, int h = kSide)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Starting from alpha 0 lets a probe tell "nothing was
    // painted here" from a dark colour.
    image.fill(Qt::transparent);
    return image;
}

// An opaque square filled right into its corners. Saved as a custom icon it counts as a plate
// picture, while one with transparent corners counts as a free one.
QImage solid(QColor color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// One tile's face (and light) in a 92 × 92 picture.
QImage render(const Tile& tile, std::optional<bool> state = std::nullopt, double boost = 0, double emptyOpacity = 0.35)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The state has three values: nullopt paints no light, false a dim one and true a lit one with
    // its glow. The boost widens the face as hovering does.
    TileIconView::paintTile(&p, QRectF(0, 0, kSide, kSide), tile, kSide, emptyOpacity, boost, true, state);
    return image;
}

QColor at(const QImage& image, double x, double y)
{
    // Fractions are cut off, so 11.5 probes pixel 11 and 13.39 probes pixel 13.
    return image.pixelColor(int(x), int(y));
}

// Compares red, green and blue separately and ignores alpha. An untouched pixel reads as black, so
// tests that care whether anything was painted check alpha as well.
bool near(QColor c, QColor want, int tolerance = 40)
{
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

// The largest lightness found in a small square around a point.
int brightestAround(const QImage& image, QPointF centre, int radius)
{
    // Lightness is weighted by alpha, so a faint white counts as dim: white at opacity 0.35 gives
    // about 255 × 0.35 = 89, not 255. Radius 0 reads one pixel and radius 1 a block of 3 × 3. The
    // square is not clipped, so it has to lie inside the image.
    int best = 0;
    for (int y = int(centre.y()) - radius; y <= int(centre.y()) + radius; ++y)
        for (int x = int(centre.x()) - radius; x <= int(centre.x()) + radius; ++x)
            best = std::max(best, image.pixelColor(x, y).lightness() * image.pixelColor(x, y).alpha() / 255);
    return best;
}

}  // namespace

// Each test function, and each row of its data table, runs between init() and cleanup(). The
// caches and models are shared by the whole process, so init() has to empty them, or one test's
// pictures would reach the next. The tests either paint a tile straight into an image with
// render() or put a TileIconView in a DeckScene, where caching and repainting come into play.
class TestFaces : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Borrowed pointer: the service registry owns the theme. It is valid from init() until
    // cleanup() resets the service.
    platform::FakeIconTheme* theme = nullptr;

    // Writes the picture into the icons folder of the current test environment and hands the name
    // back, so the call can sit inside TileIcon::custom(). An existing file of that name is
    // replaced, which refreshTickReloadsCustomPictures() relies on.
    QString customFile(const QString& name, const QImage& image)
    {
        QDir().mkpath(TileStore::iconsDir());
        image.save(TileStore::iconsDir() + QLatin1Char('/') + name);
        return name;
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole run; cleanup() resets only the icon theme.
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(true));
    }
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        auto fake = std::make_unique<platform::FakeIconTheme>();
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        theme = fake.get();
        platform::installService<platform::IconTheme>(std::move(fake));
        // Cleared after the new theme is in place, so that no icon resolved through an earlier
        // theme or from an earlier environment is served again.
        IconResolver::clearCaches();
        // cachedFacesMatchLiveOnes() and spansAreLetGoOfTogether() expect exact miss and picture
        // counts, so each test has to begin with an empty cache.
        FaceCache::shared().clear();
        NowPlayingModel::shared().setArtwork({});
        NowPlayingModel::shared().setIsPlaying(false);
    }
    void cleanup()
    {
        // The theme goes before the environment, the reverse of the order in init().
        platform::resetService<platform::IconTheme>();
        env.reset();
    }

    void geometry_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("boost");
        QTest::addColumn<double>("plate");
        QTest::addColumn<double>("custom");
        QTest::addColumn<double>("app");
        QTest::addColumn<double>("plus");
        // The values are written as doubles because a streamed value must have exactly the type of
        // its column; a plain 92 would be an int and fail the table. The boost adds its full 8 to
        // plate, picture and application icon, but the plus sign takes no boost and stays at 30.
        QTest::newRow("92") << 92.0 << 0.0 << 76.0 << 88.0 << 92.0 << 30.0;
        QTest::newRow("92 hovered") << 92.0 << 8.0 << 84.0 << 96.0 << 100.0 << 30.0;
        // Half the side halves every measure: the margin around the plate shrinks from 8 to 4 as
        // well, which leaves 46 - 8 = 38.
        QTest::newRow("46") << 46.0 << 0.0 << 38.0 << 44.0 << 46.0 << 15.0;
    }
    void geometry()
    {
        QFETCH(double, side);
        QFETCH(double, boost);
        QFETCH(double, plate);
        QFETCH(double, custom);
        QFETCH(double, app);
        QFETCH(double, plus);
        QCOMPARE(FaceGeometry::plateSpan(side, boost), plate);
        QCOMPARE(FaceGeometry::customSide(side, boost), custom);
        QCOMPARE(FaceGeometry::appSide(side, boost), app);
        QCOMPARE(FaceGeometry::plusFontSize(side), plus);
    }

    void proportions()
    {
        // The radius is 0.223 of the span: 76 × 0.223 = 16.948.
        QVERIFY(qFuzzyCompare(FaceGeometry::plateRadius(76), 16.948));
        QVERIFY(qFuzzyCompare(FaceGeometry::plateRadius(84), 18.732));
        QVERIFY(qFuzzyCompare(FaceGeometry::plateRadius(88), 19.624));
        // The light is 0.085 of the plate, as in 76 × 0.085 = 6.46, but does not shrink below 4. A
        // plate of 40 would give 3.4 and gets 4.
        QCOMPARE(FaceGeometry::stateLightDiameter(40), 4.0);
        QVERIFY(qFuzzyCompare(FaceGeometry::stateLightDiameter(76), 6.46));
        // The 8 is the margin between frame and plate, (92 - 76) / 2, because the padding is
        // measured from the bottom of the frame, not of the plate.
        QVERIFY(qFuzzyCompare(FaceGeometry::stateLightBottomPadding(92, 76), 0.096 * 76 + 8));
        QVERIFY(qFuzzyCompare(FaceGeometry::folderCellEdge(76), 0.34 * 76));
        // The miniature's grid leaves 0.13 × side on every side.
        const QRectF face(0, 0, 100, 100);
        // On a side of 100 the row adds up as 13 + 34 + 6 + 34 + 13. Cells count from the top
        // left, with 1 to the right of 0 and 3 at the bottom right.
        QVERIFY(qFuzzyCompare(FaceGeometry::folderCell(face, 0).left(), 13));
        QVERIFY(qFuzzyCompare(FaceGeometry::folderCell(face, 3).right(), 87));
        QVERIFY(qFuzzyCompare(FaceGeometry::folderCell(face, 1).left(), 13 + 34 + 6));
        // Without artwork the badge ends 10 short of the frame: 92 - 10 - 20 = 62. With artwork it
        // ends 4 short of the plate, whose edge is at 84: 84 - 4 - 20 = 60. A boost of 8 moves
        // that edge to 88 and the badge to 64.
        QCOMPARE(FaceGeometry::nowPlayingBadge(QRectF(0, 0, 92, 92), 92, 0, false), QRectF(62, 62, 20, 20));
        QCOMPARE(FaceGeometry::nowPlayingBadge(QRectF(0, 0, 92, 92), 92, 0, true), QRectF(60, 60, 20, 20));
        QCOMPARE(FaceGeometry::nowPlayingBadge(QRectF(0, 0, 92, 92), 92, 8, true), QRectF(64, 64, 20, 20));
    }

    void nowPlayingBadgeStaysOnItsFace_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<bool>("artwork");
        QTest::addColumn<QRectF>("badge");
        // Below a side of 92 the badge and its insets shrink by this factor. Above 92 they keep
        // their size, so a side of 104 gives 104 - 10 - 20 = 74.
        const double k = 26.0 / 92;
        QTest::newRow("grid tile larger than 92 keeps 20") << 104.0 << false << QRectF(74, 74, 20, 20);
        // 30 is the inset of 10 plus the badge's 20, both scaled. In the artwork row 13 is the
        // middle of the icon, 38 half the plate, and 24 the inset of 4 plus the badge.
        QTest::newRow("list icon without artwork") << 26.0 << false << QRectF(26 - 30 * k, 26 - 30 * k, 20 * k, 20 * k);
        QTest::newRow("list icon with artwork") << 26.0 << true
                                                << QRectF(13 + 38 * k - 24 * k, 13 + 38 * k - 24 * k, 20 * k, 20 * k);
    }
    void nowPlayingBadgeStaysOnItsFace()
    {
        QFETCH(double, side);
        QFETCH(bool, artwork);
        QFETCH(QRectF, badge);
        const QRectF frame(0, 0, side, side);
        const QRectF got = FaceGeometry::nowPlayingBadge(frame, side, 0, artwork);
        // The expected values are computed with a rounded factor, hence the small tolerance. The
        // message prints what came back, since QVERIFY2 alone would show only the failed
        // condition.
        QVERIFY2(qAbs(got.x() - badge.x()) < 1e-9 && qAbs(got.width() - badge.width()) < 1e-9,
                 qPrintable(QString("%1 %2 %3").arg(got.x()).arg(got.y()).arg(got.width())));
        // The badge sits on the diagonal of a square frame, so the table needs to check x only.
        QCOMPARE(got.y(), got.x());
        QVERIFY(frame.contains(got));
    }

    void plateCornersAreRounded_data()
    {
        QTest::addColumn<double>("span");
        QTest::newRow("76") << 76.0;
        QTest::newRow("84") << 84.0;
    }
    void plateCornersAreRounded()
    {
        QFETCH(double, span);
        const double r = FaceGeometry::plateRadius(span);
        QImage image = blank(120, 120);
        {
            // The block ends the painter before the image is probed. The plate starts at 10 to
            // leave room around it for the shadow.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            FacePainters::plateIcon(&p, QRectF(10, 10, span, span), solid(QColor(220, 0, 0)));
        }
        // Inside the corner curve red; in the corner's cut-off, not red.
        QVERIFY(near(at(image, 10 + r, 10 + r), QColor(220, 0, 0), 70));
        QVERIFY(!near(at(image, 11, 11), QColor(220, 0, 0), 70));
        // A circular corner crosses the diagonal at 0.293 r from each edge, so a point at 0.2 r is
        // still cut off. For a span of 76 that is 10 + 3.39, pixel 13.
        QVERIFY(!near(at(image, 10 + r * 0.2, 10 + r * 0.2), QColor(220, 0, 0), 70));
        // The straight edges are filled right up to the rim, past 1.28 r.
        QVERIFY(near(at(image, 10 + span / 2, 11.5), QColor(220, 0, 0), 90));
        QVERIFY(near(at(image, 11.5, 10 + span / 2), QColor(220, 0, 0), 90));
        // The drop shadow lies below the plate, not above it.
        QVERIFY(at(image, 10 + span / 2, 10 + span + 1.5).alpha() > 20);
        // Row 5 lies five pixels above the plate and has to stay untouched, so the shadow may not
        // spread that far upwards.
        QCOMPARE(at(image, 10 + span / 2, 5).alpha(), 0);
    }

    void stateLight_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void stateLight()
    {
        QFETCH(bool, on);
        const Tile mute("Mute", TileIcon::automatic(), TileAction::systemAction(SystemAction::muteToggle));
        const QImage image = render(mute, on);
        // The same tile without a light is the baseline. The glass has a brightness of its own, so
        // the light is judged by what it adds.
        const QImage none = render(mute, std::nullopt);
        // P = 76: the light's foot is 0.096 × 76 + 8 above the frame's bottom, d = 6.46.
        const QPointF centre(46, 92 - (0.096 * 76 + 8) - 6.46 / 2);
        const int lit = brightestAround(image, centre, 1);
        const int dark = brightestAround(none, centre, 1);
        if (on) {
            QVERIFY2(lit > 230, qPrintable(QString::number(lit)));
        } else {
            // Off is not absent: the dot is dimmer than a lit one, yet still brighter than the
            // bare plate.
            QVERIFY2(lit < 200 && lit > dark, qPrintable(QStringLiteral("%1 %2").arg(lit).arg(dark)));
        }
        // The glow reaches past the dot only when on.
        const int halo = brightestAround(image, centre + QPointF(6, 0), 0) - brightestAround(none, centre + QPointF(6, 0), 0);
        QCOMPARE(halo > 15, on);
    }

    void lightGoesOnlyOnFacesThatCarryIt_data()
    {
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<bool>("light");
        const auto mute = TileAction::systemAction(SystemAction::muteToggle);
        // All rows but the last three share the mute action, so among them only the kind of icon
        // decides. A missing picture keeps its light because it falls back to the glass symbol.
        QTest::newRow("glass symbol") << Tile("M", TileIcon::automatic(), mute) << true;
        QTest::newRow("symbol icon") << Tile("M", TileIcon::symbol("star.fill", "#FFCC00"), mute) << true;
        QTest::newRow("builder") << Tile("M", TileIcon::builder("#000000", "star"), mute) << true;
        QTest::newRow("plate picture") << Tile("M", TileIcon::custom("plate.png"), mute) << false;
        QTest::newRow("free picture") << Tile("M", TileIcon::custom("round.png"), mute) << true;
        QTest::newRow("missing picture") << Tile("M", TileIcon::custom("gone.png"), mute) << true;
        QTest::newRow("now playing") << Tile("N", TileIcon::automatic(), TileAction::nowPlaying()) << false;
        QTest::newRow("empty slot") << Tile() << false;
        QTest::newRow("url has no state") << Tile("U", TileIcon::automatic(), TileAction::openURL("https://x")) << false;
    }
    void lightGoesOnlyOnFacesThatCarryIt()
    {
        QFETCH(Tile, tile);
        QFETCH(bool, light);
        customFile(QStringLiteral("plate.png"), solid(Qt::blue));
        QImage round = blank(64, 64);
        {
            QPainter p(&round);
            p.setBrush(Qt::green);
            p.drawEllipse(0, 0, 64, 64);
        }
        customFile(QStringLiteral("round.png"), round);
        TileIconView view(tile, 92.0, 0.35, 0, true);
        QCOMPARE(view.shownState().has_value(), light);
        // Switching the light off at the view wins over whatever the tile itself would show.
        view.setShowsState(false);
        QVERIFY(!view.shownState());
    }

    void applicationPictureHasNoLight()
    {
        const QString app = env->tempPath() + QStringLiteral("/app.desktop");
        QFile file(app);
        // An empty file is enough: it only has to exist at the path, while the picture comes from
        // the fake theme under that same path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        theme->icons.insert(app, solid(QColor(10, 200, 10), 128));
        const Tile tile("App", TileIcon::automatic(), TileAction::launchApp(app));
        TileIconView view(tile, 92.0, 0.35, 0, true);
        QVERIFY(!view.shownState());
        // The picture fills the whole 92-point frame (an application icon is S), and a hard-edged
        // icon gets a shadow below it.
        const QImage image = render(tile, false);
        QVERIFY(near(at(image, 1, 1), QColor(10, 200, 10)));
        QVERIFY(near(at(image, 90, 90), QColor(10, 200, 10)));
        const QImage hovered = render(tile, false, 8);
        QVERIFY(near(at(hovered, 0, 46), QColor(10, 200, 10)));  // 100 points wide now
        // Without the file the face is the glass "square.dashed".
        QFile::remove(app);
        // The picture has been resolved by the renders above. Without this call the cached copy
        // could hide that the file is gone.
        IconResolver::clearCaches();
        const QImage gone = render(tile);
        QVERIFY(!near(at(gone, 1, 1), QColor(10, 200, 10)));
        QVERIFY(at(gone, 46, 10).alpha() > 100);  // the plate
    }

    void faceKinds()
    {
        const auto url = TileAction::openURL(QStringLiteral("https://example.com"));
        // Symbol in its colour; a colour text that is no colour tints white.
        const QImage red = render(Tile("S", TileIcon::symbol("globe", "#FF0000"), url));
        const QImage white = render(Tile("S", TileIcon::symbol("globe", "oops"), url));
        // Red minus green measures the tint, not the brightness: pure red scores 255 and white 0,
        // so a white glyph cannot pass for a red one.
        auto reddest = [](const QImage& image) {
            int best = 0;
            for (int y = 20; y < 72; ++y)
                for (int x = 20; x < 72; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    best = std::max(best, c.red() - c.green());
                }
            return best;
        };
        QVERIFY(reddest(red) > 150);
        QVERIFY(reddest(white) < 30);
        QVERIFY(brightestAround(white, {46, 46}, 12) > 200);

        // Builder: a dark glyph on white, a light one on black, system blue when unreadable.
        const QImage onWhite = render(Tile("B", TileIcon::builder("#FFFFFF", "star"), url));
        const QImage onBlack = render(Tile("B", TileIcon::builder("#000000", "star"), url));
        const QImage onBlue = render(Tile("B", TileIcon::builder("nope", "star"), url));
        QVERIFY(at(onWhite, 46, 46).lightness() < 80);
        // Column 14 is inside the plate, which starts at 8, but to the left of the glyph, so it
        // shows the background colour.
        QVERIFY(at(onWhite, 14, 46).lightness() > 200);
        QVERIFY(at(onBlack, 46, 46).lightness() > 200);
        QVERIFY(at(onBlack, 14, 46).lightness() < 60);
        QVERIFY(near(at(onBlue, 14, 60), QColor(0, 122, 255), 50));
        // A glyph name the font's table lacks shows a visible "?".
        const QImage unknown = render(Tile("B", TileIcon::builder("#000000", "no-such-glyph"), url));
        const QImage nothing = render(Tile("B", TileIcon::builder("#000000", ""), url));
        QVERIFY(brightestAround(unknown, {46, 46}, 8) > 200);
        // An unknown glyph name and an empty one have to give the same picture.
        QCOMPARE(unknown, nothing);

        // Custom plate fills the 76 plate; a free picture the 88 frame.
        const QImage plate = render(Tile("P", TileIcon::custom(customFile("p.png", solid(QColor(200, 0, 200)))), url));
        // Row 9 is just inside the plate's upper edge at 8, and row 6 just outside it.
        QVERIFY(near(at(plate, 46, 9), QColor(200, 0, 200), 80));
        QVERIFY(!near(at(plate, 46, 6), QColor(200, 0, 200), 80));
        QImage roundImage = blank(64, 64);
        {
            QPainter p(&roundImage);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0, 160, 160));
            p.setPen(Qt::NoPen);
            // A radius of 24 on 64 is 0.375 of the side, much rounder than a plate's 0.223, so the
            // picture counts as free and gets the larger frame.
            p.drawRoundedRect(QRectF(0, 0, 64, 64), 24, 24);
        }
        const QImage free = render(Tile("F", TileIcon::custom(customFile("f.png", roundImage)), url));
        QVERIFY(near(at(free, 46, 46), QColor(0, 160, 160), 40));
        QVERIFY(at(free, 46, 3).alpha() > 0);   // 88 points: reaches 2 points from the edge
        QVERIFY(!IconResolver::isPlate("f.png"));

        // A missing picture falls back to the action's glass symbol.
        const QImage missing = render(Tile("M", TileIcon::custom("none.png"), url));
        const QImage glass = render(Tile("G", TileIcon::automatic(), url));
        // The comparison is exact although the tiles are named "M" and "G", so a tile's name must
        // not leave a mark on its face.
        QCOMPARE(missing, glass);
        QVERIFY(at(glass, 46, 12).alpha() > 100);

        // A hostile file name in a tile is a missing picture too.
        QImage secret = solid(Qt::red);
        secret.save(env->tempPath() + QStringLiteral("/secret.png"));
        QCOMPARE(render(Tile("H", TileIcon::custom("../../secret.png"), url)), glass);

        // The empty slot: only a plus sign at its opacity, no plate.
        const QImage empty = render(Tile(), std::nullopt, 0, 0.35);
        QCOMPARE(at(empty, 46, 10).alpha(), 0);
        const int plus = brightestAround(empty, {46, 46}, 1);
        QVERIFY2(plus > 60 && plus < 110, qPrintable(QString::number(plus)));  // white at 0.35
    }

    void hostileTilesFileReadsNothingOutside()
    {
        // A tiles file naming pictures outside the icons folder: each such tile shows the
        // fallback face, as a missing picture does.
        const QString secret = env->tempPath() + QStringLiteral("/secret.png");
        solid(Qt::red).save(secret);
        QDir().mkpath(TileStore::iconsDir());
        // The link has a plain name and sits inside the icons folder; only its target lies
        // elsewhere. A check of the name alone would not notice it.
        QFile::link(secret, TileStore::iconsDir() + QStringLiteral("/link.png"));
        const auto url = TileAction::openURL(QStringLiteral("https://example.com"));
        const QStringList names{QStringLiteral("../../secret.png"), secret, QStringLiteral("link.png"),
                                QStringLiteral("..%2F..%2Fsecret.png"), QStringLiteral("./../secret.png")};
        Page page;
        for (int i = 0; i < names.size(); ++i)
            page.append(Tile(QString::number(i), TileIcon::custom(QStringLiteral("NAME%1").arg(i)), url));
        // The file is written with placeholder names that are swapped in its bytes afterwards, so
        // the reader gets the odd names exactly as listed, whatever the writer would have done
        // with them.
        QByteArray file = DeckFormat::tilesFileData({page}, {std::nullopt});
        for (int i = 0; i < names.size(); ++i)
            file.replace(QStringLiteral("NAME%1").arg(i).toUtf8(), QString(names[i]).replace(QLatin1Char('/'), QStringLiteral("\\/")).toUtf8());
        const auto contents = DeckFormat::readTilesFile(file);
        QVERIFY(contents);
        const QImage fallback = render(Tile("G", TileIcon::automatic(), url));
        for (int i = 0; i < names.size(); ++i) {
            const Tile& tile = contents->pages[0][i];
            // Reading keeps the name as it stands. The refusal comes later, when IconResolver
            // returns a null image and the face falls back.
            QCOMPARE(tile.icon.fileName, names[i]);
            QVERIFY(IconResolver::customImage(tile.icon.fileName).isNull());
            QCOMPARE(render(tile), fallback);
        }
    }

    void folderMiniature()
    {
        const QColor colours[4] = {QColor(230, 0, 0), QColor(0, 200, 0), QColor(0, 0, 230), QColor(230, 230, 0)};
        QList<Tile> children;
        for (int i = 0; i < 6; ++i) {
            const QString file = QStringLiteral("child%1.png").arg(i);
            // Children 4 and 5 repeat red and green. They must not appear at all, as the
            // comparison of six children with four below is exact.
            customFile(file, solid(colours[i % 4]));
            children.append(Tile(QString::number(i), TileIcon::custom(file), TileAction::openURL("https://x")));
        }
        auto probe = [&](const QList<Tile>& tiles) {
            return render(Tile("F", TileIcon::automatic(), TileAction::folder(tiles)));
        };
        const QRectF face = FaceGeometry::centred(QRectF(0, 0, 92, 92), 76);
        const QImage four = probe(children.mid(0, 4));
        for (int i = 0; i < 4; ++i) {
            // On the 76 plate a cell is 25.84 wide and starts at 8 + 9.88 = 17.88, which puts the
            // first centre at 30.8 and the last at 61.2.
            const QPointF c = FaceGeometry::folderCell(face, i).center();
            QVERIFY2(near(at(four, c.x(), c.y()), colours[i], 70), qPrintable(QString::number(i)));
        }
        // Six children still show four; one child only fills the top-left cell.
        QCOMPARE(probe(children), four);
        const QImage one = probe(children.mid(0, 1));
        const QPointF topLeft = FaceGeometry::folderCell(face, 0).center();
        const QPointF bottomRight = FaceGeometry::folderCell(face, 3).center();
        QVERIFY(near(at(one, topLeft.x(), topLeft.y()), colours[0], 70));
        QVERIFY(!near(at(one, bottomRight.x(), bottomRight.y()), colours[3], 70));
        // An empty folder shows the folder symbol, faint, on the glass.
        const QImage none = probe({});
        const int symbol = brightestAround(none, {46, 46}, 6);
        // The point (20, 20) is on the plate but away from the symbol, so it gives the brightness
        // of the bare glass.
        QVERIFY(symbol > brightestAround(none, {20, 20}, 1));
    }

    void nowPlayingFace()
    {
        NowPlayingModel& model = NowPlayingModel::shared();
        const Tile tile("Now", TileIcon::automatic(), TileAction::nowPlaying());
        // Without artwork: the symbol in the middle, the badge inset 10 from the frame.
        const QImage bare = render(tile);
        QCOMPARE(at(bare, 46, 8).alpha(), 0);  // no plate
        QVERIFY(brightestAround(bare, {46, 46}, 10) > 180);
        // The badge covers 62 to 82, so (72, 72) is its middle, and (84, 84) below is past its
        // corner.
        QVERIFY(at(bare, 72, 72).alpha() > 120);
        QVERIFY(at(bare, 72, 72).lightness() < 180 || brightestAround(bare, {72, 72}, 3) > 200);
        QCOMPARE(at(bare, 84, 84).alpha(), 0);
        // With artwork: the artwork plate, the badge inset 4 from the plate's corner.
        model.setArtwork(solid(QColor(0, 180, 90), 300));
        const QImage art = render(tile);
        QVERIFY(near(at(art, 46, 20), QColor(0, 180, 90), 60));
        // The badge now covers 60 to 80 with its middle at (70, 70). The probe is about 7 away
        // from there, inside the radius of 10 but off the middle where the glyph sits. Black at
        // 0.6 leaves 180 × 0.4 = 72 of the green.
        const QColor badge = at(art, 70 - 2, 70 + 7);
        QVERIFY(badge.green() < 120);  // black at 0.6 over the green
        // Playing swaps the badge's glyph.
        model.setIsPlaying(true);
        QVERIFY(render(tile) != art);
        // The item follows the model: a change repaints it.
        DeckScene scene;
        auto* view = new TileIconView(tile, 92.0, 0.35, 0, true);
        scene.addItem(view);
        QVERIFY(!view->shownState());
        const QImage before = scene.renderImage({92, 92}, 1, QRectF(0, 0, 92, 92));
        model.setArtwork({});
        const QImage after = scene.renderImage({92, 92}, 1, QRectF(0, 0, 92, 92));
        QVERIFY(before != after);
        // With the artwork gone the plate goes too, and (46, 20) is transparent again.
        QCOMPARE(after.pixelColor(46, 20).alpha(), 0);
    }

    void cachedFacesMatchLiveOnes()
    {
        const auto url = TileAction::openURL(QStringLiteral("https://example.com"));
        QList<Tile> tiles{Tile("S", TileIcon::symbol("globe", "#33AAFF"), url), Tile("B", TileIcon::builder("#202020", "star"), url),
                          Tile("G", TileIcon::automatic(), url)};
        DeckScene scene;
        QList<TileIconView*> views;
        for (int i = 0; i < tiles.size(); ++i) {
            auto* view = new TileIconView(tiles[i], 92.0, 0.35, 0, true);
            // The views are 92 wide and 100 apart, so no face touches its neighbour. The scene is
            // then painted at one pixel per point.
            view->setPos(i * 100, 0);
            scene.addItem(view);
        }
        scene.setSceneRect(0, 0, 300, 92);
        // Through the cache (a live view) and painted directly (a still picture).
        QImage cached = blank(300, 92);
        {
            QPainter p(&cached);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            scene.render(&p, QRectF(0, 0, 300, 92), QRectF(0, 0, 300, 92));
        }
        // One miss for each of the three faces.
        QCOMPARE(FaceCache::shared().misses(), 3);
        const QImage live = scene.renderImage({300, 92}, 1);
        int worst = 0;
        for (int y = 0; y < 92; ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor a = cached.pixelColor(x, y), b = live.pixelColor(x, y);
                // Keeps the largest difference in red or alpha over the whole strip. Some
                // deviation is allowed, as the two ways of painting need not agree to the last
                // pixel.
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.alpha() - b.alpha())});
            }
        QVERIFY2(worst < 40, qPrintable(QString::number(worst)));
        // A second paint only blits.
        {
            QPainter p(&cached);
            scene.render(&p, QRectF(0, 0, 300, 92), QRectF(0, 0, 300, 92));
        }
        // Still three: neither this second paint nor the still picture in between had to make a
        // cached face anew.
        QCOMPARE(FaceCache::shared().misses(), 3);
    }

    // Pictures made after a mark go together; those made before stay cached.
    void spansAreLetGoOfTogether()
    {
        FaceCache& faces = FaceCache::shared();
        const auto draw = [&faces](const QString& key) {
            faces.picture(key, QSizeF(20, 20), 2, [](QPainter* p) { p->fillRect(0, 0, 20, 20, Qt::red); });
            // Returns the running total of misses, so a call that finds its picture in the cache
            // leaves the number unchanged.
            return faces.misses();
        };
        draw("kept");
        const quint64 mark = faces.markSpan();
        draw("span one");
        const quint64 later = faces.markSpan();
        draw("span two");
        // The later span goes first, so each drop can be counted by itself: "span two" leaves two
        // pictures, then "span one" leaves only "kept".
        faces.dropMadeSince(later);
        QCOMPARE(faces.count(), 2);
        faces.dropMadeSince(mark);
        QCOMPARE(faces.count(), 1);
        const int misses = faces.misses();
        // "kept" is older than both marks and is found again, while "span one" has to be drawn
        // once more and adds one miss.
        QCOMPARE(draw("kept"), misses);
        QCOMPARE(draw("span one"), misses + 1);
    }

    void refreshTickReloadsCustomPictures()
    {
        const auto url = TileAction::openURL(QStringLiteral("https://example.com"));
        customFile(QStringLiteral("swap.png"), solid(QColor(220, 0, 0)));
        DeckScene scene;
        auto* view = new TileIconView(Tile("S", TileIcon::custom("swap.png"), url), 92.0, 0.35, 0, true);
        scene.addItem(view);
        // Paints through the scene, and so through the cached face, and reads the middle pixel.
        auto paint = [&] {
            QImage image = blank();
            QPainter p(&image);
            scene.render(&p, QRectF(0, 0, 92, 92), QRectF(0, 0, 92, 92));
            return image.pixelColor(46, 46);
        };
        QVERIFY(near(paint(), QColor(220, 0, 0)));
        // The editor writes a new picture under the name, empties the icon caches and bumps the
        // tick; until the tick the face keeps what it showed.
        customFile(QStringLiteral("swap.png"), solid(QColor(0, 0, 220)));
        IconResolver::clearCaches();
        QVERIFY(near(paint(), QColor(220, 0, 0)));
        // Counts on from the current value, because the face reacts to the tick changing.
        TileStore::shared().setIconRefreshTick(TileStore::shared().iconRefreshTick() + 1);
        QVERIFY(near(paint(), QColor(0, 0, 220)));
    }

    void autoIconKeys_data()
    {
        QTest::addColumn<std::optional<TileAction>>("action");
        QTest::addColumn<QString>("key");
        // The rows wrap each action in std::optional to match the column's type exactly.
        // Applications, files and addresses are keyed by kind and target; the shortcut is keyed by
        // "auto:" and its default label, and an absent action by the bare prefix.
        QTest::newRow("app") << std::optional(TileAction::launchApp("/x/a.desktop")) << "app:/x/a.desktop";
        QTest::newRow("file") << std::optional(TileAction::openFile("/x/f.txt")) << "file:/x/f.txt";
        QTest::newRow("url") << std::optional(TileAction::openURL("https://e")) << "url:https://e";
        QTest::newRow("absent") << std::optional<TileAction>() << "auto:";
        QTest::newRow("shortcut") << std::optional(TileAction::runShortcut("Backup")) << "auto:" + TileAction::runShortcut("Backup").defaultLabel();
    }
    void autoIconKeys()
    {
        QFETCH(std::optional<TileAction>, action);
        QFETCH(QString, key);
        QCOMPARE(FacePainters::autoIconKey(action), key);
    }
};

// Supplies main() with the application object that fonts and scenes need. The moc file has to be
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFaces)
#include "tst_faces.moc"
