#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The colour texts of tiles and band cells ("#RRGGBB") and the light/dark test of builder plates.
namespace DeckColor {

// Trims white space and line breaks, drops one leading "#", then needs exactly six hexadecimal
// digits (either case). Anything else is no colour; callers choose their own default.
std::optional<QColor> fromHex(const QString& text);
// "#RRGGBB" in upper-case digits, each channel rounded half away from zero; "#FFFFFF" for a
// colour that has no sRGB form.
QString hexString(const QColor& color);
// Rec. 709 luma of the sRGB channels above 0.62.
bool isLightBackground(const QColor& color);

}  // namespace DeckColor
