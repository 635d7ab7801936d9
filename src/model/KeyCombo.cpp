/*
 * A key press becomes a combo by translating Qt's modifier flags into the portable bits while the
 * key code passes through unchanged. From there a combo is turned into display text through a
 * table of key names, compared with the fixed hot keys, or written as JSON. Decoding runs the
 * other way, from text to object to two checked integers, and yields nothing as soon as one stage
 * fails.
 */
#include "model/KeyCombo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace {

constexpr quint32 kSpace = 49;

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid for iterators taken in separate calls.
const QHash<quint32, QString>& keyNames()
{
    static const QHash<quint32, QString> names = [] {
        struct Pair {
            quint32 code;
            const char* name;
        };
        static constexpr Pair pairs[] = {
            {0, "A"}, {11, "B"}, {8, "C"}, {2, "D"}, {14, "E"}, {3, "F"}, {5, "G"}, {4, "H"},
            {34, "I"}, {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"},
            {35, "P"}, {12, "Q"}, {15, "R"}, {1, "S"}, {17, "T"}, {32, "U"}, {9, "V"},
            {13, "W"}, {7, "X"}, {16, "Y"}, {6, "Z"},
            {29, "0"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"}, {22, "6"},
            {26, "7"}, {28, "8"}, {25, "9"},
            {27, "-"}, {24, "="}, {33, "["}, {30, "]"}, {42, "\\"}, {41, ";"}, {39, "'"},
            {43, ","}, {47, "."}, {44, "/"}, {50, "`"},
            {kSpace, "Space"}, {36, "Return"}, {48, "Tab"}, {51, "Backspace"}, {117, "Delete"},
            {53, "Escape"}, {123, "Left"}, {124, "Right"}, {126, "Up"}, {125, "Down"}, {115, "Home"},
            {119, "End"}, {116, "Page Up"}, {121, "Page Down"},
        };
        // The position gives the name: 122 is F1, 120 is F2 and the last, 90, is F20. Sorting the
        // codes would rename the keys.
        static constexpr quint32 functionKeys[] = {122, 120, 99,  118, 96,  97,  98,
                                                   100, 101, 109, 103, 111, 105, 107,
                                                   113, 106, 64,  79,  80,  90};
        QHash<quint32, QString> table;
        for (const Pair& p : pairs)
            table.insert(p.code, QString::fromUtf8(p.name));
        int number = 1;
        for (quint32 code : functionKeys)
            table.insert(code, QStringLiteral("F%1").arg(number++));
        return table;
    }();
    return names;
}

// JSON numbers arrive as doubles, so 49 passes while 49.5, -1 and 4294967296 are refused. The
// negated range test also refuses NaN, and it comes before the cast because converting an
// out-of-range double is undefined.
std::optional<quint32> unsigned32(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= 0.0 && d <= 4294967295.0) || std::floor(d) != d)
        return std::nullopt;
    return static_cast<quint32>(d);
}

}  // namespace

const QList<quint32>& KeyCombo::tileDigitKeyCodes()
{
    // Index i holds the digit i + 1. The codes are not ascending: 5 is 23 and 6 is 22, so the
    // order must be kept.
    static const QList<quint32> codes{18, 19, 20, 21, 23, 22, 26, 28, 25};
    return codes;
}

// Control and Alt together give 0x1000 | 0x800 = 0x1800. Shift is recorded but does not count as a
// sufficient modifier, and other Qt flags, such as the keypad one, are dropped.
std::optional<KeyCombo> KeyCombo::fromKeyPress(quint16 keyCode, Qt::KeyboardModifiers flags)
{
    quint32 bits = 0;
    if (flags & Qt::ControlModifier)
        bits |= control;
    if (flags & Qt::AltModifier)
        bits |= option;
    if (flags & Qt::ShiftModifier)
        bits |= shift;
    if (flags & Qt::MetaModifier)
        bits |= command;
    // A global shortcut needs at least one of command, control and option.
    if ((bits & (command | control | option)) == 0)
        return std::nullopt;
    return KeyCombo{keyCode, bits};
}

bool KeyCombo::isReserved() const
{
    // The comparison is exact: with Shift added the bits are 0x1A00, and the combo is not
    // reserved.
    if (modifiers != (control | option))
        return false;
    return keyCode == kSpace || tileDigitKeyCodes().contains(keyCode);
}

QString KeyCombo::display() const
{
    QString text;
    if (modifiers & control)
        text += QStringLiteral("Ctrl+");
    if (modifiers & option)
        text += QStringLiteral("Alt+");
    if (modifiers & shift)
        text += QStringLiteral("Shift+");
    if (modifiers & command)
        text += QStringLiteral("Super+");
    const auto name = keyNames().constFind(keyCode);
    if (name != keyNames().constEnd())
        text += *name;
    else
        text += QStringLiteral("Key %1").arg(keyCode);
    return text;
}

QJsonObject KeyCombo::toJsonObject() const
{
    // `QJsonValue` has no unsigned constructor; `qint64` holds the whole unsigned 32-bit range,
    // where `int` could turn large values negative, which decoding refuses.
    return QJsonObject{{QStringLiteral("keyCode"), qint64(keyCode)},
                       {QStringLiteral("modifiers"), qint64(modifiers)}};
}

// A missing member reads as undefined, which is not a number and so fails like a wrong type. Other
// members are ignored.
std::optional<KeyCombo> KeyCombo::fromJsonObject(const QJsonObject& object)
{
    const auto code = unsigned32(object.value(QStringLiteral("keyCode")));
    const auto mods = unsigned32(object.value(QStringLiteral("modifiers")));
    if (!code || !mods)
        return std::nullopt;
    return KeyCombo{*code, *mods};
}

QByteArray KeyCombo::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}

std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Valid JSON that is an array instead of an object is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJsonObject(doc.object());
}
