/*
 * Lays out the page headers and, below the current page's header, one row per line, in step with
 * the tile store and the folder state. A signal from either leads to a rebuild that reads both
 * afresh: it turns entries into lines, matches them by id with the rows already there, and
 * creates, moves or fades out what differs. When the lines outnumber the slots, the rows become
 * children of a clipped scroll area instead of the view.
 */
#include "styles/ListStyleView.h"

#include "deck/FolderState.h"
#include "deck/PageFlip.h"
#include "platform/Motion.h"
#include "model/TileStore.h"
#include "styles/ListRows.h"

#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

class Group : public QGraphicsObject {
public:
    explicit Group(QGraphicsItem* parent) : QGraphicsObject(parent) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// New lines fade in; under Reduce Motion they simply appear.
void fadeIn(QGraphicsObject* item, int milliseconds)
{
    if (platform::reduceMotion())
        return;
    item->setOpacity(0);
    // The item is the animation's parent, so deleting a row halfway through its fade ends the
    // animation too.
    auto* fade = new QPropertyAnimation(item, "opacity", item);
    fade->setDuration(milliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Lines that go fade out where they stood, out of the pointer's way; under Reduce Motion, or
// inside an area about to go, they go at once.
void fadeOutAndDelete(QGraphicsObject* item, int milliseconds, bool atOnce)
{
    if (atOnce || platform::reduceMotion()) {
        delete item;
        return;
    }
    item->setEnabled(false);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setAcceptHoverEvents(false);
    item->setAcceptDrops(false);
    auto* fade = new QPropertyAnimation(item, "opacity", item);
    fade->setDuration(milliseconds);
    // Starts from the present opacity: a row removed at 0.4 while still fading in goes on from 0.4
    // instead of flashing up to full.
    fade->setStartValue(item->opacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QPropertyAnimation::finished, item, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

// --- pure parts ------------------------------------------------------------------------------

double ListStyleView::height(int pageCount, int slotCount)
{
    // With 3 pages and 8 slots this gives 78 + 256 + 8 = 342, whether the current page is full or
    // empty.
    return pageCount * ListRows::headerHeight + slotCount * ListRows::rowHeight + 8;
}

std::optional<TileAddress> ListStyleView::openFolder()
{
    const std::optional<TileAddress> address = FolderState::shared().address(FolderHost::deck);
    const TileStore& store = TileStore::shared();
    if (!address || address->page != store.currentPage() || !store.tile(*address).isFolder())
        return std::nullopt;
    return address;
}

// A plain tile has no `folderOpen`, a closed folder has false and the open one true. A tile, an
// open folder with two children and another tile give five lines for three entries, which is how a
// page can outgrow its slots.
QList<ListLine> ListStyleView::lines(const QList<PageEntry>& entries, int slotCount)
{
    const TileStore& store = TileStore::shared();
    const std::optional<TileAddress> open = openFolder();
    QList<ListLine> out;
    for (const PageEntry& entry : entries) {
        const Tile tile = store.tile(entry.address);
        std::optional<bool> folderOpen;
        if (tile.isFolder())
            folderOpen = open && *open == entry.address;
        out.append({entry, false, folderOpen, false});
        if (!folderOpen.value_or(false))
            continue;
        const Tile again = store.tile(entry.address);
        const QList<Tile> tiles = again.isFolder() ? again.action->tiles : QList<Tile>();
        const QList<PageEntry> children = PageEntry::entriesOfFolder(tiles, entry.address, slotCount);
        for (const PageEntry& child : children)
            out.append({child, true, std::nullopt, false});
        if (children.isEmpty())
            out.append({entry, true, std::nullopt, true});
    }
    return out;
}

// Here i is the open folder's line and j the last child's, or i itself if no child follows. With 8
// slots, i = 5 and j = 9 the five lines fit, so the offset is (9 + 1 - 8) × 32 = 64, which puts
// the last child on the bottom row. If the children are too many to fit, the folder's own line
// goes to the top.
std::optional<double> ListStyleView::revealOffset(const QList<ListLine>& lines, int slotCount)
{
    qsizetype i = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (lines[k].folderOpen.value_or(false)) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return std::nullopt;
    qsizetype j = i;
    for (qsizetype k = i + 1; k < lines.size(); ++k) {
        if (lines[k].inFolder)
            j = k;
    }
    if (j < slotCount)
        return std::nullopt;
    if (j - i < slotCount)
        return (j + 1 - slotCount) * ListRows::rowHeight;
    return i * ListRows::rowHeight;
}

// --- ListStyleView ---------------------------------------------------------------------------

ListStyleView::ListStyleView(double width, int slotCount, QGraphicsItem* parent)
    : QGraphicsObject(parent), width_(width), slots_(std::max(1, slotCount))
{
    setFlag(ItemHasNoContents);
    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::pagesChanged, this, &ListStyleView::rebuild);
    connect(&store, &TileStore::pageNamesChanged, this, &ListStyleView::rebuild);
    connect(&store, &TileStore::currentPageChanged, this, &ListStyleView::rebuild);
    connect(&FolderState::shared(), &FolderState::openChanged, this, &ListStyleView::rebuild);
    connect(&FolderState::shared(), &FolderState::hostChanged, this, &ListStyleView::rebuild);
    rebuild();
}

ListStyleView::~ListStyleView() = default;

QRectF ListStyleView::boundingRect() const
{
    return {0, 0, width_, height(int(TileStore::shared().pages().size()), slots_)};
}

void ListStyleView::rebuild()
{
    const TileStore& store = TileStore::shared();
    const int pageCount = int(store.pages().size());
    const int current = store.currentPage();
    const std::optional<TileAddress> folder = openFolder();
    // A page change fades its lines in over 0.18 s, a folder change over 0.16 s.
    const int fadeMs = current != shownPage_ ? 180 : 160;
    if (pageCount != pageCount_) {
        prepareGeometryChange();
        while (headers_.size() > pageCount)
            delete headers_.takeLast();
        while (headers_.size() < pageCount)
            headers_.append(new ListPageHeader(int(headers_.size()), width_, this));
    }

    QList<PageEntry> entries;
    // Headers up to the current page; the ones after it move below its rows further down.
    double y = 4;
    // If page 1 of pages 0 to 2 is current, the headers first land at 4, 30 and 56, and rowsTop is
    // 56. With five lines the last header later moves to 56 + 5 × 32 = 216.
    double rowsTop = 0;
    for (int p = 0; p < pageCount; ++p) {
        const QList<PageEntry> pageEntries = PageEntry::entries(store.pages()[p], p, slots_);
        headers_[p]->set(store.pageName(p), int(pageEntries.size()), p == current);
        headers_[p]->setPos(0, y);
        y += ListRows::headerHeight;
        if (p == current) {
            entries = pageEntries;
            rowsTop = y;
        }
    }

    // The current page's lines, keyed by their id so a row that stays keeps its state.
    const QList<ListLine> newLines = current >= 0 && current < pageCount ? lines(entries, slots_) : QList<ListLine>();
    const bool scrolls = newLines.size() > slots_;
    const bool hasPage = current >= 0 && current < pageCount;

    if (hasPage && entries.isEmpty()) {
        if (!emptyRow_) {
            emptyRow_ = new ListEmptyRow(width_, this);
            fadeIn(emptyRow_, fadeMs);
        }
        emptyRow_->setPos(0, rowsTop);
    } else if (emptyRow_) {
        fadeOutAndDelete(emptyRow_, fadeMs, false);
        emptyRow_ = nullptr;
    }

    bool newArea = false;
    if (scrolls && !scroll_) {
        scroll_ = new ListScrollArea(QSizeF(width_, slots_ * ListRows::rowHeight), this);
        scroll_->setData(PageFlip::scrollsItselfKey, true);
        newArea = true;
    }
    QHash<qint64, QGraphicsObject*> kept;
    QGraphicsItem* holder = scrolls ? static_cast<QGraphicsItem*>(scroll_->content()) : this;
    const double top = scrolls ? 0 : rowsTop;
    for (qsizetype k = 0; k < newLines.size(); ++k) {
        const ListLine& line = newLines[k];
        // Taking a row out of rows_ marks it as still in use; what is left there after the loop
        // has no line any more.
        QGraphicsObject* row = rows_.take(line.id());
        // The note's id is an entry's id plus 999, so a match may be a row of the other class.
        // That one cannot show the line and is replaced.
        if (row && line.emptyNote != bool(qobject_cast<ListFolderEmptyRow*>(row))) {
            delete row;
            row = nullptr;
        }
        if (!row) {
            if (line.emptyNote)
                row = new ListFolderEmptyRow(width_, holder);
            else
                row = new ListRow(line.entry, width_, line.inFolder, line.folderOpen, holder);
            // A new area fades in as a whole further down; fading its rows as well would multiply
            // the two opacities.
            if (!newArea)
                fadeIn(row, fadeMs);
        } else {
            // Moves a kept row between the view and the area when scrolling starts or ends. This
            // must happen before the area is deleted, because the area takes its children with it.
            row->setParentItem(holder);
            if (auto* listRow = qobject_cast<ListRow*>(row))
                listRow->setLine(line.entry, line.inFolder, line.folderOpen);
        }
        row->setPos(0, top + k * ListRows::rowHeight);
        kept.insert(line.id(), row);
    }
    for (QGraphicsObject* gone : std::as_const(rows_))
        fadeOutAndDelete(gone, fadeMs, gone->parentItem() != this || scrolls);
    rows_ = kept;
    lines_ = newLines;

    if (scroll_) {
        if (scrolls) {
            scroll_->setPos(0, rowsTop);
            // The height comes before the offset, which is clamped to it: with the initial height
            // of 0, every offset would become 0. An area that was already there keeps its position
            // as far as the new height allows.
            scroll_->setContentHeight(newLines.size() * ListRows::rowHeight);
            if (newArea) {
                scroll_->setOffset(revealOffset(newLines, slots_).value_or(0));
                fadeIn(scroll_, fadeMs);
            }
        } else {
            delete scroll_;
            scroll_ = nullptr;
        }
    }

    // Headers after the current page sit below its rows' space.
    const double rowsSpace = scrolls ? slots_ * ListRows::rowHeight
                                     : (entries.isEmpty() ? ListRows::rowHeight : newLines.size() * ListRows::rowHeight);
    for (int p = current + 1; p < pageCount && p >= 0; ++p)
        headers_[p]->setPos(0, rowsTop + rowsSpace + (p - current - 1) * ListRows::headerHeight);

    shownPage_ = current;
    shownFolder_ = folder;
    // The signal comes last, so a receiver that asks for headers or rows sees the finished layout.
    if (pageCount != pageCount_) {
        pageCount_ = pageCount;
        emit heightChanged();
    }
}

// --- ListScrollArea --------------------------------------------------------------------------

ListScrollArea::ListScrollArea(const QSizeF& size, QGraphicsItem* parent) : QGraphicsObject(parent), size_(size)
{
    setFlag(ItemClipsChildrenToShape);
    setAcceptedMouseButtons(Qt::NoButton);
    content_ = new Group(this);
    // The indicator is painted by the area under its rows; lift it above them.
    content_->setFlag(ItemStacksBehindParent);
}

void ListScrollArea::setContentHeight(double height)
{
    contentHeight_ = height;
    // Applying the old offset again pulls it back when the content has become shorter: 128 with a
    // new maximum of 64 becomes 64.
    setOffset(offset_);
}

double ListScrollArea::maxOffset() const
{
    return std::max(0.0, contentHeight_ - size_.height());
}

void ListScrollArea::setOffset(double offset)
{
    offset_ = std::clamp(offset, 0.0, maxOffset());
    content_->setPos(0, -offset_);
    update();
}

void ListScrollArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (contentHeight_ <= size_.height())
        return;
    // The scroll indicator: a thin capsule at the trailing edge.
    const double track = size_.height() - 4;
    // An area 256 high with 384 of content has a track of 252 and a knob of 252 × 256 / 384 = 168.
    // Scrolled to the end, the knob starts at 2 + 84 = 86 and stops 2 short of the bottom. The
    // minimum of 18 keeps it visible on very long lists.
    const double length = std::max(18.0, track * size_.height() / contentHeight_);
    const double y = 2 + (track - length) * (maxOffset() > 0 ? offset_ / maxOffset() : 0);
    const QRectF knob(size_.width() - 5, y, 3, length);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(1, 1, 1, 0.35f));
    painter->drawRoundedRect(knob, 1.5, 1.5);
}

void ListScrollArea::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (event->orientation() != Qt::Vertical) {
        event->ignore();
        return;
    }
    const bool precise = !event->pixelDelta().isNull();
    // Pixel deltas are used as they are, while a wheel notch of 120 moves one row. Turning up
    // gives a positive delta and so a smaller offset. The event is accepted even at either end, so
    // it goes no further than this area.
    const double delta = precise ? event->pixelDelta().y() : event->delta() / 120.0 * ListRows::rowHeight;
    setOffset(offset_ - delta);
    event->accept();
}
