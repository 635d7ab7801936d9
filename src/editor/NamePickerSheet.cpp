/*
 * Lets the user narrow a set of names by typing and pick one with a click. Each change of the
 * search text runs the caller's filter, and its result replaces the model's names and sets the
 * count and the no-match line. A clicked cell's name goes through pick, which hands it to the
 * caller's callback and then accepts the sheet. The constructor must build all the widgets before
 * its first refilter, because that call writes to them.
 */
#include "editor/NamePickerSheet.h"

#include "editor/EditorPreviews.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

NamePickerSheet::NamePickerSheet(const Texts& texts, NameCellDelegate::Content content, Filter filter,
                                 const QString& selected, std::function<void(const QString&)> onPick,
                                 QWidget* parent)
    : EditorSheet(width, height, parent), texts_(texts), filter_(std::move(filter)), onPick_(std::move(onPick))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(texts_.placeholder);
    search_->setClearButtonEnabled(true);
    searchRow->addWidget(search_);
    stack->addLayout(searchRow);
    stack->addWidget(divider(this));

    grid_ = new NameGridView(this);
    grid_->setObjectName(QStringLiteral("grid"));
    model_ = new NameGridModel(grid_);
    grid_->setModel(model_);
    // The current selection goes to the delegate alone; it neither fills the search field nor
    // affects the filter.
    grid_->setItemDelegate(new NameCellDelegate(content, selected, grid_));
    stack->addWidget(grid_, 1);

    noMatch_ = EditorText::secondary(QString(), this);
    noMatch_->setObjectName(QStringLiteral("noMatch"));
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setContentsMargins(10, 0, 10, 16);
    stack->addWidget(noMatch_);
    stack->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    count_ = EditorText::caption(QString(), this);
    count_->setWordWrap(false);
    count_->setObjectName(QStringLiteral("count"));
    footer->addWidget(count_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Return in the search field must not press it.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel_);
    stack->addLayout(footer);

    connect(search_, &QLineEdit::textChanged, this, &NamePickerSheet::refilter);
    // The name is read back from the display role, so the model must keep the full, unshortened
    // name there.
    connect(grid_, &QListView::clicked, this,
            [this](const QModelIndex& index) { pick(index.data(Qt::DisplayRole).toString()); });
    // Fills the grid for the empty search, since textChanged has not fired yet.
    refilter();
    search_->setFocus();
}

void NamePickerSheet::refilter()
{
    const QString search = search_->text();
    // Called without a check, unlike onPick_: an empty std::function would throw here, so callers
    // must supply a filter.
    const QStringList names = filter_(search);
    model_->setNames(names);
    // A hidden line takes no room in the layout, which leaves the grid the full height while names
    // match.
    noMatch_->setVisible(names.isEmpty());
    if (names.isEmpty())
        noMatch_->setText(texts_.noMatch.arg(search));
    count_->setText(texts_.count.arg(names.size()));
}

void NamePickerSheet::pick(const QString& name)
{
    // A click that arrives once the sheet has closed must not report a second pick.
    if (isClosed() || name.isEmpty())
        return;
    if (onPick_)
        onPick_(name);
    accept();
}
