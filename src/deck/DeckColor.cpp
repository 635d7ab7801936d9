/*
 * Converts between hex texts and QColor and judges whether a colour is light. A bad text parses to
 * nullopt, while both readers of a QColor go through asSrgb first, so a colour without an RGB form
 * gets a fixed answer: white text, or not light. Alpha plays no part in either.
 */
#include "deck/DeckColor.h"

#include <cmath>

namespace DeckColor {

std::optional<QColor> fromHex(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits) {
        // Tested one by one because toUInt would also take a sign, as in "+12345".
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    // "FF8000" gives 0xFF8000, which splits into 255, 128 and 0.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

namespace {
std::optional<QColor> asSrgb(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    return rgb;
}
}  // namespace

QString hexString(const QColor& color)
{
    const auto rgb = asSrgb(color);
    if (!rgb)
        return QStringLiteral("#FFFFFF");
    auto channel = [](float f) { return int(std::lround(double(f) * 255.0)); };
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb->redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb->greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb->blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool isLightBackground(const QColor& color)
{
    const auto rgb = asSrgb(color);
    if (!rgb)
        return false;
    // QColor keeps 16 bits per channel, so a grey given as 0.62 reads back a hair above it;
    // half a step of that grid is not "above".
    constexpr double halfStep = 0.5 / 65535;
    return 0.2126 * rgb->redF() + 0.7152 * rgb->greenF() + 0.0722 * rgb->blueF() > 0.62 + halfStep;
}

}  // namespace DeckColor
