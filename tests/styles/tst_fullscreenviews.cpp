// The full-screen browser's views: the strip, snap and result-grid geometry, renders of cards,
// results, the no-match line, an empty folder and the backdrop, where clicks go, the search
// field's focus, and selections left over from a deck that has since shrunk.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/FolderViews.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/FullScreenGeometry.h"
#include "styles/FullScreenModel.h"
#include "styles/FullScreenViews.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

namespace G = FullScreenGeometry;

namespace {

// Pages of 3 x 3: page p holds "p<p>t<i>" tiles in its first `filled` slots.
Pages pagesOf(int count, int filled = 9)
{
    // The page and slot numbers in a label make it unique, so a query such as "p19" or "t1" picks
    // out a known set of tiles.
    Pages pages;
    for (int p = 0; p < count; ++p) {
        QList<Tile> tiles;
        for (int i = 0; i < filled; ++i)
            tiles.append(app(QStringLiteral("p%1t%2").arg(p).arg(i)));
        pages.append(page(tiles));
    }
    return pages;
}

// A browser on a scene at a screen's size, shown and at rest.
struct Stage {
    QSizeF size;
    // Declared before the scene and so destroyed after it: the view, which the scene deletes,
    // points at this model.
    FullScreenModel model;
    DeckScene scene{ViewContext{nullptr, FolderHost::fullScreen, false}};
    // Owned by the scene once added to it, so the stage never deletes it.
    FullScreenView* view;
    int veilClicks = 0;
    int folderCloses = 0;

    explicit Stage(const Pages& pages, QSizeF screen = {1440, 900}, int columns = 3, int rows = 3) : size(screen)
    {
        // The store is shared between tests, so a new stage replaces whatever deck the one before
        // left there.
        TileStore::shared().setPages(pages);
        model.setColumns(columns);
        model.setRows(rows);
        model.setPages(pages);
        // The callbacks capture this stage's address, so a stage has to stay where it was built.
        model.onVeilClick = [this] { ++veilClicks; };
        model.onFolderClose = [this] { ++folderCloses; };
        view = new FullScreenView(&model);
        scene.addItem(view);
        scene.setSceneRect(QRectF(QPointF(), size));
        view->setSize(size);
        model.setShown(true);
        // Ends the transition that showing may start, so that positions and pixels are read in
        // their final state.
        view->finishTransitions();
    }

    // A still picture (as the share picture is drawn) over opaque `ground`.
    QImage still(const QColor& ground = Qt::black)
    {
        // The rendered picture can be translucent, as the veil test shows, so it is laid over a
        // solid ground before greys are read from it.
        const QImage picture = scene.renderImage(size, 1, QRectF(QPointF(), size));
        QImage out(picture.size(), QImage::Format_RGB32);
        out.fill(ground);
        // The temporary painter ends with this statement, so painting is finished before the image
        // is returned.
        QPainter(&out).drawImage(0, 0, picture);
        return out;
    }
    // A live frame, as the panel paints it.
    QImage live()
    {
        // Keeps an alpha channel and starts out clear, so a test can read how opaque the view
        // itself painted a pixel.
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
        return image;
    }
    // Writes only when FULLSCREEN_SHOTS names a directory. Tests with several rows reuse one name,
    // so the last row's picture is the one that stays.
    void save(const QImage& image, const char* name)
    {
        if (qEnvironmentVariableIsSet("FULLSCREEN_SHOTS"))
            image.save(qEnvironmentVariable("FULLSCREEN_SHOTS") + "/" + name + ".png");
    }
};

// The point is rounded to the nearest pixel and must lie inside the image.
int grey(const QImage& image, const QPointF& p)
{
    return qGray(image.pixel(p.toPoint()));
}

// Anything light enough to be text in a horizontal band.
bool hasInk(const QImage& image, const QRect& band, int above)
{
    // QRect's bottom and right are the last pixels inside it, hence the <=. A band 14 high from y
    // = 323 is read from 323 to 336. The band has to lie within the image, and the threshold above
    // the background's own grey.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (qGray(image.pixel(x, y)) > above)
                return true;
    return false;
}

}  // namespace

// Most tests build a Stage, change its model through setters and then read the view's items or a
// rendered picture. The environment, the motion service and the grid settings are made once in
// initTestCase and shared by the tests, so a test that switches Reduce Motion on relies on init to
// undo it.
class TestFullScreenViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned: the installed service holds the object, and this pointer only serves to switch
    // Reduce Motion during a test.
    platform::FakeMotion* motion_ = nullptr;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto motion = std::make_unique<platform::FakeMotion>(false);
        // Taken before the move, which leaves the unique_ptr empty.
        motion_ = motion.get();
        platform::installService<platform::Motion>(std::move(motion));
        // Matches the 3 × 3 pages that pagesOf makes and the default grid of a Stage.
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
    }
    // Runs before every test function and data row, so Reduce Motion left on by one does not reach
    // the next.
    void init() { motion_->setReduceMotion(false); }

    void strip_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<double>("lead");
        // Three cards and two gaps take 3 × 408 + 2 × 32 = 1288, within the 1320 left of 1440.
        QTest::newRow("three fit") << 3 << 3 << QSizeF(1440, 900) << 1.0 << 408.0 << true << 0.0;
        // Four would take 1728, so the strip scrolls, and the lead puts the first card in the
        // middle: (1440 − 408) / 2 = 516.
        QTest::newRow("four scroll") << 4 << 3 << QSizeF(1440, 900) << 1.0 << 408.0 << false << 516.0;
        // Six rows are 754 high at full size with 420 available. That asks for a scale of about
        // 0.56, which is held at 0.6.
        QTest::newRow("six rows shrink to the floor") << 2 << 6 << QSizeF(1000, 600) << 0.6 << 244.8 << true << 0.0;
        // A card of three rows is 406 high and 300 is available, so the scale is the plain
        // quotient, about 0.74 and above the floor.
        QTest::newRow("shrunk between") << 1 << 3 << QSizeF(800, 480) << 300.0 / 406 << 408 * 300.0 / 406 << true << 0.0;
        // A narrow screen keeps 60 points before the first card.
        QTest::newRow("narrow lead") << 2 << 3 << QSizeF(500, 900) << 1.0 << 408.0 << false << 60.0;
        QTest::newRow("no pages") << 0 << 3 << QSizeF(1440, 900) << 1.0 << 408.0 << true << 0.0;
    }
    void strip()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(QSizeF, screen);
        QFETCH(double, scale);
        QFETCH(double, cardWidth);
        QFETCH(bool, fits);
        QFETCH(double, lead);
        // The cards get the screen less 120 across and 180 down; the full width is passed as well,
        // since the lead centres the first card on the whole screen.
        const G::Strip s = G::strip(count, 3, rows, screen.width() - 120, screen.height() - 180, screen.width());
        // QCOMPARE allows doubles a tiny relative difference, so the fractional scales need not
        // match to the last bit.
        QCOMPARE(s.card.scale, scale);
        QCOMPARE(s.card.width, cardWidth);
        // Rows of 96 with gaps of 20 between them and 78 for the rest of the card: three rows give
        // 288 + 40 + 78 = 406.
        QCOMPARE(s.card.height, (96.0 * rows + 20 * (rows - 1) + 78) * scale);
        QCOMPARE(s.card.gap, 32 * scale);
        QCOMPARE(s.fits, fits);
        QCOMPARE(s.lead, lead);
        QCOMPARE(s.cardX(1), lead + cardWidth + 32 * scale);
    }

    void snap_data()
    {
        QTest::addColumn<double>("proposed");
        QTest::addColumn<int>("card");
        // Four cards of 408 with 32 between, lead 516, on 1440: card k is centred at 440·k.
        QTest::newRow("at rest") << 0.0 << 0;
        QTest::newRow("nearer the first") << 200.0 << 0;
        // Exactly between 0 and 440 the tie goes to the later card.
        QTest::newRow("half way goes on") << 220.0 << 1;
        QTest::newRow("nearer the second") << 300.0 << 1;
        // 1200 is 320 past card 2 at 880 but only 120 short of card 3 at 1320.
        QTest::newRow("between third and fourth") << 1200.0 << 3;
        QTest::newRow("past the start") << -500.0 << 0;
        QTest::newRow("past the end") << 9000.0 << 3;
    }
    void snap()
    {
        QFETCH(double, proposed);
        QFETCH(int, card);
        // The arguments are card width, gap, lead and number of cards, as in the four-card strip
        // above.
        const CenteredCardSnap snap(408, 32, 516, 4);
        QCOMPARE(snap.updateTarget(proposed, 1440), 440.0 * card);
        // Without cards the strip rests where the first would be centred.
        QCOMPARE(CenteredCardSnap(408, 32, 100, 0).updateTarget(proposed, 1440), 204 + 100 - 720.0);
    }

    void resultGrid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("height");
        // 7 columns of 104 + 6 gaps of 24 = 872, centred in 880.
        QTest::newRow("twenty in 880, first") << 20 << 880.0 << 7 << 0 << QRectF(4, 40, 104, 96) << 408.0;
        // Position 8 is the second cell of the second row: x = 4 + 128, y = 40 + 96 + 20.
        QTest::newRow("twenty in 880, second row") << 20 << 880.0 << 7 << 8 << QRectF(132, 156, 104, 96) << 408.0;
        // Three columns take 360, so they begin at (880 − 360) / 2 = 260, and the third is two
        // steps of 128 further on.
        QTest::newRow("three centred") << 3 << 880.0 << 3 << 2 << QRectF(260 + 256, 40, 104, 96) << 176.0;
        // Eight columns take 1000 and begin at 400. Position 8 opens the second row, and 30
        // results need four rows.
        QTest::newRow("wide caps at eight") << 30 << 1800.0 << 8 << 8 << QRectF(400, 156, 104, 96) << 80 + 4 * 96 + 3 * 20.0;
        // A cell is not shrunk to fit: 104 in a width of 50 hangs out 27 on either side.
        QTest::newRow("narrow gives one") << 5 << 50.0 << 1 << 1 << QRectF(-27, 156, 104, 96) << 80 + 5 * 96 + 4 * 20.0;
    }
    void resultGrid()
    {
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, position);
        QFETCH(QRectF, frame);
        QFETCH(double, height);
        const G::ResultGrid grid = G::resultGrid(count, width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.cellFrame(position), frame);
        QCOMPARE(grid.contentSize().height(), height);
    }

    // Each keystroke searches every tile: plain ASCII labels are compared in place, the rest
    // folded. Both ways ignore case and marks alike.
    void searchFolds_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("found");
        QTest::newRow("lower in mixed") << "saf" << "Safari" << true;
        QTest::newRow("upper in lower") << "SAF" << "safari" << true;
        QTest::newRow("plain finds marked") << "cafe" << "Café" << true;
        QTest::newRow("marked finds plain") << "café" << "Cafe" << true;
        QTest::newRow("marked upper finds marked") << "CAFÉ" << "café" << true;
        // The accent and the case both differ between the query's letter and the label's, and must
        // be folded together.
        QTest::newRow("mark alone") << "é" << "Élan" << true;
        QTest::newRow("not there") << "x" << "Safari" << false;
        // An accented label must still be able to fail; this row and the one above cover a miss
        // for both kinds of label.
        QTest::newRow("not there, marked label") << "z" << "Café" << false;
    }
    void searchFolds()
    {
        QFETCH(QString, query);
        QFETCH(QString, label);
        QFETCH(bool, found);
        // One page with one tile, so the number of results alone tells whether the label matched.
        const QList<TileAddress> results = FullScreenSearch::matches(query, {page({app(label)})}, 9);
        QCOMPARE(results.size(), found ? 1 : 0);
    }

    void cellFrames_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("tile");
        QTest::addColumn<QRectF>("label");
        QTest::addColumn<double>("boost");
        // The 76-point tile is centred in a cell 104 wide, (104 − 76) / 2 = 14, and the label ends
        // at 82 + 14 = 96, the cell's height.
        QTest::newRow("full") << 1.0 << QRectF(14, 0, 76, 76) << QRectF(0, 82, 104, 14) << 9.0;
        // The frames shrink by exactly 0.6, but the boost does not: 9 × 0.6 is 5.4 and 5 is
        // expected.
        QTest::newRow("smallest") << 0.6 << QRectF(8.4, 0, 45.6, 45.6) << QRectF(0, 49.2, 62.4, 8.4) << 5.0;
    }
    void cellFrames()
    {
        QFETCH(double, scale);
        QFETCH(QRectF, tile);
        QFETCH(QRectF, label);
        QFETCH(double, boost);
        QCOMPARE(G::tileFrame(scale), tile);
        QCOMPARE(G::labelFrame(scale), label);
        QCOMPARE(G::hoverBoost(scale), boost);
    }

    void threeCards()
    {
        Pages pages = pagesOf(3);
        pages[1] = page({app("Mail")});  // a short page still draws all nine cells
        // The cell must then show the tile's default label, which is checked below as "Mail".
        pages[1][0].label.clear();
        Stage stage(pages);
        stage.model.setNames({"Work", "Home", "Play"});
        FullScreenStrip* strip = stage.view->strip();
        QVERIFY(strip);
        QVERIFY(!strip->scrolls());
        QCOMPARE(strip->cards().size(), 3);
        // 3·408 + 2·32 = 1288 centred in 1440; the 406-point cards centred below the field.
        QCOMPARE(strip->pos(), QPointF(76, 297));
        FullScreenCard* home = strip->cards()[1];
        QCOMPARE(home->title(), QStringLiteral("Home"));
        QCOMPARE(home->cells().size(), 9);
        QCOMPARE(home->cells()[0]->label(), QStringLiteral("Mail"));
        // A slot without a tile still has its cell, but no tile view and no label.
        QVERIFY(!home->cells()[1]->tileView());
        QCOMPARE(home->cells()[1]->label(), QString());
        const QImage image = stage.still();
        stage.save(image, "cards");
        // Card faces are lighter than the gaps between them and the backdrop around them.
        const double top = strip->pos().y();
        for (int k = 0; k < 3; ++k) {
            const double left = 76 + 440.0 * k;
            // The cells take 360 of the card's 408, which leaves 24 at either side. A point 12 in
            // from the edge therefore shows the bare face, with no tile or label over it.
            const int face = grey(image, {left + 12, top + 200});
            // Sixteen points past the card is the middle of a 32-point gap, or backdrop after the
            // last card.
            QVERIFY2(face > grey(image, {left + 408 + 16, top + 200}) + 8, qPrintable(QString::number(face)));
            QVERIFY(face > grey(image, {left + 200, top - 20}) + 8);
            // The title is drawn at the top left of each card.
            QVERIFY(hasInk(image, QRect(int(left) + 24, int(top) + 26, 40, 14), 120));
        }
        // Page 1's first cell shows its tile's name under it; the next cell, empty, none.
        const QPointF cell = strip->pos() + home->pos() + home->cells()[0]->pos();
        // The label starts 82 down in the cell and is 14 high, so 11 rows from 83 stay inside it.
        QVERIFY(hasInk(image, QRect(int(cell.x()) + 30, int(cell.y()) + 83, 44, 11), 150));
        const QPointF empty = strip->pos() + home->pos() + home->cells()[1]->pos();
        // Absence is tested more strictly than presence: a wider band and a lower threshold, so
        // even faint text would fail it.
        QVERIFY(!hasInk(image, QRect(int(empty.x()) + 10, int(empty.y()) + 83, 84, 11), 90));
        // Draws an extra picture to look at, over a made-up desktop; nothing in this block is
        // checked.
        if (qEnvironmentVariableIsSet("FULLSCREEN_SHOTS")) {
            QImage desk(1440, 900, QImage::Format_RGB32);
            QPainter painter(&desk);
            QLinearGradient gradient(0, 0, 1440, 900);
            gradient.setColorAt(0, QColor(40, 90, 160));
            gradient.setColorAt(1, QColor(190, 90, 60));
            painter.fillRect(desk.rect(), gradient);
            painter.fillRect(QRect(100, 120, 500, 300), QColor(240, 240, 235));
            // Painting must be over before the image is handed to the view as its backdrop.
            painter.end();
            stage.view->setBackdrop(desk);
            stage.model.setSelectedPage(TileAddress{0, 4, std::nullopt});
            stage.save(stage.live(), "cards-live");
        }
    }

    // A deck of many pages builds and draws only the cards near the middle.
    void farCardsWait()
    {
        Stage stage(pagesOf(20));
        stage.model.setCurrentPage(10);
        // The current page and a new focus tick together bring that page's card to the middle.
        stage.model.setFocusTick(1);
        FullScreenStrip* strip = stage.view->strip();
        const QList<FullScreenCard*>& cards = strip->cards();
        QCOMPARE(cards.size(), 20);
        QVERIFY(cards[10]->isVisible() && cards[9]->isVisible() && cards[11]->isVisible());
        QCOMPARE(cards[10]->cells().size(), 9);
        QVERIFY(!cards[0]->isVisible());
        // Five cards away is far out of sight at 440 points a card, and such a card has not even
        // made its cells.
        QVERIFY(!cards[5]->isVisible() && cards[5]->cells().isEmpty());
        QVERIFY(!cards[19]->isVisible() && cards[19]->cells().isEmpty());
        // Selecting a tile on a far page scrolls there, which builds that card's cells in time to
        // mark the selected one and hides the card left behind.
        stage.model.setSelectedPage(TileAddress{19, 2, std::nullopt});
        QVERIFY(cards[19]->isVisible());
        QVERIFY(cards[19]->cells()[2]->isSelected());
        QVERIFY(!cards[10]->isVisible());
        // A search and back keeps the cards that were made.
        stage.model.setQuery("p1");
        stage.model.setQuery("");
        // The same object comes back, although strip() gives null while results are shown.
        QCOMPARE(stage.view->strip(), strip);
    }

    void stripCentres()
    {
        Stage stage(pagesOf(4));
        stage.model.setCurrentPage(2);
        stage.model.setFocusTick(1);
        FullScreenStrip* strip = stage.view->strip();
        QVERIFY(strip->scrolls());
        // Card 2 is centred at 2 × 440.
        QCOMPARE(strip->offset(), 880.0);
        // A selection centres its page's card; one on a page the strip lacks moves nothing.
        stage.model.setSelectedPage(TileAddress{1, 4, std::nullopt});
        QCOMPARE(strip->offset(), 440.0);
        QVERIFY(strip->cards()[1]->cells()[4]->isSelected());
        // The deck has pages 0 to 3 only.
        stage.model.setSelectedPage(TileAddress{9, 0, std::nullopt});
        QCOMPARE(strip->offset(), 440.0);
        // Let go between cards, it comes to rest on the nearer one; past the end on the last.
        motion_->setReduceMotion(true);
        // 640 is 200 past card 1 and 240 short of card 2.
        strip->setOffset(640);
        strip->settle();
        QCOMPARE(strip->offset(), 440.0);
        strip->setOffset(strip->maxOffset());
        strip->settle();
        // The last of four cards is centred at 3 × 440, whatever the largest offset is.
        QCOMPARE(strip->offset(), 1320.0);
        // A search and back: the current page is in the middle again.
        stage.model.setQuery("p");
        QVERIFY(!stage.view->strip());
        stage.model.setQuery("");
        // Back at page 2's 880, and not at the 1320 where the strip was left.
        QCOMPARE(stage.view->strip()->offset(), 880.0);
        // The deck changing under the user leaves the strip where it was scrolled to.
        stage.view->strip()->setOffset(440);
        stage.model.setNames({"One", "Two", "Three", "Four"});
        stage.model.setPages(pagesOf(4));
        QCOMPARE(stage.view->strip()->offset(), 440.0);
        QCOMPARE(stage.view->strip()->cards()[1]->title(), QStringLiteral("Two"));
    }

    void selectedResult()
    {
        Stage stage(pagesOf(2));
        // Slots run from 0 to 8, so "t1" is found once on a page and never as the start of a
        // longer number.
        stage.model.setQuery("t1");  // p0t1, p1t1
        FullScreenResultGrid* grid = stage.view->resultGrid();
        QVERIFY(grid);
        QVERIFY(!stage.view->strip());
        QCOMPARE(grid->addresses().size(), 2);
        QCOMPARE(grid->cells().size(), 2);
        QVERIFY(grid->cellAt(0)->isSelected());
        QCOMPARE(grid->cellAt(1)->label(), QStringLiteral("p1t1"));
        const QPointF first = grid->pos() + grid->cellAt(0)->pos();
        const QPointF second = grid->pos() + grid->cellAt(1)->pos();
        // Two cells, centred: 104 + 24 + 104 = 232 in 1440.
        QCOMPARE(first, QPointF(604, 140));
        QCOMPARE(second.x() - first.x(), 128.0);
        const QImage image = stage.still();
        stage.save(image, "results");
        const QPointF edge(-3, 48);  // inside the highlight, outside the tile and the label
        // The same spot is read beside both cells, so the highlight and not the place makes the
        // difference.
        const int lit = grey(image, first + edge);
        const int plain = grey(image, second + edge);
        QVERIFY2(lit > plain + 20, qPrintable(QStringLiteral("%1 %2").arg(lit).arg(plain)));
        // Selecting the other result must light its cell and also clear the first, which the
        // swapped comparison shows.
        stage.model.setSelectedResult(1);
        const QImage moved = stage.still();
        QVERIFY(grey(moved, second + edge) > grey(moved, first + edge) + 20);
    }

    void manyResults()
    {
        // 180 results in 8 columns on 900 points: only the rows in sight have cells.
        Stage stage(pagesOf(20));
        stage.model.setQuery("p");
        FullScreenResultGrid* grid = stage.view->resultGrid();
        QCOMPARE(grid->geometry().columns, 8);
        QCOMPARE(grid->addresses().size(), 180);
        // Eight rows of eight is a generous bound: rows are 116 apart, and 180 results would fill
        // 23 of them.
        QVERIFY(grid->cells().size() <= 8 * 8);
        // cellAt gives null for a result whose cell has not been made.
        QVERIFY(grid->cellAt(0) && !grid->cellAt(179));
        // Selecting the last one scrolls it into sight, highlight included, and it has a cell.
        stage.model.setSelectedResult(179);
        QVERIFY(grid->cellAt(179) && grid->cellAt(179)->isSelected());
        // The cell's 96 and the highlight's 6 end exactly at the lower edge of the 800-point
        // visible area, so the grid scrolls no further than it must.
        QCOMPARE(grid->cellAt(179)->pos().y() + 96 + 6 - grid->offset(), 800.0);
        QVERIFY(!grid->cellAt(0));
        // Narrowing the search keeps a cell with its result and starts at the top again.
        FullScreenCell* kept = grid->cellAt(179);
        stage.model.setQuery("p19");
        QCOMPARE(grid, stage.view->resultGrid());
        QCOMPARE(grid->offset(), 0.0);
        QCOMPARE(grid->addresses().size(), 9);
        // Compares pointers: the cell follows its tile's address to the new position and is not
        // built again.
        QCOMPARE(grid->cellAt(8), kept);
        QCOMPARE(grid->cellAt(8)->address(), (TileAddress{19, 8, std::nullopt}));
        // Cells are carried over between searches, so each must show the tile its address now
        // names and not an earlier one.
        for (FullScreenCell* cell : grid->cells())
            QCOMPARE(cell->label(), stage.model.tile(cell->address()).label);
    }

    void noMatch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "x" << QStringLiteral("Nothing matches \u201Cx\u201D.");
        // The line quotes the query without the blanks around it, as the search itself ignores
        // them.
        QTest::newRow("trimmed") << " \tzz  " << QStringLiteral("Nothing matches \u201Czz\u201D.");
    }
    void noMatch()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        Stage stage(pagesOf(1));
        stage.model.setQuery(query);
        QCOMPARE(stage.view->noMatchText(), line);
        QVERIFY(!stage.view->strip() && !stage.view->resultGrid());
        const QImage image = stage.still();
        stage.save(image, "nomatch");
        // The band lies around the middle of the screen, x = 720, where the line is drawn.
        QVERIFY(hasInk(image, QRect(620, 162, 200, 16), 100));
        // Far below the line there must be nothing bright, such as cards left drawn under it.
        QVERIFY(!hasInk(image, QRect(620, 200, 200, 200), 100));
    }

    void searchField()
    {
        Stage stage(pagesOf(1));
        QLineEdit* field = stage.view->searchField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Search"));
        QCOMPARE(field->accessibleName(), QStringLiteral("Search tiles"));
        QCOMPARE(stage.view->clearButton()->accessibleLabel(), QStringLiteral("Clear search"));
        QVERIFY(!stage.view->clearButton()->isVisible());
        // Typing searches; only spaces keep the cards but show the clear button.
        QTest::keyClicks(field, "p0t");
        QCOMPARE(stage.model.query(), QStringLiteral("p0t"));
        QVERIFY(stage.view->resultGrid());
        // Emptied first, since typing adds to what the field already holds.
        field->setText(QString());
        QTest::keyClicks(field, "   ");
        // Blanks alone are no search, so the strip comes back, yet the field has text that can be
        // cleared.
        QVERIFY(stage.view->strip());
        QVERIFY(stage.view->clearButton()->isVisible());
        // One click has to empty the model's query and the field's own text together.
        stage.view->clearButton()->click();
        QCOMPARE(stage.model.query(), QString());
        QCOMPARE(field->text(), QString());
        QVERIFY(!stage.view->clearButton()->isVisible());
        // The field's plate: 320 × 36, centred, 64 points down.
        const QImage image = stage.still();
        stage.save(image, "field");
        // The plate spans 560 to 880 across and 64 to 100 down. Three pairs of points, 2 inside
        // and 4 outside, pin its top, left and bottom edges.
        QVERIFY(grey(image, {720, 66}) > grey(image, {720, 60}) + 15);
        QVERIFY(grey(image, {562, 82}) > grey(image, {556, 82}) + 15);
        QVERIFY(grey(image, {720, 98}) > grey(image, {720, 104}) + 15);
    }

    void clicks_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("veilClicks");
        // Four pages scroll: card 0 spans 516...924 and 297...703 once centred.
        QTest::newRow("bare strip left of the first card") << 4 << QPoint(300, 600) << 1;
        QTest::newRow("card face off the tiles") << 4 << QPoint(528, 600) << 0;
        // The card's cells start 24 in and 54 down, at (540, 351). The click is then 10 across,
        // short of the tile at 14, and 89 down, within the label's 82 to 96.
        QTest::newRow("cell label off the tile") << 4 << QPoint(550, 440) << 0;
        QTest::newRow("backdrop above the strip") << 4 << QPoint(300, 200) << 1;
        // The middle of the search field's plate, which must keep the click from the backdrop.
        QTest::newRow("search field") << 4 << QPoint(720, 82) << 0;
        // Three fit: between two cards the backdrop takes it.
        QTest::newRow("between fitting cards") << 3 << QPoint(76 + 408 + 16, 600) << 1;
        QTest::newRow("fitting card") << 3 << QPoint(76 + 12, 600) << 0;
    }
    void clicks()
    {
        QFETCH(int, pages);
        QFETCH(QPoint, at);
        QFETCH(int, veilClicks);
        Stage stage(pagesOf(pages));
        QGraphicsView window(&stage.scene);
        // Without a frame or scroll bars a point in the viewport equals the same point in the
        // scene, so the rows can give scene positions. The mapToScene check below guards this.
        window.setFrameShape(QFrame::NoFrame);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(stage.size.toSize());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.mapToScene(QPoint(0, 0)), QPointF(0, 0));
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(stage.veilClicks, veilClicks);
        // No folder is open, so a click must never be taken as leaving one.
        QCOMPARE(stage.folderCloses, 0);
    }

    // In the surface's window a press on a bare scroll background goes to the panel's handler
    // before any item sees it; a press on a card reaches the card and stops there.
    void bareScrollInThePanel_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("bare");
        // The same point counts as a veil click in a plain window; here the panel's own handler
        // has to take it instead.
        QTest::newRow("bare strip") << "" << QPoint(300, 600) << 1;
        QTest::newRow("card") << "" << QPoint(528, 600) << 0;
        // Nine results in one row of 8 and one of 1 from x = 220.
        QTest::newRow("bare result grid") << "p0t" << QPoint(200, 600) << 1;
        // 10 across and 85 down in the first cell at (220, 140): over the label, left of the tile.
        QTest::newRow("result cell off the tile") << "p0t" << QPoint(230, 225) << 0;
    }
    void bareScrollInThePanel()
    {
        QFETCH(QString, query);
        QFETCH(QPoint, at);
        QFETCH(int, bare);
        // Installed before the panel is built, so that the panel finds the fake service from the
        // start.
        platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
        const Pages pages = pagesOf(4);
        TileStore::shared().setPages(pages);
        SurfacePanel panel(QRect(0, 0, 1440, 900), true, ViewContext{nullptr, FolderHost::fullScreen, false});
        FullScreenModel model;
        model.setColumns(3);
        model.setRows(3);
        model.setPages(pages);
        int veil = 0;
        int bareClicks = 0;
        model.onVeilClick = [&] { ++veil; };
        panel.setOnBareScrollClick([&] { ++bareClicks; });
        auto* view = new FullScreenView(&model);
        panel.scene()->addItem(view);
        view->setSize({1440, 900});
        model.setShown(true);
        model.setQuery(query);
        view->finishTransitions();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.view()->mapToScene(QPoint(0, 0)), QPointF(0, 0));
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(bareClicks, bare);
        // The press is counted once: having gone to the panel's handler, it must not reach the
        // model's as well.
        QCOMPARE(veil, 0);
        platform::resetService<platform::WindowLevels>();
    }

    void focusOnEveryShow()
    {
        Stage stage(pagesOf(1));
        QGraphicsView window(&stage.scene);
        window.resize(stage.size.toSize());
        window.show();
        // A widget gets keyboard focus only in an active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Two rounds, because focus must return on a later showing too and not only on the first.
        for (int tick = 1; tick <= 2; ++tick) {
            // Takes the focus away from the field, so the new tick alone can bring it back.
            window.setFocus();
            stage.scene.clearFocus();
            QVERIFY(!stage.view->searchFocused());
            stage.model.setFocusTick(tick);
            // Retried, since the focus may arrive only once events have been handled.
            QTRY_VERIFY(stage.view->searchFocused());
        }
    }

    void emptyFolder()
    {
        Pages pages = pagesOf(1);
        pages[0][0] = folder("Empty", {});
        Stage stage(pages);
        stage.model.setOpenFolder(TileAddress{0, 0, std::nullopt});
        stage.view->finishTransitions();
        FullScreenFolderPanel* panel = stage.view->folderPanel();
        QVERIFY(panel);
        QCOMPARE(panel->name(), QStringLiteral("Empty"));
        QCOMPARE(panel->chip()->name(), QStringLiteral("Empty"));
        QVERIFY(panel->showsEmptyText());
        // An empty folder still draws the whole 3 × 3 grid, with the text over it.
        QCOMPARE(panel->cells().size(), 9);
        for (FullScreenCell* cell : panel->cells())
            QVERIFY(!cell->tileView());
        // Centred in the screen less 120 above and 60 below: (1440 − 408) / 2, 120 + (720 − 406) / 2.
        QCOMPARE(panel->pos(), QPointF(516, 277));
        const QImage image = stage.still();
        stage.save(image, "emptyfolder");
        // The panel's face is opaque, so its exact colour shows whatever lies behind it; the point
        // is in the 24-point margin beside the cells.
        QCOMPARE(QColor(image.pixel(516 + 12, 277 + 200)), QColor(28, 30, 36));
        // The grid starts 54 down and is 328 high, so a band from 160 lies across its middle.
        QVERIFY(hasInk(image, QRect(516 + 100, 277 + 54 + 160, 200, 20), 110));
        // A click on the dark layer beside the panel asks to leave the folder.
        QGraphicsView window(&stage.scene);
        window.setFrameShape(QFrame::NoFrame);
        window.resize(stage.size.toSize());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Clicked first on the panel's own face, which must swallow the press and leave the folder
        // open.
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(516 + 12, 277 + 200));
        QCOMPARE(stage.folderCloses, 0);
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(200, 450));
        QCOMPARE(stage.folderCloses, 1);
        // The dark layer keeps the click from the backdrop, so leaving a folder does not also
        // leave the browser.
        QCOMPARE(stage.veilClicks, 0);
    }

    void folderComesIn_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("scales and fades") << false;
        QTest::newRow("at once under Reduce Motion") << true;
    }
    void folderComesIn()
    {
        QFETCH(bool, reduce);
        // Set before the folder opens, because the panel's way in is chosen then.
        motion_->setReduceMotion(reduce);
        Pages pages = pagesOf(1);
        pages[0][0] = folderOfApps("Work", {"Mail", "Notes"});
        Stage stage(pages);
        stage.model.setOpenFolder(TileAddress{0, 0, std::nullopt});
        // The transition is deliberately not finished here, so the panel is caught while still
        // coming in.
        FullScreenFolderPanel* panel = stage.view->folderPanel();
        QVERIFY(panel);
        QCOMPARE(panel->cells()[1]->label(), QStringLiteral("Notes"));
        QVERIFY(panel->cells()[1]->tileView());
        // Two children fill the first two cells, and the third stays empty.
        QVERIFY(!panel->cells()[2]->tileView());
        if (reduce) {
            QCOMPARE(panel->opacity(), 1.0);
            QCOMPARE(panel->scale(), 1.0);
        } else {
            QVERIFY(panel->opacity() < 1);
            QVERIFY(panel->scale() >= FullScreenView::folderStartScale && panel->scale() < 1);
            QTRY_COMPARE(panel->opacity(), 1.0);
            // Read without waiting, so the scale must arrive no later than the opacity.
            QCOMPARE(panel->scale(), 1.0);
        }
        stage.model.setOpenFolder(std::nullopt);
        // With motion the panel stays while it goes out; under Reduce Motion the next line expects
        // it gone already.
        if (!reduce)
            QTRY_VERIFY(!stage.view->folderPanel());
        QVERIFY(!stage.view->folderPanel());
    }

    void veil_data()
    {
        QTest::addColumn<bool>("still");
        QTest::newRow("live: the blurred grab, opaque") << false;
        QTest::newRow("still picture: black at 30 %") << true;
    }
    void veil()
    {
        QFETCH(bool, still);
        Stage stage(pagesOf(1));
        QImage grab(1440, 900, QImage::Format_RGB32);
        grab.fill(QColor(230, 20, 20));
        stage.view->setBackdrop(grab);
        // Rendered directly and not through still(), which would lay the picture on a solid ground
        // and lose the alpha checked below.
        const QImage image = still ? stage.scene.renderImage(stage.size, 1, QRectF(QPointF(), stage.size)) : stage.live();
        stage.save(image, still ? "veil-still" : "veil-live");
        const QRgb corner = image.pixel(5, 5);
        if (still) {
            // Black at 30 % under the 25 % dim: 1 − 0.7 × 0.75 of black, whatever the grab.
            QVERIFY(qAbs(qAlpha(corner) - 121) <= 2);
            // The grab is strongly red, so no red at all shows that a still picture leaves it out.
            QCOMPARE(qRed(corner), 0);
        } else {
            // Opaque with or without a compositor: the grab, blurred, darkened and dimmed.
            QCOMPARE(qAlpha(corner), 255);
            // Loose limits, as the exact value depends on blur and dimming; the red must survive
            // and clearly dominate.
            QVERIFY(qRed(corner) > 80 && qRed(corner) > 4 * qGreen(corner));
        }
        // The blur is made once per grab, not per frame.
        const QImage blurred = stage.view->veil()->blurred();
        stage.live();
        // An equal cache key means the same image data, so the frame drawn in between did not blur
        // the grab again.
        QCOMPARE(stage.view->veil()->blurred().cacheKey(), blurred.cacheKey());
    }

    void hoverGrowsTheTile()
    {
        // Lets the boost jump to its end value, so it can be read without waiting.
        motion_->setReduceMotion(true);
        Stage stage(pagesOf(1));
        FullScreenCell* cell = stage.view->strip()->cards()[0]->cells()[0];
        cell->tileView()->setHovering(true);
        QVERIFY(cell->hovering());
        // Cards are at full size here, so this is the boost for scale 1.
        QCOMPARE(cell->tileView()->hoverBoost(), 9.0);
        cell->tileView()->setHovering(false);
        QCOMPARE(cell->tileView()->hoverBoost(), 0.0);
    }

    // The controller refreshes the model from a deck that may have lost pages, slots or a
    // folder's children while selections still point at them.
    void staleSelections_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("openFolder");
        QTest::newRow("pages") << "" << false;
        QTest::newRow("results") << "t" << false;
        QTest::newRow("folder") << "" << true;
    }
    void staleSelections()
    {
        QFETCH(QString, query);
        QFETCH(bool, openFolder);
        Pages pages = pagesOf(5);
        // Nine children, so that child 8, selected below, exists until the deck shrinks.
        pages[4][8] = folderOfApps("Box", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"});
        Stage stage(pages, {1440, 900}, 3, 3);
        stage.model.setCurrentPage(4);
        stage.model.setQuery(query);
        stage.model.setSelectedPage(TileAddress{4, 8, std::nullopt});
        // Within reach at first: "t" is in the labels of 44 tiles, five pages of nine less the
        // folder.
        stage.model.setSelectedResult(40);
        if (openFolder) {
            stage.model.setOpenFolder(TileAddress{4, 8, std::nullopt});
            stage.model.setSelectedInFolder(8);
        }
        stage.view->finishTransitions();
        // Draws the larger deck once, so cells for it exist when the smaller one arrives.
        stage.still();
        // The deck shrinks to one short page of a 2 × 2 grid; the selections stay as they were.
        const Pages smaller{{app("only"), Tile(), Tile(), Tile()}};
        TileStore::shared().setPages(smaller);
        // Columns, rows and pages arrive one by one, so the view also has to bear the states
        // between, such as a 2 × 2 grid with the old pages.
        stage.model.setColumns(2);
        stage.model.setRows(2);
        stage.model.setPages(smaller);
        // Beyond the single page left, as are the page, result and child selected next. The open
        // folder is not touched and still points at page 4, slot 8.
        stage.model.setCurrentPage(4);
        stage.model.setSelectedPage(TileAddress{3, 3, std::nullopt});
        stage.model.setSelectedResult(99);
        stage.model.setSelectedInFolder(7);
        stage.model.setFocusTick(stage.model.focusTick() + 1);
        stage.view->finishTransitions();
        const QImage image = stage.still();
        QCOMPARE(image.size(), QSize(1440, 900));
        if (FullScreenStrip* strip = stage.view->strip()) {
            QCOMPARE(strip->cards().size(), 1);
            // A strip scrolled to the fifth card must come back into the range that one card
            // allows.
            QVERIFY(strip->offset() >= 0 && strip->offset() <= strip->maxOffset());
            for (FullScreenCell* cell : strip->cards()[0]->cells())
                QVERIFY(!cell->isSelected());
        }
        if (FullScreenResultGrid* grid = stage.view->resultGrid()) {
            for (FullScreenCell* cell : grid->cells())
                QVERIFY(!cell->isSelected());
        }
        if (openFolder) {
            FullScreenFolderPanel* panel = stage.view->folderPanel();
            QVERIFY(panel);
            // The address now finds no folder, so the panel goes by an empty tile's name and shows
            // the 2 × 2 grid without tiles.
            QCOMPARE(panel->name(), QStringLiteral("Add"));
            QVERIFY(panel->showsEmptyText());
            QCOMPARE(panel->cells().size(), 4);
            for (FullScreenCell* cell : panel->cells())
                QVERIFY(!cell->isSelected() && !cell->tileView());
        }
        // Results left from the larger deck (the model not searched again) draw empty cells.
        if (!query.isEmpty()) {
            // A changed query makes the model search the small deck, where "t0" is not in "only";
            // drawing must cope with the results going away.
            stage.model.setQuery(query + "0");
            stage.still();
        }
    }
};

// These tests use widgets and windows, so they need a full application object, unlike the model's
// tests.
QTEST_MAIN(TestFullScreenViews)
#include "tst_fullscreenviews.moc"
