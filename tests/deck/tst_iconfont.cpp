// Colour texts, the light-background test, the icon shadow decision, the icon font and the
// symbol table: every symbol the deck draws must be a glyph the registered font really has.
#include "deck/DeckColor.h"
#include "deck/FacePainters.h"
#include "deck/IconFinish.h"
#include "deck/IconResolver.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "support/LogCapture.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

// A 64 × 64 picture with a fully opaque square of `side` pixels and a ring of `softPixels`
// pixels at alpha 128 (the soft edge).
QImage iconWithSoftPixels(int softPixels)
{
    QImage image(64, 64, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    // The opaque square covers 48 × 48 = 2304 pixels. They are not soft and so do not add to the
    // ratio.
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            image.setPixelColor(x, y, QColor(200, 30, 30, 255));
    int placed = 0;
    // Soft pixels fill the rows above the square from the top left, so they never overlap it.
    // There is room for 8 × 64 = 512, and a larger request stops there.
    for (int y = 0; y < 8 && placed < softPixels; ++y)
        for (int x = 0; x < 64 && placed < softPixels; ++x, ++placed)
            image.setPixelColor(x, y, QColor(200, 30, 30, 128));
    return image;
}

}  // namespace

class TestIconFont : public QObject {
    Q_OBJECT

private slots:
    void hexColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // "" for no colour
        QTest::newRow("upper") << "#FF8000" << "#FF8000";
        QTest::newRow("lower, no hash") << "ff8000" << "#FF8000";
        QTest::newRow("mixed case") << "#aBcDeF" << "#ABCDEF";
        // White space is dropped at both ends only; the "inner space" row shows that a gap between
        // digits is refused.
        QTest::newRow("white space and line breaks") << " \t#0a0B0c\n\r" << "#0A0B0C";
        QTest::newRow("five digits") << "#12345" << "";
        QTest::newRow("seven digits") << "#1234567" << "";
        // At most one hash is taken off, so the second one counts as a bad digit.
        QTest::newRow("two hashes") << "##123456" << "";
        QTest::newRow("not hex") << "#12345G" << "";
        // Six characters long, and a plain number parser would accept the sign. Checking the
        // length and then converting is therefore not enough.
        QTest::newRow("sign") << "+12345" << "";
        QTest::newRow("inner space") << "#12 456" << "";
        QTest::newRow("empty") << "" << "";
    }
    void hexColours()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto colour = DeckColor::fromHex(text);
        QCOMPARE(colour.has_value(), !expected.isEmpty());
        if (colour) {
            QCOMPARE(DeckColor::hexString(*colour), expected);
            // The text carries no alpha, so a parsed colour has to be fully opaque.
            QCOMPARE(colour->alphaF(), 1.0f);
        }
    }

    void hexStringRoundsAndFallsBack()
    {
        QCOMPARE(DeckColor::hexString(QColor(255, 0, 0)), QStringLiteral("#FF0000"));
        // 0.5 × 255 = 127.5 rounds away from zero.
        QCOMPARE(DeckColor::hexString(QColor::fromRgbF(0.5f, 0.0f, 1.0f)), QStringLiteral("#8000FF"));
        // An invalid colour still gives a usable text: white.
        QCOMPARE(DeckColor::hexString(QColor()), QStringLiteral("#FFFFFF"));
    }

    // The limit of 0.62 applies to the weighted sum of the channels as they are stored. Undoing
    // the gamma first would bring grey 0.63 down to about 0.35 and make it dark. Yellow adds the
    // red and green weights: 0.2126 + 0.7152 = 0.9278, which is light.
    void lightBackground_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("light");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("grey 0.62 is not above 0.62") << QColor::fromRgbF(0.62f, 0.62f, 0.62f) << false;
        QTest::newRow("grey 0.63") << QColor::fromRgbF(0.63f, 0.63f, 0.63f) << true;
        QTest::newRow("pure green 0.7152") << QColor(0, 255, 0) << true;
        QTest::newRow("pure red 0.2126") << QColor(255, 0, 0) << false;
        QTest::newRow("yellow") << QColor(255, 255, 0) << true;
        // An invalid colour counts as not light.
        QTest::newRow("invalid") << QColor() << false;
    }
    void lightBackground()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, light);
        QCOMPARE(DeckColor::isLightBackground(colour), light);
    }

    void shadowRatios_data()
    {
        QTest::addColumn<int>("softPixels");
        QTest::addColumn<bool>("shadow");
        // 0.065 × 4096 = 266.24: 266 soft pixels still get a shadow, 267 do not.
        QTest::newRow("hard edges") << 0 << true;
        QTest::newRow("266 soft") << 266 << true;
        QTest::newRow("267 soft") << 267 << false;
        QTest::newRow("soft icon") << 400 << false;
    }
    void shadowRatios()
    {
        QFETCH(int, softPixels);
        QFETCH(bool, shadow);
        const QImage icon = iconWithSoftPixels(softPixels);
        // The soft pixels are divided by all 4096 pixels of the picture, transparent ones
        // included. So 266 gives about 0.0649 and 267 about 0.0652, on either side of 0.065.
        QCOMPARE(*IconFinish::softAlphaRatio(icon), softPixels / 4096.0);
        // Each row needs a key of its own, or it would get the decision remembered from an earlier
        // row.
        const QString key = QStringLiteral("app:/test/%1").arg(softPixels);
        QCOMPARE(IconFinish::needsShadow(icon, key), shadow);
        // The decision is kept under its key, whatever picture comes later.
        QCOMPARE(IconFinish::needsShadow(iconWithSoftPixels(shadow ? 1000 : 0), key), shadow);
    }

    void shadowWithoutPicture()
    {
        QVERIFY(!IconFinish::softAlphaRatio(QImage()));
        QCOMPARE(IconFinish::needsShadow(QImage(), QStringLiteral("auto:")), false);
        // The same hard-edged picture gets a shadow in shadowRatios(), but under this key the
        // earlier answer stands.
        QCOMPARE(IconFinish::needsShadow(iconWithSoftPixels(0), QStringLiteral("auto:")), false);
    }

    void fontRegistersWithItsTable()
    {
        QVERIFY(PhosphorFont::isRegistered());
        QVERIFY(QFontDatabase::families().contains(PhosphorFont::family));
        QVERIFY(PhosphorFont::mapping().size() > 1000);
        // One UTF-16 unit, so the glyph's code lies within the first 65,536 and needs no surrogate
        // pair.
        QCOMPARE(PhosphorFont::glyph(QStringLiteral("plus")).size(), 1);
        // An unknown or empty glyph name gives a question mark and not an empty text, so a wrong
        // name stays visible.
        QCOMPARE(PhosphorFont::glyph(QStringLiteral("no-such-glyph")), QStringLiteral("?"));
        QCOMPARE(PhosphorFont::glyph(QString()), QStringLiteral("?"));
    }

    void everySymbolIsAGlyphOfTheFont()
    {
        QFont font(PhosphorFont::family);
        font.setPixelSize(40);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        // Qt silently picks another font when a family cannot be found. Without this check the
        // loop below could test the glyphs of the wrong font.
        QCOMPARE(raw.familyName(), PhosphorFont::family);
        // Names are collected and reported together, so one run shows every gap in the table.
        QStringList missing;
        for (const QString& name : SystemSymbols::names()) {
            const auto glyphName = SystemSymbols::glyphName(name);
            // -1 marks a glyph name that the font's table does not have. A name that is in the
            // table must also have a real glyph in the font file, so both are checked.
            const int code = PhosphorFont::mapping().value(*glyphName, -1);
            if (code < 0 || !raw.supportsCharacter(uint(code)))
                missing.append(name);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
        // The fallback has to be drawable too, as it stands in for symbols that are not in the
        // table.
        QVERIFY(raw.supportsCharacter(SystemSymbols::fallbackGlyph().toUcs4().value(0)));
    }

    void automaticSymbolsAreInTheTable()
    {
        // Starts with the case of no action at all. The arguments are placeholders, since only the
        // kind of action is of interest here.
        QList<std::optional<TileAction>> actions{std::nullopt,
                                                 TileAction::launchApp("/a"),
                                                 TileAction::openFile("/f"),
                                                 TileAction::openURL("https://x"),
                                                 TileAction::playPlaylist("p"),
                                                 TileAction::playAlbum("a", "b"),
                                                 TileAction::nowPlaying(),
                                                 TileAction::runShortcut("s"),
                                                 TileAction::runScript("echo", false),
                                                 TileAction::sequence({}),
                                                 TileAction::connectBluetooth("AA", "n"),
                                                 TileAction::audioOutput("u", "n"),
                                                 TileAction::snippet("t"),
                                                 TileAction::folder({})};
        // System actions are added one by one, so that the symbol of each is looked up in its own
        // right.
        for (SystemAction a : {SystemAction::volumeUp, SystemAction::volumeDown, SystemAction::muteToggle,
                               SystemAction::darkModeToggle, SystemAction::lockScreen, SystemAction::sleep,
                               SystemAction::snapLeft, SystemAction::snapRight, SystemAction::snapFull,
                               SystemAction::snapCentre})
            actions.append(TileAction::systemAction(a));
        for (const auto& action : actions)
            QVERIFY2(SystemSymbols::glyphName(IconResolver::autoSymbol(action)),
                     qPrintable(IconResolver::autoSymbol(action)));
        for (const char* name : {"xmark", "chevron.left", "play.fill", "pause.fill", "square.dashed"})
            QVERIFY(SystemSymbols::glyphName(QString::fromLatin1(name)));
    }

    // An outline symbol and its filled form look different, also where the font has one glyph.
    void outlineAndFilledFormsDiffer_data()
    {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("filled");
        QTest::newRow("trash") << "trash" << "trash.fill";
    }
    void outlineAndFilledFormsDiffer()
    {
        QFETCH(QString, outline);
        QFETCH(QString, filled);
        // Size, position and colour are the same for both names, so any difference between the
        // pictures comes from the shape.
        const auto draw = [](const QString& name) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            FacePainters::drawSymbol(&p, QPointF(24, 24), name, 36, Qt::white);
            return image;
        };
        const QImage empty = draw(outline);
        const QImage full = draw(filled);
        int inked = 0;
        int differing = 0;
        for (int y = 0; y < empty.height(); ++y) {
            for (int x = 0; x < empty.width(); ++x) {
                // Everything is drawn in white on a transparent ground, so alpha alone describes
                // the shape.
                const int a = qAlpha(empty.pixel(x, y));
                const int b = qAlpha(full.pixel(x, y));
                // Counts pixels that are more than half covered in at least one of the two
                // pictures. This is the area the difference is measured against.
                inked += (a > 127 || b > 127) ? 1 : 0;
                // Only a jump of more than half the alpha range counts, which keeps slight shifts
                // in the smoothed edges out of the result.
                differing += std::abs(a - b) > 127 ? 1 : 0;
            }
        }
        // Two blank pictures fail here, as a drawing that did not happen, and not below as shapes
        // that look alike.
        QVERIFY(inked > 0);
        // More than a quarter of the inked area must differ: with 400 inked pixels, 100 differing
        // ones fail and 101 pass.
        QVERIFY2(differing * 4 > inked, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
    }

    void unknownSymbolDrawsTheFallbackAndLogsOnce()
    {
        installLogCapture();
        // Discards what was logged up to here, so that the count below covers only the two
        // lookups.
        takeLog();
        // The message comes once per name, so no earlier test may ask for this one, or the log
        // would be empty here.
        const QString first = SystemSymbols::glyph(QStringLiteral("no.such.symbol"));
        const QString again = SystemSymbols::glyph(QStringLiteral("no.such.symbol"));
        const QStringList log = takeLog();
        // Comes before the checks, because a failing QCOMPARE leaves the function at once and the
        // capture would stay installed.
        removeLogCapture();
        QCOMPARE(first, SystemSymbols::fallbackGlyph());
        QCOMPARE(again, first);
        // The symbol fallback is a glyph of its own, different from the question mark that
        // PhosphorFont gives for an unknown glyph name.
        QVERIFY(first != QLatin1String("?"));
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QLatin1String("no.such.symbol")));
    }

    void extendAddsNames()
    {
        // The table is shared and the added name is not taken out again. Qt Test runs the slots in
        // the order they are declared, so as the last one this leaves the other tests unaffected.
        SystemSymbols::extend({{QStringLiteral("star.fill"), QStringLiteral("star")}});
        QCOMPARE(SystemSymbols::glyphName(QStringLiteral("star.fill")), QStringLiteral("star"));
        QCOMPARE(SystemSymbols::glyph(QStringLiteral("star.fill")), PhosphorFont::glyph(QStringLiteral("star")));
    }
};

// The font database and text drawing need a GUI application object, which this macro creates;
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestIconFont)
#include "tst_iconfont.moc"
