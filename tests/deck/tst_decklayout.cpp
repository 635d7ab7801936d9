// The deck's pure geometry: page-change looks, the tooltip clamp, the delete question's text,
// the open folder's addressing and the deck's natural size.
#include "support/DeckFixtures.h"
#include "deck/DeckLayout.h"

#include <QTest>

// Checks the DeckLayout functions by value: each gets its metrics and arguments and returns a
// result, with no scene, store or window involved. Most cases are tables whose expected numbers
// follow from the regular metrics below, and a few use odd metrics to reach a limit. A change to
// those metrics shifts nearly all of the expected values together.
Q_DECLARE_METATYPE(DeckLayout::PageLook)
Q_DECLARE_METATYPE(PageTransitionOption)
Q_DECLARE_METATYPE(Tile)
Q_DECLARE_METATYPE(DeckLayout::Metrics)

namespace {

// Padding 14, tile 104 and gap 10 in a 3 x 3 grid without a band. The page is 3 x 104 + 2 x 10 =
// 332 wide, the deck 332 + 2 x 14 = 360, and slots lie 114 apart.
DeckLayout::Metrics regular()
{
    return {14, 104, 10, 3, 3, 0};
}

}  // namespace

class TestDeckLayout : public QObject {
    Q_OBJECT

private slots:
    void pageLook_data()
    {
        QTest::addColumn<int>("d");
        QTest::addColumn<PageTransitionOption>("transition");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("folderOpen");
        QTest::addColumn<DeckLayout::PageLook>("look");

        using T = PageTransitionOption;
        // 1 + 2 x 12 / 332 for the regular deck, under the 1.06 cap.
        const double after = 1 + 24.0 / 332;
        // Opacity stays 1, yet the page takes no hits: with ripple a page beside the current one
        // is visible without being a target.
        QTest::newRow("ripple keeps every page visible") << 1 << T::ripple << false << false << DeckLayout::PageLook{1, 1, 0, false};
        QTest::newRow("current page") << 0 << T::depth << false << false << DeckLayout::PageLook{1, 1, 0, true};
        QTest::newRow("depth: page before") << -1 << T::depth << false << false << DeckLayout::PageLook{0, 0.94, 0, false};
        // 24 / 332 is 0.072, so the uncapped scale would be 1.072 and the cap of 1.06 applies. Two
        // pages away looks the same as one: only the sign of d counts.
        QTest::newRow("depth: page after, capped") << 2 << T::depth << false << false << DeckLayout::PageLook{0, std::min(1.06, after), 0, false};
        QTest::newRow("depth, reduce motion") << 1 << T::depth << true << false << DeckLayout::PageLook{0, 1, 0, false};
        QTest::newRow("crossfade: after") << 1 << T::crossfade << false << false << DeckLayout::PageLook{0, 1, 12, false};
        // The shift is the padding less 2, so 14 - 2 = 12, and it does not grow with distance: -3
        // gives the same -12 as -1 would.
        QTest::newRow("crossfade: before") << -3 << T::crossfade << false << false << DeckLayout::PageLook{0, 1, -12, false};
        // Reduce motion takes away shift and scale but keeps the fade, so the other pages are
        // still hidden.
        QTest::newRow("crossfade, reduce motion") << -1 << T::crossfade << true << false << DeckLayout::PageLook{0, 1, 0, false};
        // An open folder wins over ripple, which would otherwise keep the page visible, and it
        // also takes the page's hits away.
        QTest::newRow("open folder hides the current page") << 0 << T::ripple << false << true << DeckLayout::PageLook{0, 1, 0, false};
    }
    void pageLook()
    {
        QFETCH(int, d);
        QFETCH(PageTransitionOption, transition);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, folderOpen);
        QFETCH(DeckLayout::PageLook, look);
        const DeckLayout::PageLook got = DeckLayout::pageLook(d, transition, reduceMotion, folderOpen, regular());
        QCOMPARE(got.opacity, look.opacity);
        // The scale comes out of a division, so it is compared with a tolerance and printed with
        // ten digits on failure.
        QVERIFY2(qFuzzyCompare(got.scale, look.scale), qPrintable(QString::number(got.scale, 'g', 10)));
        QCOMPARE(got.offsetX, look.offsetX);
        QCOMPARE(got.hitTesting, look.hitTesting);
    }

    void depthScaleIsCappedAndOffsetFollowsPadding()
    {
        // A large padding on a small page reaches the cap; a small padding shrinks the offset.
        const DeckLayout::Metrics roomy{40, 50, 4, 2, 2, 0};
        // Here the shift is 40 - 2 = 38 and the page 104 wide, so the scale would be 1 + 76 / 104
        // = 1.73 without the cap.
        QCOMPARE(DeckLayout::pageLook(1, PageTransitionOption::depth, false, false, roomy).scale, 1.06);
        const DeckLayout::Metrics tight{8, 130, 4, 4, 2, 0};
        QCOMPARE(DeckLayout::pageLook(1, PageTransitionOption::crossfade, false, false, tight).offsetX, 6.0);
    }

    void tooltipOrigin_data()
    {
        QTest::addColumn<DeckLayout::Metrics>("metrics");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("w");
        QTest::addColumn<QPointF>("origin");
        // The regular deck is 360 wide; slot centres at 66, 180, 294.
        QTest::newRow("centred on the middle slot") << regular() << QPointF(180, 66) << 100.0 << QPointF(130, 56);
        // Centred, the bubble would begin at 66 - 108 = -42; it is held 4 inside the left edge.
        QTest::newRow("left slot, wide bubble") << regular() << QPointF(66, 66) << 216.0 << QPointF(4, 56);
        // Centred, it would begin at 294 - 108 = 186 and run past the deck, so it is held at 360 -
        // 216 - 4 = 140.
        QTest::newRow("right slot, wide bubble") << regular() << QPointF(294, 66) << 216.0 << QPointF(140, 56);
        // The right limit would be 360 - 400 - 4 = -44. When the limits cross, the left one wins.
        QTest::newRow("wider than the deck sits at 4") << regular() << QPointF(180, 66) << 400.0 << QPointF(4, 56);
        const DeckLayout::Metrics narrow{8, 50, 4, 1, 1, 0};  // 66 wide
        // Centred gives 3 and the right limit 66 - 60 - 4 = 2, both below the left limit of 4.
        QTest::newRow("narrow deck, left edge") << narrow << QPointF(33, 33) << 60.0 << QPointF(4, 23);
    }
    void tooltipOrigin()
    {
        QFETCH(DeckLayout::Metrics, metrics);
        QFETCH(QPointF, anchor);
        QFETCH(double, w);
        QFETCH(QPointF, origin);
        // The height is 20 in all rows, so the top is the anchor less 10: 66 gives 56 and 33 gives
        // 23.
        QCOMPARE(DeckLayout::tooltipOrigin(anchor, w, 20, metrics), origin);
        // The row comes first and the column second: 14 + 114 + 52 = 180 across and 14 + 52 = 66
        // down.
        QCOMPARE(DeckLayout::slotCentre(0, 1, regular()), QPointF(180, 66));
    }

    void deleteText_data()
    {
        QTest::addColumn<Page>("tiles");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero takes the plural like two does; only exactly one tile gets the singular.
        QTest::newRow("empty page") << page({}) << 0 << "It has 0 configured tiles. This can't be undone.";
        QTest::newRow("one tile") << page({Tile(), app("A")}) << 1 << "It has 1 configured tile. This can't be undone.";
        // The three tiles inside the folder add nothing to the count, so the question understates
        // what goes with it.
        QTest::newRow("a folder counts once") << page({app("A"), folderOfApps("F", {"a", "b", "c"})}) << 2
                                              << "It has 2 configured tiles. This can't be undone.";
    }
    void deleteText()
    {
        QFETCH(Page, tiles);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(DeckLayout::configuredCount(tiles), count);
        QCOMPARE(DeckLayout::deleteInformativeText(count), text);
    }

    void folderChild_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("child");
        // The result is the smaller of slot and number of children, so each free cell answers with
        // the index just after the last child.
        QTest::newRow("a child's own cell") << 2 << 3 << 2;
        QTest::newRow("first free cell") << 3 << 3 << 3;
        QTest::newRow("later free cell also first free") << 8 << 3 << 3;
        QTest::newRow("empty folder") << 5 << 0 << 0;
    }
    void folderChild()
    {
        QFETCH(int, slot);
        QFETCH(int, children);
        QFETCH(int, child);
        QCOMPARE(DeckLayout::folderChild(slot, children), child);
    }

    void fittingSize()
    {
        // Two paddings, the page, a gap of 10 and a strip of 24 make 394. Without a band its gap
        // is left out too.
        QCOMPARE(DeckLayout::fittingSize(regular()), QSizeF(360, 28 + 332 + 10 + 24));
        DeckLayout::Metrics withBand = regular();
        withBand.bandHeight = 40;
        // A band brings its own gap of 10 as well as its height, so 394 becomes 444.
        QCOMPARE(DeckLayout::fittingSize(withBand).height(), 28 + 332 + 10 + 24 + 10 + 40.0);
    }
};

QTEST_GUILESS_MAIN(TestDeckLayout)
#include "tst_decklayout.moc"
