#pragma once

#include "editor/NamePickerSheet.h"

#include <QHash>

// The icon-font glyph picker: every name of the font's table, ascending; a pick hands back the
// glyph name.
class GlyphPickerView : public NamePickerSheet {
    Q_OBJECT
public:
    GlyphPickerView(const QString& selected, std::function<void(const QString&)> onPick, QWidget* parent);
    // The names shown for a search: spaces and tabs trimmed, lower-cased, inner spaces as "-".
    static QStringList names(const QString& search);
    static QStringList names(const QString& search, const QHash<QString, int>& table);
    static GlyphPickerView* open(QWidget* parent, const QString& selected, std::function<void(const QString&)> onPick);
};
