/*
 * Lays out one page of the deck as a grid of slots and animates the cells inside them.
 * PageGridView owns the timing: engine, store and animation signals end in refresh, which passes
 * every slot the deal time and gather progress. DealSlot turns these into an opacity and a
 * transform on itself, and its cell follows as a child item. Cells come from DeckCells::make and
 * are created at construction for the current page, otherwise when buildCells is called.
 */
#include "deck/PageGridView.h"

#include "deck/TileView.h"
#include "model/TileStore.h"


namespace DeckCells {

namespace {

Factory& factory()
{
    static Factory made;
    return made;
}

}  // namespace

// Affects cells made from now on; passing an empty function brings back TileView.
void setFactory(Factory f)
{
    factory() = std::move(f);
}

QGraphicsObject* make(const TileAddress& address, int slot, QGraphicsItem* parent)
{
    if (factory())
        return factory()(address, slot, parent);
    return new TileView(address, slot, parent);
}

}  // namespace DeckCells

// --- DealSlot --------------------------------------------------------------------------------

DealSlot::DealSlot(int row, int column, double side, double pitch, QGraphicsItem* parent)
    : QGraphicsObject(parent), side_(side), delay_(DealIn::slotDelay(row, column)),
      from_(DealIn::slotFrom(row, column, pitch))
{
    // Qt skips painting the slot itself but still draws its child cell.
    setFlag(ItemHasNoContents);
}

// The cell becomes a child at the slot's origin, so it inherits the opacity and transform set by
// apply. A null cell is accepted.
void DealSlot::setCell(QGraphicsObject* cell)
{
    cell_ = cell;
    if (cell_) {
        cell_->setParentItem(this);
        cell_->setPos(0, 0);
    }
}

void DealSlot::apply(bool isCard, bool onCurrentPage, std::optional<double> seconds, double gatherProgress)
{
    const bool animate = isCard && onCurrentPage;
    // Default values stand for the resting state, used for empty tiles, pages not on show and
    // times when no deal runs.
    const DealIn::Values v = animate && seconds ? DealIn::valuesAt(*seconds, delay_, from_) : DealIn::Values{};
    const DealIn::Gather full = DealIn::gather(isCard, onCurrentPage, true, from_);
    const double g = gatherProgress;
    // Blends from no effect at progress 0 to the full gather at 1. A full scale of 0.5 at progress
    // 0.4 gives 1 - 0.5 * 0.4 = 0.8.
    const double gatherOpacity = 1 + (full.opacity - 1) * g;
    const double gatherScale = 1 + (full.scale - 1) * g;
    const QSizeF gatherOffset = full.offset * g;

    setOpacity(v.opacity * gatherOpacity);
    const double scale = v.scale * gatherScale;
    const QPointF centre(side_ / 2, side_ / 2);
    // QTransform applies the last call first: the slot's centre moves to the origin, is scaled and
    // turned there, then moves back and is offset. Without the centring the cell would swing
    // around its top-left corner.
    QTransform t;
    t.translate(v.x + gatherOffset.width(), v.y + gatherOffset.height());
    t.translate(centre.x(), centre.y());
    t.rotate(v.turn);
    t.scale(scale, scale);
    t.translate(-centre.x(), -centre.y());
    setTransform(t);
}

// --- PageGridView ----------------------------------------------------------------------------

PageGridView::PageGridView(int page, const DeckLayout::Metrics& metrics, QGraphicsItem* parent)
    : QGraphicsObject(parent), page_(page), metrics_(metrics)
{
    setFlag(ItemHasNoContents);
    const double pitch = metrics_.tileSide + metrics_.tileGap;
    for (int row = 0; row < metrics_.rows; ++row) {
        for (int column = 0; column < metrics_.columns; ++column) {
            const int index = row * metrics_.columns + column;
            auto* slot = new DealSlot(row, column, metrics_.tileSide, pitch, this);
            slot->setPos(column * pitch, row * pitch);
            // Appended row by row, so a slot's position in the list is its tile index: with 5
            // columns, row 1, column 2 is slot 7. buildCells and refresh rely on this.
            slots_.append(slot);
        }
    }
    if (page_ == TileStore::shared().currentPage())
        buildCells();
    // The bottom-right slot's delay sets the length of the whole deal. Value and time both run
    // linearly over it, so the animation's current value is the seconds since the deal.
    const double longest = DealIn::duration(DealIn::slotDelay(metrics_.rows - 1, metrics_.columns - 1));
    deal_.setStartValue(0.0);
    deal_.setEndValue(longest);
    deal_.setDuration(int(std::ceil(longest * 1000)));
    connect(&deal_, &QVariantAnimation::valueChanged, this, &PageGridView::refresh);
    // By then the animation is no longer running, so this last refresh puts the slots in their
    // resting state.
    connect(&deal_, &QVariantAnimation::finished, this, &PageGridView::refresh);
    gather_.setDuration(DealEngine::gatherFadeMs);
    gather_.setEasingCurve(QEasingCurve::InQuad);
    connect(&gather_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        gatherProgress_ = value.toDouble();
        refresh();
    });

    DealEngine& engine = DealEngine::shared();
    connect(&engine, &DealEngine::generationChanged, this, &PageGridView::dealt);
    connect(&engine, &DealEngine::gatheredChanged, this, &PageGridView::gatherChanged);
    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::pagesChanged, this, &PageGridView::refresh);
    connect(&store, &TileStore::currentPageChanged, this, &PageGridView::refresh);
    // A grid made while the deck is gathered starts out gathered, without animating.
    gatherProgress_ = engine.gathered() ? 1 : 0;
    refresh();
}

// Repeated calls do nothing, so callers need not check whether the cells exist.
void PageGridView::buildCells()
{
    if (cellsBuilt_)
        return;
    cellsBuilt_ = true;
    for (int index = 0; index < slots_.size(); ++index)
        slots_[index]->setCell(DeckCells::make(TileAddress{page_, index, std::nullopt}, index, slots_[index]));
}

void PageGridView::dealt()
{
    // Only the page on show deals; the others keep resting values.
    deal_.stop();
    if (page_ == TileStore::shared().currentPage())
        deal_.start();
    refresh();
}

void PageGridView::gatherChanged()
{
    const DealEngine& engine = DealEngine::shared();
    gather_.stop();
    if (engine.gathered() && engine.gatherAnimated()) {
        // Continues from the present progress, so a gather interrupted at 0.4 does not jump back
        // to 0.
        gather_.setStartValue(gatherProgress_);
        gather_.setEndValue(1.0);
        gather_.start();
        return;
    }
    // Ending a gather, or gathering without animation, takes effect at once.
    gatherProgress_ = engine.gathered() ? 1 : 0;
    refresh();
}

void PageGridView::refresh()
{
    const TileStore& store = TileStore::shared();
    const bool current = page_ == store.currentPage();
    // A stopped animation still holds its last value, so its state decides whether a deal time
    // exists.
    const std::optional<double> seconds = deal_.state() == QAbstractAnimation::Running
                                              ? std::optional<double>(deal_.currentValue().toDouble())
                                              : std::nullopt;
    for (int i = 0; i < slots_.size(); ++i) {
        const bool isCard = !store.tile(page_, i).isEmpty();
        slots_[i]->apply(isCard, current, seconds, gatherProgress_);
    }
}
