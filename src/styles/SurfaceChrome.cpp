/*
 * Supplies the parts that surfaces share around their tiles: fonts, page headings, a tooltip
 * layer, page dots and a canvas that places its children by rectangle. A hovered dot hands its
 * page name and scene position to the hover state; the tooltip layer listens to that state and
 * shows the bubble there, kept inside its bounds. A clicked dot only asks the tile store for its
 * page, and the dots change when PageDots is given the new page through setPage().
 */
#include "styles/SurfaceChrome.h"

#include "deck/DeckScene.h"
#include "deck/TileHoverState.h"
#include "deck/TileTooltipView.h"
#include "model/TileStore.h"
#include "sync/DeckCommands.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cmath>

QFont SurfaceFonts::system(double pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    const double whole = std::round(pixels);
    // The tolerance lets a computed size that misses a whole number by rounding error still take
    // the exact pixel path, where the size is at least 1.
    if (std::abs(pixels - whole) < 1e-6) {
        font.setPixelSize(std::max(1, int(whole)));
    } else {
        // Pixel sizes are whole numbers: a fractional one is asked for in the points that the
        // logical resolution fonts are resolved at turns into exactly those pixels.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen 96 is assumed. At 96 dots per inch, 10.5 pixels become 10.5 * 72 / 96 =
        // 7.875 points.
        const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
        font.setPointSizeF(pixels * 72.0 / std::max(dpi, 1));
    }
    font.setWeight(weight);
    return font;
}

// Pages count from 0 here and from 1 in the text. Page 1 of 3 named "Work" gives "Work" and " · 2
// of 3"; without a name it gives "Page 2" and " of 3". With a single page the detail stays empty.
PageHeading PageHeading::make(const std::optional<QString>& name, int page, int pageCount)
{
    PageHeading heading;
    const bool several = pageCount >= 2;
    if (name) {
        heading.title = *name;
        if (several)
            heading.detail = QStringLiteral(" · %1 of %2").arg(page + 1).arg(pageCount);
    } else {
        heading.title = QStringLiteral("Page %1").arg(page + 1);
        if (several)
            heading.detail = QStringLiteral(" of %1").arg(pageCount);
    }
    return heading;
}

// ---- SurfaceTooltipLayer

QPointF SurfaceTooltipLayer::placement(const QPointF& anchor, const QSizeF& tip, const QSizeF& bounds)
{
    // Centres the tip on the anchor, then clamps it to keep the margin on both sides. With bounds
    // 400 wide, a tip of 100 and an anchor at 10, the wish is -40 and the result is the margin.
    // The outer max() covers a tip too wide for the bounds: it starts at the margin and runs over
    // the far edge instead of getting a negative position.
    const double x = std::min(std::max(anchor.x() - tip.width() / 2, margin),
                              std::max(bounds.width() - tip.width() - margin, margin));
    const double y = std::min(std::max(anchor.y() - tip.height() / 2, margin),
                              std::max(bounds.height() - tip.height() - margin, margin));
    return {x, y};
}

// The hover state may be null; the bubble then stays hidden.
SurfaceTooltipLayer::SurfaceTooltipLayer(TileHoverState* hover, const QSizeF& bounds, QGraphicsItem* parent)
    : QGraphicsObject(parent), hover_(hover), bounds_(bounds)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // The layer paints nothing itself; the bubble is a child that does its own painting.
    setFlag(ItemHasNoContents);
    setZValue(1000);
    bubble_ = new TileTooltipView(this);
    bubble_->hide();
    if (hover)
        connect(hover, &TileHoverState::tipChanged, this, &SurfaceTooltipLayer::refresh);
    // Picks up a tip that was already set before the layer was made.
    refresh();
}

void SurfaceTooltipLayer::setBounds(const QSizeF& bounds)
{
    prepareGeometryChange();
    bounds_ = bounds;
    refresh();
}

void SurfaceTooltipLayer::refresh()
{
    // The reference keeps the result of the conditional alive until the end of the function, which
    // the anchor pointer and the text below depend on.
    const auto& tip = hover_ ? hover_->tip() : std::optional<TileHoverState::Tip>{};
    const QPointF* anchor = tip ? std::get_if<QPointF>(&tip->anchor) : nullptr;
    if (!anchor) {
        // Grid-slot anchors belong to the desktop deck's layer.
        bubble_->hide();
        return;
    }
    bubble_->setText(tip->text);
    // The size is computed from the text, so the bubble can be placed before it is shown.
    const QSizeF size(TileTooltipView::width(tip->text), TileTooltipView::height(tip->text));
    // The anchor is in the scene; the layer may sit anywhere in it.
    const QPointF local = mapFromScene(*anchor);
    bubble_->setPos(placement(local, size, bounds_));
    bubble_->show();
}

// ---- SurfacePageDot

QSizeF SurfacePageDot::cellSize(Qt::Orientation axis)
{
    // The long side of a cell follows the axis, so turning the row into a column swaps width and
    // height.
    return axis == Qt::Horizontal ? QSizeF(along, across) : QSizeF(across, along);
}

SurfacePageDot::SurfacePageDot(int index, bool current, Qt::Orientation axis, QGraphicsItem* parent)
    : QGraphicsObject(parent), index_(index), current_(current), axis_(axis)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // Without this flag Qt does not report scene position changes, and the stored frame would go
    // stale when a parent moves.
    setFlag(ItemSendsScenePositionChanges);
}

void SurfacePageDot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(1, 1, 1, current_ ? 0.9f : 0.3f));
    const QPointF centre = boundingRect().center();
    painter->drawEllipse(centre, diameter / 2, diameter / 2);
    painter->restore();
}

QVariant SurfacePageDot::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Queued, so the frame is read on a later turn, after the current round of moves. With the dot
    // as the context object, the call is dropped if the dot is deleted first, as PageDots does on
    // each rebuild.
    if (change == ItemScenePositionHasChanged || change == ItemSceneHasChanged)
        QMetaObject::invokeMethod(this, [this] { updateFrame(); }, Qt::QueuedConnection);
    return QGraphicsObject::itemChange(change, value);
}

void SurfacePageDot::updateFrame()
{
    // Outside a scene the frame is null, which setHovering() takes as having no place for a
    // tooltip.
    frameInSpace_ = scene() ? mapRectToScene(boundingRect()) : QRectF();
}

QString SurfacePageDot::accessibleLabel() const
{
    return TileStore::shared().pageName(index_);
}

QAccessible::State SurfacePageDot::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = current_;
    return state;
}

void SurfacePageDot::click()
{
    TileStore::shared().goToPage(index_);
}

void SurfacePageDot::setHovering(bool hovering)
{
    TileHoverState& hover = TileHoverState::orShared(DeckScene::contextOf(this).tileHover);
    // A dot whose queued frame update has not run yet has no position, so it clears the tip rather
    // than scheduling one at the wrong spot.
    if (!hovering || frameInSpace_.isNull()) {
        hover.clear();
        return;
    }
    hover.schedule(TileStore::shared().pageName(index_), frameInSpace_.center());
}

void SurfacePageDot::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the dot receive the release as well; other buttons are passed on.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SurfacePageDot::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Letting go outside the cell cancels the click.
    if (event->button() == Qt::LeftButton && boundingRect().contains(event->pos()))
        click();
}

void SurfacePageDot::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(true);
}

void SurfacePageDot::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(false);
}

void SurfacePageDot::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Has no parent, so deletion on close is what frees it.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied because a rebuild can delete the dot while its menu is open; the actions must not
    // reach back into it.
    const int index = index_;
    // On a later turn: the dialog is modal and the menu must be gone first.
    menu->addAction(QStringLiteral("Rename Page…"), menu, [index] {
        QTimer::singleShot(0, [index] { DeckCommands::renamePage(index); });
    });
    menu->popup(event->screenPos());
    event->accept();
}

// ---- PageDots

std::optional<QString> PageDots::counterText(int page, int count)
{
    // Up to maxDots pages get dots and no text. Above that, page 4 of 30 reads "5 / 30".
    if (count <= maxDots)
        return std::nullopt;
    return QStringLiteral("%1 / %2").arg(page + 1).arg(count);
}

PageDots::PageDots(int page, int count, Qt::Orientation axis, QGraphicsItem* parent)
    : QGraphicsObject(parent), page_(page), count_(count), axis_(axis)
{
    setAcceptedMouseButtons(Qt::NoButton);
    rebuild();
}

void PageDots::setPage(int page, int count)
{
    // Only a real change rebuilds, because a rebuild throws away the dots, including one under the
    // pointer.
    if (page == page_ && count == count_)
        return;
    page_ = page;
    count_ = count;
    rebuild();
}

void PageDots::setRect(const QRectF& rect)
{
    prepareGeometryChange();
    rect_ = rect;
    rebuild();
}

// Makes the dots anew from page, count, axis and rectangle. A dot receives its index and its
// current state at construction, so even a plain page change goes through here.
void PageDots::rebuild()
{
    // Dots and counter exclude each other: when there is a counter text no dots are made. A
    // negative count is treated as 0.
    const int wanted = counterText(page_, count_) ? 0 : std::max(0, count_);
    qDeleteAll(dots_);
    dots_.clear();
    for (int i = 0; i < wanted; ++i)
        dots_.append(new SurfacePageDot(i, i == page_, axis_, this));
    // A row or column with no spacing, centred in the rectangle.
    const QSizeF cell = SurfacePageDot::cellSize(axis_);
    // For three dots in a row this is three cell widths, so the first cell starts one and a half
    // widths left of the centre. In a column the same holds for heights.
    const double length = (axis_ == Qt::Horizontal ? cell.width() : cell.height()) * dots_.size();
    QPointF origin = rect_.center();
    if (axis_ == Qt::Horizontal)
        origin -= QPointF(length / 2, cell.height() / 2);
    else
        origin -= QPointF(cell.width() / 2, length / 2);
    for (int i = 0; i < dots_.size(); ++i) {
        const QPointF step = axis_ == Qt::Horizontal ? QPointF(cell.width() * i, 0) : QPointF(0, cell.height() * i);
        dots_[i]->setPos(origin + step);
    }
    // The counter is painted by this item itself, so it needs a repaint even when no dot was made.
    update();
}

void PageDots::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The same test as in rebuild(), so text appears exactly when the dots are absent.
    const std::optional<QString> text = counterText(page_, count_);
    if (!text)
        return;
    QFont font = SurfaceFonts::system(10.5, QFont::DemiBold);
    // Every digit as wide as the others, so the counter does not shift as it counts.
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    painter->save();
    painter->setFont(font);
    painter->setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
    painter->drawText(rect_, Qt::AlignCenter, *text);
    painter->restore();
}

// ---- PlacedCanvas

namespace {
// The rectangle is kept on the child itself, so no table in the canvas has to be cleaned up when a
// child is deleted.
constexpr int placedKey = 0x504C;  // item data slot of a child's rectangle
}

// A missing side becomes unspecifiedSide: a width of 300 without a height gives 300 by that value.
QSizeF PlacedCanvas::sizeFor(std::optional<double> width, std::optional<double> height)
{
    return {width.value_or(unspecifiedSide), height.value_or(unspecifiedSide)};
}

PlacedCanvas::PlacedCanvas(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

// Changes the canvas size only; children keep their places until place() or layoutChildren() runs.
void PlacedCanvas::propose(std::optional<double> width, std::optional<double> height)
{
    prepareGeometryChange();
    size_ = sizeFor(width, height);
}

// Records the rectangle for later layouts and applies it at once. The child becomes a child item
// of the canvas, so Qt deletes it along with the canvas.
void PlacedCanvas::place(QGraphicsItem* child, const QRectF& rect)
{
    child->setData(placedKey, rect);
    if (child->parentItem() != this)
        child->setParentItem(this);
    child->setPos(rect.topLeft());
    // Children that are not Placeable are moved but keep their own size.
    if (auto* placeable = dynamic_cast<Placeable*>(child))
        placeable->setPlacedSize(rect.size());
}

std::optional<QRectF> PlacedCanvas::placedRect(const QGraphicsItem* child) const
{
    const QVariant v = child->data(placedKey);
    // Tells a child that was never placed from one placed with an empty rectangle, which is still
    // returned.
    if (!v.isValid())
        return std::nullopt;
    return v.toRectF();
}

// Applies the stored rectangles again, which undoes positions set on a child directly. A child
// without one goes to the origin and, if Placeable, gets an empty size.
void PlacedCanvas::layoutChildren()
{
    for (QGraphicsItem* child : childItems()) {
        const QRectF rect = placedRect(child).value_or(QRectF());
        child->setPos(rect.topLeft());
        if (auto* placeable = dynamic_cast<Placeable*>(child))
            placeable->setPlacedSize(rect.size());
    }
}
