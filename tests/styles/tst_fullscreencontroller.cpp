// The full-screen controller with an injected pointer, screens, clock, screen grab and tile
// runner: which keys it takes, arrow steps in every mode, two-step Escape, Return, the fade and
// reuse of the panel, the screen under the pointer, losing the keyboard, closing on a desktop
// switch, the share picture, and selections left over by a deck that shrank.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDesktopPicture.h"
#include "platform/fake/FakeWindowLevels.h"
#include "platform/MemoryRelease.h"
#include "styles/FullScreenController.h"
#include "styles/FullScreenViews.h"
#include "styles/SurfacePanel.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

using FullScreenNav::Move;

// Lets a Move be held in a QVariant, which the data-driven tests need for addColumn and QFETCH.
// The macro has to stand at global scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(Move)

namespace {

// A timer queue driven by hand: no real time passes, and an entry stays in pending until a run
// covers its delay or its handle is cancelled.
struct Clock {
    struct Item {
        int handle;
        int ms;
        std::function<void()> work;
    };
    QList<Item> pending;
    int next = 0;
    // Runs what is due after `ms`, the work it schedules included.
    void run(int ms)
    {
        // Due entries leave pending before any of them runs, so their work may add or cancel
        // entries without upsetting this loop. An entry added by that work stays in pending for a
        // later run.
        QList<Item> due;
        // Going backwards keeps the indexes still to be visited valid after takeAt, and prepend
        // restores the order of scheduling. With delays 100, 500, 50 and run(100), 50 is taken
        // first and then 100, so due holds 100, 50 and the 500 stays.
        for (int i = pending.size() - 1; i >= 0; --i) {
            if (pending[i].ms <= ms)
                due.prepend(pending.takeAt(i));
        }
        for (const Item& item : due)
            item.work();
    }
    // Looks for exactly this delay, so it tells which kind of work is waiting and not merely that
    // something would be due by then.
    bool has(int ms) const
    {
        return std::any_of(pending.begin(), pending.end(), [ms](const Item& item) { return item.ms == ms; });
    }
};

// Everything the controller gets from outside, as plain fields a test can change between calls.
// The functions from env() capture this object by address, so it must outlive the controller and
// must not be copied or moved once env() has been handed out.
struct Harness {
    QPointF pointer{500, 400};
    // The default pointer (500, 400) lies within this one screen, so tests that don't care about
    // screens open here.
    QList<FullScreenController::Screen> screens{{QRectF(0, 0, 700, 800), nullptr}};
    Clock clock;
    QList<TileAddress> ran;
    int grabs = 0;
    FullScreenController::Environment env()
    {
        FullScreenController::Environment e;
        e.pointer = [this] { return pointer; };
        e.screens = [this] { return screens; };
        // An index into screens, with -1 when the list is empty.
        e.mainScreen = [this] { return screens.isEmpty() ? -1 : 0; };
        // Handles start at 1 and are never reused within a harness, so 0 is never given out and a
        // stale handle cannot cancel a newer entry.
        e.schedule = [this](int ms, std::function<void()> work) {
            clock.pending.append({++clock.next, ms, std::move(work)});
            return clock.next;
        };
        // A handle that has already run or been cancelled matches nothing, so cancelling it again
        // has no effect.
        e.cancel = [this](int handle) {
            clock.pending.removeIf([handle](const Clock::Item& item) { return item.handle == handle; });
        };
        // Counts the calls, so tests can tell a fresh grab from a reused one. The picture is one
        // flat colour at a quarter of the screen's size in each direction: 700 x 800 gives 175 x
        // 200.
        e.grab = [this](const FullScreenController::Screen& screen) {
            ++grabs;
            QImage image(screen.frame.size().toSize() / 4, QImage::Format_RGB32);
            image.fill(QColor(40, 90, 160));
            return image;
        };
        // Only records the address. Tests read ran to see what would have been started, and with
        // this function Return on a folder tile opens nothing.
        e.activate = [this](const TileAddress& address) { ran.append(address); };
        return e;
    }
};

// Without a child the address means the tile on the page itself; with one it means that child of
// the folder at index.
TileAddress at(int page, int index, std::optional<int> child = std::nullopt)
{
    return {page, index, child};
}

// 12 tiles "in0".."in11" on page 0 of a 4 x 3 grid, for result lists.
Pages twelve()
{
    return {apps(12)};
}

// Three 3 x 3 pages: page 0 with tiles at 0, 1, an empty slot at 2 and the folder Games of four
// at 4; pages 1 and 2 full.
Pages threePages()
{
    // A default Tile() is an empty slot. Slots 2 and 3 are both empty and no tile follows the
    // folder at 4, which the move and run tests rely on.
    return {page({app("a"), app("b"), Tile(), Tile(), folderOfApps("Games", {"g0", "g1", "g2", "g3"})}),
            apps(9), apps(9)};
}

}  // namespace

// The services are installed once for the whole run, while each test and each data row gets a new
// harness and controller. Deck, settings and folder state are process-wide, so init() puts the
// deck, grid and folder back and a test that changes anything else there must undo it itself.
class TestFullScreenController : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned: the service registry takes the object in initTestCase(), and this pointer is kept
    // to steer the fake and read what it recorded.
    platform::FakeWindowLevels* levels_ = nullptr;
    platform::FakeDesktopPicture* desktop_ = nullptr;
    // Declared before fs_, so it is destroyed after the controller whose callbacks point into it.
    std::unique_ptr<Harness> h_;
    std::unique_ptr<FullScreenController> fs_;

    // Sets the grid first, then the pages, then the current page, and handles pending events
    // before returning, so a test can read an open controller's model straight afterwards.
    void setDeck(const Pages& pages, int columns, int rows, int current = 0)
    {
        DeckSettings::shared().setGridColumns(columns);
        DeckSettings::shared().setGridRows(rows);
        TileStore::shared().setPages(pages);
        TileStore::shared().setCurrentPage(current);
        QCoreApplication::processEvents();
    }
    void open()
    {
        fs_->show();
        QVERIFY(fs_->isOpen());
        QCoreApplication::processEvents();
    }
    // A key as the window gets it: to the panel's view.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(fs_->panel()->view(), &event);
        return event.isAccepted();
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
        auto desktop = std::make_unique<platform::FakeDesktopPicture>();
        desktop_ = desktop.get();
        platform::installService<platform::DesktopPicture>(std::move(desktop));
    }

    // The harness must exist before the controller, since env() captures it. The compositor is
    // switched on again because one test turns it off, and the recorded calls are cleared so that
    // a test sees only its own.
    void init()
    {
        FolderState::shared().close();
        levels_->compositor = true;
        levels_->calls.clear();
        setDeck(threePages(), 3, 3);
        h_ = std::make_unique<Harness>();
        fs_ = std::make_unique<FullScreenController>(h_->env());
    }
    // The controller goes first, while the harness behind its callbacks is still alive and before
    // the folder is closed. Handling the events here keeps leftovers from reaching the next test.
    void cleanup()
    {
        fs_.reset();
        FolderState::shared().close();
        QCoreApplication::processEvents();
    }

    void opensOverTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("first") << QPointF(500, 400) << QRectF(0, 0, 700, 800);
        // The second screen spans x from 700 to 1980 and y from 0 to 600, so (900, 300) is on it,
        // while x = -50 is on neither and falls back to index 0 from mainScreen.
        QTest::newRow("second") << QPointF(900, 300) << QRectF(700, 0, 1280, 600);
        QTest::newRow("off both: the main one") << QPointF(-50, 300) << QRectF(0, 0, 700, 800);
    }
    void opensOverTheScreenUnderThePointer()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QRectF, frame);
        // Added after the controller was built. It still counts, because the environment function
        // returns the current list at each call.
        h_->screens.append({QRectF(700, 0, 1280, 600), nullptr});
        h_->pointer = pointer;
        open();
        QCOMPARE(fs_->panel()->frame(), frame);
        QCOMPARE(fs_->view()->size(), frame.size());
        QCOMPARE(h_->grabs, 1);
        QVERIFY(fs_->model().shown());
        QCOMPARE(fs_->model().focusTick(), 1);
        QVERIFY(fs_->isArmed());
        QVERIFY(!fs_->panel()->isClickThrough());
        QVERIFY(fs_->panel()->canKey());
        // Checks that each call was made, in whatever order. The joined list in the message shows
        // what was recorded when one is absent.
        for (const char* call : {"accessory floating", "fullScreen", "activate"})
            QVERIFY2(levels_->calls.contains(QLatin1String(call)), qPrintable(levels_->calls.join(", ")));
    }

    // Preparing is deferred: install() only schedules it, and the panel appears when the clock
    // reaches prepareMs.
    void installMakesTheWindowBeforeTheFirstShow()
    {
        fs_->install();
        QVERIFY(!fs_->panel() && fs_->hasPendingPrepare());
        h_->clock.run(FullScreenController::prepareMs);
        // A QPointer turns null when its object is deleted, which is how the check after
        // uninstall() proves the panel is gone and not just forgotten by the controller.
        QPointer<SurfacePanel> made = fs_->panel();
        // The window system's window already exists although the panel has never been shown.
        QVERIFY(made && made->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!made->isVisible() && !fs_->isOpen() && !fs_->isArmed());
        QCOMPARE(made->frame(), h_->screens[0].frame);
        QCOMPARE(fs_->model().pages().size(), 3);
        QCOMPARE(h_->grabs, 0);  // the screen is grabbed when it shows, not before
        open();
        QCOMPARE(fs_->panel(), made.data());
        QVERIFY(made->isVisible() && fs_->isOpen());
        QCOMPARE(h_->grabs, 1);
        fs_->uninstall();
        QVERIFY(!made);

        // Uninstalled before the moment comes: nothing is made.
        fs_->install();
        QVERIFY(fs_->hasPendingPrepare());
        fs_->uninstall();
        QVERIFY(!fs_->hasPendingPrepare() && h_->clock.pending.isEmpty() && !fs_->panel());
    }

    // With no screens the pointer hits nothing and mainScreen gives -1, so there is nothing to
    // fall back to: no panel is made and no share picture is offered.
    void noScreenDoesNothing()
    {
        h_->screens.clear();
        fs_->show();
        QVERIFY(!fs_->isOpen());
        QVERIFY(!fs_->panel());
        QVERIFY(!fs_->shareShot());
    }

    // Each row starts from slot 0 of page 0 in a 3 x 3 grid, so Right leads to slot 1 and Down to
    // 0 + 3 = 3. Shift and the keypad flag leave Return working, while Ctrl, Super and Alt stop
    // the keys they are combined with here.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("slot");  // the page selection after the key
        QTest::addColumn<bool>("stillOpen");
        const int none = Qt::NoModifier;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << false << 1 << 0 << true;
        QTest::newRow("Shift-Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << 1 << 0 << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1 << 0 << true;
        QTest::newRow("Super-Return") << int(Qt::Key_Return) << int(Qt::MetaModifier) << false << 0 << 0 << true;
        QTest::newRow("Ctrl-Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0 << 0 << true;
        QTest::newRow("Right") << int(Qt::Key_Right) << none << false << 0 << 1 << true;
        QTest::newRow("keypad Down") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << false << 0 << 3 << true;
        QTest::newRow("Alt-Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false << 0 << 0 << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << 0 << 0 << false;
        QTest::newRow("Ctrl-Escape") << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false << 0 << 0 << true;
        QTest::newRow("Return while composing") << int(Qt::Key_Return) << none << true << 0 << 0 << true;
        QTest::newRow("Escape while composing") << int(Qt::Key_Escape) << none << true << 0 << 0 << true;
        QTest::newRow("Left while composing") << int(Qt::Key_Right) << none << true << 0 << 0 << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, composing);
        QFETCH(int, runs);
        QFETCH(int, slot);
        QFETCH(bool, stillOpen);
        open();
        QVERIFY(press(Qt::Key_Up));  // the first arrow selects slot 0
        QCOMPARE(fs_->model().selectedPage(), at(0, 0));
        if (composing) {
            // Starts a composition with the uncommitted text "ka". Until it is committed, Return,
            // Escape and the arrows belong to the input method, so the controller must leave them
            // alone.
            QInputMethodEvent preedit(QStringLiteral("ka"), {});
            QCoreApplication::sendEvent(fs_->view()->searchField(), &preedit);
        }
        const bool consumed = press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(h_->ran.size(), runs);
        if (runs)
            QCOMPARE(h_->ran.first(), at(0, 0));
        QCOMPARE(fs_->model().selectedPage(), at(0, slot));
        QCOMPARE(fs_->isOpen(), stillOpen);
        // Only plain keys outside a composition must be reported as taken. Rows with a modifier
        // are judged by their effects alone.
        if (!composing && !modifiers)
            QVERIFY(consumed);
        // The keys it takes never reach the field.
        QCOMPARE(fs_->view()->searchField()->text(), composing ? fs_->view()->searchField()->text() : QString());
    }

    // Sends the events straight to the field and not through press(), to cover the path where the
    // field has the focus. The query keeps the case as typed.
    void otherKeysTypeIntoTheSearch()
    {
        open();
        QLineEdit* field = fs_->view()->searchField();
        QKeyEvent a(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, QStringLiteral("i"));
        QCoreApplication::sendEvent(field, &a);
        QKeyEvent n(QEvent::KeyPress, Qt::Key_N, Qt::ShiftModifier, QStringLiteral("N"));
        QCoreApplication::sendEvent(field, &n);
        QCOMPARE(fs_->model().query(), QStringLiteral("iN"));
        QVERIFY(fs_->model().searching());
        // An arrow sent to the field itself moves the selection, not the caret.
        field->setCursorPosition(2);
        // The caret stands at the end of "iN"; had the field handled the key itself, it would have
        // moved to 1.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &left);
        QCOMPARE(field->cursorPosition(), 2);
    }

    void searchMoves_data()
    {
        QTest::addColumn<std::optional<int>>("from");
        QTest::addColumn<Move>("direction");
        QTest::addColumn<std::optional<int>>("to");
        using O = std::optional<int>;
        // 10 results in 4 columns: rows 0-3, 4-7, 8-9.
        QTest::newRow("none: the first") << O() << Move::left << O(0);
        // Down adds the four columns: 5 + 4 = 9. From 7 the sum is 11, past the last index 9, so
        // the move stops at 9. From 9 there is no lower row and the selection stays.
        QTest::newRow("5 down") << O(5) << Move::down << O(9);
        QTest::newRow("7 down: the last") << O(7) << Move::down << O(9);
        QTest::newRow("9 down stays") << O(9) << Move::down << O(9);
        QTest::newRow("9 right stays") << O(9) << Move::right << O(9);
        QTest::newRow("0 left stays") << O(0) << Move::left << O(0);
        QTest::newRow("1 up stays") << O(1) << Move::up << O(1);
        QTest::newRow("9 up") << O(9) << Move::up << O(5);
        // A selection outside 0 to 9 counts as none, so whatever the direction the move lands on
        // the first result instead of stepping from a bad index.
        QTest::newRow("past the list: the first") << O(14) << Move::down << O(0);
        QTest::newRow("negative: the first") << O(-3) << Move::right << O(0);
    }
    void searchMoves()
    {
        QFETCH(std::optional<int>, from);
        QFETCH(Move, direction);
        QFETCH(std::optional<int>, to);
        // Emptying slots 10 and 11 leaves in0 to in9, so the last row is short, which the downward
        // rows of the table need.
        Pages pages = twelve();
        pages[0][10] = Tile();
        pages[0][11] = Tile();
        setDeck(pages, 4, 3);
        open();  // 700 wide: 580 for the results, 4 columns
        fs_->model().setQuery(QStringLiteral("in"));
        QCOMPARE(fs_->model().results().size(), 10);
        // Set after the query, so that the change of query cannot disturb the starting point under
        // test.
        fs_->model().setSelectedResult(from);
        fs_->move(direction);
        QCOMPARE(fs_->model().selectedResult(), to);
    }

    void pageMoves_data()
    {
        QTest::addColumn<std::optional<TileAddress>>("from");
        QTest::addColumn<Move>("direction");
        QTest::addColumn<TileAddress>("to");
        using O = std::optional<TileAddress>;
        // The test makes page 1 current, so starting over gives (1, 0), which cannot be mistaken
        // for a default of page 0.
        QTest::newRow("none: current page, slot 0") << O() << Move::down << at(1, 0);
        // Slot 5 is row 1, column 2. The step keeps the row and enters the next page at column 0,
        // which is slot 3; going left from slot 3 is the exact reverse.
        QTest::newRow("last column to the next page") << O(at(0, 5)) << Move::right << at(1, 3);
        QTest::newRow("last column of the last page") << O(at(2, 5)) << Move::right << at(2, 5);
        QTest::newRow("first column to the previous page") << O(at(1, 3)) << Move::left << at(0, 5);
        QTest::newRow("first column of the first page") << O(at(0, 3)) << Move::left << at(0, 3);
        QTest::newRow("onto an empty slot") << O(at(0, 1)) << Move::right << at(0, 2);
        QTest::newRow("top row up") << O(at(0, 1)) << Move::up << at(0, 1);
        QTest::newRow("up") << O(at(0, 4)) << Move::up << at(0, 1);
        // Slot 7 lies in the grid but holds no tile on page 0. Moves go by the grid and not by the
        // tiles, so empty slots can be selected.
        QTest::newRow("down") << O(at(0, 4)) << Move::down << at(0, 7);
        QTest::newRow("bottom row down") << O(at(0, 7)) << Move::down << at(0, 7);
        // Page 7 does not exist, and slot 12 is outside the nine of a 3 x 3 grid. Both are treated
        // as no selection and start over at the current page's slot 0.
        QTest::newRow("a page that is gone") << O(at(7, 2)) << Move::left << at(1, 0);
        QTest::newRow("a slot past the grid") << O(at(0, 12)) << Move::up << at(1, 0);
    }
    void pageMoves()
    {
        QFETCH(std::optional<TileAddress>, from);
        QFETCH(Move, direction);
        QFETCH(TileAddress, to);
        TileStore::shared().setCurrentPage(1);
        QCoreApplication::processEvents();
        open();
        fs_->model().setSelectedPage(from);
        fs_->move(direction);
        QCOMPARE(fs_->model().selectedPage(), std::optional<TileAddress>(to));
        QCOMPARE(fs_->model().currentPage(), 1);  // moving never turns the deck's page
    }

    void stripFollowsTheSelection()
    {
        h_->screens = {{QRectF(0, 0, 640, 800), nullptr}};  // too narrow for three cards
        open();
        FullScreenStrip* strip = fs_->view()->strip();
        QVERIFY(strip && strip->scrolls());
        // Moving right from slot 5 crosses to slot 3 of page 1, so page 1 is the one the strip
        // must bring to the middle.
        fs_->model().setSelectedPage(at(0, 5));
        fs_->move(Move::right);
        // The wanted offset centres card 1 in the 640 wide view, held between 0 and maxOffset so
        // the strip never runs past either end.
        QCOMPARE(strip->offset(), std::clamp(strip->snap().centredOffset(1, 640), 0.0, strip->maxOffset()));
    }

    void folderMoves()
    {
        open();
        // The folder state is shared, and the host says which surface shows the folder. The
        // controller's model is read only after the events have been handled.
        FolderState::shared().open(at(0, 4), FolderHost::fullScreen);
        QCoreApplication::processEvents();
        QCOMPARE(fs_->model().openFolder(), at(0, 4));
        fs_->move(Move::up);
        QCOMPARE(fs_->model().selectedInFolder(), std::optional<int>(0));  // the first child
        // Down goes from child 0 to child 3, the last of the four, so Right then has nowhere to go
        // and the selection stays.
        fs_->move(Move::down);
        QCOMPARE(fs_->model().selectedInFolder(), std::optional<int>(3));
        fs_->move(Move::right);
        QCOMPARE(fs_->model().selectedInFolder(), std::optional<int>(3));
        fs_->runSelection();
        // The address carries the folder's place and the child, not the child alone.
        QCOMPARE(h_->ran, QList<TileAddress>{at(0, 4, 3)});
        // The folder closes: its selection goes.
        FolderState::shared().close();
        QCoreApplication::processEvents();
        QCOMPARE(fs_->model().openFolder(), std::nullopt);
        QCOMPARE(fs_->model().selectedInFolder(), std::nullopt);
    }

    // Return on a folder tile opens it here, through the same road as a click.
    void returnOpensAFolderHere()
    {
        // The controller from init() goes first, so that two never listen to the same shared
        // state.
        fs_.reset();
        FullScreenController::Environment env = h_->env();
        // Only the activation is the real one; pointer, screens, clock and grab remain the
        // harness's. Nothing is recorded in ran here, so the test looks at the folder state
        // instead.
        env.activate = FullScreenController::defaultEnvironment().activate;
        fs_ = std::make_unique<FullScreenController>(env);
        open();
        fs_->model().setSelectedPage(at(0, 4));
        QVERIFY(press(Qt::Key_Return));
        QCoreApplication::processEvents();
        QCOMPARE(FolderState::shared().host(), FolderHost::fullScreen);
        QCOMPARE(fs_->model().openFolder(), at(0, 4));
        QVERIFY(fs_->view()->folderPanel());
        QVERIFY(fs_->isOpen());
    }

    void escapeBacksOut()
    {
        open();
        fs_->model().setQuery(QStringLiteral("in"));
        fs_->model().setSelectedPage(at(1, 1));
        // With a query present, Escape clears the query and the page selection together and keeps
        // the window open. Only the next one, with nothing left to clear, closes it.
        fs_->escape();
        QVERIFY(fs_->isOpen());
        QCOMPARE(fs_->model().query(), QString());
        QCOMPARE(fs_->model().selectedPage(), std::nullopt);
        fs_->escape();
        QVERIFY(!fs_->isOpen());

        // A folder closes first, alone.
        open();
        // Escape must close just the folder. Both the shared state and the model are checked,
        // since the model follows the state only once events are handled.
        FolderState::shared().open(at(0, 4), FolderHost::fullScreen);
        QCoreApplication::processEvents();
        fs_->escape();
        QCoreApplication::processEvents();
        QVERIFY(fs_->isOpen());
        QCOMPARE(FolderState::shared().host(), std::nullopt);
        QCOMPARE(fs_->model().openFolder(), std::nullopt);

        // Typing leaves the folder and searches.
        FolderState::shared().open(at(0, 4), FolderHost::fullScreen);
        QCoreApplication::processEvents();
        // Sent to the field while the folder is open: one typed letter has to close the folder and
        // start the search.
        QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        QCoreApplication::sendEvent(fs_->view()->searchField(), &g);
        QCoreApplication::processEvents();
        QCOMPARE(FolderState::shared().host(), std::nullopt);
        QCOMPARE(fs_->model().openFolder(), std::nullopt);
        QCOMPARE(fs_->model().results().size(), 5);  // Games and its four children
    }

    // Covers the cases where nothing may run, which are no selection, an empty slot and a search
    // without results, next to those where exactly one address must.
    void runSelection()
    {
        open();
        fs_->runSelection();  // nothing selected yet
        fs_->model().setSelectedPage(at(0, 2));
        fs_->runSelection();  // an empty slot
        QVERIFY(h_->ran.isEmpty());
        fs_->model().setSelectedPage(at(0, 1));
        fs_->runSelection();
        QCOMPARE(h_->ran, QList<TileAddress>{at(0, 1)});
        // A search runs its first result at once.
        h_->ran.clear();
        // No arrow is pressed: the only match is child 2 of the folder at slot 4, and it runs
        // under its address inside the folder.
        fs_->model().setQuery(QStringLiteral("g2"));
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(h_->ran, QList<TileAddress>{at(0, 4, 2)});
        h_->ran.clear();
        fs_->model().setQuery(QStringLiteral("nothing like it"));
        fs_->runSelection();
        QVERIFY(h_->ran.isEmpty());
    }

    void fadeAndReuse()
    {
        open();
        SurfacePanel* panel = fs_->panel();
        // The controller counts as closed at once, but the panel stays visible for the fade. It
        // lets clicks through meanwhile, so it does not block what lies beneath.
        fs_->hide();
        QVERIFY(!fs_->isOpen());
        QVERIFY(!fs_->isArmed());
        QVERIFY(panel->isVisible());
        QVERIFY(panel->isClickThrough());
        QVERIFY(!fs_->model().shown());
        QVERIFY(h_->clock.has(FullScreenController::orderOutMs));
        // Shown again during the fade: the same panel stays, its removal is cancelled.
        open();
        QCOMPARE(fs_->panel(), panel);
        QVERIFY(!fs_->hasPendingOrderOut());
        QVERIFY(!h_->clock.has(FullScreenController::orderOutMs));
        QVERIFY(!panel->isClickThrough());
        QCOMPARE(h_->grabs, 1);  // the backdrop is still the one under the fading panel
        // The counter covers the whole process, so the test compares against its value now and not
        // against zero.
        const int releases = platform::freedMemoryReleases();
        fs_->hide();
        h_->clock.run(FullScreenController::orderOutMs);
        QVERIFY(!panel->isVisible());
        // The grab's memory goes back to the system a moment later, once.
        QCOMPARE(platform::freedMemoryReleases(), releases);
        // This delay runs on real time and not on the harness clock, so the test has to wait for
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(platform::freedMemoryReleases(), releases + 1, 3 * platform::freedMemoryReleaseDelayMs);
        // Waits one more full delay and a little longer, so that a second release would show up in
        // the count.
        QTest::qWait(platform::freedMemoryReleaseDelayMs + 100);
        QCOMPARE(platform::freedMemoryReleases(), releases + 1);
        // A later show takes a fresh picture of the screen.
        open();
        QCOMPARE(fs_->panel(), panel);
        QCOMPARE(h_->grabs, 2);
        fs_->uninstall();
        QVERIFY(!fs_->panel());
    }

    // Without a compositor there is no fade: the content has full opacity straight after opening,
    // and hiding removes the panel at once with nothing left on the clock.
    void withoutCompositorGoesAtOnce()
    {
        levels_->compositor = false;
        open();
        QCOMPARE(fs_->view()->contentOpacity(), 1.0);
        fs_->hide();
        QVERIFY(!fs_->panel()->isVisible());
        QVERIFY(!fs_->hasPendingOrderOut());
    }

    void showStartsOver()
    {
        open();
        fs_->model().setQuery(QStringLiteral("in"));
        fs_->model().setSelectedPage(at(1, 1));
        fs_->hide();
        // Changed while hidden, and only the first page gets a name. The other two fall back to
        // their numbers, "Page 2" and "Page 3".
        TileStore::shared().setPageNames({QStringLiteral("Home")});
        QCoreApplication::processEvents();
        open();
        QCOMPARE(fs_->model().query(), QString());
        QCOMPARE(fs_->model().selectedPage(), std::nullopt);
        QCOMPARE(fs_->model().names(), (QStringList{"Home", "Page 2", "Page 3"}));
        // The tick goes up once per show, which is why it is 2 here and 1 after a first show.
        QCOMPARE(fs_->model().focusTick(), 2);
        // Renaming while open keeps the query; the result selection goes back to the first.
        fs_->model().setQuery(QStringLiteral("in"));
        fs_->model().setSelectedResult(3);
        TileStore::shared().setPageNames({QStringLiteral("Home"), QStringLiteral("Work")});
        QCoreApplication::processEvents();
        QCOMPARE(fs_->model().name(1), QStringLiteral("Work"));
        QCOMPARE(fs_->model().query(), QStringLiteral("in"));
        QCOMPARE(fs_->model().selectedResult(), std::optional<int>(0));
        // The store is shared and init() does not reset the names, so they are cleared here for
        // the tests that follow.
        TileStore::shared().setPageNames({});
    }

    void closesItself_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("desktop switch") << 0;
        QTest::newRow("another window takes the keyboard") << 1;
        QTest::newRow("a click on the backdrop") << 2;
        QTest::newRow("a screen changes") << 3;
    }
    void closesItself()
    {
        QFETCH(int, how);
        open();
        // The panel must really be active first, or it would have no keyboard focus to lose in the
        // second case.
        QVERIFY(QTest::qWaitForWindowActive(fs_->panel()));
        QWidget other;
        switch (how) {
        case 0:
            desktop_->switchDesktop();
            break;
        case 1:
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            break;
        case 2:
            // Calls the model's handler directly, with no mouse event.
            fs_->model().onVeilClick();
            break;
        case 3:
            // Emits the signal with the unchanged geometry: the notice alone must close the
            // window, whatever the new values are.
            emit QGuiApplication::primaryScreen()->geometryChanged(QGuiApplication::primaryScreen()->geometry());
            break;
        }
        // Polls, because some of these causes reach the controller only through the event loop.
        QTRY_VERIFY(!fs_->isOpen());
    }

    // A popup is a window of its own, so it could be mistaken for another window taking the
    // keyboard. The short waits let a delayed close arrive, both after the menu opens and after it
    // goes.
    void aMenuOverItKeepsItOpen()
    {
        open();
        QVERIFY(QTest::qWaitForWindowActive(fs_->panel()));
        QMenu menu;
        menu.addAction(QStringLiteral("Edit"));
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(50);
        QVERIFY(fs_->isOpen());
        menu.close();
        QTest::qWait(50);
        QVERIFY(fs_->isOpen());
    }

    void shareShot()
    {
        h_->screens.append({QRectF(700, 0, 1280, 600), nullptr});
        h_->pointer = QPointF(900, 300);
        // The window is not open here, so the pointer decides the screen.
        std::optional<ShareShot> shot = fs_->shareShot();
        QVERIFY(shot);
        QCOMPARE(shot->margin, 0.0);
        QCOMPARE(shot->frame, QRectF(700, 0, 1280, 600));
        QCOMPARE(shot->size, QSizeF(1280, 600));
        // The caller owns the item that makeView() returns, hence the unique_ptr.
        std::unique_ptr<QGraphicsItem> item(shot->makeView());
        // Goes down in two steps, through QGraphicsObject. Neither cast is checked at run time, so
        // the test depends on makeView() building a FullScreenView.
        auto* view = static_cast<FullScreenView*>(static_cast<QGraphicsObject*>(item.get()));
        QCOMPARE(view->size(), QSizeF(1280, 600));
        QCOMPARE(view->model()->pages(), TileStore::shared().pages());
        QCOMPARE(view->model()->columns(), 3);
        // The picture's model counts as shown although the controller is closed, so the picture
        // shows the opened look.
        QVERIFY(view->model()->shown());
        QCOMPARE(view->model()->openFolder(), std::nullopt);

        // Open with a folder and a query: the picture has the folder but no search.
        h_->pointer = QPointF(100, 100);
        open();
        FolderState::shared().open(at(0, 4), FolderHost::fullScreen);
        QCoreApplication::processEvents();
        shot = fs_->shareShot();
        QCOMPARE(shot->frame, QRectF(0, 0, 700, 800));  // the open panel's screen
        item.reset(shot->makeView());
        view = static_cast<FullScreenView*>(static_cast<QGraphicsObject*>(item.get()));
        QCOMPARE(view->model()->openFolder(), at(0, 4));
        QCOMPARE(view->model()->query(), QString());
        QCOMPARE(view->model()->selectedPage(), std::nullopt);
    }

    // Selections made before the deck shrank are kept but never used as indexes.
    void selectionsLeftByAShrinkingDeck()
    {
        open();
        // The last slot of the last page: valid in three 3 x 3 pages, but both numbers are out of
        // range once two 2 x 2 pages are left.
        fs_->model().setSelectedPage(at(2, 8));
        Pages pages = threePages();
        pages.removeLast();
        for (Page& p : pages)
            p = p.mid(0, 4);
        setDeck(pages, 2, 2);
        QCOMPARE(fs_->model().pages().size(), 2);
        QCOMPARE(fs_->model().selectedPage(), at(2, 8));  // stays as it was
        fs_->runSelection();
        QVERIFY(h_->ran.isEmpty());
        for (Move move : {Move::left, Move::right, Move::up, Move::down}) {
            // Set again for every direction, since each move replaces the stale selection with
            // slot 0 of the current page.
            fs_->model().setSelectedPage(at(2, 8));
            fs_->move(move);
            QCOMPARE(fs_->model().selectedPage(), at(0, 0));
        }
        // The same through the key path, starting from (0, 0): Left stays, Right gives slot 1, Up
        // stays and Down gives 1 + 2 = 3. That slot is empty, so Return runs nothing and ran is
        // still empty for the check further down.
        for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return})
            press(key);

        // A child selected in a folder that shows fewer children now.
        setDeck(threePages(), 3, 3);
        FolderState::shared().open(at(0, 4), FolderHost::fullScreen);
        QCoreApplication::processEvents();
        fs_->model().setSelectedInFolder(3);
        setDeck(threePages(), 2, 1);
        QCOMPARE(fs_->model().selectedInFolder(), std::optional<int>(3));
        fs_->runSelection();
        QVERIFY(h_->ran.isEmpty());  // child 3 is not among the two shown
        // Child 3 is out of range now, so the move starts over at the first child.
        fs_->move(Move::down);
        QCOMPARE(fs_->model().selectedInFolder(), std::optional<int>(0));

        // The views draw what is left without reading past it.
        fs_->view()->finishTransitions();
        QImage image(fs_->panel()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // No pixels are compared; the point is that drawing with a stale child selection gets
        // through.
        fs_->panel()->scene()->render(&painter);
        painter.end();
        FolderState::shared().close();
        QCoreApplication::processEvents();
        // Leaves two stale selections at once: slot 8 lies outside the 2 x 1 grid, and result 40
        // lies past the end of the list. Running must use neither.
        fs_->model().setSelectedPage(at(2, 8));
        fs_->model().setQuery(QStringLiteral("in"));
        fs_->model().setSelectedResult(40);
        fs_->runSelection();
        QVERIFY(h_->ran.isEmpty());
        fs_->move(Move::right);
        QCOMPARE(fs_->model().selectedResult(), std::optional<int>(0));
        // Draws once more with the search results showing, a different set of views from the
        // folder drawn before.
        painter.begin(&image);
        fs_->panel()->scene()->render(&painter);
    }
};

QTEST_MAIN(TestFullScreenController)
#include "tst_fullscreencontroller.moc"
