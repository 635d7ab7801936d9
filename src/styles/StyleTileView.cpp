/*
 * Composes a tile cell from child items (face, badge, cue overlay, mouse layer) and keeps them in
 * step with the shared tile store. The cell holds an address, not a tile: refresh() looks the tile
 * up again after changes of the pages, the current page, edit mode or dock badges, and layout()
 * ends in refresh() too. Presses come from the mouse layer and run through setPressed() to
 * applyPress(), which animates the scale or the opacity. Drag events set one flag, from which the
 * cell's highlight and the cue on the overlay both follow.
 */
#include "styles/StyleTileView.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/TileActivation.h"
#include "deck/TileContextMenu.h"
#include "deck/TileDrop.h"
#include "deck/TileFaces.h"
#include "deck/TileMouseLayer.h"
#include "deck/UnreadBadge.h"
#include "model/TileStore.h"
#include "platform/Motion.h"

#include <QEasingCurve>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QVariantAnimation>

namespace {

QColor accentColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

}  // namespace

// The shortcut drop cue, over the face and the badge.
class StyleTileView::Overlay : public QGraphicsObject {
public:
    // Created after the face and the badge, so it paints above them; it takes no mouse button,
    // which keeps it from swallowing clicks.
    explicit Overlay(StyleTileView* cell) : QGraphicsObject(cell), cell_(cell)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void sideChanged() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return QRectF(0, 0, cell_->side_, cell_->side_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (cell_->cue_.active())
            ShortcutDropCue::paint(painter, boundingRect(), cornerRadius(cell_->side_), accentColor());
    }

private:
    StyleTileView* cell_;
};

// A press changes one of the two values and leaves the other at 1: scale 0.93 with opacity 1
// normally, scale 1 with opacity 0.8 under Reduce Motion. Released is 1 and 1 in both cases.
StyleTileView::PressLook StyleTileView::pressLook(bool pressed, bool reduceMotion)
{
    if (!pressed)
        return {};
    if (reduceMotion)
        return {1.0, reducedPressedOpacity};
    return {pressedScale, 1.0};
}

StyleTileView::StyleTileView(const TileAddress& address, double side, QGraphicsItem* parent)
    : QGraphicsObject(parent), address_(address), side_(side)
{
    setAcceptHoverEvents(true);
    // The cell itself takes no left button; clicks and presses arrive through the callbacks given
    // to mouse_ below.
    setAcceptedMouseButtons(Qt::RightButton);

    pressSpring_ = new SpringAnimator(Springs::press, this);
    pressSpring_->setValue(1.0);
    pressFade_ = new QVariantAnimation(this);
    pressFade_->setDuration(reducedPressMs);
    pressFade_->setEasingCurve(QEasingCurve::OutQuad);
    // A resting fade from 1 to 1; applyPress() sets the real ends before each start.
    pressFade_->setStartValue(1.0);
    pressFade_->setEndValue(1.0);

    face_ = new TileIconView(this);
    face_->setShowsState(true);
    face_->setEmptyOpacity(emptyOpacity);
    badge_ = new UnreadBadgeView(this);
    overlay_ = new Overlay(this);
    mouse_ = new TileMouseLayer(this);
    mouse_->setTooltip(QString());
    // Address and host are read when the click comes, so a cell that was given another address
    // activates its present tile.
    mouse_->setOnClick([this] { TileActivation::activate(address_, DeckScene::contextOf(this).folderHost); });
    mouse_->setOnPressChange([this](bool pressed) { setPressed(pressed); });

    connect(pressSpring_, &SpringAnimator::valueChanged, this, [this] { setScale(pressSpring_->toReal()); });
    connect(pressFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });

    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::pagesChanged, this, &StyleTileView::refresh);
    // The current page matters even when the tile stays the same, because refresh() derives from
    // it whether drops are taken.
    connect(&store, &TileStore::currentPageChanged, this, &StyleTileView::refresh);
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, &StyleTileView::refresh);
    connect(&DockBadges::shared(), &DockBadges::countsChanged, this, &StyleTileView::refresh);

    layout();
}

StyleTileView::~StyleTileView() = default;

void StyleTileView::setAddress(const TileAddress& address)
{
    if (address == address_)
        return;
    address_ = address;
    // A press begun on the old tile must not stay visible on the new one.
    if (pressed_)
        setPressed(false);
    refresh();
}

void StyleTileView::setSide(double side)
{
    if (side == side_)
        return;
    side_ = side;
    layout();
}

void StyleTileView::setHoverBoost(double boost)
{
    if (boost == hoverBoost_)
        return;
    // The boost affects the face and the badge position but not the cell's side or shape, so a
    // full layout() is not needed.
    hoverBoost_ = boost;
    face_->setHoverBoost(boost);
    badge_->setPos(UnreadBadge::centre(side_, boost));
}

Tile StyleTileView::tile() const
{
    return TileStore::shared().tile(address_);
}

StyleTileView::PressLook StyleTileView::currentPressLook() const
{
    // Reads the item's live scale and opacity rather than the target look, so values halfway
    // through an animation show up here.
    return {scale(), opacity()};
}

QRectF StyleTileView::boundingRect() const
{
    return QRectF(0, 0, side_, side_);
}

QPainterPath StyleTileView::shape() const
{
    // Hit testing uses this outline, so the cut-off corners do not count as the cell. The radius
    // grows with the side: 18 at a side of 92, 9 at 46.
    return Materials::continuousRoundedRect(boundingRect(), cornerRadius(side_));
}

void StyleTileView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!dropTargeted_)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // An item paints before its children, so this white wash lies beneath the face.
    painter->fillPath(shape(), QColor::fromRgbF(1, 1, 1, 0.15f));
    painter->restore();
}

void StyleTileView::layout()
{
    prepareGeometryChange();
    // Makes the press shrink towards the middle. With a side of 100, a scale of 0.93 leaves 3.5
    // free at each edge; without this the cell would shrink towards its top-left corner.
    setTransformOriginPoint(side_ / 2, side_ / 2);
    face_->setSide(side_);
    face_->setHoverBoost(hoverBoost_);
    badge_->setSide(side_);
    badge_->setPos(UnreadBadge::centre(side_, hoverBoost_));
    mouse_->setShape(shape());
    overlay_->sideChanged();
    refresh();
}

void StyleTileView::refresh()
{
    const Tile tile = this->tile();
    mouse_->setSlot(address_.page, address_.index, address_.child);
    // An equal tile is not set again, since many refreshes come from changes elsewhere in the
    // store.
    if (!(face_->tile() == tile))
        face_->setTile(tile);
    // A tile without a badge gets an empty text, which replaces whatever an earlier tile showed.
    badge_->setText(DockBadges::shared().badge(tile.action).value_or(QString()));
    // Cards of other pages (the full-screen browser) show tiles but take no drops.
    setAcceptDrops(address_.page == TileStore::shared().currentPage());
    // If the page changes while a drag is over the cell, the highlight is dropped together with
    // the right to take the drop.
    if (!acceptDrops() && dropTargeted_)
        setDropTargeted(false);
    // Runs on each refresh because the cue also depends on the tile and on edit mode, not just on
    // the drag.
    updateCue();
    update();
}

void StyleTileView::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    // Reached only on a real change, so the callback never gets the same value twice in a row.
    if (onHover_)
        onHover_(hovering);
    // Leaving the cell ends the press look even if the button is still down.
    if (!hovering)
        setPressed(false);
}

void StyleTileView::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    applyPress();
}

void StyleTileView::applyPress()
{
    // Asked at each press change, so a changed system setting takes effect with the next press or
    // release.
    const bool reduce = platform::reduceMotion();
    const PressLook look = pressLook(pressed_, reduce);
    if (reduce) {
        // A fade and no shrink; a scale left over from before the setting changed is dropped.
        pressSpring_->setValue(1.0);
        setScale(1.0);
        pressFade_->stop();
        // Starts from the present opacity to avoid a jump: a release when the dim has reached 0.9
        // fades from 0.9 back to 1.
        pressFade_->setStartValue(opacity());
        pressFade_->setEndValue(look.opacity);
        pressFade_->start();
        return;
    }
    pressFade_->stop();
    // Clears a dim left over from a press made under Reduce Motion, as the spring moves only the
    // scale.
    setOpacity(1.0);
    pressSpring_->animateTo(look.scale);
}

void StyleTileView::setDropTargeted(bool targeted)
{
    if (targeted == dropTargeted_)
        return;
    dropTargeted_ = targeted;
    updateCue();
    update();
}

void StyleTileView::updateCue()
{
    // Looked up on each call, and the centre is given in scene coordinates, so the cue follows a
    // cell that has moved or changed scenes.
    const ViewContext context = DeckScene::contextOf(this);
    const QPointF centre = mapToScene(boundingRect().center());
    cue_.update(dropTargeted_, tile(), EditModeState::shared().isEditing(), centre, context.tileHover,
                context.folderHost);
    overlay_->update();
}

void StyleTileView::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(true);
}

void StyleTileView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(false);
}

void StyleTileView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    TileContextMenu::popup(address_, event->screenPos());
    event->accept();
}

void StyleTileView::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!acceptDrops() || !TileDrop::accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // Copy tells the drag's source that its data stays where it is.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void StyleTileView::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    setDropTargeted(false);
}

void StyleTileView::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here.
    setDropTargeted(false);
    // The page is compared again at the drop itself, since it can change after the drag entered.
    if (address_.page != TileStore::shared().currentPage()) {
        event->ignore();
        return;
    }
    const bool accepted = TileDrop::handle(event->mimeData(), address_);
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(accepted);
}
