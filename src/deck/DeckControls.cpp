/*
 * Builds the strip of small controls on the deck: page arrows, page dots, an add button, a button
 * that ends editing, and a hint note. DeckControl turns mouse, hover and accessibility input into
 * onClick and onHover; the controls built on it fill in those callbacks and paint. Clicks act on
 * shared state such as TileStore or EditModeState, and arrows, dots and the editing button follow
 * its change signals. PageDotsView holds the row as child items and rebuilds it when the page
 * count changes.
 */
#include "deck/DeckControls.h"

#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/Materials.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "deck/TileHoverState.h"
#include "deck/TileTooltipView.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Rounds to whole pixels, so 10.5 gives 11; setPixelSize needs a size above zero.
QFont deckFont(double size, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

// The one rename handler shared by the dots. It is returned by reference so that
// PageDot::setRenamePage can replace it, and is empty until then.
std::function<void(int)>& renamePage()
{
    static std::function<void(int)> rename;
    return rename;
}

// Clamped because QColor::fromRgbF returns an invalid colour for an alpha outside 0 to 1.
QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(qBound(0.0, opacity, 1.0)));
}

}  // namespace

namespace DeckGlyphs {

namespace {

QString symbolName(Glyph glyph)
{
    switch (glyph) {
    case Glyph::chevronLeft:
        return QStringLiteral("chevron.left");
    case Glyph::chevronRight:
        return QStringLiteral("chevron.right");
    case Glyph::plus:
        return QStringLiteral("plus");
    case Glyph::xmark:
        return QStringLiteral("xmark");
    }
    return {};
}

}  // namespace

void draw(QPainter* painter, Glyph glyph, const QRectF& box, double pointSize, const QColor& colour)
{
    const QString name = symbolName(glyph);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const auto stroke = SystemSymbols::stroke(name)) {
        // Line symbols: the unit path scaled to the glyph's size, a bold stroke.
        const double side = pointSize * 0.8;
        QTransform t;
        t.translate(box.center().x(), box.center().y());
        t.scale(side, side);
        // The path is mapped rather than the painter scaled, so the pen width is not scaled a
        // second time. At 11 points the side is 8.8, and the pen is at least 1 wide.
        painter->setPen(QPen(colour, std::max(1.0, stroke->width * side * 1.3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(t.map(stroke->path));
    } else {
        // Loaded before QFont asks for the family, or Qt would substitute another font. An 11
        // point glyph becomes 12 pixels.
        PhosphorFont::ensureLoaded();
        QFont font(PhosphorFont::family);
        font.setPixelSize(std::max(1, qRound(pointSize * 1.1)));
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignCenter, SystemSymbols::glyph(name));
    }
    painter->restore();
}

}  // namespace DeckGlyphs

// --- DeckControl -----------------------------------------------------------------------------

DeckControl::DeckControl(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void DeckControl::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    // Must come before size_ changes: the scene indexes the item by boundingRect, which reads
    // size_.
    prepareGeometryChange();
    size_ = size;
}

void DeckControl::setEnabledControl(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

QAccessible::State DeckControl::accessibleState() const
{
    QAccessible::State state;
    state.disabled = !enabled_;
    return state;
}

// Mouse releases and accessible presses both end here, so this one enabled test covers both.
// Without a handler the click does nothing.
void DeckControl::click()
{
    if (enabled_ && onClick)
        onClick();
}

void DeckControl::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = true;
    update();
    if (onHover)
        onHover(true);
}

void DeckControl::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = false;
    update();
    if (onHover)
        onHover(false);
}

// Accepting makes this item the mouse grabber, without which the release would not arrive here. A
// disabled control accepts too, so its press does not fall through.
void DeckControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void DeckControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The grabber gets the release even outside its bounds, so dragging off before letting go
    // cancels the click.
    if (boundingRect().contains(event->pos()))
        click();
}

// --- EditDoneButton --------------------------------------------------------------------------

EditDoneButton::EditDoneButton(QGraphicsItem* parent) : DeckControl(parent)
{
    // Must stay the same font as in paint, because the size is fixed here once. The text gets 8
    // units on either side and 3 above and below.
    const QFontMetricsF metrics(deckFont(10, QFont::DemiBold));
    setSize({std::ceil(metrics.horizontalAdvance(QStringLiteral("Done"))) + 16, std::ceil(metrics.height()) + 6});
    onClick = [] { EditModeState::shared().setIsEditing(false); };
    setAccessibleLabel(QStringLiteral("Done"));
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, &EditDoneButton::follow);
    follow();
}

void EditDoneButton::follow()
{
    setVisible(EditModeState::shared().isEditing());
}

void EditDoneButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = boundingRect();
    painter->setPen(Qt::NoPen);
    painter->setBrush(white(0.18));
    painter->drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter->setFont(deckFont(10, QFont::DemiBold));
    painter->setPen(white(0.9));
    painter->drawText(r, Qt::AlignCenter, QStringLiteral("Done"));
}

// --- StarterHintView -------------------------------------------------------------------------

StarterHintView::Layout StarterHintView::layout(double width, const QString& text)
{
    constexpr double padding = 8, spacing = 6, closeSide = 14, height = 24;
    // What the margins, the gap and the close button leave for the text: 400 - 16 - 6 - 14 = 364
    // at width 400.
    const double room = std::max(0.0, width - 2 * padding - spacing - closeSide);
    Layout out;
    double textWidth = 0;
    // Whole pixel sizes: the deck's fonts are set in pixels.
    for (int pixels = 11; pixels >= 8; --pixels) {
        out.font = deckFont(pixels == 11 ? 10.5 : pixels, QFont::Medium);
        textWidth = QFontMetricsF(out.font).horizontalAdvance(text);
        if (textWidth <= room)
            break;
    }
    // Even 8 pixels was too wide. The two lines take the full room, which puts the left edge back
    // at the padding of 8 as long as there is any room.
    if (textWidth > room) {
        out.font = deckFont(9, QFont::Medium);
        out.twoLines = true;
        textWidth = room;
    }
    // Text, gap and close button are centred as one group. At width 400 with text 300 wide, left
    // is 40 and the close button sits at x 346, y 5.
    const double left = (width - (textWidth + spacing + closeSide)) / 2;
    out.textRect = QRectF(left, 0, textWidth, height);
    out.closeAt = QPointF(left + textWidth + spacing, (height - closeSide) / 2);
    return out;
}

StarterHintView::StarterHintView(double width, QGraphicsItem* parent)
    : QGraphicsObject(parent), width_(width), look_(layout(width, text))
{
    close_ = new DeckControl(this);
    close_->setSize({14, 14});
    close_->onClick = [] { StarterHint::dismiss(); };
    close_->setAccessibleLabel(QStringLiteral("Close"));
    close_->setPos(look_.closeAt);
    // The bare button draws nothing and this view paints its cross, so the view has to repaint
    // when the button's hover changes.
    close_->onHover = [this](bool) { update(); };
}

void StarterHintView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const Layout& look = look_;
    painter->setFont(look.font);
    painter->setPen(white(0.75));
    if (look.twoLines) {
        // Beyond two lines the note is cut at the end of the second.
        const QFontMetricsF metrics(look.font);
        const double line = metrics.height();
        const QRectF block(look.textRect.left(), (look.textRect.height() - 2 * line) / 2, look.textRect.width(), 2 * line);
        QString shown = text;
        const QRectF needed = metrics.boundingRect(block, Qt::TextWordWrap, text);
        if (needed.height() > block.height() + 0.5) {
            // Drops one character at a time and measures with the ellipsis included, since the
            // ellipsis can itself push a word onto a third line. At least one character stays, so
            // the loop ends.
            while (shown.size() > 1 && metrics.boundingRect(block, Qt::TextWordWrap, shown + QStringLiteral("…")).height() > block.height() + 0.5)
                shown.chop(1);
            shown += QStringLiteral("…");
        }
        painter->drawText(block, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextWordWrap, shown);
    } else {
        painter->drawText(look.textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    const QRectF box(close_->pos(), close_->size());
    DeckGlyphs::draw(painter, DeckGlyphs::Glyph::xmark, box, 9, white(close_->isHovering() ? 0.9 : 0.45));
}

// --- PageArrow -------------------------------------------------------------------------------

PageArrow::PageArrow(Direction direction, QGraphicsItem* parent) : DeckControl(parent), direction_(direction)
{
    setSize({30, 24});
    // Steps from the page that is current at click time. DeckControl::click refuses while follow
    // has the arrow disabled, which keeps the step from passing either end.
    onClick = [this] {
        TileStore& store = TileStore::shared();
        store.goToPage(store.currentPage() + (direction_ == Direction::previous ? -1 : 1));
    };
    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::currentPageChanged, this, &PageArrow::follow);
    connect(&store, &TileStore::pagesChanged, this, &PageArrow::follow);
    follow();
}

bool PageArrow::isDisabled(Direction direction, int currentPage, int pageCount)
{
    // Pages count from 0: with 3 pages, next is disabled at 2. With no pages both directions are
    // disabled.
    return direction == Direction::previous ? currentPage <= 0 : currentPage >= pageCount - 1;
}

double PageArrow::glyphOpacity(bool disabled, bool hovering)
{
    return disabled ? 0.15 : (hovering ? 0.95 : 0.55);
}

QString PageArrow::accessibleLabel() const
{
    return direction_ == Direction::previous ? QStringLiteral("Previous page") : QStringLiteral("Next page");
}

void PageArrow::follow()
{
    const TileStore& store = TileStore::shared();
    setEnabledControl(!isDisabled(direction_, store.currentPage(), int(store.pages().size())));
}

void PageArrow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const auto glyph = direction_ == Direction::previous ? DeckGlyphs::Glyph::chevronLeft : DeckGlyphs::Glyph::chevronRight;
    DeckGlyphs::draw(painter, glyph, boundingRect(), 11, white(glyphOpacity(!isEnabledControl(), isHovering())));
}

// --- PageDot ---------------------------------------------------------------------------------

PageDot::PageDot(int index, QGraphicsItem* parent) : DeckControl(parent), index_(index)
{
    setSize({12.5, 12.5});
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    onClick = [this] { TileStore::shared().goToPage(index_); };
    onHover = [this](bool inside) { hovered(inside); };
    connect(&TileStore::shared(), &TileStore::currentPageChanged, this, [this] { update(); });
}

QRectF PageDot::frameInDeck() const
{
    if (!scene())
        return {};
    return mapRectToItem(topLevelItem(), boundingRect());
}

QPointF PageDot::tooltipAnchor(const QRectF& frame, const QString& name)
{
    // The anchor is the tooltip's centre, hence the half height: a frame top of 40 and a tooltip
    // height of 20 give y 28, so the lower edge is at 38.
    return {frame.center().x(), frame.top() - (TileTooltipView::height(name) / 2 + 2)};
}

void PageDot::hovered(bool inside)
{
    TileHoverState& hover = TileHoverState::orShared(DeckScene::contextOf(this).tileHover);
    const QRectF frame = frameInDeck();
    // Leaving clears the tooltip. So does entering without a scene, where frameInDeck returns a
    // null frame and there is nothing to anchor to.
    if (!inside || frame.isNull()) {
        hover.clear();
        return;
    }
    const QString name = TileStore::shared().pageName(index_);
    hover.schedule(name, tooltipAnchor(frame, name), false);
}

QString PageDot::accessibleLabel() const
{
    return TileStore::shared().pageName(index_);
}

QAccessible::State PageDot::accessibleState() const
{
    QAccessible::State state = DeckControl::accessibleState();
    state.selectable = true;
    state.selected = TileStore::shared().currentPage() == index_;
    return state;
}

void PageDot::setRenamePage(std::function<void(int index)> rename)
{
    renamePage() = std::move(rename);
}

void PageDot::rename(int index)
{
    if (renamePage())
        renamePage()(index);
}

void PageDot::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    QAction* rename = menu.addAction(QStringLiteral("Rename Page…"));
    // Copied because the menu runs a nested event loop, in which pagesChanged can make
    // PageDotsView delete this dot. For the same reason the timer is tied to qApp and captures the
    // index alone.
    const int index = index_;
    if (menu.exec(event->screenPos()) == rename) {
        // After the menu has gone, so the dialog does not run inside its event loop.
        QTimer::singleShot(0, qApp, [index] { PageDot::rename(index); });
    }
    event->accept();
}

void PageDot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    static const double opacities[2] = {0.3, 0.9};
    const bool current = TileStore::shared().currentPage() == index_;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(white(opacities[current ? 1 : 0]));
    painter->drawEllipse(QRectF(3, 3, 6.5, 6.5));
}

// --- PageDotsView ----------------------------------------------------------------------------

namespace {

class AddPageButton : public DeckControl {
public:
    explicit AddPageButton(QGraphicsItem* parent) : DeckControl(parent)
    {
        setSize({13, 13});
        onClick = [] { TileStore::shared().addPage(); };
        setAccessibleLabel(QStringLiteral("Add page"));
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        DeckGlyphs::draw(painter, DeckGlyphs::Glyph::plus, boundingRect(), 9, white(isHovering() ? 0.9 : 0.35));
    }
};

}  // namespace

PageDotsView::PageDotsView(double width, QGraphicsItem* parent) : QGraphicsObject(parent), width_(width)
{
    setFlag(ItemHasNoContents);
    previous_ = new PageArrow(PageArrow::Direction::previous, this);
    next_ = new PageArrow(PageArrow::Direction::next, this);
    add_ = new AddPageButton(this);
    done_ = new EditDoneButton(this);
    // The row is centred without regard to this button, so a long row can reach under it; the
    // higher z value keeps the button on top.
    done_->setZValue(1);
    connect(&TileStore::shared(), &TileStore::pagesChanged, this, &PageDotsView::rebuild);
    rebuild();
}

void PageDotsView::rebuild()
{
    // A full deck is offered no new page.
    add_->setVisible(TileStore::shared().canAddPage());
    const int count = int(TileStore::shared().pages().size());
    if (count == dots_.size())
        return;
    // A dot stands for an index, not for a particular page, so the row grows or shrinks at its
    // tail whichever page was added or removed. Names are read from the store when asked for.
    while (dots_.size() > count)
        delete dots_.takeLast();
    while (dots_.size() < count) {
        auto* dot = new PageDot(int(dots_.size()), this);
        // In the row's order among the controls, which is how assistive technology reads them.
        dot->stackBefore(next_);
        dots_.append(dot);
    }
    layoutRow();
}

// Sums the widths, then places the items from the left so that the row is centred in the strip.
// Three pages give 30 + 37.5 + 30 + 13 plus 5 gaps of 5, or 135.5, so at width 400 the row starts
// at 132.25. The add button counts even while hidden, which keeps its place.
void PageDotsView::layoutRow()
{
    QList<DeckControl*> row{previous_};
    for (PageDot* dot : std::as_const(dots_))
        row.append(dot);
    row.append(next_);
    row.append(add_);
    double total = 0;
    for (DeckControl* item : row)
        total += item->size().width();
    total += spacing * (row.size() - 1);
    double x = (width_ - total) / 2;
    for (DeckControl* item : row) {
        item->setPos(x, (24 - item->size().height()) / 2);
        x += item->size().width() + spacing;
    }
    done_->setPos(width_ - done_->size().width(), (24 - done_->size().height()) / 2);
}
