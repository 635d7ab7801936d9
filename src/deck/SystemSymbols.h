#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <optional>

// The system symbol names the deck draws, mapped to glyphs of the icon font (PhosphorFont).
// One table for every view; a picker with a larger catalogue adds its names with `extend`.
// Main thread.
namespace SystemSymbols {

// The icon-font glyph name for a symbol name; absent when the table has none.
std::optional<QString> glyphName(const QString& symbolName);
// The one-character text to draw for a symbol name. A name without a glyph draws the fallback
// glyph (a question mark in a circle) and is logged once per run.
QString glyph(const QString& symbolName);
// The glyph drawn for names the table does not know.
QString fallbackGlyph();
// Line symbols whose fill-weight glyph is a boxed badge ("plus", "xmark", "minus"), and outline
// symbols whose filled form is the font's only one ("trash" beside "trash.fill"), are drawn as
// strokes instead: the path in a unit square (−0.5…0.5), stroked with `strokeWidth` units.
struct Stroke {
    QPainterPath path;
    double width = 0.09;
};
std::optional<Stroke> stroke(const QString& symbolName);
// Symbols drawn as the mirror image of their glyph (the right half of a left-half glyph).
bool isMirrored(const QString& symbolName);
// Every symbol name of the table.
QStringList names();
// Adds (or replaces) entries: symbol name → icon-font glyph name.
void extend(const QHash<QString, QString>& entries);

}  // namespace SystemSymbols
