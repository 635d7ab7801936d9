#pragma once

#include "editor/NamePickerSheet.h"

// The symbol picker: the catalogue's available names, a pick hands back the name.
class SymbolPickerView : public NamePickerSheet {
    Q_OBJECT
public:
    SymbolPickerView(const QString& selected, std::function<void(const QString&)> onPick, QWidget* parent);
    // The names shown for a search.
    static QStringList names(const QString& search);
    // Makes the sheet over `parent` and shows it.
    static SymbolPickerView* open(QWidget* parent, const QString& selected, std::function<void(const QString&)> onPick);
};
