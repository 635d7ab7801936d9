/*
 * Shows a list of names as a scrolling grid of pictures. The model hands out a name per row, the
 * delegate reads it back through DisplayRole and draws the symbol or glyph of that name, and the
 * view refits its columns when resized. The highlighted name is fixed when the delegate is built.
 */
#include "editor/NameGrid.h"

#include "deck/FacePainters.h"
#include "deck/PhosphorFont.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

namespace NameGridMetrics {

// The division rounds down, so six columns fit: 400 / 6 gives 66, and 6 × 66 = 396. Below 348 (6 ×
// 58) the minimum of 58 wins and fewer columns fit in a row.
int columnWidth(int width)
{
    // Six to a row exactly: the view wraps a cell that would end past the width.
    return std::max(cell + 2, width / columns);
}

}  // namespace NameGridMetrics

void NameGridModel::setNames(const QStringList& names)
{
    // The names must change between these two calls, so that attached views drop their old indexes
    // and read the new row count.
    beginResetModel();
    names_ = names;
    endResetModel();
}

int NameGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant NameGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= names_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return names_.at(index.row());
    return {};
}

NameCellDelegate::NameCellDelegate(Content content, const QString& selected, QObject* parent)
    : QStyledItemDelegate(parent), content_(content), selected_(selected)
{
}

void NameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace NameGridMetrics;
    const QString name = index.data(Qt::DisplayRole).toString();
    const QPalette& palette = option.palette;
    const QColor text = palette.color(QPalette::Text);
    // Both fills come from the palette, so they follow the theme; the opacity keeps them behind
    // the picture.
    QColor fill = name == selected_ ? palette.color(QPalette::Highlight) : text;
    fill.setAlphaF(name == selected_ ? selectedOpacity : plainOpacity);

    // The view paints its cells with one painter, so the hints, pen and brush set here are undone
    // by restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRectF square = FaceGeometry::centred(QRectF(option.rect), cell);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(square, radius, radius);
    if (content_ == Content::symbol)
        FacePainters::drawSymbol(painter, square.center(), name, 22, text);
    else
        FacePainters::drawGlyph(painter, square.center(), PhosphorFont::glyph(name), 28, text);
    painter->restore();
}

QSize NameCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {NameGridMetrics::cell, NameGridMetrics::cell};
}

NameGridView::NameGridView(QWidget* parent) : QListView(parent)
{
    using namespace NameGridMetrics;
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(0);
    // The view's own selection is off; the delegate marks the chosen cell by name.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // A bar that came and went with the number of matches could change the viewport width, and
    // with it the columns.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(cell / 2);
    setViewportMargins(padding, padding, padding, padding);
    // A starting size of 64 × 64; the gaps are part of the grid size, and resizeEvent() sets the
    // real column width.
    setGridSize(QSize(cell + NameGridMetrics::spacing, cell + NameGridMetrics::spacing));
    viewport()->setAttribute(Qt::WA_Hover, false);
}

void NameGridView::resizeEvent(QResizeEvent* event)
{
    using namespace NameGridMetrics;
    // A viewport 400 wide gives a grid of 66 × 64. It is set before the base class handles the
    // resize, and only when it differs, to spare a needless layout.
    const QSize grid(columnWidth(viewport()->width()), cell + NameGridMetrics::spacing);
    if (grid != gridSize())
        setGridSize(grid);
    QListView::resizeEvent(event);
}
