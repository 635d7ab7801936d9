#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The built-in catalogue of symbol names the symbol picker offers, each with the icon-font glyph
// that draws it.
namespace SymbolCatalog {

// The 466 names, in catalogue order.
const QStringList& all();
// The icon-font glyph of a catalogue name; absent for a name the font has nothing fitting for
// (such a name still draws, as the symbol table's fallback).
std::optional<QString> glyphName(const QString& symbolName);
// The names of `all` whose glyph the font's name table holds, in catalogue order. Built once, on
// first use, by whichever thread comes first; others wait for it. Reads no font, only the table.
const QStringList& available();

// A search as the pickers match it: spaces (any Unicode space) and tabs trimmed at both ends
// (not line breaks), lower-cased.
QString searchQuery(const QString& search);
// The picker's filter: spaces and tabs trimmed at both ends, lower-cased, then every name that
// holds it; a blank search gives `names` unchanged.
QStringList filter(const QStringList& names, const QString& search);

// Puts the catalogue's glyphs into the deck's symbol table, so a picked name draws on tiles.
// Main thread; once. Launch calls it, then reads `available` on the thread pool.
void installSymbols();

}  // namespace SymbolCatalog
