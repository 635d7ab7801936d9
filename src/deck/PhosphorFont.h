#pragma once

#include <QHash>
#include <QString>

// The icon font of builder icons and symbols: the fill weight of the Phosphor icons, registered
// from the application's resources on first use. Main thread.
namespace PhosphorFont {

inline const QString family = QStringLiteral("Phosphor-Fill");

// Registers the font and reads its name table, once per run; a failure is not retried and
// leaves the table empty.
void ensureLoaded();
// The one-character text of the glyph, "?" for a name not in the table or an invalid code point.
QString glyph(const QString& name);
// Glyph name → code point.
const QHash<QString, int>& mapping();
// Whether the font registered (its family is known to the font database).
bool isRegistered();

}  // namespace PhosphorFont
