/*
 * Holds what the ring shows and signals changes of it. Two builders turn a page or a folder into
 * slots of a given count, and the setters store through one helper that stays silent on equal
 * values. Hover reports arrive by entry id and are passed on as a position.
 */
#include "styles/OrbitModel.h"

#include "deck/TileHoverState.h"

QList<OrbitSlot> OrbitModel::pageSlots(const QList<Tile>& of, int page, int count)
{
    // The places start empty and an entry lands at its own index, so gaps on the page stay gaps.
    // The index isn't checked here and must lie below `count`.
    QList<OrbitSlot> out(std::max(count, 0));
    for (const PageEntry& entry : PageEntry::entries(of, page, count))
        out[entry.address.index] = entry;
    return out;
}

QList<OrbitSlot> OrbitModel::folderSlots(const QList<Tile>& ofFolder, const TileAddress& at, int count)
{
    QList<OrbitSlot> out(std::max(count, 0));
    const QList<PageEntry> entries = PageEntry::entriesOfFolder(ofFolder, at, count);
    for (int i = 0; i < entries.size() && i < out.size(); ++i)
        out[i] = entries[i];
    return out;
}

OrbitModel::OrbitModel(QObject* parent)
    : QObject(parent)
    , hover_(new TileHoverState(this))
{
}

namespace {
template <typename T, typename Signal>
void assign(OrbitModel* model, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    // Stored before the signal, so a listener that reads the model back gets the new value.
    field = value;
    emit(model->*signal)();
}
}  // namespace

void OrbitModel::setDiameter(double diameter) { assign(this, diameter_, diameter, &OrbitModel::diameterChanged); }
void OrbitModel::setSlots(const QList<OrbitSlot>& positions) { assign(this, slots_, positions, &OrbitModel::slotsChanged); }
void OrbitModel::setPage(int page) { assign(this, page_, page, &OrbitModel::pageChanged); }
void OrbitModel::setPageCount(int count) { assign(this, pageCount_, count, &OrbitModel::pageCountChanged); }
void OrbitModel::setPageName(const QString& name) { assign(this, pageName_, name, &OrbitModel::pageNameChanged); }
void OrbitModel::setFolderName(const std::optional<QString>& name) { assign(this, folderName_, name, &OrbitModel::folderNameChanged); }
void OrbitModel::setShown(bool shown) { assign(this, shown_, shown, &OrbitModel::shownChanged); }
void OrbitModel::setHovered(std::optional<int> index) { assign(this, hovered_, index, &OrbitModel::hoveredChanged); }

std::optional<int> OrbitModel::positionOf(qint64 entryId) const
{
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i] && slots_[i]->id() == entryId)
            return i;
    }
    return std::nullopt;
}

void OrbitModel::reportSlotHover(qint64 entryId, bool inside)
{
    // An entry that has left the ring has no position, and its late report is dropped.
    const std::optional<int> position = positionOf(entryId);
    if (position && onSlotHover)
        onSlotHover(*position, inside);
}

// The callbacks and the tooltip state stay the copy's own.
void OrbitModel::copyShownState(const OrbitModel& from)
{
    setDiameter(from.diameter());
    setSlots(from.slotList());
    setPage(from.page());
    setPageCount(from.pageCount());
    setPageName(from.pageName());
    setFolderName(from.folderName());
    setShown(true);
    setHovered(std::nullopt);
}
