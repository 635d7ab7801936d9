/*
 * Fills the shared name-picker sheet with symbol wording, symbol cells and a search over the
 * catalogue's available names.
 */
#include "editor/SymbolPicker.h"

#include "editor/SymbolCatalog.h"

SymbolPickerView::SymbolPickerView(const QString& selected, std::function<void(const QString&)> onPick,
                                   QWidget* parent)
    : NamePickerSheet({QStringLiteral("Search symbols…"), QStringLiteral("No symbols match “%1”"),
                       QStringLiteral("%1 symbols")},
                      NameCellDelegate::Content::symbol, &SymbolPickerView::names, selected, std::move(onPick),
                      parent)
{
    setWindowTitle(QStringLiteral("Choose Symbol"));
}

QStringList SymbolPickerView::names(const QString& search)
{
    return SymbolCatalog::filter(SymbolCatalog::available(), search);
}

SymbolPickerView* SymbolPickerView::open(QWidget* parent, const QString& selected,
                                         std::function<void(const QString&)> onPick)
{
    // Comes before the sheet is built so that its symbols and the picked one can resolve in the
    // symbol table; after the first call it returns at once.
    SymbolCatalog::installSymbols();
    auto* sheet = new SymbolPickerView(selected, std::move(onPick), parent);
    sheet->present();
    return sheet;
}
