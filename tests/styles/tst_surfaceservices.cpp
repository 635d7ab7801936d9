// The surfaces' shared services: the Escape stack over the fake hot keys, the outside-click
// rule and watchers, the screen of a stored display, and the surface window.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/PageFlip.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeOutsidePresses.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/SurfacePanel.h"
#include "styles/SurfaceServices.h"
#include "support/TestEnvironment.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTest>
#include <QWindow>

// A test column can carry a type only if Qt's metatype system knows it, so each type used in
// addColumn and QFETCH below that Qt doesn't register itself is declared here.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

using Identities = QList<std::optional<QString>>;
Q_DECLARE_METATYPE(Identities)
Q_DECLARE_METATYPE(PageFlip::Scroll)

namespace {

// The click goes to the QWindow rather than to the widget, so it takes Qt's way from window to
// widget and passes the filters along it. The widget must have been shown before: until its native
// window exists, windowHandle() is null. The point (5, 5) serves both as the local and as the
// window position, which agree because the callers pass top-level widgets.
void pressIn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF local(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, widget->mapToGlobal(local.toPoint()), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    // On a release the button that changed is still named, but the set of buttons held down is
    // empty.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, widget->mapToGlobal(local.toPoint()), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
}

}  // namespace

// The test functions run in the order they are declared and share one set of fakes and the
// process-wide Escape stack, so a test that arms a handler or changes the compositor must put
// things back before it ends. The fakes belong to the installed services; the raw pointers here
// merely borrow them so that tests can drive and inspect them.
class TestSurfaceServices : public QObject {
    Q_OBJECT

    platform::FakeHotKeys* keys_ = nullptr;
    platform::FakeOutsidePresses* presses_ = nullptr;
    platform::FakeWindowLevels* levels_ = nullptr;
    std::unique_ptr<TestEnvironment> env_;

    // Presses Escape and lets the hot key's action run on the main loop; false when no one
    // holds the key.
    bool pressEscape()
    {
        if (!keys_->press(EscapeKey::keyCode, 0))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto keys = std::make_unique<platform::FakeHotKeys>();
        // The pointer is taken before the move, since the unique_ptr is null afterwards. The other
        // two fakes follow the same order.
        keys_ = keys.get();
        platform::installService<platform::HotKeys>(std::move(keys));
        auto presses = std::make_unique<platform::FakeOutsidePresses>();
        presses_ = presses.get();
        platform::installService<platform::OutsidePresses>(std::move(presses));
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
    }

    // The surfaces share the desktop deck's page flip; the limits it must hold for them too.
    void pageFlipLimits_data()
    {
        QTest::addColumn<PageFlip::Scroll>("scroll");
        QTest::addColumn<int>("step");
        // The two deltas are equal in size and opposite in sign, so the step tells which axis
        // decided. Vertically, a positive delta steps back (-1) and a negative one steps forward
        // (1).
        QTest::newRow("tie goes vertical, up") << PageFlip::Scroll{-12, 12, true, false} << -1;
        QTest::newRow("tie goes vertical, down") << PageFlip::Scroll{12, -12, true, false} << 1;
        QTest::newRow("touchpad just above") << PageFlip::Scroll{0, -10.01, true, false} << 1;
        // The two wheel rows close in on the limit from both sides: 0.51 flips a page and 0.49
        // does not. The touchpad row needs a far larger movement, 10.01, to flip.
        QTest::newRow("wheel just above") << PageFlip::Scroll{0, -0.51, false, false} << 1;
        QTest::newRow("wheel just below") << PageFlip::Scroll{0, 0.49, false, false} << 0;
    }
    void pageFlipLimits()
    {
        QFETCH(PageFlip::Scroll, scroll);
        QFETCH(int, step);
        // The last two arguments are the same for every row, so the step depends on the scroll
        // alone.
        QCOMPARE(PageFlip::decide(scroll, false, -1), step);
    }

    // A flip that has no page to go to is still taken as handled and still starts the pause
    // between flips.
    void flipPastTheLastPageStillCounts()
    {
        // Two pages of empty slots, numbered 0 and 1, with the last one current.
        TileStore::shared().setPages({page({}), page({})});
        TileStore::shared().setCurrentPage(1);
        // An angle delta of 120 is one notch of a common mouse wheel. The empty pixel delta and
        // the missing scroll phase keep the event from looking like a touchpad's.
        const QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
        QTest::qWait(150);  // past any earlier flip's pause
        QVERIFY(PageFlip::handle(down));
        QCOMPARE(TileStore::shared().currentPage(), 1);
        // ... so the next notch right after it is held back.
        const QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
        // Page 0 was there to go to, so this refusal comes from the pause and not from a limit.
        // Nothing may wait between the two events, or the pause would run out.
        QVERIFY(!PageFlip::handle(up));
        QCOMPARE(TileStore::shared().currentPage(), 1);
    }

    void escapeRunsTheTopHandler()
    {
        // The owners are plain objects, as the stack uses them for their identity.
        QObject fan, orbit;
        QStringList ran;
        EscapeKey::arm(&fan, [&] { ran << "fan"; });
        QVERIFY(keys_->holds(EscapeKey::hotKeyId));
        // The combination is written out here, so that a change of the constant in EscapeKey fails
        // this test.
        QCOMPARE(keys_->held().value(EscapeKey::hotKeyId), (platform::FakeHotKeys::Combo{53, 0}));
        EscapeKey::arm(&orbit, [&] { ran << "orbit"; });
        QVERIFY(pressEscape());
        // Escape runs the topmost handler alone; the fan's stays waiting below it.
        QCOMPARE(ran, QStringList{"orbit"});

        // Arming again keeps one entry, moved on top.
        EscapeKey::arm(&fan, [&] { ran << "fan again"; });
        // Owners are listed from the bottom of the stack to the top, so the fan, armed last, comes
        // second.
        QCOMPARE(EscapeKey::owners(), (QList<const QObject*>{&orbit, &fan}));
        QVERIFY(pressEscape());
        EscapeKey::disarm(&fan);
        QVERIFY(pressEscape());
        // Running a handler doesn't remove it: once the fan has disarmed, the third press reaches
        // the orbit a second time.
        QCOMPARE(ran, (QStringList{"orbit", "fan again", "orbit"}));

        EscapeKey::disarm(&orbit);
        QVERIFY(EscapeKey::owners().isEmpty());
        // The key is given back with the last owner, so that other programs get Escape again.
        QVERIFY(!keys_->holds(EscapeKey::hotKeyId));
        QVERIFY(!pressEscape());

        // Disarming an owner that never armed, with nothing armed, only gives the key back.
        keys_->clearCalls();
        EscapeKey::disarm(&fan);
        QVERIFY(EscapeKey::owners().isEmpty());
        QVERIFY(keys_->grabCalls().isEmpty());
    }

    void refusedEscapeIsNotRetried()
    {
        QObject fan, orbit;
        int ran = 0;
        // The combination now counts as held by another program, so the grab that the first arm
        // asks for is refused.
        keys_->takeElsewhere(EscapeKey::keyCode, 0);
        keys_->clearCalls();
        EscapeKey::arm(&fan, [&] { ++ran; });
        EscapeKey::arm(&orbit, [&] { ++ran; });
        // Two arms make one grab call: the refusal is remembered while the stack has owners. Both
        // owners are still listed, although neither can get the key.
        QCOMPARE(keys_->grabCalls(), QList<quint32>{EscapeKey::hotKeyId});
        QCOMPARE(EscapeKey::owners().size(), 2);
        keys_->freeElsewhere(EscapeKey::keyCode, 0);
        EscapeKey::arm(&orbit, [&] { ++ran; });
        // The key is free by now, yet arming again with owners on the stack asks for nothing, so
        // the count stays at 1.
        QCOMPARE(keys_->grabCalls().size(), 1);
        QVERIFY(!pressEscape());

        // Once the stack has emptied, the next arm tries again.
        EscapeKey::disarm(&fan);
        EscapeKey::disarm(&orbit);
        EscapeKey::arm(&fan, [&] { ++ran; });
        QVERIFY(pressEscape());
        // The handlers armed during the refusal never ran; this one run comes from the press after
        // the new grab.
        QCOMPARE(ran, 1);
        // The stack outlives this test while the owner and the captured counter don't, so the
        // entry has to go before they do.
        EscapeKey::disarm(&fan);
    }

    // With a window under the press, the press is outside unless that window is the watched one or
    // a pop-up. Without a window, it counts as outside just while the watched window exists.
    void isOutside_data()
    {
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<bool>("inWatched");
        QTest::addColumn<bool>("watchedExists");
        QTest::addColumn<bool>("inPopUp");
        QTest::addColumn<bool>("outside");
        QTest::newRow("in the watched window") << true << true << true << false << false;
        QTest::newRow("in another window") << true << false << true << false << true;
        QTest::newRow("in a pop-up menu") << true << false << true << true << false;
        QTest::newRow("no window, watched exists") << false << false << true << false << true;
        QTest::newRow("no window, watched gone") << false << false << false << false << false;
        QTest::newRow("some window, watched gone") << true << false << false << false << true;
    }
    void isOutside()
    {
        QFETCH(bool, hasWindow);
        QFETCH(bool, inWatched);
        QFETCH(bool, watchedExists);
        QFETCH(bool, inPopUp);
        QFETCH(bool, outside);
        QCOMPARE(OutsideClick::isOutside(hasWindow, inWatched, watchedExists, inPopUp), outside);
    }

    // Presses come in by two routes: presses_ stands for the platform layer's reports, and
    // pressIn() for clicks in the application's own windows. Both must reach the same callback.
    void outsideClicksReachTheCallback()
    {
        // Declared before the watchers, so that the widgets are destroyed after them.
        QWidget watched, other;
        watched.resize(50, 50);
        other.resize(50, 50);
        watched.show();
        other.show();
        int outside = 0;
        bool otherGotIt = false;
        auto click = std::make_unique<OutsideClick>(&watched, [&] { ++outside; });
        QVERIFY(presses_->watching);

        presses_->press(0);
        QCOMPARE(outside, 1);
        pressIn(&watched);
        // A press in the watched window itself leaves the count alone.
        QCOMPARE(outside, 1);
        pressIn(&other, Qt::RightButton);
        QCOMPARE(outside, 2);
        pressIn(&other, Qt::MiddleButton);
        // The right button counted above, but the middle button doesn't, so the count stays at 2.
        QCOMPARE(outside, 2);

        // A second watcher shares the layer's reports; the layer stops with the last.
        int second = 0;
        auto another = std::make_unique<OutsideClick>(&other, [&] { ++second; });
        click->stop();
        // The first watcher has stopped, but the second still needs the layer's reports.
        QVERIFY(presses_->watching);
        presses_->press(1);
        // The stopped watcher no longer counts, while the one still running gets the report.
        QCOMPARE(outside, 2);
        QCOMPARE(second, 1);
        another.reset();
        QVERIFY(!presses_->watching);

        // The press is never kept from its window.
        struct Spy : QObject {
            bool* got;
            explicit Spy(bool* g) : got(g) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::MouseButtonPress)
                    *got = true;
                // Returning false lets the event go on to the widget, so the spy sees it without
                // changing what happens.
                return false;
            }
        } spy(&otherGotIt);
        // The new watcher is built before the assignment destroys the stopped one.
        click = std::make_unique<OutsideClick>(&watched, [&] { ++outside; });
        // The filter sits on the widget, while pressIn() sends to the window: the spy sees the
        // press only if nothing on the way has swallowed it.
        other.installEventFilter(&spy);
        pressIn(&other);
        QVERIFY(otherGotIt);
        QCOMPARE(outside, 3);
    }

    // The index is that of the stored screen if it is connected, otherwise 0, and empty when there
    // is no screen at all.
    void surfaceScreenIndex_data()
    {
        QTest::addColumn<Identities>("screens");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<int>>("index");
        const Identities two{QString("A/M/1"), QString("B/N/2")};
        QTest::newRow("stored and connected") << two << std::optional<QString>("B/N/2") << std::optional<int>(1);
        QTest::newRow("disconnected: first") << two << std::optional<QString>("C/O/3") << std::optional<int>(0);
        QTest::newRow("absent: first") << two << std::optional<QString>() << std::optional<int>(0);
        QTest::newRow("no screens") << Identities{} << std::optional<QString>("A/M/1") << std::optional<int>();
        QTest::newRow("first without identity")
            << Identities{std::nullopt, QString("B/N/2")} << std::optional<QString>() << std::optional<int>(0);
        // An absent identity must not be taken for an empty stored string: a match would give 1
        // here, where the fallback gives 0.
        QTest::newRow("a screen without identity is never matched")
            << Identities{QString("A/M/1"), std::nullopt} << std::optional<QString>("") << std::optional<int>(0);
    }
    void surfaceScreenIndex()
    {
        QFETCH(Identities, screens);
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<int>, index);
        QCOMPARE(SurfaceScreens::surfaceScreenIndex(screens, stored), index);
    }

    // Maker, model and serial number together name a display. Without a serial number two equal
    // displays could not be told apart, so the connector's name is used instead, and with nothing
    // known there is no identity.
    void displayIdentity()
    {
        QCOMPARE(SurfaceScreens::identity("Maker", "Model 27", "SN123", "DP-1"), std::optional<QString>("Maker/Model 27/SN123"));
        QCOMPARE(SurfaceScreens::identity("Maker", "Model 27", "", "DP-1"), std::optional<QString>("DP-1"));
        QCOMPARE(SurfaceScreens::identity("", "", "", ""), std::optional<QString>());
        QVERIFY(SurfaceScreens::surfaceScreen(std::nullopt) == QGuiApplication::primaryScreen());
        // An identity that matches no connected screen falls back to the primary screen, just as
        // an absent one does.
        QVERIFY(SurfaceScreens::surfaceScreen(QString("nowhere")) == QGuiApplication::primaryScreen());
    }

    void panelBareScrollClick()
    {
        SurfacePanel panel(QRect(0, 0, 200, 100), false);
        auto* background = new QGraphicsRectItem(0, 0, 200, 100);
        SurfacePanel::markScrollBackground(background);
        // The card is a child of the background and covers 20 to 60 both ways, so a click at (40,
        // 40) hits the card and one at (150, 50) hits the bare background.
        auto* card = new QGraphicsRectItem(20, 20, 40, 40, background);
        card->setAcceptedMouseButtons(Qt::LeftButton);
        // The scene takes ownership of the background, and with it of the card.
        panel.scene()->addItem(background);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        int bare = 0;
        QWidget* viewport = panel.view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(150, 50));
        QCOMPARE(bare, 0);  // no callback set: dispatched as usual
        panel.setOnBareScrollClick([&] { ++bare; });
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(150, 50));
        // The callback runs on the press, before any release has been sent.
        QCOMPARE(bare, 1);
        // No item may hold the mouse afterwards, or it would go on receiving the moves and the
        // release of a click that was already used.
        QVERIFY(!panel.scene()->mouseGrabberItem());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 50));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(bare, 1);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(150, 50));
        // The right button on the bare background doesn't run the callback.
        QCOMPARE(bare, 1);
    }

    void panelWindow_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("with a compositor: translucent") << true;
        QTest::newRow("without: opaque fallback") << false;
    }
    void panelWindow()
    {
        QFETCH(bool, compositor);
        // Set before the panel is built, which picks translucent or opaque from it.
        levels_->compositor = compositor;
        levels_->calls.clear();
        SurfacePanel panel(QRect(10, 10, 120, 80), false);
        QCOMPARE(panel.isTranslucent(), compositor);
        // An alpha channel either way, so that a compositor starting later can blend the window.
        QVERIFY(panel.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
        panel.setLevel(SurfacePanel::Level::popUpMenu);
        panel.setBehaviour({true, true});
        QVERIFY(levels_->calls.isEmpty());  // asked of the window manager once shown
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The level and behaviour chosen before the window was shown arrive as a single entry.
        QCOMPARE(levels_->calls, QStringList{"accessory floating"});

        // Click-through on the native window, which stays the same one.
        const WId before = panel.winId();
        panel.setClickThrough(true);
        QVERIFY(panel.isClickThrough());
        // Changing the flags through Qt could create the native window anew and lose what the
        // window manager was told; an equal id shows that this didn't happen.
        QCOMPARE(panel.winId(), before);
        panel.setClickThrough(false);
        QVERIFY(!panel.isClickThrough());

        // Closing only hides.
        QPointer<SurfacePanel> alive(&panel);
        // The QPointer would turn null if closing deleted the panel, which lives on the stack and
        // must not be deleted.
        panel.close();
        QVERIFY(alive && !panel.isVisible());

        SurfacePanel keyed(QRect(0, 0, 10, 10), true);
        QVERIFY(keyed.canKey());
        QVERIFY(!keyed.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // Puts the shared fake back for the tests that follow.
        levels_->compositor = true;
    }

    void panelFollowsTheCompositor_data()
    {
        QTest::addColumn<bool>("startsWith");
        QTest::newRow("the compositor stops") << true;
        QTest::newRow("a compositor starts") << false;
    }
    void panelFollowsTheCompositor()
    {
        QFETCH(bool, startsWith);
        levels_->compositor = startsWith;
        SurfacePanel panel(QRect(10, 10, 120, 80), false);
        QPainterPath shape;
        // The ellipse fills the 120 x 80 panel, so the corner point (2, 2) lies outside it and the
        // centre (60, 40) inside.
        shape.addEllipse(QRectF(0, 0, 120, 80));
        panel.setShape(shape);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QList<bool> told;
        // Connected after the panel is shown, so the list holds just the changes made in the loop.
        connect(&panel, &SurfacePanel::translucencyChanged, this, [&](bool on) { told.append(on); });
        const WId window = panel.winId();
        // Switches away from the starting state and back again, so each row covers both
        // directions.
        for (bool present : {!startsWith, startsWith}) {
            levels_->setCompositor(present);
            QCOMPARE(panel.isTranslucent(), present);
            // Cut to the shape only without a compositor; the corners are outside it.
            QCOMPARE(panel.mask().isEmpty(), present);
            if (!present)
                QVERIFY(!panel.mask().contains(QPoint(2, 2)) && panel.mask().contains(QPoint(60, 40)));
        }
        // One signal for each switch, carrying the new state.
        QCOMPARE(told, (QList<bool>{!startsWith, startsWith}));
        QCOMPARE(panel.winId(), window);  // the same native window throughout
        levels_->compositor = true;
    }
};

QTEST_MAIN(TestSurfaceServices)
#include "tst_surfaceservices.moc"
