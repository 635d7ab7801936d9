#pragma once

#include "editor/EditorSheet.h"
#include "editor/NameGrid.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The sheet both pickers share: a search field, the grid of names that match, a line when none
// does, the count and "Cancel". The search text is its only state.
class NamePickerSheet : public EditorSheet {
    Q_OBJECT

public:
    static constexpr int width = 420;
    static constexpr int height = 500;

    struct Texts {
        QString placeholder;   // "Search symbols…"
        QString noMatch;       // "No symbols match “%1”"
        QString count;         // "%1 symbols"
    };
    using Filter = std::function<QStringList(const QString& search)>;

    NamePickerSheet(const Texts& texts, NameCellDelegate::Content content, Filter filter, const QString& selected,
                    std::function<void(const QString&)> onPick, QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    NameGridView* grid() const { return grid_; }
    NameGridModel* model() const { return model_; }
    QLabel* noMatchLine() const { return noMatch_; }
    QLabel* countText() const { return count_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Refilters for the search text as it stands.
    void refilter();
    // A cell was clicked.
    void pick(const QString& name);

private:
    Texts texts_;
    Filter filter_;
    std::function<void(const QString&)> onPick_;
    QLineEdit* search_;
    NameGridView* grid_;
    NameGridModel* model_;
    QLabel* noMatch_;
    QLabel* count_;
    QPushButton* cancel_;
};
