/*
 * Tests how a key press is judged while a shortcut is being recorded, first through decide with
 * plain values and then by sending key events to live ShortcutRecorder widgets. A recorder reads
 * and writes DeckSettings through a Binding of three functions, and the fake hot key service tells
 * which of the deck's global keys are held at that moment. Starting a recording releases the
 * deck's keys and ending it registers them again. The fake has to be installed before registerAll
 * runs, so that the registrations reach it.
 */
#include "actions/DeckHotKeys.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeHotKeys.h"
#include "settings/ShortcutRecorder.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Test data columns keep their values through Qt's meta-type system, so the enum is declared to
// it.
Q_DECLARE_METATYPE(ShortcutRecorder::Verdict)

namespace {

// Not owned: the installed service owns the fake. The tests ask it which ids are held and make it
// treat combinations as taken.
platform::FakeHotKeys* hotKeys = nullptr;
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

// X keycodes (evdev + 8) of the keys the tests press.
constexpr quint32 xO = 32, xP = 33, xA = 38, xF = 41, xSpace = 65, xFive = 14, xEscape = 9, xBackspace = 22;

// Sends the event straight to the target, so neither focus nor an active window is needed. It also
// sets the native scan code, from which the recorder gets the key: O arrives as 32 and is stored
// as 31.
void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
    QApplication::sendEvent(target, &event);
}

// The three functions read the recorder's own shortcut, write it, and read the sibling's. They
// fetch the settings when called, so a recorder sees changes made after it was built.
ShortcutRecorder::Binding orbitBinding()
{
    return {[] { return DeckSettings::shared().orbitShortcut(); },
            [](const std::optional<KeyCombo>& c) { DeckSettings::shared().setOrbitShortcut(c); },
            [] { return DeckSettings::shared().fullScreenShortcut(); }};
}

// The same binding with the two shortcuts swapped, so each recorder checks its key against the
// other's.
ShortcutRecorder::Binding fullScreenBinding()
{
    return {[] { return DeckSettings::shared().fullScreenShortcut(); },
            [](const std::optional<KeyCombo>& c) { DeckSettings::shared().setFullScreenShortcut(c); },
            [] { return DeckSettings::shared().orbitShortcut(); }};
}

}  // namespace

class RecorderTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        auto keys = std::make_unique<platform::FakeHotKeys>();
        hotKeys = keys.get();
        platform::installService<platform::HotKeys>(std::move(keys));
        DeckHotKeys::registerAll();
    }

    // Runs before each test function and each data row. A shortcut left over from an earlier test
    // would change the button's label or be refused as the sibling's.
    void init()
    {
        DeckSettings::shared().setOrbitShortcut(std::nullopt);
        DeckSettings::shared().setFullScreenShortcut(std::nullopt);
    }

    void decide_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<ShortcutRecorder::Verdict>("verdict");
        QTest::addColumn<QString>("message");
        using V = ShortcutRecorder::Verdict;
        const QString add = QStringLiteral("Add Super, Ctrl or Alt to the key.");
        const QString reserved = QStringLiteral("Ctrl+Alt+Space and Ctrl+Alt+1 to 9 already run the deck.");
        QTest::newRow("Ctrl+Alt+O") << 31u << ctrlAlt << V::store << QString();
        QTest::newRow("Shift+A") << 0u << Qt::KeyboardModifiers(Qt::ShiftModifier) << V::refuse << add;
        // Key code 0 is a real key, A, so zero cannot be used to mean that no key was pressed.
        QTest::newRow("A") << 0u << Qt::KeyboardModifiers() << V::refuse << add;
        QTest::newRow("Ctrl+Alt+Space") << 49u << ctrlAlt << V::refuse << reserved;
        QTest::newRow("Ctrl+Alt+5") << 23u << ctrlAlt << V::refuse << reserved;
        // Reserved combinations match on the exact modifiers: one more modifier makes Space free
        // to use.
        QTest::newRow("Ctrl+Alt+Shift+Space") << 49u << (ctrlAlt | Qt::ShiftModifier) << V::store << QString();
        // Code 3 with Ctrl+Alt is the sibling that decide() passes in, so this row depends on the
        // value set there.
        QTest::newRow("sibling Ctrl+Alt+F") << 3u << ctrlAlt << V::refuse << QStringLiteral("Full Screen already uses Ctrl+Alt+F.");
        QTest::newRow("Delete") << 51u << Qt::KeyboardModifiers() << V::clear << QString();
        QTest::newRow("Forward Delete") << 117u << Qt::KeyboardModifiers() << V::clear << QString();
        // Delete clears only when pressed alone. With Shift it is judged like any other key and
        // refused for want of a stronger modifier.
        QTest::newRow("Shift+Delete") << 51u << Qt::KeyboardModifiers(Qt::ShiftModifier) << V::refuse << add;
        QTest::newRow("Escape") << 53u << Qt::KeyboardModifiers() << V::cancel << QString();
        // Escape follows the same pattern: it cancels when bare, and with Super it is a shortcut
        // like any other.
        QTest::newRow("Super+Escape") << 53u << Qt::KeyboardModifiers(Qt::MetaModifier) << V::store << QString();
        // The keypad flag is dropped before the modifiers are compared, so this still counts as a
        // bare Escape.
        QTest::newRow("keypad flag does not count") << 53u << Qt::KeyboardModifiers(Qt::KeypadModifier) << V::cancel
                                                    << QString();
    }

    void decide()
    {
        QFETCH(quint32, keyCode);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(ShortcutRecorder::Verdict, verdict);
        QFETCH(QString, message);
        const KeyCombo sibling{3, KeyCombo::control | KeyCombo::option};
        const auto decision = ShortcutRecorder::decide(keyCode, modifiers, sibling, QStringLiteral("Full Screen"));
        QCOMPARE(decision.verdict, verdict);
        QCOMPARE(decision.message, message);
        // A combo comes with the store verdict only; refuse, clear and cancel carry none.
        QCOMPARE(decision.combo.has_value(), verdict == ShortcutRecorder::Verdict::store);
    }

    // Takes one recorder through refusals, a stored key, a cancel and a clear. Each recording
    // starts from what the one before it left in the settings.
    void recordsThroughTheKeyboard()
    {
        QWidget window;
        auto* recorder = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(recorder->label(), QStringLiteral("Record Shortcut"));
        QVERIFY(!recorder->clearButton()->isVisible());

        recorder->button()->click();
        QVERIFY(recorder->isRecording());
        QCOMPARE(recorder->button()->text(), QStringLiteral("Type a shortcut"));
        // The deck's keys are free while recording.
        QVERIFY(!hotKeys->holds(DeckHotKeys::toggleId));

        // A modifier alone and a key without a code change nothing.
        press(recorder, Qt::Key_Control, Qt::ControlModifier, 37);
        press(recorder, Qt::Key_unknown, ctrlAlt, 0);
        QVERIFY(recorder->isRecording());
        QCOMPARE(recorder->message(), QString());

        press(recorder, Qt::Key_A, Qt::ShiftModifier, xA);
        QCOMPARE(recorder->message(), QStringLiteral("Add Super, Ctrl or Alt to the key."));
        // A refusal leaves the recording open, so the user can try another key at once.
        QVERIFY(recorder->isRecording());
        press(recorder, Qt::Key_Space, ctrlAlt, xSpace);
        press(recorder, Qt::Key_5, ctrlAlt, xFive);
        QCOMPARE(recorder->message(), QStringLiteral("Ctrl+Alt+Space and Ctrl+Alt+1 to 9 already run the deck."));
        QVERIFY(!DeckSettings::shared().orbitShortcut());

        press(recorder, Qt::Key_O, ctrlAlt, xO);
        QVERIFY(!recorder->isRecording());
        // 0x1800 is Ctrl and Alt together in KeyCombo's own modifier bits, and 31 is its code for
        // O. Later tests use the same pair of bits.
        QCOMPARE(DeckSettings::shared().orbitShortcut(), (KeyCombo{31, 0x1800}));
        QCOMPARE(recorder->button()->text(), QStringLiteral("Ctrl+Alt+O"));
        // The end of the recording brings back the deck's own key and also registers the newly
        // stored one.
        QVERIFY(hotKeys->holds(DeckHotKeys::toggleId));
        QVERIFY(hotKeys->holds(DeckHotKeys::orbitId));
        // The refusal stays until the next recording starts.
        QCOMPARE(recorder->message(), QStringLiteral("Ctrl+Alt+Space and Ctrl+Alt+1 to 9 already run the deck."));
        QVERIFY(recorder->clearButton()->isVisible());

        recorder->button()->click();
        QCOMPARE(recorder->message(), QString());
        // The clear button stays hidden during a recording even though a shortcut is stored.
        QVERIFY(!recorder->clearButton()->isVisible());
        press(recorder, Qt::Key_Escape, Qt::NoModifier, xEscape);
        QVERIFY(!recorder->isRecording());
        // Escape ended the recording without touching the stored shortcut.
        QCOMPARE(DeckSettings::shared().orbitShortcut(), (KeyCombo{31, 0x1800}));

        recorder->button()->click();
        press(recorder, Qt::Key_Backspace, Qt::NoModifier, xBackspace);
        QVERIFY(!recorder->isRecording());
        QVERIFY(!DeckSettings::shared().orbitShortcut());
        QCOMPARE(recorder->button()->text(), QStringLiteral("Record Shortcut"));
    }

    // A combination held by another application is still written to the settings; the failed
    // registration only shows up as a message. The user's choice is therefore kept.
    void takenElsewhereIsStoredAndReported()
    {
        hotKeys->takeElsewhere(35, 0x1800);
        QWidget window;
        auto* recorder = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId, &window);
        window.show();
        recorder->start();
        press(recorder, Qt::Key_P, ctrlAlt, xP);
        QCOMPARE(DeckSettings::shared().orbitShortcut(), (KeyCombo{35, 0x1800}));
        QCOMPARE(recorder->message(), QStringLiteral("Another app already uses Ctrl+Alt+P."));
        // The fake serves the whole test class, so the combination is given back for the tests
        // that follow.
        hotKeys->freeElsewhere(35, 0x1800);
    }

    void siblingIsRefused()
    {
        DeckSettings::shared().setFullScreenShortcut(KeyCombo{3, 0x1800});
        QWidget window;
        auto* recorder = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId, &window);
        window.show();
        recorder->start();
        press(recorder, Qt::Key_F, ctrlAlt, xF);
        QVERIFY(recorder->isRecording());
        QCOMPARE(recorder->message(), QStringLiteral("Full Screen already uses Ctrl+Alt+F."));
        // The refusal left the recorder recording, so it is ended here before the window is
        // destroyed.
        recorder->stop();
    }

    void secondRecorderStopsTheFirst()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId);
        auto* second = new ShortcutRecorder(fullScreenBinding(), QStringLiteral("Orbit"), DeckHotKeys::fullScreenId);
        // The recorders are created without a parent; adding them to the layout makes the window
        // their parent and owner.
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        first->start();
        second->start();
        QVERIFY(!first->isRecording());
        QVERIFY(second->isRecording());
        // The first recorder's stop must not leave the deck's keys registered, because the second
        // is already recording.
        QVERIFY(!hotKeys->holds(DeckHotKeys::toggleId));
        press(second, Qt::Key_O, ctrlAlt, xO);
        QCOMPARE(DeckSettings::shared().fullScreenShortcut(), (KeyCombo{31, 0x1800}));
        QVERIFY(!DeckSettings::shared().orbitShortcut());
    }

    void recordingEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another window takes the focus") << "focus";
        QTest::newRow("the view hides") << "hide";
        QTest::newRow("a window closes") << "close";
    }

    // Whichever way the recorder loses the user's attention, the recording has to end and the
    // deck's keys have to come back; otherwise they would stay dead.
    void recordingEnds()
    {
        QFETCH(QString, how);
        QWidget window;
        auto* recorder = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId, &window);
        window.show();
        window.activateWindow();
        // The window must be active first, or there would be no focus for the other window to
        // take.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        recorder->start();
        // Declared outside the branches so that it is still open, and still holds the focus, while
        // the check below polls.
        QWidget other;
        if (how == QLatin1String("focus")) {
            other.show();
            other.activateWindow();
        } else if (how == QLatin1String("hide")) {
            recorder->hide();
        } else {
            window.close();
        }
        QTRY_VERIFY(!recorder->isRecording());
        QVERIFY(hotKeys->holds(DeckHotKeys::toggleId));
    }

    void applicationShortcutsDoNotFireWhileRecording()
    {
        QWidget window;
        auto* recorder = new ShortcutRecorder(orbitBinding(), QStringLiteral("Full Screen"), DeckHotKeys::orbitId, &window);
        auto* closeAction = new QAction(&window);
        closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        window.addAction(closeAction);
        connect(closeAction, &QAction::triggered, &window, &QWidget::close);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        recorder->start();
        // keyClick goes through Qt's shortcut handling, which press() skips, so without the
        // recorder's protection this would trigger closeAction and close the window.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(window.isVisible());
        QVERIFY(recorder->isRecording());
        recorder->stop();
        // The same key closes the window once the recording is over, which proves that the
        // shortcut was live and only held back before.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(RecorderTest)
#include "tst_recorder.moc"
