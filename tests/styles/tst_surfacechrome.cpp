// The surfaces' small pieces: page headings, the tooltip clamp, page dots and their counter, the
// dots' hover and clicks, the placed canvas, and the surface menu's style choice.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/TileHoverState.h"
#include "deck/TileTooltipView.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "styles/StyleCoordinator.h"
#include "styles/StyleSurfaceMenu.h"
#include "styles/SurfaceChrome.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QTest>

// The first tests feed tables to plain functions for headings, tooltip placement and counter text.
// Later ones build items, with or without a DeckScene, and check their geometry, pixels and hover
// state, and the last drives a StyleCoordinator through the actions of a real menu. The pages and
// their names live in the shared TileStore, which init() refills before each test function and
// row. EditModeState and the settings handler are shared too, but init() leaves them alone, so the
// menu test puts them back itself.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Does nothing but count install() calls, which shows whether the coordinator really switched to
// it.
class NullSurface final : public StyleSurface {
public:
    bool isOpen() const override { return false; }
    void install() override { ++installs; }
    void uninstall() override {}
    void show() override {}
    void hide() override {}
    int installs = 0;
};

// A child that remembers the size its rectangle offers.
class Sized final : public QGraphicsRectItem, public Placeable {
public:
    void setPlacedSize(const QSizeF& size) override { offered = size; }
    // Starts at a size no layout would offer, so "not offered yet" differs from the (0, 0) that an
    // unplaced child receives.
    QSizeF offered{-1, -1};
};

// Source and target rectangles are equal, so one scene unit is one pixel and item coordinates can
// be used as pixel positions.
QImage render(QGraphicsScene& scene, const QSizeF& size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
    return image;
}

}  // namespace

class TestSurfaceChrome : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

private slots:
    void initTestCase() { env_ = std::make_unique<TestEnvironment>(); }
    void init()
    {
        TileStore::shared().setPages({page({app("A")}), page({}), page({})});
        // Two entries for three pages: page 0 has an explicit empty name, page 1 is "Work", and
        // page 2 has no entry at all. The hover test reads "Work" back as a tip.
        TileStore::shared().setPageNames({std::nullopt, QStringLiteral("Work")});
        TileStore::shared().setCurrentPage(0);
    }

    void pageHeading_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::newRow("named, second of five") << std::optional<QString>("Work") << 1 << 5 << "Work"
                                               << std::optional<QString>(" · 2 of 5");
        QTest::newRow("unnamed, second of five") << std::optional<QString>() << 1 << 5 << "Page 2"
                                                 << std::optional<QString>(" of 5");
        // With a single page the detail is absent, not an empty string; the comparison of whole
        // headings tells the two apart.
        QTest::newRow("one page") << std::optional<QString>() << 0 << 1 << "Page 1" << std::optional<QString>();
        QTest::newRow("named, one page") << std::optional<QString>("Home") << 0 << 1 << "Home"
                                         << std::optional<QString>();
        // An empty name still counts as a name: the title stays empty instead of falling back to
        // "Page 1", and the detail keeps its dot.
        QTest::newRow("named but empty") << std::optional<QString>("") << 0 << 2 << ""
                                         << std::optional<QString>(" · 1 of 2");
    }
    void pageHeading()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, detail);
        // The page is zero-based, the text one-based: page 1 of 5 reads "Page 2 of 5", or "Work ·
        // 2 of 5" with a name.
        const PageHeading heading = PageHeading::make(name, page, count);
        QCOMPARE(heading, (PageHeading{title, detail}));
        QCOMPARE(heading.text(), title + detail.value_or(QString()));
    }

    void tooltipClamp_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<QPointF>("at");
        const QSizeF canvas(300, 200);
        // Centring would put x at 2 - 40 = -38; the 4-point margin holds it at 4, and y likewise.
        QTest::newRow("top-left corner") << QPointF(2, 2) << canvas << QPointF(4, 4);
        // The far limits are 300 - 80 - 4 = 216 and 200 - 26 - 4 = 170.
        QTest::newRow("bottom-right corner") << QPointF(299, 199) << canvas << QPointF(216, 170);
        // Nothing is clamped here: 150 - 40 = 110 and 100 - 13 = 87.
        QTest::newRow("middle: centred") << QPointF(150, 100) << canvas << QPointF(110, 87);
        // The far limit, 60 - 80 - 4 = -24, lies before the near one. The near margin wins, so the
        // bubble starts at (4, 4) and runs over the far edge.
        QTest::newRow("canvas too small") << QPointF(30, 10) << QSizeF(60, 20) << QPointF(4, 4);
    }
    void tooltipClamp()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QSizeF, bounds);
        QFETCH(QPointF, at);
        QCOMPARE(SurfaceTooltipLayer::placement(anchor, QSizeF(80, 26), bounds), at);
    }

    void tooltipLayerDrawsPointTipsOnly()
    {
        // Declared before the scene, so it outlives the layer that holds a pointer to it.
        TileHoverState hover;
        DeckScene scene;
        auto* layer = new SurfaceTooltipLayer(&hover, QSizeF(300, 200));
        scene.addItem(layer);
        QVERIFY(!layer->bubble()->isVisible());
        // A tip anchored to a tile leaves this layer's bubble hidden; only the point anchor below
        // shows it.
        hover.schedule("Mail", TileHoverState::TileAnchor{0, 0}, true);
        QVERIFY(!layer->bubble()->isVisible());
        hover.schedule("Mail", QPointF(299, 199), true);
        QVERIFY(layer->bubble()->isVisible());
        // The bubble's size depends on the text, so the expected corner is computed from the
        // measured width and height with the same 4-point margin as in the clamp test.
        const double w = TileTooltipView::width("Mail"), h = TileTooltipView::height("Mail");
        QCOMPARE(layer->bubble()->pos(), QPointF(300 - w - 4, 200 - h - 4));
        hover.clear();
        QVERIFY(!layer->bubble()->isVisible());
    }

    void dotsOrCounter_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QString>("text");
        QTest::newRow("one page: one bright dot") << 0 << 1 << 1 << "";
        QTest::newRow("six pages: dots") << 5 << 6 << 6 << "";
        // Six pages are the most shown as dots here; from seven the counter replaces them, and
        // zero-based page 2 reads "3 / 7".
        QTest::newRow("seven pages: counter") << 2 << 7 << 0 << "3 / 7";
        // No pages gives neither dots nor a counter.
        QTest::newRow("no pages") << 0 << 0 << 0 << "";
    }
    void dotsOrCounter()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(int, dots);
        QFETCH(QString, text);
        PageDots indicator(page, count, Qt::Horizontal);
        indicator.setRect(QRectF(0, 0, 100, 18));
        QCOMPARE(indicator.dots().size(), dots);
        // An absent counter and an empty text compare equal here, which lets the rows with dots
        // use "".
        QCOMPARE(PageDots::counterText(page, count).value_or(QString()), text);
        for (SurfacePageDot* dot : indicator.dots())
            QCOMPARE(dot->current(), dot->index() == page);
    }

    // Dots drawn centred in their rectangle, the current one bright; the counter as text.
    void renderedDots()
    {
        DeckScene scene;
        auto* dots = new PageDots(1, 3, Qt::Horizontal);
        dots->setRect(QRectF(0, 0, 100, 18));
        scene.addItem(dots);
        QImage image = render(scene, QSizeF(100, 18));
        // Three 10-point cells centred: 35..65; dot centres at 40, 50, 60.
        const int dim = qGray(image.pixel(40, 9)), bright = qGray(image.pixel(50, 9)), after = qGray(image.pixel(60, 9));
        // On black, 230 and 77 are about 90 % and 30 % of full brightness.
        QVERIFY(std::abs(bright - 230) <= 8);
        QVERIFY(std::abs(dim - 77) <= 8);
        QCOMPARE(after, dim);
        // x = 45 is the border between the first two cells and x = 30 lies left of the row, so
        // both stay black.
        QCOMPARE(qGray(image.pixel(45, 9)), 0);
        QCOMPARE(qGray(image.pixel(30, 9)), 0);

        // Vertical: a column of 18 × 10 cells.
        auto* column = new PageDots(0, 2, Qt::Vertical);
        column->setRect(QRectF(0, 0, 18, 40));
        // Two cells of 10 take 20 of the 40 points, which leaves 10 above the first.
        QCOMPARE(column->dots().at(0)->pos(), QPointF(0, 10));
        QCOMPARE(column->dots().at(1)->pos(), QPointF(0, 20));
        // It was not added to a scene and has no parent, so nothing else would delete it.
        delete column;

        // The same item switches from dots to the counter when its page count passes six.
        dots->setPage(2, 7);
        image = render(scene, QSizeF(100, 18));
        int lit = 0;
        for (int x = 0; x < 100; ++x) {
            for (int y = 0; y < 18; ++y)
                lit += qGray(image.pixel(x, y)) > 60;
        }
        QVERIFY(lit > 20);  // text, not dots
        QCOMPARE(qGray(image.pixel(50, 1)), 0);
        QVERIFY(dots->dots().isEmpty());
    }

    void dotClickAndHover()
    {
        // This hover state stands for one surface and is kept apart from the shared one, so the
        // test can tell which of the two a dot talks to. It is declared before the scene that
        // refers to it.
        TileHoverState hover;
        ViewContext context;
        context.tileHover = &hover;
        DeckScene scene(context);
        auto* dots = new PageDots(0, 3, Qt::Horizontal);
        dots->setRect(QRectF(0, 0, 100, 18));
        // Taken before the dots join the scene and used to the end, so the steps below follow one
        // and the same dot object.
        SurfacePageDot* second = dots->dots().at(1);

        // Not in a scene yet (so no surface of its own): the hover schedules nothing and clears
        // what shows.
        TileHoverState& shared = TileHoverState::shared();
        shared.schedule("old", QPointF(1, 1), true);
        second->setHovering(true);
        QVERIFY(!shared.tip() && !shared.hasPending());

        scene.addItem(dots);
        // The frame becomes known only some time after the item joins the scene, so it is polled.
        QTRY_VERIFY(!second->frameInSpace().isNull());
        // Three 10-point cells centred in 100 cover 35 to 65; the second begins at 45.
        QCOMPARE(second->frameInSpace(), QRectF(45, 0, 10, 18));
        second->setHovering(true);
        // The tip is first only pending, and in the scene's own hover state; the shared one must
        // stay untouched.
        QVERIFY(hover.hasPending());
        QVERIFY(!TileHoverState::shared().hasPending());
        QTRY_VERIFY_WITH_TIMEOUT(hover.tip().has_value(), 5000);
        // The tip carries the name of page 1 and points at the centre of the dot's frame: 45 + 5
        // and 18 / 2.
        QCOMPARE(*hover.tip(), (TileHoverState::Tip{"Work", QPointF(50, 9)}));
        second->setHovering(false);
        QVERIFY(!hover.tip());

        second->click();
        QCOMPARE(TileStore::shared().currentPage(), 1);
    }

    void placedCanvas()
    {
        // A dimension that is not proposed falls back to 10.
        QCOMPARE(PlacedCanvas::sizeFor(300, std::nullopt), QSizeF(300, 10));
        QCOMPARE(PlacedCanvas::sizeFor(std::nullopt, std::nullopt), QSizeF(10, 10));

        // The canvas owns its child items, so the two allocated below are deleted with it.
        PlacedCanvas canvas;
        canvas.propose(200, 120);
        QCOMPARE(canvas.boundingRect(), QRectF(0, 0, 200, 120));
        auto* sized = new Sized;
        canvas.place(sized, QRectF(12, 30, 48, 50));
        QCOMPARE(sized->parentItem(), &canvas);
        QCOMPARE(sized->pos(), QPointF(12, 30));
        QCOMPARE(sized->offered, QSizeF(48, 50));
        auto* loose = new Sized;
        loose->setParentItem(&canvas);
        loose->setPos(7, 7);
        // Placing the same child again replaces its earlier rectangle.
        canvas.place(sized, QRectF(1, 2, 3, 4));
        canvas.layoutChildren();
        QCOMPARE(sized->pos(), QPointF(1, 2));
        // A child that was parented by hand but not placed loses its own position in the layout:
        // it goes to the origin with size zero.
        QCOMPARE(loose->pos(), QPointF(0, 0));
        QCOMPARE(loose->offered, QSizeF(0, 0));
    }

    void menuOffersTheAvailableStylesInCaseOrder()
    {
        StyleCoordinator coordinator;
        NullSurface fan, orbit;
        coordinator.register_(&fan, DeckStyle::fan);
        coordinator.register_(&orbit, DeckStyle::orbit);
        // Added last but expected second, so the menu's order cannot come from the order of
        // registration. The grid is offered without being registered.
        coordinator.appendAvailableStyle(DeckStyle::list);
        QCOMPARE(StyleSurfaceMenu::offered(coordinator.availableStyles()),
                 (QList<DeckStyle>{DeckStyle::grid, DeckStyle::list, DeckStyle::fan, DeckStyle::orbit}));
        QStringList labels;
        for (DeckStyle style : DeckStyles::allCases())
            labels << StyleSurfaceMenu::label(style);
        // Labels exist for all six styles, including Rail and Full Screen, which this coordinator
        // does not offer.
        QCOMPARE(labels, (QStringList{"Grid", "List", "Rail", "Fan", "Orbit", "Full Screen"}));

        std::unique_ptr<QMenu> menu(StyleSurfaceMenu::build(nullptr, &coordinator));
        // The unique_ptr owns the menu; if closing deleted it as well, it would be freed twice.
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->text(), "Edit Layout");
        QCOMPARE(items[1]->text(), "Style");
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3]->text(), "Settings…");
        // With no settings handler set, the entry is present but disabled.
        QVERIFY(!items[3]->isEnabled());
        bool opened = false;
        StyleSurfaceMenu::setOpenSettings([&] { opened = true; });
        // A new menu is built because the first one was made before the handler existed.
        std::unique_ptr<QMenu> again(StyleSurfaceMenu::build(nullptr, &coordinator));
        again->setAttribute(Qt::WA_DeleteOnClose, false);
        again->actions()[3]->trigger();
        QVERIFY(opened);
        // The handler captures the local variable opened by reference, so it must be removed
        // before the test returns.
        StyleSurfaceMenu::setOpenSettings({});

        const QList<QAction*> choices = items[1]->menu()->actions();
        QStringList shown;
        // The star marks the checked entry, so one comparison covers both the order and the
        // current style.
        for (QAction* choice : choices)
            shown << choice->text() + (choice->isChecked() ? "*" : "");
        QCOMPARE(shown, (QStringList{"Grid*", "List", "Fan", "Orbit"}));

        // Choosing stores the style, then applies it; while editing the grid stays.
        EditModeState::shared().setIsEditing(true);
        choices[3]->trigger();
        QCOMPARE(DeckSettings::shared().deckStyle(), DeckStyle::orbit);
        // During editing only the setting changes: the coordinator stays on the grid and orbit is
        // not installed.
        QCOMPARE(coordinator.active(), DeckStyle::grid);
        QCOMPARE(orbit.installs, 0);
        EditModeState::shared().setIsEditing(false);
        // Triggered again after editing has ended, the same choice is applied, and the count shows
        // exactly one install over both attempts.
        choices[3]->trigger();
        QCOMPARE(coordinator.active(), DeckStyle::orbit);
        QCOMPARE(orbit.installs, 1);

        items[0]->trigger();
        QVERIFY(EditModeState::shared().isEditing());
        // Edit mode is shared and init() does not reset it, so it is switched off here for
        // whatever runs next.
        EditModeState::shared().setIsEditing(false);
    }
};

QTEST_MAIN(TestSurfaceChrome)
#include "tst_surfacechrome.moc"
