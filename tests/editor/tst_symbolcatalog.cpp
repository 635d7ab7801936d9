// The symbol catalogue against the icon font, and the two pickers' search rules.
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "editor/GlyphPicker.h"
#include "editor/SymbolCatalog.h"

#include <QApplication>
#include <QFont>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QtConcurrent>

namespace {
// The names the font has nothing fitting for: they draw the fallback and are not offered.
const QStringList kWithoutGlyph{QStringLiteral("tortoise"), QStringLiteral("refrigerator")};
}  // namespace

// The first tests tie the list of names to the font and to the deck's table; the later ones fix
// the search rules, which differ between the pickers. Symbol names are matched as typed and come
// in catalogue order, glyph names have their inner spaces turned into hyphens and come sorted.
class TestSymbolCatalog : public QObject {
    Q_OBJECT

private slots:
    void catalogueIsTheFixedList()
    {
        const QStringList& all = SymbolCatalog::all();
        QCOMPARE(all.size(), 466);
        // A set of the same size as the list shows that no name occurs twice. The three positions
        // below pin the order at the start, at index 9 and at the end.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 466);
        QCOMPARE(all.first(), QStringLiteral("gear"));
        QCOMPARE(all.at(9), QStringLiteral("plus.circle.fill"));
        QCOMPARE(all.last(), QStringLiteral("figure.walk.circle"));
    }

    // Every name resolves to a glyph the registered font really has, except the listed ones.
    void everyNameHasAGlyphOfTheFont()
    {
        // Has to hold first: for an unknown family Qt picks a substitute, and the raw font below
        // would then answer for the wrong font.
        QVERIFY(PhosphorFont::isRegistered());
        QFont font(PhosphorFont::family);
        font.setPixelSize(32);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QStringList missing;
        // Follows each name to its glyph name, from there to a code, and then asks the font
        // itself. Either missing link gives -1, which is tested before the cast to uint could turn
        // it into a large code.
        for (const QString& name : SymbolCatalog::all()) {
            const auto glyph = SymbolCatalog::glyphName(name);
            const int code = glyph ? PhosphorFont::mapping().value(*glyph, -1) : -1;
            if (code < 0 || !raw.supportsCharacter(uint(code)))
                missing.append(name);
        }
        // Compares order as well as content. The names are gathered in catalogue order, so
        // kWithoutGlyph has to list them in that order too.
        QCOMPARE(missing, kWithoutGlyph);
    }

    // The deck's table keeps its own glyphs; the catalogue agrees with them and adds the rest.
    void installingAgreesWithTheDeckAndDrawsEveryName()
    {
        // Names unknown to the deck are passed over; the two tables may differ in extent but not
        // on a name both have. The comparison comes before installSymbols(), which adds the
        // catalogue's glyphs to the deck's.
        QStringList disagree;
        for (const QString& name : SymbolCatalog::all()) {
            const auto deck = SystemSymbols::glyphName(name);
            if (deck && deck != SymbolCatalog::glyphName(name))
                disagree.append(name);
        }
        QVERIFY2(disagree.isEmpty(), qPrintable(disagree.join(QLatin1String(", "))));
        SymbolCatalog::installSymbols();
        // The listed names must draw the fallback and the others something else. Names that start
        // with questionmark are let off, since their proper glyph may be the very one used as the
        // fallback.
        for (const QString& name : SymbolCatalog::all()) {
            if (kWithoutGlyph.contains(name))
                QCOMPARE(SystemSymbols::glyph(name), SystemSymbols::fallbackGlyph());
            else
                QVERIFY2(SystemSymbols::glyph(name) != SystemSymbols::fallbackGlyph() ||
                             name.startsWith(QLatin1String("questionmark")),
                         qPrintable(name));
        }
    }

    // Two threads asking at once get the one list, built once, in catalogue order.
    void availableIsBuiltOnceForConcurrentReaders()
    {
        // Both tasks return the address of the list, not a copy, so that equal pointers prove
        // there is one list. The tests that call available() directly stand further down, which
        // leaves these two calls free to meet during the first build.
        auto first = QtConcurrent::run([] { return &SymbolCatalog::available(); });
        auto second = QtConcurrent::run([] { return &SymbolCatalog::available(); });
        // result() blocks until its task is done, so both addresses are there before they are
        // compared.
        const QStringList* a = first.result();
        const QStringList* b = second.result();
        QCOMPARE(a, b);
        QCOMPARE(a, &SymbolCatalog::available());
        // Removing the names without a glyph keeps the rest in place, so the comparison also
        // checks the order.
        QStringList expected = SymbolCatalog::all();
        for (const QString& name : kWithoutGlyph)
            expected.removeAll(name);
        QCOMPARE(*a, expected);
    }

    void symbolFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QStringList wifi{"wifi", "wifi.slash", "wifi.circle"};
        QTest::newRow("capital, blanks around") << " Wifi " << wifi;
        QTest::newRow("tabs trimmed") << "\twifi\t" << wifi;
        QTest::newRow("ideographic and no-break spaces trimmed") << QStringLiteral("\u3000wifi\u00A0") << wifi;
        // Tabs, the no-break space and the ideographic space are trimmed in the rows above, but a
        // line break is not. It stays part of the search, and no name contains one.
        QTest::newRow("line break kept") << "wifi\n" << QStringList();
        QTest::newRow("inner space") << "wifi slash" << QStringList();
        QTest::newRow("upper case") << "GEARSHAPE" << QStringList{"gearshape", "gearshape.fill"};
        // The text may stand anywhere in a name, not just at its start. The eight hits come in
        // catalogue order and not sorted.
        QTest::newRow("dotted part") << "circle.fill" << QStringList{"plus.circle.fill", "xmark.circle.fill",
                                                                      "checkmark.circle.fill", "info.circle.fill",
                                                                      "play.circle.fill", "person.circle.fill",
                                                                      "person.crop.circle.fill",
                                                                      "dollarsign.circle.fill"};
        // The catalogue has this name, but available() leaves it out because the font has no glyph
        // for it.
        QTest::newRow("nothing fitting is not offered") << "tortoise" << QStringList();
    }
    void symbolFilter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(SymbolCatalog::filter(SymbolCatalog::available(), search), expected);
    }

    void blankSymbolSearchGivesEverything_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces and tabs") << "  \t ";
    }
    void blankSymbolSearchGivesEverything()
    {
        QFETCH(QString, search);
        // After trimming, a blank search is empty and lifts the filter, so the whole offered list
        // comes back in the same order.
        QCOMPARE(SymbolCatalog::filter(SymbolCatalog::available(), search), SymbolCatalog::available());
    }

    void glyphFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QStringList>("expected");
        // Out of order on purpose for the rows below, which expect their results ascending.
        const QStringList table{"wifi-high", "arrow-up", "arrows-clockwise", "arrows-clockwise-b", "a-arrows-clockwise",
                                "arrows"};
        // The outer blanks go and the inner one becomes a hyphen, so the search is for
        // arrows-clockwise. Three of the six names contain it.
        QTest::newRow("words joined, ascending")
            << " arrows clockwise " << table
            << QStringList{"a-arrows-clockwise", "arrows-clockwise", "arrows-clockwise-b"};
        // Case is ignored, so five of the six names match. The hyphen sorts before letters, which
        // puts arrow-up ahead of arrows.
        QTest::newRow("upper case") << "ARROW" << table
                                    << QStringList{"a-arrows-clockwise", "arrow-up", "arrows", "arrows-clockwise",
                                                   "arrows-clockwise-b"};
        QTest::newRow("blank is the whole table") << " \t" << table
                                                  << QStringList{"a-arrows-clockwise", "arrow-up", "arrows",
                                                                 "arrows-clockwise", "arrows-clockwise-b",
                                                                 "wifi-high"};
        // An inner space turns into a hyphen, an inner tab does not, so nothing matches.
        QTest::newRow("tab inside is not a space") << "arrows\tclockwise" << table << QStringList();
        QTest::newRow("wide spaces around")
            << QStringLiteral("\u3000arrows clockwise\u2003") << table
            << QStringList{"a-arrows-clockwise", "arrows-clockwise", "arrows-clockwise-b"};
        QTest::newRow("no table") << "" << QStringList() << QStringList();
        QTest::newRow("no table, a search") << "wifi" << QStringList() << QStringList();
    }
    void glyphFilter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, table);
        QFETCH(QStringList, expected);
        QHash<QString, int> mapping;
        // The codes just have to differ; the result is made of the keys. The hash does not keep
        // the table's order, so names() has to sort.
        for (int i = 0; i < table.size(); ++i)
            mapping.insert(table.at(i), 0xE000 + i);
        QCOMPARE(GlyphPickerView::names(search, mapping), expected);
    }

    // With no table passed, names() reads the font's own. The keys of a QHash come in no fixed
    // order, so they are sorted before the comparison.
    void glyphNamesComeFromTheFontTable()
    {
        QStringList all = PhosphorFont::mapping().keys();
        std::sort(all.begin(), all.end());
        QCOMPARE(GlyphPickerView::names(QString()), all);
        const QStringList clockwise = GlyphPickerView::names(QStringLiteral(" arrows clockwise "));
        QVERIFY(clockwise.contains(QStringLiteral("arrows-clockwise")));
        // The real table may hold several variants, so every result is tested for the joined text
        // and no fixed list is expected.
        for (const QString& name : clockwise)
            QVERIFY(name.contains(QLatin1String("arrows-clockwise")));
    }
};

int main(int argc, char** argv)
{
    // The font checks need a GUI application, so a plain core application would not do here.
    QApplication app(argc, argv);
    TestSymbolCatalog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_symbolcatalog.moc"
