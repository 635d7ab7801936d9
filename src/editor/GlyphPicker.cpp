/*
 * Feeds the base sheet with the icon font's glyph names, narrowed by the search text. A search
 * runs through the one-argument names(), which loads the font and passes its table to the overload
 * that sorts and filters.
 */
#include "editor/GlyphPicker.h"

#include "deck/PhosphorFont.h"
#include "editor/SymbolCatalog.h"

#include <algorithm>

GlyphPickerView::GlyphPickerView(const QString& selected, std::function<void(const QString&)> onPick,
                                 QWidget* parent)
    : NamePickerSheet({QStringLiteral("Search icons…"), QStringLiteral("No icons match “%1”"),
                       QStringLiteral("%1 icons")},
                      NameCellDelegate::Content::glyph, [](const QString& search) { return names(search); },
                      selected, std::move(onPick), parent)
{
    setWindowTitle(QStringLiteral("Choose Icon"));
}

QStringList GlyphPickerView::names(const QString& search)
{
    // The font must be loaded before its table is read. The overload below takes the table as an
    // argument, so it works without a font.
    PhosphorFont::ensureLoaded();
    return names(search, PhosphorFont::mapping());
}

QStringList GlyphPickerView::names(const QString& search, const QHash<QString, int>& table)
{
    // A QHash has no dependable key order. Sorting before the filter keeps the matches ascending
    // too.
    QStringList sorted = table.keys();
    std::sort(sorted.begin(), sorted.end());
    // Words typed apart find the "-"-joined names.
    const QString query = SymbolCatalog::searchQuery(search).replace(QLatin1Char(' '), QLatin1Char('-'));
    if (query.isEmpty())
        return sorted;
    // A match may start anywhere in the name: "arrow up" becomes "arrow-up" and finds
    // "arrow-up-left", but not "arrow-line-up".
    QStringList matches;
    for (const QString& name : sorted)
        if (name.contains(query))
            matches.append(name);
    return matches;
}

GlyphPickerView* GlyphPickerView::open(QWidget* parent, const QString& selected,
                                       std::function<void(const QString&)> onPick)
{
    auto* sheet = new GlyphPickerView(selected, std::move(onPick), parent);
    sheet->present();
    return sheet;
}
