/*
 * Draws the rail from its model and keeps the items in step with it. Each model signal leads to
 * the narrowest rebuild that covers it, while a new layout or edge redoes everything; items are
 * positioned through one canvas, which is also what moves or fades when the rail tucks. Tile cells
 * outlive refreshes because they are keyed by entry id, so their hover springs carry on
 * undisturbed. Hover reports go back to the model, whose hovered index then sets the spring
 * targets.
 */
#include "styles/RailView.h"

#include "deck/DeckGlass.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/SystemSymbols.h"
#include "deck/TileHoverState.h"
#include "platform/Motion.h"
#include "styles/StyleSurfaceMenu.h"
#include "styles/StyleTileView.h"
#include "styles/SurfaceChrome.h"

#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QVariantAnimation>

// --- RailStrip -------------------------------------------------------------------------------

RailStrip::RailStrip(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    // Left presses are not taken by the glass; only the right button is accepted.
    setAcceptedMouseButtons(Qt::RightButton);
}

void RailStrip::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    // Must come before size_ changes, since boundingRect() is derived from it and the scene has to
    // drop the old area first.
    prepareGeometryChange();
    size_ = size;
}

QPainterPath RailStrip::shape() const
{
    // Follows the painted corners, so a point outside the rounding does not hit the strip.
    return Materials::continuousRoundedRect(boundingRect(), cornerRadius);
}

void RailStrip::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (size_.isEmpty())
        return;
    // The resting look whatever the edit mode: the rail's glass does not change while editing.
    const DeckGlass::Look look = DeckGlass::currentLook(false, 1.0, DeckScene::contextOf(this).renderingStatic);
    DeckGlass::paintBackground(painter, boundingRect(), cornerRadius, look);
    DeckGlass::paintEdge(painter, boundingRect(), cornerRadius, look);
}

void RailStrip::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu* menu = StyleSurfaceMenu::build();
    // popup() returns at once, so the event handler ends while the menu is still open.
    menu->popup(event->screenPos());
    event->accept();
}

// --- RailEmptySlot ---------------------------------------------------------------------------

RailEmptySlot::RailEmptySlot(double side, std::function<void(bool)> onHover, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , side_(side)
    , onHover_(std::move(onHover))
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void RailEmptySlot::setSide(double side)
{
    if (side == side_)
        return;
    prepareGeometryChange();
    side_ = side;
}

QPainterPath RailEmptySlot::shape() const
{
    // The radius scales with the side, 18 at 92 and 9 at 46; paint() uses the same ratio so that
    // the clickable area matches the drawing.
    return Materials::continuousRoundedRect(boundingRect(), 18 * side_ / 92);
}

// Repeated reports of the same state stop here, so the callback runs once per change. The callback
// may be empty.
void RailEmptySlot::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    update();
    if (onHover_)
        onHover_(hovering);
}

void RailEmptySlot::click()
{
    EditModeState::shared().setIsEditing(true);
}

void RailEmptySlot::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the mouse grabber; without that the release would not
    // arrive and no click would happen.
    event->accept();
}

void RailEmptySlot::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Dragging off the slot before letting go cancels the click.
    if (shape().contains(event->pos()))
        click();
}

void RailEmptySlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double r = 18 * side_ / 92;
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(Materials::continuousRoundedRect(box, r), QColor(255, 255, 255, qRound((hovering_ ? 0.1 : 0.04) * 255)));
    QPen dash(QColor(255, 255, 255, qRound(0.3 * 255)), 1);
    dash.setDashPattern({4, 3});
    painter->setPen(dash);
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen width so the 1-point line stays inside the box, with the radius
    // reduced to match.
    painter->drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5));

    // The plus at 0.32 × side, medium weight.
    const double size = 0.32 * side_;
    const QColor mark(255, 255, 255, qRound((hovering_ ? 0.8 : 0.45) * 255));
    // Without a stroke for the symbol, the slot shows just its fill and dashes.
    if (const auto stroke = SystemSymbols::stroke(QStringLiteral("plus"))) {
        const double s = size * 0.8;
        QTransform t;
        t.translate(box.center().x(), box.center().y());
        t.scale(s, s);
        // The path is scaled before drawing, not the painter, so the pen width has to be scaled by
        // hand. It never drops below 1, which keeps the plus visible on small tiles.
        painter->setPen(QPen(mark, std::max(1.0, stroke->width * s * 1.2), Qt::SolidLine, Qt::RoundCap));
        painter->drawPath(t.map(stroke->path));
    }
}

// --- RailView --------------------------------------------------------------------------------

namespace {
// One factory shared by all rail views, created on first use.
RailView::BandFactory& bandFactory()
{
    static RailView::BandFactory factory;
    return factory;
}

constexpr int stripZ = 0, dotsZ = 1, tilesZ = 2, bandZ = 3;
}  // namespace

// Bands already made stay as they are; the new factory is asked when a band is next created, after
// an edge change or after the band was hidden.
void RailView::setBandFactory(BandFactory factory)
{
    bandFactory() = std::move(factory);
}

RailView::RailView(RailModel* model, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , model_(model)
    , canvas_(new PlacedCanvas(this))
    , strip_(new RailStrip)
    , tuck_(new QVariantAnimation(this))
{
    // Tucked content slides out of the panel: nothing of it shows beyond the rail's size.
    setFlag(ItemClipsChildrenToShape);
    // The root paints nothing, but its bounding rectangle still serves as the clip through the
    // default shape().
    setFlag(ItemHasNoContents);
    strip_->setZValue(stripZ);
    canvas_->place(strip_, {});
    tuck_->setStartValue(0.0);
    tuck_->setEndValue(1.0);
    connect(tuck_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setTuckProgress(v.toDouble()); });

    connect(model_, &RailModel::layoutChanged, this, &RailView::rebuild);
    connect(model_, &RailModel::edgeChanged, this, &RailView::rebuild);
    connect(model_, &RailModel::entriesChanged, this, &RailView::rebuildTiles);
    connect(model_, &RailModel::pageChanged, this, &RailView::rebuildDots);
    connect(model_, &RailModel::pageCountChanged, this, &RailView::rebuildDots);
    connect(model_, &RailModel::folderNameChanged, this, &RailView::rebuildDots);
    connect(model_, &RailModel::showsBandChanged, this, &RailView::rebuildBand);
    connect(model_, &RailModel::hoveredChanged, this, &RailView::updateHover);
    connect(model_, &RailModel::tuckedChanged, this, [this] { applyTucked(true); });
    // Signals report only later changes, so the model's present state is drawn once here, with the
    // tuck applied without animation.
    rebuild();
    applyTucked(false);
}

RailView::~RailView() = default;

QGraphicsObject* RailView::content() const
{
    return canvas_;
}

QRectF RailView::boundingRect() const
{
    return {QPointF(), model_->layout().size};
}

// Walks the entries because the hash has no order; entries without a laid-out place have no cell
// and are skipped.
QList<StyleTileView*> RailView::cells() const
{
    QList<StyleTileView*> out;
    for (const PageEntry& entry : model_->entries()) {
        if (StyleTileView* cell = cells_.value(entry.id()))
            out.append(cell);
    }
    return out;
}

void RailView::rebuild()
{
    prepareGeometryChange();
    const RailLayout& layout = model_->layout();
    canvas_->propose(layout.size.width(), layout.size.height());
    strip_->setSize(layout.strip.size());
    canvas_->place(strip_, layout.strip);
    rebuildDots();
    rebuildTiles();
    rebuildBand();
    // The tuck offset depends on the edge, so the same progress must be applied again after an
    // edge change.
    setTuckProgress(tuckProgress_);
}

void RailView::rebuildDots()
{
    const RailLayout& layout = model_->layout();
    delete dots_;
    dots_ = nullptr;
    // A layout not yet computed has an empty dots rectangle, and then nothing is made.
    if (layout.dots.isEmpty())
        return;
    const QRectF local(QPointF(), layout.dots.size());
    if (const auto& name = model_->folderName()) {
        auto* back = new SurfaceFolderBack(*name, FolderHost::rail);
        back->setSize(layout.dots.size());
        dots_ = back;
    } else {
        // The dots run across the rail: a vertical rail reserves 76 by 18 for them, a horizontal
        // one 18 or 34 by 76.
        const Qt::Orientation axis = RailEdges::isVertical(model_->edge()) ? Qt::Horizontal : Qt::Vertical;
        auto* dots = new PageDots(model_->page(), model_->pageCount(), axis);
        dots->setRect(local);
        dots_ = dots;
    }
    dots_->setZValue(dotsZ);
    canvas_->place(dots_, layout.dots);
}

void RailView::rebuildTiles()
{
    const RailLayout& layout = model_->layout();
    const QList<PageEntry>& entries = model_->entries();

    // The empty page's placeholder in the first tile place.
    const bool showEmpty = entries.isEmpty() && !layout.tiles.isEmpty();
    if (showEmpty) {
        if (!empty_) {
            empty_ = new RailEmptySlot(layout.tiles.first().width(), [this](bool inside) {
                if (model_->onEmptyHover)
                    model_->onEmptyHover(inside);
            });
            empty_->setZValue(tilesZ);
        }
        // A kept slot may have been made for another tile size.
        empty_->setSide(layout.tiles.first().width());
        canvas_->place(empty_, layout.tiles.first());
    } else if (empty_) {
        delete empty_;
        empty_ = nullptr;
    }

    // One cell per entry that has a place, kept across refreshes by the entry's id.
    QHash<qint64, StyleTileView*> kept;
    // Bounded by both lists, since entries and layout arrive in separate signals and may differ in
    // length for a moment.
    for (int i = 0; i < entries.size() && i < layout.tiles.size(); ++i) {
        const PageEntry& entry = entries[i];
        const qint64 id = entry.id();
        const QRectF rect = layout.tiles[i];
        // Taking reused cells out leaves in cells_ just those whose entry is gone or has lost its
        // place; the loop at the end deletes them.
        StyleTileView* cell = cells_.take(id);
        if (!cell) {
            cell = new StyleTileView(entry.address, rect.width());
            cell->setZValue(tilesZ);
            // The cell names its entry, never an index: the index is looked up on arrival.
            cell->setOnHover([model = model_, id](bool inside) { model->reportTileHover(id, inside); });
            // The spring is a child of the cell and dies with it, which is why its boosts_ entry
            // is removed whenever the cell is deleted.
            auto* boost = new SpringAnimator(Spring{hoverResponse, hoverDamping}, cell);
            boost->setValue(0.0);
            connect(boost, &SpringAnimator::valueChanged, cell, [cell, boost] { cell->setHoverBoost(boost->toReal()); });
            boosts_.insert(id, boost);
        }
        cell->setAddress(entry.address);
        cell->setSide(rect.width());
        canvas_->place(cell, rect);
        kept.insert(id, cell);
    }
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        boosts_.remove(it.key());
        delete it.value();
    }
    cells_ = kept;
    // Hover is an index, so after a change of entries it may mean another cell; new sides also
    // change the size of the boost.
    updateHover();
}

void RailView::updateHover()
{
    const QList<PageEntry>& entries = model_->entries();
    const std::optional<int> hovered = model_->hovered();
    for (int i = 0; i < entries.size(); ++i) {
        SpringAnimator* boost = boosts_.value(entries[i].id());
        StyleTileView* cell = cells_.value(entries[i].id());
        if (!boost || !cell)
            continue;
        // With nothing hovered the optional equals no index, so each cell heads back to 0. A
        // hovered tile of side 50 grows by 6.
        const double target = hovered == i ? RailGeometry::hoverBoost(cell->side()) : 0.0;
        if (DeckScene::contextOf(this).renderingStatic)
            boost->setValue(target);
        else if (boost->target().toDouble() != target || !boost->target().isValid())
            boost->animateTo(target);
    }
}

void RailView::rebuildBand()
{
    const RailLayout& layout = model_->layout();
    const bool shows = model_->showsBand() && layout.band.width() > 0;
    if (!shows) {
        delete rule_;
        rule_ = nullptr;
        delete band_;
        band_ = nullptr;
        // Forgetting the edge makes the next showing ask the factory again.
        bandEdge_.reset();
        return;
    }
    if (!rule_) {
        rule_ = new QGraphicsRectItem;
        rule_->setPen(Qt::NoPen);
        rule_->setBrush(ruleColor);
        rule_->setZValue(bandZ);
    }
    rule_->setRect(QRectF(QPointF(), layout.rule.size()));
    canvas_->place(rule_, layout.rule);
    // The band is made for one edge and reused while that edge stays. An empty bandEdge_ differs
    // from any edge, and a factory that returned null is not asked again on each layout change.
    if (bandEdge_ != model_->edge()) {
        delete band_;
        band_ = bandFactory() ? bandFactory()(model_->edge()) : nullptr;
        bandEdge_ = model_->edge();
        if (band_)
            band_->setZValue(bandZ);
    }
    if (band_)
        canvas_->place(band_, layout.band);
}

void RailView::applyTucked(bool animated)
{
    const double target = model_->tucked() ? 1.0 : 0.0;
    // Stopped first, so an earlier run cannot write progress after the new state is set.
    tuck_->stop();
    if (!animated || DeckScene::contextOf(this).renderingStatic || tuckProgress_ == target) {
        setTuckProgress(target);
        return;
    }
    const bool tucking = target > tuckProgress_;
    // Starts from the present progress, so a reversal does not jump: a reveal that interrupts a
    // tuck at 0.4 runs from 0.4 to 0, over the full 200 ms.
    tuck_->setStartValue(tuckProgress_);
    tuck_->setEndValue(target);
    tuck_->setDuration(tucking ? tuckMs : revealMs);
    tuck_->setEasingCurve(tucking ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    tuck_->start();
}

void RailView::finishAnimations()
{
    tuck_->stop();
    // Stopping leaves the content midway, so the end state is taken from the model.
    setTuckProgress(model_->tucked() ? 1.0 : 0.0);
}

// Each branch sets both position and opacity, so nothing is left over if Reduce Motion changes
// between calls. Halfway on the left edge, the content sits at x = -42 fully opaque, or at 0 with
// opacity 0.5 under Reduce Motion.
void RailView::setTuckProgress(double progress)
{
    tuckProgress_ = progress;
    if (platform::reduceMotion()) {
        canvas_->setPos(0, 0);
        canvas_->setOpacity(1 - progress);
    } else {
        canvas_->setPos(RailGeometry::tuckOffset(model_->edge()) * progress);
        canvas_->setOpacity(1);
    }
}
