#pragma once

#include "deck/DealEngine.h"
#include "deck/DeckLayout.h"
#include "deck/SceneAccess.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <QVariantAnimation>
#include <functional>

// Makes the cell item of one slot of the deck's grids (a page or an open folder): the tile
// cell unless another maker is set (tools that lay out a deck without its cells).
namespace DeckCells {
using Factory = std::function<QGraphicsObject*(const TileAddress& address, int slot, QGraphicsItem* parent)>;
void setFactory(Factory factory);
QGraphicsObject* make(const TileAddress& address, int slot, QGraphicsItem* parent);
}  // namespace DeckCells

// Holds one cell and draws it with its deal-in: the keyframes after each deal and the gather
// before it.
class DealSlot : public QGraphicsObject {
    Q_OBJECT

public:
    DealSlot(int row, int column, double side, double pitch, QGraphicsItem* parent);

    QGraphicsObject* cell() const { return cell_; }
    void setCell(QGraphicsObject* cell);
    double delay() const { return delay_; }
    QSizeF from() const { return from_; }
    // What the slot shows now: the deal values at `seconds` after the deal (absent: at rest)
    // under the gather at `gatherProgress` (0 none, 1 fully gathered).
    void apply(bool isCard, bool onCurrentPage, std::optional<double> seconds, double gatherProgress);

    QRectF boundingRect() const override { return {0, 0, side_, side_}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    double side_;
    double delay_;
    QSizeF from_;
    QGraphicsObject* cell_ = nullptr;
};

// One page of tile cells, `gridRows` x `gridColumns`, each dealt in by the deal engine. The
// cells of a page that is not on show when the grid is made wait until buildCells().
// Assistive technology sees its cells only while it takes the pointer: the current page, and
// none while a folder is open in its place.
class PageGridView : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    PageGridView(int page, const DeckLayout::Metrics& metrics, QGraphicsItem* parent = nullptr);

    int page() const { return page_; }
    const QList<DealSlot*>& dealSlots() const { return slots_; }
    bool cellsBuilt() const { return cellsBuilt_; }
    void buildCells();
    QRectF boundingRect() const override { return {0, 0, metrics_.pageWidth(), metrics_.pageHeight()}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    QAccessible::Role accessibleRole() const override { return QAccessible::NoRole; }
    QString accessibleLabel() const override { return {}; }
    bool accessibleHidden() const override { return !isEnabled(); }

private:
    void refresh();
    void dealt();
    void gatherChanged();

    int page_;
    DeckLayout::Metrics metrics_;
    QList<DealSlot*> slots_;
    bool cellsBuilt_ = false;
    QVariantAnimation deal_;
    QVariantAnimation gather_;
    double gatherProgress_ = 0;
};
