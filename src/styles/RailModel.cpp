/*
 * Holds the state the rail is drawn from and announces each change through a signal. Setters emit
 * at once, one field at a time, so a listener can see a new layout beside old entries and must
 * cope with the mismatch. Hover reports travel the other way, from an entry id to its current
 * index and on to a callback.
 */
#include "styles/RailModel.h"

#include "deck/TileHoverState.h"

RailModel::RailModel(QObject* parent)
    : QObject(parent)
    , hover_(new TileHoverState(this))
{
}

namespace {
// The field is stored before the signal goes out, so slots read the new value. Equal values stop
// here, which spares the views needless rebuilds.
template <typename T, typename Signal>
void assign(RailModel* model, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(model->*signal)();
}
}  // namespace

void RailModel::setEdge(RailEdge edge) { assign(this, edge_, edge, &RailModel::edgeChanged); }
void RailModel::setLayout(const RailLayout& layout) { assign(this, layout_, layout, &RailModel::layoutChanged); }
void RailModel::setEntries(const QList<PageEntry>& entries) { assign(this, entries_, entries, &RailModel::entriesChanged); }
void RailModel::setShowsBand(bool shows) { assign(this, showsBand_, shows, &RailModel::showsBandChanged); }
void RailModel::setPage(int page) { assign(this, page_, page, &RailModel::pageChanged); }
void RailModel::setPageCount(int count) { assign(this, pageCount_, count, &RailModel::pageCountChanged); }
void RailModel::setFolderName(const std::optional<QString>& name) { assign(this, folderName_, name, &RailModel::folderNameChanged); }
void RailModel::setTucked(bool tucked) { assign(this, tucked_, tucked, &RailModel::tuckedChanged); }
void RailModel::setHovered(std::optional<int> index) { assign(this, hovered_, index, &RailModel::hoveredChanged); }

std::optional<int> RailModel::indexOf(qint64 entryId) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id() == entryId)
            return i;
    }
    return std::nullopt;
}

void RailModel::reportTileHover(qint64 entryId, bool inside)
{
    const std::optional<int> index = indexOf(entryId);
    // Entries can outnumber the laid-out tiles; an index without a tile has no rectangle to point
    // at.
    if (!index || *index >= layout_.tiles.size() || !onTileHover)
        return;
    onTileHover(*index, inside);
}

// Leaves tucked and hovered as they are in this model, so the target should be a fresh one. The
// hover callbacks are not copied either.
void RailModel::copyShownState(const RailModel& from)
{
    setEdge(from.edge());
    setLayout(from.layout());
    setEntries(from.entries());
    setShowsBand(from.showsBand());
    setPage(from.page());
    setPageCount(from.pageCount());
    setFolderName(from.folderName());
}
