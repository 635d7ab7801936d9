// The hot-key registry and the deck's keys over a fake hot-key service, and the mapping of
// portable key codes, modifier bits and button numbers onto X.
#include "actions/DeckHotKeys.h"
#include "actions/HotKeyCenter.h"
#include "actions/MouseTrigger.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "model/KeyCombo.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeMouseButtons.h"
#include "platform/linux/X11InputMap.h"
#include "support/TestEnvironment.h"

#include <QSet>
#include <QTest>

namespace {
// Control 0x1000 plus option 0x800, in the portable modifier bits that modifierMasks_data() maps
// onto X.
constexpr quint32 controlOption = 0x1800;
// Portable key codes, not X keycodes: space is 49 here and 65 in X, and keyO is 31 here and 32 in
// X.
constexpr quint32 space = 49;
constexpr quint32 keyO = 31;
constexpr quint32 keyF = 3;
// Registration ids, not key codes. 100 is the toggle and 1 to 9 are the tile slots, one above the
// slot's index: id 3 fires index 2. The pop-outs use 300 for the orbit and 301 for full screen.
const QList<quint32> deckIds{100, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}  // namespace

// The hot-key centre, mouse trigger, settings and tile store are shared objects that outlive a
// test. init() therefore resets the first three and installs fresh fakes, while tests that fire
// tiles set up their own pages. What the deck does in response is read from calls_.
class TestHotKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Borrowed from the service registry, which owns the fakes; init() replaces both pointers for
    // each test and data row.
    platform::FakeHotKeys* keys_ = nullptr;
    platform::FakeMouseButtons* buttons_ = nullptr;
    // Log of the deck's actions in the order they ran, filled by the callbacks set in
    // initTestCase().
    QList<QString> calls_;

    // Covers the ids used in this class: the deck's own, 200 for escape and 7000 for the registry
    // tests. Unregistering an id that isn't registered does nothing, so the full list can be run
    // at any time. A test that introduces a new id must add it here, or its handler stays in the
    // shared centre.
    void unregisterEverything()
    {
        for (quint32 id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 100u, 200u, 300u, 301u, 7000u})
            HotKeyCenter::shared().unregister(id);
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // The callbacks stay set for the whole run and write one readable line each. A folder is
        // logged as page then index, so "openFolder 1 2" means slot 2 of page 1.
        DeckHotKeys::setActions({
            [this] { calls_.append("toggle"); },
            [this](DeckStyle style) { calls_.append(style == DeckStyle::orbit ? "popOut orbit" : style == DeckStyle::fullScreen ? "popOut fullScreen" : "popOut other"); },
            [this](const TileAddress& a) { calls_.append(QStringLiteral("openFolder %1 %2").arg(a.page).arg(a.index)); },
            [this](const TileAction& action) { calls_.append("run " + action.urlString); },
        });
    }
    // Qt Test runs this before each test function and each data row.
    void init()
    {
        // Comes before the new fake is installed, so the centre drops its entries, and the
        // handlers in them, while the service that granted the keys is still in place.
        unregisterEverything();
        auto keys = std::make_unique<platform::FakeHotKeys>();
        keys_ = keys.get();
        platform::installService<platform::HotKeys>(std::move(keys));
        auto buttons = std::make_unique<platform::FakeMouseButtons>();
        buttons_ = buttons.get();
        platform::installService<platform::MouseButtons>(std::move(buttons));
        // An empty configuration clears the buttons left by the previous test, now against the new
        // fake.
        MouseTrigger::shared().configure({});
        auto& settings = DeckSettings::shared();
        settings.setOrbitShortcut(std::nullopt);
        settings.setFullScreenShortcut(std::nullopt);
        settings.setOrbitMouseButton(0);
        settings.setSummonMouseButton(0);
        // Settings changes are delivered on a later turn, and the subscription made in
        // settingsChangesReapply() may still be alive. Delivering them now, before calls_ is
        // cleared, keeps them out of the test that follows.
        QCoreApplication::processEvents();
        calls_.clear();
    }
    void cleanupTestCase()
    {
        unregisterEverything();
        // The callbacks capture this, so they have to go before the test object does.
        DeckHotKeys::setActions({});
    }

    // --- Mapping onto X ---

    void keycodes_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<int>("xKeycode");  // 0: none
        // Key code 0 is a real key, so it can't mean "no key" on the portable side. X keycodes
        // start at 8, which leaves 0 free to stand for "none" in the expected column.
        QTest::newRow("A") << 0u << 38;
        QTest::newRow("S") << 1u << 39;
        QTest::newRow("Z") << 6u << 52;
        QTest::newRow("Q") << 12u << 24;
        QTest::newRow("O") << keyO << 32;
        QTest::newRow("0") << 29u << 19;
        QTest::newRow("-") << 27u << 20;
        QTest::newRow("=") << 24u << 21;
        QTest::newRow("`") << 50u << 49;
        QTest::newRow("\\") << 42u << 51;
        QTest::newRow("/") << 44u << 61;
        QTest::newRow("ISO extra key") << 10u << 94;
        QTest::newRow("Return") << 36u << 36;
        QTest::newRow("Tab") << 48u << 23;
        QTest::newRow("Space") << space << 65;
        QTest::newRow("Delete") << 51u << 22;
        QTest::newRow("Escape") << 53u << 9;
        QTest::newRow("Forward Delete") << 117u << 119;
        QTest::newRow("Left") << 123u << 113;
        QTest::newRow("Up") << 126u << 111;
        QTest::newRow("Page Down") << 121u << 117;
        QTest::newRow("F1") << 122u << 67;
        QTest::newRow("F5") << 96u << 71;
        QTest::newRow("F11") << 103u << 95;
        QTest::newRow("F13") << 105u << 191;
        QTest::newRow("F20") << 90u << 198;
        QTest::newRow("keypad 0") << 82u << 90;
        QTest::newRow("keypad enter") << 76u << 104;
        // Inside the table's range but without a key: a gap must give an empty result, not some
        // default keycode.
        QTest::newRow("no key 52") << 52u << 0;
        // The first code past the 128 table entries. Together with the largest 32-bit value it
        // checks that the range is tested before the table is read.
        QTest::newRow("beyond the table") << 128u << 0;
        QTest::newRow("huge") << 0xFFFFFFFFu << 0;
    }
    void keycodes()
    {
        QFETCH(quint32, keyCode);
        QFETCH(int, xKeycode);
        const auto mapped = platform::x11::keycodeFor(keyCode);
        QCOMPARE(mapped.value_or(0), unsigned(xKeycode));
    }

    // X numbers the top row 1 to 9 as keycodes 10 to 18 in sequence. The portable codes are not in
    // sequence, 5 being 23 and 6 being 22, so the mapping has to go through a table and not an
    // offset.
    void digitKeysAreTheTopRow()
    {
        const auto& digits = KeyCombo::tileDigitKeyCodes();
        for (int n = 0; n < 9; ++n)
            QCOMPARE(platform::x11::keycodeFor(digits[n]).value_or(0), unsigned(10 + n));
    }

    // Two portable codes on one X keycode would make the second grab collide with the first, so
    // the mapping must be one to one for the keys that have names.
    void everyNamedKeyHasItsOwnPlace()
    {
        // Whatever the recorder can name can be grabbed, and no two keys share a place.
        QHash<unsigned, quint32> seen;
        for (quint32 code = 0; code < 128; ++code) {
            // display() falls back to "Key N" for a code it has no name for; those codes are
            // skipped because they need no mapping.
            if (KeyCombo{code, 0}.display() == QStringLiteral("Key %1").arg(code))
                continue;
            const auto mapped = platform::x11::keycodeFor(code);
            QVERIFY2(mapped, qPrintable(QStringLiteral("key code %1").arg(code)));
            QVERIFY2(!seen.contains(*mapped), qPrintable(QStringLiteral("%1 and %2").arg(code).arg(seen.value(*mapped))));
            // Keyed by X keycode and holding the portable code, so a clash can report both codes
            // involved.
            seen.insert(*mapped, code);
        }
        // Guards against a loop that skips too much and passes without checking anything. Naming
        // another key changes this number, and that key then needs a mapping too.
        QCOMPARE(seen.size(), 81);
    }

    void modifierMasks_data()
    {
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<unsigned>("mask");
        QTest::newRow("none") << 0u << 0u;
        QTest::newRow("command is Super") << 0x100u << unsigned(1 << 6);
        QTest::newRow("shift") << 0x200u << 1u;
        QTest::newRow("option is Alt") << 0x800u << unsigned(1 << 3);
        QTest::newRow("control") << 0x1000u << unsigned(1 << 2);
        // 0x1A00 is 0x1000 + 0x800 + 0x200, which becomes 4 + 8 + 1 = 13 in X.
        QTest::newRow("control option shift") << 0x1A00u << unsigned(1 | 4 | 8);
        // 0x405FF contains 0x100 but none of 0x200, 0x800 and 0x1000, so command alone survives
        // and the mask is 64.
        QTest::newRow("unknown bits ignored") << 0x405FFu << unsigned(1 << 6);
    }
    void modifierMasks()
    {
        QFETCH(quint32, modifiers);
        QFETCH(unsigned, mask);
        QCOMPARE(platform::x11::modifierMaskFor(modifiers), mask);
        // The mask must lie within the relevant modifiers. A bit outside them could never compare
        // equal to a key state that has been cut down to those modifiers.
        QCOMPARE(platform::x11::modifierMaskFor(modifiers) & ~platform::x11::relevantModifierMask(), 0u);
    }

    // Portable numbers count from 0 and X buttons from 1, with 4 to 7 taken by scrolling. Back,
    // forward and the sixth button are therefore shifted by five: 3 becomes 8, 4 becomes 9 and 5
    // becomes 10. Left and right have no mapping, so they can't be taken from the desktop.
    void buttons_data()
    {
        QTest::addColumn<qint64>("button");
        QTest::addColumn<int>("xButton");  // 0: none
        QTest::newRow("left") << qint64(0) << 0;
        QTest::newRow("right") << qint64(1) << 0;
        QTest::newRow("middle") << qint64(2) << 2;
        QTest::newRow("back") << qint64(3) << 8;
        QTest::newRow("forward") << qint64(4) << 9;
        QTest::newRow("sixth") << qint64(5) << 10;
        QTest::newRow("negative") << qint64(-3) << 0;
        QTest::newRow("huge") << (qint64(1) << 40) << 0;
    }
    void buttons()
    {
        QFETCH(qint64, button);
        QFETCH(int, xButton);
        const auto mapped = platform::x11::buttonFor(button);
        QCOMPARE(mapped.value_or(0), unsigned(xButton));
        // A button that can be grabbed must translate back to the same number, or its press would
        // be looked up under another one.
        if (mapped)
            QCOMPARE(platform::x11::buttonNumberFor(*mapped).value_or(-1), button);
    }

    // X button 1 is left, 3 is right and 4 to 7 are the scroll directions. The reverse mapping
    // refuses them as well, so an event for one of them can't be taken for a configured button.
    void scrollAndMainButtonsAreNeverReported()
    {
        for (unsigned x : {1u, 3u, 4u, 5u, 6u, 7u})
            QVERIFY(!platform::x11::buttonNumberFor(x));
    }

    void withoutAnXServerNothingIsAvailable()
    {
        const QByteArray display = qgetenv("DISPLAY");
        // Without DISPLAY no X connection can be opened, but both services are still created and
        // must answer each call without one.
        qunsetenv("DISPLAY");
        auto keys = platform::HotKeys::createDefault();
        auto mouse = platform::MouseButtons::createDefault();
        QVERIFY(!keys->isAvailable());
        // notAvailable is a result of its own, distinct from a combination that another program
        // holds.
        QCOMPARE(keys->grab(100, space, controlOption), platform::HotKeys::Grab::notAvailable);
        keys->release(100);
        QVERIFY(!mouse->swallow({2}));
        QVERIFY(!mouse->observe({2}));
        mouse->stop();
        // Replaces the fake, so the centre is now exercised over a real but unusable service:
        // registering fails and availability is passed through.
        platform::installService<platform::HotKeys>(std::move(keys));
        QVERIFY(!HotKeyCenter::shared().register_(100, space, controlOption, [] {}));
        QVERIFY(!HotKeyCenter::shared().isAvailable());
        // Put back only if it was set. Writing the null value would create an empty variable where
        // there was none.
        if (!display.isNull())
            qputenv("DISPLAY", display);
    }

    // --- The registry ---

    void registeredKeyRunsOnALaterTurn()
    {
        int runs = 0;
        QVERIFY(HotKeyCenter::shared().register_(7000, keyF, 0x100, [&] { ++runs; }));
        QVERIFY(keys_->press(keyF, 0x100));
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
    }

    void refusedOrUnavailableKeyStoresNothing_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("held by another program") << true;
        QTest::newRow("no desktop") << false;
    }
    // Both causes of failure must look the same to the caller: register_() returns false and the
    // id stays unknown.
    void refusedOrUnavailableKeyStoresNothing()
    {
        QFETCH(bool, available);
        keys_->setAvailable(available);
        keys_->takeElsewhere(keyF, 0x100);
        QCOMPARE(HotKeyCenter::shared().isAvailable(), available);
        QVERIFY(!HotKeyCenter::shared().register_(7000, keyF, 0x100, [] {}));
        QVERIFY(!HotKeyCenter::shared().isRegistered(7000));
        HotKeyCenter::shared().unregister(7000);
        // Unregistering the unknown id must not reach the service, which never granted a key under
        // it.
        QVERIFY(keys_->releaseCalls().isEmpty());
    }

    // Registering an id again must secure the new combination before giving up the old one.
    // Releasing first would leave the id with no key at all when the new grab is refused, as it is
    // here for keyO.
    void failedReRegistrationKeepsTheEarlierKey()
    {
        QList<int> runs;
        QVERIFY(HotKeyCenter::shared().register_(7000, keyF, 0x100, [&] { runs.append(1); }));
        keys_->takeElsewhere(keyO, 0x100);
        QVERIFY(!HotKeyCenter::shared().register_(7000, keyO, 0x100, [&] { runs.append(2); }));
        QVERIFY(keys_->press(keyF, 0x100));
        QTRY_COMPARE(runs, QList<int>{1});
        // A successful one replaces key and handler.
        QVERIFY(HotKeyCenter::shared().register_(7000, space, 0x100, [&] { runs.append(3); }));
        // The old combination has been let go, so the fake finds no holder for it and press()
        // returns false.
        QVERIFY(!keys_->press(keyF, 0x100));
        QVERIFY(keys_->press(space, 0x100));
        QTRY_COMPARE(runs, (QList<int>{1, 3}));
    }

    // A press that is already queued must be dropped when its id is unregistered. Handlers may
    // refer to things that end with the registration, like the local counter here, so a late call
    // would touch memory that is gone.
    void unregisterDropsAPendingPress()
    {
        int runs = 0;
        QVERIFY(HotKeyCenter::shared().register_(7000, keyF, 0x100, [&] { ++runs; }));
        QVERIFY(keys_->press(keyF, 0x100));
        HotKeyCenter::shared().unregister(7000);
        QVERIFY(!keys_->holds(7000));
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        // An event for an unknown id can still arrive from the service and has to be ignored.
        keys_->pressId(4242);  // an id nobody registered
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }

    // --- The deck's keys ---

    void registerAllTakesToggleAndDigits()
    {
        DeckHotKeys::registerAll();
        // Compared as sets, since the order of the grabs doesn't matter here.
        QCOMPARE(QSet<quint32>(keys_->held().keyBegin(), keys_->held().keyEnd()), QSet<quint32>(deckIds.begin(), deckIds.end()));
        QCOMPARE(keys_->held().value(100), (platform::FakeHotKeys::Combo{space, controlOption}));
        // Slots 5 and 6 have key codes 23 and 22: the ids follow the digits on the keys, and the
        // codes come from the digit table.
        QCOMPARE(keys_->held().value(5), (platform::FakeHotKeys::Combo{23, controlOption}));
        QCOMPARE(keys_->held().value(6), (platform::FakeHotKeys::Combo{22, controlOption}));
        QVERIFY(keys_->press(space, controlOption));
        QTRY_COMPARE(calls_, QList<QString>{"toggle"});
    }

    // One refused key must not stop the rest. Index 2 is the digit 3, so id 3 is missing while 4
    // and the toggle are still registered.
    void registerAllSkipsKeysHeldElsewhere()
    {
        keys_->takeElsewhere(KeyCombo::tileDigitKeyCodes()[2], controlOption);
        DeckHotKeys::registerAll();
        QVERIFY(!keys_->holds(3));
        QVERIFY(keys_->holds(4));
        QVERIFY(keys_->holds(100));
        // unavailable() reports refused pop-out shortcuts, not the deck's fixed keys, so a lost
        // digit key doesn't appear in it.
        QVERIFY(DeckHotKeys::unavailable().isEmpty());
    }

    // A shortcut is unavailable only when it is both set and taken. The first and last rows have
    // combinations taken for shortcuts that are unset, and these must not be reported.
    void popOutShortcuts_data()
    {
        QTest::addColumn<bool>("orbitSet");
        QTest::addColumn<bool>("fullScreenSet");
        QTest::addColumn<bool>("orbitTaken");
        QTest::addColumn<bool>("fullScreenTaken");
        QTest::addColumn<QList<quint32>>("unavailable");
        QTest::newRow("none set") << false << false << true << true << QList<quint32>{};
        QTest::newRow("both free") << true << true << false << false << QList<quint32>{};
        QTest::newRow("orbit taken") << true << true << true << false << QList<quint32>{300};
        QTest::newRow("both taken") << true << true << true << true << QList<quint32>{300, 301};
        QTest::newRow("full screen taken, orbit unset") << false << true << true << true << QList<quint32>{301};
    }
    void popOutShortcuts()
    {
        QFETCH(bool, orbitSet);
        QFETCH(bool, fullScreenSet);
        QFETCH(bool, orbitTaken);
        QFETCH(bool, fullScreenTaken);
        QFETCH(QList<quint32>, unavailable);
        const KeyCombo orbit{keyO, controlOption};
        // 0x1100 is control 0x1000 plus command 0x100, so the two pop-outs differ in key and in
        // modifiers.
        const KeyCombo fullScreen{keyF, 0x1100};
        if (orbitTaken)
            keys_->takeElsewhere(orbit.keyCode, orbit.modifiers);
        if (fullScreenTaken)
            keys_->takeElsewhere(fullScreen.keyCode, fullScreen.modifiers);
        auto& settings = DeckSettings::shared();
        settings.setOrbitShortcut(orbitSet ? std::optional(orbit) : std::nullopt);
        settings.setFullScreenShortcut(fullScreenSet ? std::optional(fullScreen) : std::nullopt);
        DeckHotKeys::applyPopOutShortcuts();
        QCOMPARE(DeckHotKeys::unavailable(), QSet<quint32>(unavailable.begin(), unavailable.end()));
        QCOMPARE(keys_->holds(300), orbitSet && !orbitTaken);
        QCOMPARE(keys_->holds(301), fullScreenSet && !fullScreenTaken);
        // Both are pressed in each row and the results ignored: a combination the deck doesn't
        // hold simply leads to no action. The queued handlers run in the order of the presses,
        // orbit before full screen.
        keys_->press(orbit.keyCode, orbit.modifiers);
        keys_->press(fullScreen.keyCode, fullScreen.modifiers);
        QList<QString> expected;
        if (orbitSet && !orbitTaken)
            expected << "popOut orbit";
        if (fullScreenSet && !fullScreenTaken)
            expected << "popOut fullScreen";
        QCoreApplication::processEvents();
        QCOMPARE(calls_, expected);
    }

    // The unavailable set must be worked out afresh on each apply. If refusals were only added,
    // 300 would stay in it after its shortcut had been cleared.
    void clearingATakenShortcutEmptiesUnavailable()
    {
        keys_->takeElsewhere(keyO, controlOption);
        DeckSettings::shared().setOrbitShortcut(KeyCombo{keyO, controlOption});
        DeckHotKeys::applyPopOutShortcuts();
        QCOMPARE(DeckHotKeys::unavailable(), QSet<quint32>{300});
        DeckSettings::shared().setOrbitShortcut(std::nullopt);
        DeckHotKeys::applyPopOutShortcuts();
        QVERIFY(DeckHotKeys::unavailable().isEmpty());
        QVERIFY(!keys_->holds(300));
    }

    void sameShortcutForBothPopOuts()
    {
        // Our own second grab of one combination is refused like any other program's.
        DeckSettings::shared().setOrbitShortcut(KeyCombo{keyO, controlOption});
        DeckSettings::shared().setFullScreenShortcut(KeyCombo{keyO, controlOption});
        DeckHotKeys::applyPopOutShortcuts();
        // The orbit is registered first and gets the key, so full screen is the one refused and
        // reported.
        QVERIFY(keys_->holds(300));
        QCOMPARE(DeckHotKeys::unavailable(), QSet<quint32>{301});
    }

    // While a shortcut is being recorded, the deck's combinations must be free so that the
    // recorder can receive them. Escape, registered here under id 200, isn't the deck's and has to
    // keep working.
    void suspendFreesDeckKeysButNotEscape()
    {
        DeckHotKeys::registerAll();
        DeckSettings::shared().setOrbitShortcut(KeyCombo{keyO, controlOption});
        DeckSettings::shared().setFullScreenShortcut(KeyCombo{keyF, 0x1100});
        DeckHotKeys::applyPopOutShortcuts();
        QVERIFY(HotKeyCenter::shared().register_(200, 53, 0, [this] { calls_.append("escape"); }));
        // Clears the log so that the list below contains just the releases made by the suspension.
        keys_->clearCalls();
        DeckHotKeys::suspendForRecording();
        QCOMPARE(keys_->releaseCalls(), (QList<quint32>{100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 300, 301}));
        QCOMPARE(QList<quint32>(keys_->held().keyBegin(), keys_->held().keyEnd()), QList<quint32>{200});
        QVERIFY(!keys_->press(space, controlOption));
        QVERIFY(!keys_->press(KeyCombo::tileDigitKeyCodes()[0], controlOption));
        QVERIFY(keys_->press(53, 0));
        QTRY_COMPARE(calls_, QList<QString>{"escape"});
        // Recording ends: everything comes back.
        DeckHotKeys::registerAll();
        DeckHotKeys::applyPopOutShortcuts();
        // The toggle, nine digits, two pop-outs and escape make 13. Escape was never released, so
        // the two calls above restore the other 12.
        QCOMPARE(keys_->held().size(), 13);
    }

    void settingsChangesReapply()
    {
        DeckHotKeys::startPopOutTriggers();
        // Both mouse buttons are 0 after init(), meaning none is chosen, so there is nothing to
        // watch for.
        QCOMPARE(buttons_->state(), platform::FakeMouseButtons::State::off);
        keys_->clearCalls();
        // Subscribing applies nothing a second time.
        QCoreApplication::processEvents();
        QVERIFY(keys_->grabCalls().isEmpty());
        DeckSettings::shared().setOrbitMouseButton(3);
        QVERIFY(keys_->grabCalls().isEmpty());  // delivered on a later turn
        QTRY_COMPARE(buttons_->state(), platform::FakeMouseButtons::State::swallowing);
        QCOMPARE(buttons_->buttons(), QSet<qint64>{3});
        // Applying the shortcuts again with none registered must not send releases for ids that
        // were never granted.
        QCOMPARE(keys_->releaseCalls(), QList<quint32>{});  // no pop-out keys were set
        DeckSettings::shared().setOrbitShortcut(KeyCombo{keyO, controlOption});
        QTRY_VERIFY(keys_->holds(300));
        keys_->clearCalls();
        // Every change of one of the four settings re-registers the shortcuts.
        DeckSettings::shared().setSummonMouseButton(2);
        // Changing a mouse button also grabs the orbit key again, because one apply step covers
        // all four settings.
        QTRY_COMPARE(keys_->grabCalls(), QList<quint32>{300});
        QCOMPARE(buttons_->buttons(), (QSet<qint64>{2, 3}));
        // Starting again replaces the subscription rather than adding one.
        DeckHotKeys::startPopOutTriggers();
        // Clears the log after the restart, so that the grabs counted below come from the settings
        // change alone.
        keys_->clearCalls();
        DeckSettings::shared().setSummonMouseButton(4);
        QTRY_COMPARE(keys_->grabCalls(), QList<quint32>{300});
        // QTRY_COMPARE stops as soon as the first grab shows up. This extra turn gives a leftover
        // second subscription time to act, which would turn the list into 300, 300.
        QCoreApplication::processEvents();
        QCOMPARE(keys_->grabCalls(), QList<quint32>{300});
    }

    // The index counts from 0 within the current page. Nine slots make 8 the last valid index, and
    // both 9 and -1 must be ignored rather than read outside the page.
    void fireTileRunsTheCurrentPagesSlot_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<QString>>("expected");
        QTest::newRow("first") << 0 << QList<QString>{"run https://one.example"};
        QTest::newRow("empty slot") << 1 << QList<QString>{};
        QTest::newRow("folder opens") << 2 << QList<QString>{"openFolder 1 2"};
        QTest::newRow("ninth") << 8 << QList<QString>{"run https://nine.example"};
        QTest::newRow("past the page") << 9 << QList<QString>{};
        QTest::newRow("negative") << -1 << QList<QString>{};
    }
    void fireTileRunsTheCurrentPagesSlot()
    {
        QFETCH(int, index);
        QFETCH(QList<QString>, expected);
        auto& store = TileStore::shared();
        Page other(9);
        // Fills the same slot on the page that isn't current, so reading the wrong page would show
        // up as other.example.
        other[0] = Tile({}, {}, TileAction::openURL("https://other.example"));
        Page current(9);
        current[0] = Tile({}, {}, TileAction::openURL("https://one.example"));
        current[2] = Tile({}, {}, TileAction::folder({Tile({}, {}, TileAction::openURL("https://inside.example"))}));
        current[8] = Tile({}, {}, TileAction::openURL("https://nine.example"));
        // One name entry for each page, here both unnamed; the tests that set up pages keep the
        // two lists equal in length.
        store.setPageNames({std::nullopt, std::nullopt});
        store.setPages({other, current});
        store.setCurrentPage(1);
        // Called directly, fireTile() acts at once, so the log is compared without running the
        // event loop. The delay seen with real keys comes from the hot-key centre.
        DeckHotKeys::fireTile(index);
        QCOMPARE(calls_, expected);
    }

    void digitKeysRunTheirSlots()
    {
        auto& store = TileStore::shared();
        Page page(9);
        page[2] = Tile({}, {}, TileAction::openURL("https://three.example"));
        store.setPageNames({std::nullopt});
        store.setPages({page});
        store.setCurrentPage(0);
        DeckHotKeys::registerAll();
        // Index 2 of the digit table is id 3, which fires slot 2. The next key maps to empty slot
        // 3: its press is accepted, since the key is held, but it logs nothing.
        QVERIFY(keys_->press(KeyCombo::tileDigitKeyCodes()[2], controlOption));
        QVERIFY(keys_->press(KeyCombo::tileDigitKeyCodes()[3], controlOption));  // empty
        QCOMPARE(calls_, QList<QString>{});  // not inside the key event
        QTRY_COMPARE(calls_, QList<QString>{"run https://three.example"});
        // The page is read when the key is pressed, not when it was registered.
        Page next(9);
        next[2] = Tile({}, {}, TileAction::openURL("https://next.example"));
        store.setPageNames({std::nullopt, std::nullopt});
        store.setPages({page, next});
        store.setCurrentPage(1);
        // registerAll() has not been called again since the page changed, so the handler can't
        // have kept the earlier tile.
        QVERIFY(keys_->press(KeyCombo::tileDigitKeyCodes()[2], controlOption));
        QTRY_COMPARE(calls_, (QList<QString>{"run https://three.example", "run https://next.example"}));
    }

    void mouseButtonsFromSettings_data()
    {
        QTest::addColumn<int>("summon");
        QTest::addColumn<int>("orbit");
        QTest::addColumn<qint64>("pressed");
        QTest::addColumn<QList<QString>>("expected");
        QTest::newRow("none") << 0 << 0 << qint64(2) << QList<QString>{};
        // The values 1 and 1 are stored in the settings but must not be acted on, or ordinary
        // right-clicks would be taken away from the desktop.
        QTest::newRow("left and right never") << 1 << 1 << qint64(1) << QList<QString>{};
        QTest::newRow("summon middle") << 2 << 0 << qint64(2) << QList<QString>{"toggle"};
        QTest::newRow("orbit back") << 2 << 3 << qint64(3) << QList<QString>{"popOut orbit"};
        // One button can't do both jobs, so the orbit wins over the summon and the press must not
        // toggle the deck as well.
        QTest::newRow("same button pops out the orbit") << 4 << 4 << qint64(4) << QList<QString>{"popOut orbit"};
    }
    void mouseButtonsFromSettings()
    {
        QFETCH(int, summon);
        QFETCH(int, orbit);
        QFETCH(qint64, pressed);
        QFETCH(QList<QString>, expected);
        DeckSettings::shared().setSummonMouseButton(summon);
        DeckSettings::shared().setOrbitMouseButton(orbit);
        // Applied by hand, so the rows don't depend on a settings subscription being active.
        DeckHotKeys::applyMouseButtons();
        buttons_->press(pressed);
        QCoreApplication::processEvents();
        QCOMPARE(calls_, expected);
    }
};

// Creates a GUI application when Qt Gui or Widgets is linked, so a machine without a display needs
// a platform plugin such as offscreen.
QTEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
