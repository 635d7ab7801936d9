#include "platform/linux/X11InputMap.h"

#include <QHash>
#include <X11/X.h>

namespace platform::x11 {
namespace {

// Key code → Linux input event code of the key in the same place on a PC keyboard.
const QHash<quint32, unsigned>& evdevCodes()
{
    static const QHash<quint32, unsigned> table = {
        // Letters
        {0, 30}, {11, 48}, {8, 46}, {2, 32}, {14, 18}, {3, 33}, {5, 34}, {4, 35}, {34, 23},
        {38, 36}, {40, 37}, {37, 38}, {46, 50}, {45, 49}, {31, 24}, {35, 25}, {12, 16},
        {15, 19}, {1, 31}, {17, 20}, {32, 22}, {9, 47}, {13, 17}, {7, 45}, {16, 21}, {6, 44},
        // Digits 0 to 9
        {29, 11}, {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10},
        // - = [ ] \ ; ' , . / `
        {27, 12}, {24, 13}, {33, 26}, {30, 27}, {42, 43}, {41, 39}, {39, 40}, {43, 51},
        {47, 52}, {44, 53}, {50, 41},
        // The extra key of ISO keyboards (beside the left shift on a PC)
        {10, 86},
        // Return, Tab, Space, Delete, Escape, Forward Delete, Help (Insert's place)
        {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {117, 111}, {114, 110},
        // Arrows, Home, End, Page Up, Page Down
        {123, 105}, {124, 106}, {126, 103}, {125, 108}, {115, 102}, {119, 107}, {116, 104},
        {121, 109},
        // F1 to F20
        {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66},
        {101, 67}, {109, 68}, {103, 87}, {111, 88}, {105, 183}, {107, 184}, {113, 185},
        {106, 186}, {64, 187}, {79, 188}, {80, 189}, {90, 190},
        // Keypad: 0 to 9, . * + clear (Num Lock's place) / enter - =
        {82, 82}, {83, 79}, {84, 80}, {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71},
        {91, 72}, {92, 73}, {65, 83}, {67, 55}, {69, 78}, {71, 69}, {75, 98}, {76, 96},
        {78, 74}, {81, 117},
        // Volume up, volume down, mute
        {72, 115}, {73, 114}, {74, 113},
    };
    return table;
}

constexpr quint32 command = 0x100;
constexpr quint32 shift = 0x200;
constexpr quint32 option = 0x800;
constexpr quint32 control = 0x1000;

}  // namespace

std::optional<unsigned> keycodeFor(quint32 keyCode)
{
    const auto& table = evdevCodes();
    const auto it = table.constFind(keyCode);
    if (it == table.constEnd())
        return std::nullopt;
    return *it + 8;
}

std::optional<quint32> keyCodeForKeycode(unsigned xKeycode)
{
    static const QHash<unsigned, quint32> inverse = [] {
        QHash<unsigned, quint32> out;
        const auto& table = evdevCodes();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            out.insert(it.value() + 8, it.key());
        return out;
    }();
    const auto it = inverse.constFind(xKeycode);
    if (it == inverse.constEnd())
        return std::nullopt;
    return *it;
}

unsigned modifierMaskFor(quint32 modifiers)
{
    unsigned mask = 0;
    if (modifiers & command)
        mask |= Mod4Mask;
    if (modifiers & shift)
        mask |= ShiftMask;
    if (modifiers & option)
        mask |= Mod1Mask;
    if (modifiers & control)
        mask |= ControlMask;
    return mask;
}

unsigned relevantModifierMask()
{
    return Mod4Mask | ShiftMask | Mod1Mask | ControlMask;
}

std::optional<unsigned> buttonFor(qint64 button)
{
    if (button == 2)
        return 2u;
    if (button >= 3 && button <= 250)
        return unsigned(button + 5);
    return std::nullopt;
}

std::optional<qint64> buttonNumberFor(unsigned xButton)
{
    if (xButton == 2)
        return 2;
    if (xButton >= 8 && xButton <= 255)
        return qint64(xButton) - 5;
    return std::nullopt;
}

}  // namespace platform::x11
