#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <Qt>
#include <optional>

// A user-chosen global shortcut: one key plus modifiers. Key codes and modifier bits are
// the portable ones every stored form keeps (ANSI key positions; command 0x100, shift 0x200,
// option 0x800, control 0x1000); the hot-key layer maps them to the desktop's keys.
struct KeyCombo {
    quint32 keyCode = 0;
    quint32 modifiers = 0;

    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    // Key codes of the digit keys 1 to 9, in that order (the tile hot keys).
    static const QList<quint32>& tileDigitKeyCodes();

    // A combo from a recorded key press: the key's code and the held modifiers (Meta is
    // command, Alt is option). None unless command, control or option is held.
    static std::optional<KeyCombo> fromKeyPress(quint16 keyCode, Qt::KeyboardModifiers flags);

    // One of the application's own fixed hot keys (control-option-Space, control-option-1…9).
    bool isReserved() const;
    // As the desktop writes it: "Ctrl+", "Alt+", "Shift+", "Super+" in that order, then the key's
    // name ("Ctrl+Alt+Space"; "Key 10" for a key without one).
    QString display() const;

    // {"keyCode": …, "modifiers": …}; decoding fails when a member is missing or not an
    // unsigned 32-bit integer.
    QJsonObject toJsonObject() const;
    static std::optional<KeyCombo> fromJsonObject(const QJsonObject& object);
    // Compact JSON text of the object above.
    QByteArray toJson() const;
    static std::optional<KeyCombo> fromJson(const QByteArray& data);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};
