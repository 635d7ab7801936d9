#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The icon font of builder icons and symbols: the fill weight of the Phosphor icons, registered
// from the application's resources on first use. The name table may be read from any thread;
// the font registers on the main thread.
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

// Tests: stands in a name table (an empty one for a missing or unreadable table); absent puts
// the real one back. Main thread, while no worker reads the table.
void replaceTableForTests(std::optional<QHash<QString, int>> table);

}  // namespace PhosphorFont
