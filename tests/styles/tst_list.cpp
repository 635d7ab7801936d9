// The list style: row geometry, the lines of a page and its open folder, where a long page's
// area starts, clicks on every kind of line, the deck switching between grid and list, and
// rendered probes of keycaps, an open folder and the scrolled area.
#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/DeckLayout.h"
#include "deck/DeckScene.h"
#include "deck/DeckView.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/PageFlip.h"
#include "deck/PageGridView.h"
#include "deck/TileMouseLayer.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "platform/fake/FakeWorkspace.h"
#include "styles/ListRows.h"
#include "styles/ListStyleView.h"
#include "styles/StyleCoordinator.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QPainter>
#include <QTest>

namespace {

// Makes a tile whose action opens a URL. Running it shows up in the fake workspace's list of
// opened URLs, which lets the click tests see that a row ran.
Tile urlTile(const QString& label, const QString& url)
{
    return Tile(label, TileIcon::automatic(), TileAction::openURL(url));
}

// A name of about `points` points in the row's font.
QString nameOfWidth(double points)
{
    const QFontMetricsF metrics(ListRows::nameFont());
    QString name;
    // Adds one letter at a time while the next one still fits, so the result is at most `points`
    // wide and falls short by less than one letter. A width below a single letter gives an empty
    // name.
    while (metrics.horizontalAdvance(name + QLatin1Char('n')) <= points)
        name += QLatin1Char('n');
    return name;
}

// Lines as "name" with "+" for a closed folder, "-" for the open one, ">" inside a folder and
// "(note)" for the empty-folder note.
QStringList describe(const QList<ListLine>& lines)
{
    QStringList out;
    for (const ListLine& line : lines) {
        QString text = (line.inFolder ? QStringLiteral(">") : QString()) + line.entry.name;
        // folderOpen has three states: unset for a line that is no folder, true for the open
        // folder and false for a closed one. The optional is therefore tested before its value is
        // read.
        if (line.folderOpen)
            text += *line.folderOpen ? QStringLiteral("-") : QStringLiteral("+");
        if (line.emptyNote)
            text += QStringLiteral("(note)");
        out << text;
    }
    return out;
}

// Lines with the given open-folder and in-folder flags, for the reveal rule.
QList<ListLine> shaped(int count, int open, int children)
{
    QList<ListLine> lines;
    for (int k = 0; k < count; ++k) {
        ListLine line;
        line.entry.address = {0, k, std::nullopt};
        if (k == open)
            line.folderOpen = true;
        // With open at -1 and no children the range is empty, so no line is flagged and the list
        // has no folder at all.
        line.inFolder = k > open && k <= open + children;
        lines << line;
    }
    return lines;
}

// Builds the id a row is looked up by from its address alone. The rest of the entry stays at its
// defaults, so this relies on the id not depending on the name or action.
qint64 idOf(int page, int index, std::optional<int> child = std::nullopt)
{
    PageEntry entry;
    entry.address = {page, index, child};
    return entry.id();
}

QImage render(QGraphicsScene& scene, const QRectF& area)
{
    // The image has one pixel per scene point, so the probes can use list coordinates directly as
    // long as the area starts at the origin. The black fill gives every probe a known background,
    // because a fresh QImage holds undefined pixels.
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    return image;
}

// Whether anything lighter than the black background shows in the rectangle.
bool lit(const QImage& image, const QRect& rect)
{
    // QRect's bottom() and right() are the last rows and columns inside the rectangle, hence the
    // inclusive bounds. The grey threshold of 20 lets very faint traces count as dark. The
    // rectangle has to lie inside the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) > 20)
                return true;
    return false;
}

}  // namespace

// Tests share the process-wide store, settings, folder state and edit state, so init() puts these
// back to a known deck before each one. Most tests then build a list in a scene of their own and
// drive it through that shared state rather than through setters on the view.
class TestList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned: the service registry holds the fake. init() replaces it for each test, so the
    // pointer is good for the current test only.
    platform::FakeWorkspace* workspace_ = nullptr;
    // Addresses handed to the editor opener. The click tests expect this to stay empty, which
    // shows that a plain click does not go to the editor.
    QList<TileAddress> edited_;
    static TileStore& store() { return TileStore::shared(); }

    void setStyle(DeckStyle style) { StyleCoordinator::shared().apply(style); }

private slots:
    void initTestCase()
    {
        // The tiles reach the editor, and the deck shows the list style, as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        // The fakes are installed before the dock badges start below, so that nothing there begins
        // against another service.
        platform::installService<platform::Sounds>(std::make_unique<platform::FakeSounds>());
        platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(true));
        DockBadges::shared().start();
        // The callback captures this fixture, so cleanupTestCase() has to clear it before the
        // fixture goes away.
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });
        StyleCoordinator::shared().appendAvailableStyle(DeckStyle::list);
    }
    void init()
    {
        // Installed again for each test because goneLinesFadeOut() swaps in a fake with Reduce
        // Motion off. With true, changes take effect without animation and can be checked straight
        // away.
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(true));
        auto workspace = std::make_unique<platform::FakeWorkspace>();
        // The raw pointer is taken before ownership moves to the registry; afterwards the
        // unique_ptr is null.
        workspace_ = workspace.get();
        platform::installService<platform::Workspace>(std::move(workspace));
        edited_.clear();
        DeckSettings& settings = DeckSettings::shared();
        settings.setGridColumns(3);
        settings.setGridRows(3);
        settings.setClickSoundEnabled(false);
        // Editing and any open folder are ended before the pages are replaced, so no state from
        // the previous test points into the new tiles.
        EditModeState::shared().setIsEditing(false);
        FolderState::shared().close();
        store().setPageNames({std::nullopt, QStringLiteral("Work"), std::nullopt});
        // Page 0 has A, F, an empty slot, B and the empty folder E at indexes 0 to 4. The gap
        // makes line numbers differ from slot indexes: B is the third line but has index 3. Page 1
        // has one tile and page 2 none.
        store().setPages({page({urlTile("A", "https://example.org/a"), folderOfApps("F", {"x", "y"}), Tile(),
                                app("B"), folder("E", {})}),
                          page({app("C")}), page({})});
        store().setCurrentPage(0);
        setStyle(DeckStyle::list);
        // The folder state takes page changes on a later turn: let the earlier tests' ones land.
        QCoreApplication::processEvents();
    }
    void cleanupTestCase()
    {
        // The grid is restored and pending changes are written while the test environment still
        // exists, since env_ is released only with the fixture.
        setStyle(DeckStyle::grid);
        EditorWindowController::setOpener({});
        store().flushPendingSave();
    }

    // --- geometry ---

    void counts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "Empty";
        QTest::newRow("one") << 1 << "1 tile";
        QTest::newRow("two") << 2 << "2 tiles";
        QTest::newRow("many") << 48 << "48 tiles";
    }
    void counts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ListRows::countText(count), text);
    }

    void metrics_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // A keycap is its text plus 12 points, rounded up to a whole point: 20.2 gives 32.2 and so
        // 33, while 20 gives exactly 32.
        QTest::newRow("keycap of 20.2 points") << ListRows::keycapWidth(20.2) << 33.0;
        QTest::newRow("keycap of 20 points") << ListRows::keycapWidth(20.0) << 32.0;
        // The shadow fades linearly from 0.55 on a clear background to nothing at half opacity: at
        // 0.25 it is half of 0.55, or 0.275. Past 0.5 it stays at zero instead of turning
        // negative.
        QTest::newRow("shadow at 0.25") << ListRows::shadowOpacity(0.25) << 0.275;
        QTest::newRow("shadow on clear glass") << ListRows::shadowOpacity(0) << 0.55;
        QTest::newRow("shadow at 0.5") << ListRows::shadowOpacity(0.5) << 0.0;
        QTest::newRow("shadow at 0.9") << ListRows::shadowOpacity(0.9) << 0.0;
        // The states do not add up. A row that is both pressed and hovered gets the pressed value
        // 0.16, not 0.26.
        QTest::newRow("pressed beats hover") << ListRows::highlightOpacity(true, true, false) << 0.16;
        QTest::newRow("hovered") << ListRows::highlightOpacity(false, true, false) << 0.10;
        QTest::newRow("file drag") << ListRows::highlightOpacity(false, false, true) << 0.10;
        QTest::newRow("at rest") << ListRows::highlightOpacity(false, false, false) << 0.0;
        // The spacer's own 8 points and the spacing on its sides count too.
        QTest::newRow("room, plain") << ListRows::nameRoom(268, false, std::nullopt, false) << 200.0;
        // Each extra takes its share of the plain 200 points: the indent 22, a keycap its own
        // width plus 10, so 33 leaves 157, and the chevron 14.
        QTest::newRow("room, in a folder") << ListRows::nameRoom(268, true, std::nullopt, false) << 178.0;
        QTest::newRow("room, keycap 33") << ListRows::nameRoom(268, false, 33.0, false) << 157.0;
        QTest::newRow("room, chevron") << ListRows::nameRoom(268, false, std::nullopt, true) << 186.0;
        // The height is 26 per page header, 32 per row and 8 of padding: 3 * 26 + 9 * 32 + 8 =
        // 374, and 26 + 12 * 32 + 8 = 418.
        QTest::newRow("three pages of nine") << ListStyleView::height(3, 9) << 374.0;
        QTest::newRow("one page of twelve") << ListStyleView::height(1, 12) << 418.0;
    }
    void metrics()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // qFuzzyCompare is relative and does not work when one side is zero, as several expected
        // values here are. Adding 1 to both sides gives it a usable scale.
        QVERIFY2(qFuzzyCompare(1 + value, 1 + expected), qPrintable(QString::number(value)));
    }

    void tooltips_data()
    {
        QTest::addColumn<double>("nameWidth");
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("chevron");
        QTest::addColumn<bool>("tip");
        QTest::newRow("short name") << 60.0 << false << false << false << false;
        QTest::newRow("210 points is cut in 268") << 210.0 << false << false << false << true;
        QTest::newRow("just fits") << 199.0 << false << false << false << false;
        // The name would fit in the plain 200 points. The keycap takes at least 12 points plus 10
        // of spacing, leaving at most 178.
        QTest::newRow("keycap takes room") << 180.0 << false << true << false << true;
        QTest::newRow("chevron takes room") << 190.0 << false << false << true << true;
        QTest::newRow("indent takes room") << 190.0 << true << false << false << true;
    }
    void tooltips()
    {
        QFETCH(double, nameWidth);
        QFETCH(bool, inFolder);
        QFETCH(bool, shortcut);
        QFETCH(bool, chevron);
        QFETCH(bool, tip);
        const QString name = nameOfWidth(nameWidth);
        const std::optional<QString> key = shortcut ? std::optional<QString>(QStringLiteral("Ctrl+Alt+1")) : std::nullopt;
        // A tooltip appears only when the name is cut, and then holds the full name; otherwise it
        // is an empty string. The room comes from the same parts as nameRoom(), here in a row 268
        // points wide.
        QCOMPARE(ListRows::tooltip(name, 268, inFolder, key, chevron), tip ? name : QString());
    }

    // --- lines ---

    void lines_data()
    {
        QTest::addColumn<std::optional<TileAddress>>("open");
        QTest::addColumn<FolderHost>("host");
        QTest::addColumn<QStringList>("expected");
        const std::optional<TileAddress> none;
        // The empty slot gives no line, so five slots make four lines.
        QTest::newRow("nothing open") << none << FolderHost::deck << QStringList{"A", "F+", "B", "E+"};
        QTest::newRow("folder open") << std::optional<TileAddress>({0, 1, std::nullopt}) << FolderHost::deck
                                     << QStringList{"A", "F-", ">x", ">y", "B", "E+"};
        QTest::newRow("empty folder open") << std::optional<TileAddress>({0, 4, std::nullopt}) << FolderHost::deck
                                           << QStringList{"A", "F+", "B", "E-", ">E(note)"};
        // A folder open in another host, here the rail, stays closed in the list, because the list
        // unfolds only what is open for the deck.
        QTest::newRow("open in a surface") << std::optional<TileAddress>({0, 1, std::nullopt}) << FolderHost::rail
                                           << QStringList{"A", "F+", "B", "E+"};
    }
    void lines()
    {
        QFETCH(std::optional<TileAddress>, open);
        QFETCH(FolderHost, host);
        QFETCH(QStringList, expected);
        if (open)
            FolderState::shared().open(*open, host);
        const QList<PageEntry> entries = PageEntry::entries(store().pages()[0], 0, 9);
        const QList<ListLine> lines = ListStyleView::lines(entries, 9);
        QCOMPARE(describe(lines), expected);
        // The empty-folder note carries its folder's entry, so it needs an id of its own to be
        // told apart from the folder's row. That id is the folder's plus 999.
        const qint64 noteId = idOf(0, 4) + 999;
        for (const ListLine& line : lines) {
            // Top-level slots 1 to 9 carry their hot key; folder children never do.
            const std::optional<QString> key = line.inFolder ? std::nullopt
                                                             : std::optional<QString>(QStringLiteral("Ctrl+Alt+%1").arg(line.entry.address.index + 1));
            // Hot keys follow the slot and not the line: B is the third line but sits at index 3,
            // so it carries Ctrl+Alt+4. The note is compared with itself, which leaves it out of
            // this check.
            QCOMPARE(line.entry.shortcut, line.emptyNote ? line.entry.shortcut : key);
            if (line.emptyNote)
                QCOMPARE(line.id(), noteId);
        }
    }

    void folderOnAnotherPageShowsClosed()
    {
        store().setPages({page({folderOfApps("F", {"x"})}), page({folderOfApps("G", {"y"})})});
        store().setCurrentPage(1);
        FolderState::shared().open({1, 0, std::nullopt}, FolderHost::deck);
        store().setCurrentPage(0);  // the store's page change closes it; the list agrees either way
        // openFolder() gives the folder the list would unfold on the current page. A folder of
        // page 1 must not unfold one at the same index on page 0.
        QVERIFY(!ListStyleView::openFolder());
        QCOMPARE(describe(ListStyleView::lines(PageEntry::entries(store().pages()[0], 0, 9), 9)), QStringList{"F+"});
    }

    void reveal_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("children");
        QTest::addColumn<std::optional<double>>("offset");
        QTest::newRow("no folder") << 12 << -1 << 0 << std::optional<double>();
        QTest::newRow("already on the first screen") << 12 << 3 << 4 << std::optional<double>();
        QTest::newRow("last child to the bottom") << 12 << 7 << 4 << std::optional<double>(96);
        QTest::newRow("too long: folder to the top") << 12 << 1 << 9 << std::optional<double>(32);
    }
    void reveal()
    {
        QFETCH(int, count);
        QFETCH(int, open);
        QFETCH(int, children);
        QFETCH(std::optional<double>, offset);
        QCOMPARE(ListStyleView::revealOffset(shaped(count, open, children), 9), offset);
    }

    // --- the list view ---

    void viewFollowsTheDeck()
    {
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        QCOMPARE(list->boundingRect().height(), 374.0);
        QCOMPARE(list->headers().size(), 3);
        // The count takes in A, F, B and E but not the empty slot, and a folder counts as one tile
        // whatever it holds.
        QCOMPARE(list->headers()[0]->count(), 4);
        QVERIFY(list->headers()[0]->isOpen());
        QCOMPARE(list->headers()[1]->name(), QStringLiteral("Work"));
        QCOMPARE(list->headers()[2]->count(), 0);
        QVERIFY(!list->scrollArea());
        // The rows follow the header; the next header follows the four rows.
        QCOMPARE(list->headers()[1]->y(), 4 + 26 + 4 * 32.0);

        // A row that stays keeps its item when a folder opens.
        const qint64 bId = idOf(0, 3);
        QGraphicsObject* b = list->rowFor(bId);
        QVERIFY(b);
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        // Compares the pointers: rebuilding the row would lose its hover, press and animation
        // state whenever a folder opened above it.
        QCOMPARE(list->rowFor(bId), b);
        QCOMPARE(list->shownLines().size(), 6);

        store().setCurrentPage(2);
        QVERIFY(list->emptyRow());
        QVERIFY(list->shownLines().isEmpty());
        // The height depends on the number of pages and rows per page, not on what the open page
        // holds, so the deck keeps its size when an empty page is shown.
        QCOMPARE(list->boundingRect().height(), 374.0);
    }

    void goneLinesFadeOut()
    {
        // Fading needs Reduce Motion off; init() puts it back on for the next test.
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        // Counts the items in the scene rather than the list's lines, because a fading row is
        // already gone from the lines while its item is still there.
        auto rowsInScene = [&] {
            int count = 0;
            for (QGraphicsItem* item : scene.items())
                count += dynamic_cast<ListRow*>(item) ? 1 : 0;
            return count;
        };
        QCOMPARE(rowsInScene(), 6);
        FolderState::shared().close();
        // The two children leave the lines at once and the scene once faded, taking no clicks meanwhile.
        QCOMPARE(list->shownLines().size(), 4);
        QCOMPARE(rowsInScene(), 6);
        for (QGraphicsItem* item : scene.items())
            if (auto* row = dynamic_cast<ListRow*>(item); row && row->inFolder())
                QVERIFY(!row->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(rowsInScene(), 4, 5000);
    }

    void longPageScrolls()
    {
        // Nine tiles and an open folder of two: eleven lines in a 288-point area.
        QList<Tile> tiles = apps(8);
        // The folder lands at index 7 with one app after it, so the lines are seven apps, F, x, y
        // and the last app.
        tiles.insert(7, folderOfApps("F", {"x", "y"}));
        store().setPages({tiles});
        FolderState::shared().open({0, 7, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        ListScrollArea* area = list->scrollArea();
        QVERIFY(area);
        QCOMPARE(list->shownLines().size(), 11);
        QCOMPARE(area->boundingRect().height(), 288.0);
        // The folder's last child (line 9) sits at the bottom of the area.
        QCOMPARE(area->offset(), 32.0);
        QCOMPARE(list->boundingRect().height(), 26 + 288 + 8.0);
        // Closing the folder leaves nine lines, shown without scrolling.
        FolderState::shared().close();
        // The scroll area is removed with the folder, so the pointer taken earlier must not be
        // used from here on.
        QVERIFY(!list->scrollArea());
    }

    void wheelScrollsTheLongPageInsteadOfFlipping()
    {
        QList<Tile> tiles = apps(8);
        tiles.insert(7, folderOfApps("F", {"x", "y"}));
        store().setPages({tiles, page({})});
        FolderState::shared().open({0, 7, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        QGraphicsView view(&scene);
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        view.setFrameShape(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setSceneRect(list->boundingRect());
        // The view is larger than the list, which is 268 by 2 * 26 + 288 + 8 = 348. The view
        // itself then has nothing to scroll, and the wheel can only move the list's own area.
        view.resize(300, 360);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ListScrollArea* area = list->scrollArea();
        QVERIFY(area);
        QCOMPARE(area->offset(), 32.0);
        auto wheel = [&](const QPointF& scenePoint, bool deliver) {
            const QPoint local = view.mapFromScene(scenePoint);
            QWheelEvent event(local, view.viewport()->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Asked before the event is sent, so the answer reflects the layout the wheel arrived
            // at. This is the test that decides between scrolling the area and flipping pages.
            const bool over = PageFlip::overScrollingItem(view.viewport(), event);
            if (deliver)
                QApplication::sendEvent(view.viewport(), &event);
            return over;
        };
        QVERIFY(wheel(area->mapToScene(area->boundingRect().center()), true));
        // One notch down moves from 32 to 64, which is also the end: eleven lines of 32 are 352
        // points, less the 288 shown.
        QCOMPARE(area->offset(), 64.0);
        // Over a header the wheel still flips pages.
        QVERIFY(!wheel(list->headers()[0]->mapToScene(QPointF(20, 13)), false));
    }

    // --- clicks ---

    void clicks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<int>>("child");
        QTest::addColumn<bool>("openFirst");
        QTest::addColumn<std::optional<TileAddress>>("openAfter");
        QTest::addColumn<QString>("opened");
        const std::optional<int> top;
        // Each row gives the slot and child clicked, whether the folder starts open, the folder
        // open afterwards and the URL run. Running a child leaves its folder open.
        QTest::newRow("a tile runs") << 0 << top << false << std::optional<TileAddress>() << "https://example.org/a";
        QTest::newRow("a closed folder opens") << 1 << top << false
                                               << std::optional<TileAddress>({0, 1, std::nullopt}) << "";
        QTest::newRow("the open folder closes") << 1 << top << true << std::optional<TileAddress>() << "";
        QTest::newRow("a child runs") << 1 << std::optional<int>(0) << true
                                      << std::optional<TileAddress>({0, 1, std::nullopt}) << "";
    }
    void clicks()
    {
        QFETCH(int, index);
        QFETCH(std::optional<int>, child);
        QFETCH(bool, openFirst);
        QFETCH(std::optional<TileAddress>, openAfter);
        QFETCH(QString, opened);
        auto pages = store().pages();
        // The folder of apps is swapped for one holding a URL tile, so that a child that runs
        // shows up in the fake workspace just like a top-level tile. It must happen before the
        // list is built and the folder opened.
        pages[0][1] = folder("F", {urlTile("x", "https://example.org/x")});
        store().setPages(pages);
        if (openFirst)
            FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        auto* row = qobject_cast<ListRow*>(list->rowFor(idOf(0, index, child)));
        QVERIFY(row);
        // Taken in scene coordinates, which the mouse layer expects, and before the click, since
        // opening or closing a folder moves the rows.
        const QPointF centre = row->mapToScene(row->boundingRect().center());
        row->mouseLayer()->press(centre);
        QVERIFY(row->pressed());
        row->mouseLayer()->release();
        QCOMPARE(FolderState::shared().address(FolderHost::deck), openAfter);
        if (child)
            opened = QStringLiteral("https://example.org/x");
        // Tiles may run on a later turn of the event loop, so this waits for the list of URLs. An
        // empty URL column means nothing should have opened.
        QTRY_COMPARE(workspace_->opened(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QVERIFY(edited_.isEmpty());
    }

    void leavingEndsThePress()
    {
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        auto* row = qobject_cast<ListRow*>(list->rowFor(idOf(0, 0)));
        row->setHovering(true);
        row->mouseLayer()->press(row->mapToScene(QPointF(10, 10)));
        QVERIFY(row->pressed());
        // Moving off the row cancels the press without a release, so the row does not stay
        // highlighted as pressed.
        row->setHovering(false);
        QVERIFY(!row->pressed());
        QCOMPARE(row->scale(), 1.0);  // Reduce Motion: never shrinks
    }

    void headerAndEmptyRowClicks()
    {
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        // The header's click changes the page in the store, and the list follows. Page 2 is empty,
        // so a row standing for the empty page replaces the lines; it is fetched only now because
        // it did not exist before the click.
        list->headers()[2]->click();
        QCOMPARE(store().currentPage(), 2);
        QVERIFY(list->emptyRow());
        list->emptyRow()->click();
        QVERIFY(EditModeState::shared().isEditing());
    }

    // --- the deck ---

    void deckSwitchesBetweenGridAndList()
    {
        DeckScene scene;
        auto* deck = new DeckView;
        scene.addItem(deck);
        const DeckLayout::Metrics m = DeckLayout::Metrics::current();
        QVERIFY(deck->list());
        QVERIFY(!deck->strip());
        // The deck adds its tile padding above and below the list's 374 points. fittingSize() on
        // the current metrics has to give the same size, since those metrics describe the list
        // while it is shown.
        QCOMPARE(deck->size().height(), 2 * m.tilePadding + 374);
        QCOMPARE(DeckLayout::fittingSize(DeckView::currentMetrics()), deck->size());

        // Editing shows the grid, with its strip, until it ends.
        EditModeState::shared().setIsEditing(true);
        QVERIFY(!deck->list());
        QVERIFY(deck->strip());
        // m was read from the grid's own metrics and is unaffected by the style, so it serves as
        // the expected size whenever the grid is on show.
        QCOMPARE(deck->size(), DeckLayout::fittingSize(m));
        EditModeState::shared().setIsEditing(false);
        QVERIFY(deck->list());

        // A folder opened in the list stays in the list, not the folder grid.
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        QVERIFY(!deck->folderGrid());

        setStyle(DeckStyle::grid);
        QVERIFY(!deck->list());
        QCOMPARE(deck->size(), DeckLayout::fittingSize(m));
        setStyle(DeckStyle::list);
        QVERIFY(deck->list());

        // Another page makes the list, and the deck, one header taller.
        store().addPage();
        // A fourth header adds 26 points, while the nine-row area keeps its height.
        QCOMPARE(deck->size().height(), 2 * m.tilePadding + 374 + 26);
    }

    // --- rendered probes ---

    void renders()
    {
        DeckSettings::shared().setBackgroundOpacity(0.8);
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        const QImage image = render(scene, QRectF(0, 0, 268, 374));
        // The rows start below 4 points of padding and the first page's 26-point header.
        const int firstRow = 4 + 26;
        // The keycap of slot 1 at the trailing edge; none on the folder's children.
        const double cap = ListRows::keycapWidth(QStringLiteral("Ctrl+Alt+1"));
        // The keycap ends 8 points before the right edge. The probe is inset by 2 points on either
        // side to stay clear of its rounded ends.
        QVERIFY(lit(image, QRect(int(268 - 8 - cap + 2), firstRow + 10, int(cap) - 4, 12)));
        const int childRow = firstRow + 2 * 32;
        QVERIFY(!lit(image, QRect(268 - 40, childRow + 4, 30, 24)));
        // A child's icon is indented to 28 points; a top-level one starts at 6.
        QVERIFY(lit(image, QRect(30, childRow + 6, 20, 20)));
        // The strip left of the indent must be dark across the full row height, which shows that
        // the icon moved and was not drawn twice.
        QVERIFY(!lit(image, QRect(0, childRow, 26, 32)));
        QVERIFY(lit(image, QRect(8, firstRow + 6, 20, 20)));
    }

    void rendersTheScrolledArea()
    {
        // Past its first nine slots a page lists nothing: the long page is an open folder's.
        QList<Tile> tiles = apps(12);
        tiles[0] = folderOfApps("F", {"p", "q", "r", "s"});
        store().setPages({tiles});
        FolderState::shared().open({0, 0, std::nullopt}, FolderHost::deck);
        DeckScene scene;
        auto* list = new ListStyleView(268, 9);
        scene.addItem(list);
        ListScrollArea* area = list->scrollArea();
        QVERIFY(area);
        const QRectF page(0, 0, 268, ListStyleView::height(1, 9));
        // Nothing is drawn past the area's 288 points, whatever it holds.
        const int bottom = 4 + 26 + 288;
        QVERIFY(!lit(render(scene, page), QRect(0, bottom + 1, 268, int(page.height()) - bottom - 1)));
        // Scrolled to its end, the last row's icon sits at the bottom of the area.
        area->setOffset(1000);
        // Offsets past the end are clamped: 13 * 32 - 288 = 128, or four rows.
        QCOMPARE(area->offset(), 4 * 32.0);
        const QImage scrolled = render(scene, page);
        // The last row starts 32 points above the bottom and its icon 6 points below that, hence
        // 26.
        QVERIFY(lit(scrolled, QRect(8, bottom - 26, 20, 20)));
        // The indicator at the trailing edge.
        QVERIFY(lit(scrolled, QRect(268 - 5, bottom - 40, 3, 30)));
    }
};

QTEST_MAIN(TestList)
#include "tst_list.moc"
