/*
 * Checks a key combination through its whole life: made from a key press, tested against the
 * reserved ones, shown as text, and written to and read from JSON. Most tests take their rows from
 * a _data slot, and where no combination may result the expected value is an empty optional.
 * Modifiers are a bit mask, and the rows fix its values: 0x100 for Meta, 0x200 for Shift, 0x800
 * for Alt and 0x1000 for Control. The named keys are counted by asking for the text of each code
 * from 0 to 255.
 */
#include "model/KeyCombo.h"

#include <QSet>
#include <QTest>

namespace QTest {
// QCOMPARE calls this to print both values when they differ. Qt Test frees the result with
// delete[], so it has to come from qstrdup and not point into a temporary. Modifiers are printed
// in hex, which lets the single bits be read off.
template <>
char* toString(const std::optional<KeyCombo>& combo)
{
    if (!combo)
        return qstrdup("none");
    return qstrdup(QByteArray("KeyCombo(" + QByteArray::number(combo->keyCode) + ", 0x"
                              + QByteArray::number(combo->modifiers, 16) + ")")
                       .constData());
}
}  // namespace QTest

class KeyComboTest : public QObject {
    Q_OBJECT

private slots:
    void fromKeyPress_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<std::optional<KeyCombo>>("expected");
        // A press gives no combination unless Control, Alt or Meta is held. Shift alone does not
        // count, and neither does the keypad flag.
        const std::optional<KeyCombo> none;
        QTest::newRow("bare key") << 31 << Qt::KeyboardModifiers() << none;
        QTest::newRow("shift and a letter") << 0 << Qt::KeyboardModifiers(Qt::ShiftModifier) << none;
        QTest::newRow("keypad flag alone") << 0 << Qt::KeyboardModifiers(Qt::KeypadModifier) << none;
        QTest::newRow("command and a letter")
            << 0 << Qt::KeyboardModifiers(Qt::MetaModifier) << std::optional(KeyCombo{0, 0x100});
        // 6144 is 0x1800, that is 0x1000 for Control plus 0x800 for Alt.
        QTest::newRow("control-option-O")
            << 31 << (Qt::ControlModifier | Qt::AltModifier) << std::optional(KeyCombo{31, 6144});
        // Shift adds 0x200 once another modifier is held: 0x1000 + 0x800 + 0x200 = 0x1A00.
        QTest::newRow("control-option-shift-Space")
            << 49 << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << std::optional(KeyCombo{49, 0x1A00});
        // The keypad flag leaves no bit in the mask, so only Alt's 0x800 remains.
        QTest::newRow("keypad flag ignored")
            << 83 << (Qt::AltModifier | Qt::KeypadModifier) << std::optional(KeyCombo{83, 0x800});
        // 0x1000 + 0x800 + 0x200 + 0x100 = 0x1B00.
        QTest::newRow("all four")
            << 96 << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)
            << std::optional(KeyCombo{96, 0x1B00});
    }

    void fromKeyPress()
    {
        QFETCH(int, keyCode);
        QFETCH(Qt::KeyboardModifiers, flags);
        QFETCH(std::optional<KeyCombo>, expected);
        // The column is an int because plain literals fill the rows; fromKeyPress takes the code
        // as 16 bits.
        QCOMPARE(KeyCombo::fromKeyPress(quint16(keyCode), flags), expected);
    }

    void reserved_data()
    {
        QTest::addColumn<uint>("keyCode");
        QTest::addColumn<uint>("modifiers");
        QTest::addColumn<bool>("reserved");
        // Reserved means exactly Control and Alt, together with Space or a digit from 1 to 9. The
        // digit 0, another modifier pair and an added Shift each make the combination free again,
        // as the later rows show.
        QTest::newRow("control-option-Space") << 49u << 0x1800u << true;
        QTest::newRow("control-option-1") << 18u << 0x1800u << true;
        QTest::newRow("control-option-5") << 23u << 0x1800u << true;
        QTest::newRow("control-option-9") << 25u << 0x1800u << true;
        QTest::newRow("control-option-0") << 29u << 0x1800u << false;
        QTest::newRow("command-option-1") << 18u << 0x900u << false;
        QTest::newRow("control-option-shift-1") << 18u << 0x1A00u << false;
        QTest::newRow("control-option-shift-Space") << 49u << 0x1A00u << false;
        QTest::newRow("control-option-O") << 31u << 0x1800u << false;
    }

    void reserved()
    {
        QFETCH(uint, keyCode);
        QFETCH(uint, modifiers);
        QFETCH(bool, reserved);
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma in the initializer would split the macro's argument in two.
        QCOMPARE((KeyCombo{keyCode, modifiers}.isReserved()), reserved);
    }

    void display_data()
    {
        QTest::addColumn<uint>("keyCode");
        QTest::addColumn<uint>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("control-option-Space") << 49u << 0x1800u << QStringLiteral("Ctrl+Alt+Space");
        QTest::newRow("control-option-shift-Space") << 49u << 0x1A00u << QStringLiteral("Ctrl+Alt+Shift+Space");
        // 0x300 is Shift 0x200 plus Meta 0x100. Names follow a fixed order, Ctrl, Alt, Shift,
        // Super, whatever the bit values are.
        QTest::newRow("command-shift-F5") << 96u << 0x300u << QStringLiteral("Shift+Super+F5");
        QTest::newRow("glyph order") << 0u << 0x1B00u << QStringLiteral("Ctrl+Alt+Shift+Super+A");
        // A code without a name is shown as "Key " and its decimal number. The count of named keys
        // below relies on that prefix.
        QTest::newRow("key without a name") << 10u << 0x1800u << QStringLiteral("Ctrl+Alt+Key 10");
        QTest::newRow("no modifiers") << 53u << 0u << QStringLiteral("Escape");
        QTest::newRow("return") << 36u << 0x100u << QStringLiteral("Super+Return");
        QTest::newRow("left arrow") << 123u << 0x1000u << QStringLiteral("Ctrl+Left");
        QTest::newRow("F1") << 122u << 0x100u << QStringLiteral("Super+F1");
        QTest::newRow("F20") << 90u << 0x100u << QStringLiteral("Super+F20");
        QTest::newRow("backslash") << 42u << 0x800u << QStringLiteral("Alt+\\");
        QTest::newRow("page down") << 121u << 0x800u << QStringLiteral("Alt+Page Down");
    }

    void display()
    {
        QFETCH(uint, keyCode);
        QFETCH(uint, modifiers);
        QFETCH(QString, text);
        QCOMPARE((KeyCombo{keyCode, modifiers}.display()), text);
    }

    // 61 listed keys and 20 function keys, none sharing a code or a name.
    void keyTableHasEightyOneDistinctKeys()
    {
        QSet<QString> names;
        int named = 0;
        for (quint32 code = 0; code < 256; ++code) {
            const QString text = KeyCombo{code, 0}.display();
            // Works only as long as no named key has a name that begins with "Key ".
            if (text.startsWith(QStringLiteral("Key ")))
                continue;
            ++named;
            names.insert(text);
        }
        // named counts codes and the set counts distinct texts. If two codes shared a name, the
        // first would still be 81 but the second only 80.
        QCOMPARE(named, 81);
        QCOMPARE(names.size(), 81);
    }

    void tileDigitKeyCodesNameTheDigits()
    {
        // Entry 0 belongs to digit 1 and entry 8 to digit 9, so a digit is looked up at digit - 1.
        // There is no entry for 0.
        QCOMPARE(KeyCombo::tileDigitKeyCodes().size(), 9);
        for (int digit = 1; digit <= 9; ++digit)
            QCOMPARE((KeyCombo{KeyCombo::tileDigitKeyCodes().at(digit - 1), 0}.display()), QString::number(digit));
    }

    void jsonRoundTrip()
    {
        const KeyCombo combo{31, 6144};
        // Compares the exact bytes: compact, keyCode before modifiers, and plain decimal numbers.
        QCOMPARE(combo.toJson(), QByteArray(R"({"keyCode":31,"modifiers":6144})"));
        QCOMPARE(KeyCombo::fromJson(combo.toJson()), std::optional(combo));
        // The largest 32-bit values must survive the round trip; reading them through a signed
        // 32-bit integer would lose them.
        const KeyCombo widest{0xFFFFFFFFu, 0xFFFFFFFFu};
        QCOMPARE(KeyCombo::fromJson(widest.toJson()), std::optional(widest));
    }

    void jsonDecode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<KeyCombo>>("expected");
        const std::optional<KeyCombo> none;
        // Order and unknown members do not matter when reading, but both known members must be
        // there as whole numbers from 0 to 4294967295. Otherwise there is no result at all, never
        // a half-filled one.
        QTest::newRow("members in either order") << QByteArray(R"({"modifiers":256,"keyCode":0})")
                                                 << std::optional(KeyCombo{0, 256});
        QTest::newRow("extra member ignored") << QByteArray(R"({"keyCode":1,"modifiers":2,"x":true})")
                                              << std::optional(KeyCombo{1, 2});
        QTest::newRow("missing modifiers") << QByteArray(R"({"keyCode":31})") << none;
        QTest::newRow("missing keyCode") << QByteArray(R"({"modifiers":6144})") << none;
        QTest::newRow("negative") << QByteArray(R"({"keyCode":-1,"modifiers":6144})") << none;
        // 4294967296 is 2 to the power of 32, one more than the field can hold. It must be refused
        // and not wrap round to 0.
        QTest::newRow("too wide") << QByteArray(R"({"keyCode":4294967296,"modifiers":6144})") << none;
        QTest::newRow("fraction") << QByteArray(R"({"keyCode":31.5,"modifiers":6144})") << none;
        QTest::newRow("text number") << QByteArray(R"({"keyCode":"31","modifiers":6144})") << none;
        QTest::newRow("null member") << QByteArray(R"({"keyCode":null,"modifiers":6144})") << none;
        QTest::newRow("array") << QByteArray(R"([31,6144])") << none;
        QTest::newRow("not JSON") << QByteArray("keyCode=31") << none;
        QTest::newRow("empty") << QByteArray() << none;
    }

    void jsonDecode()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<KeyCombo>, expected);
        QCOMPARE(KeyCombo::fromJson(data), expected);
    }

    void equalityNeedsBothFields()
    {
        QVERIFY((KeyCombo{31, 6144} == KeyCombo{31, 6144}));
        // 6656 is 0x1A00, so the two differ only in the Shift bit.
        QVERIFY((KeyCombo{31, 6144} != KeyCombo{31, 6656}));
        QVERIFY((KeyCombo{31, 6144} != KeyCombo{32, 6144}));
    }
};

QTEST_GUILESS_MAIN(KeyComboTest)
#include "tst_keycombo.moc"
