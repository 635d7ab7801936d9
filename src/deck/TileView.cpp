#include "deck/TileView.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/FaceCache.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/TileActivation.h"
#include "deck/TileContextMenu.h"
#include "deck/TileDrop.h"
#include "deck/TileFaces.h"
#include "deck/TileHoverState.h"
#include "deck/TileMouseLayer.h"
#include "deck/UnreadBadge.h"
#include "model/DeckSettings.h"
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

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(std::clamp(alpha, 0.0, 1.0)));
}

// A rounded rectangle's outline drawn inside its edge.
void strokeInside(QPainter* painter, const QRectF& rect, double radius, const QPen& basePen)
{
    const double inset = basePen.widthF() / 2;
    QPen pen = basePen;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset),
                                                       std::max(0.0, radius - inset)));
    painter->restore();
}

}  // namespace

// The face and the badge: dimmed together while the tile is being dragged.
class TileView::Content : public QGraphicsObject {
public:
    explicit Content(TileView* cell) : QGraphicsObject(cell), cell_(cell)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemHasNoContents);
    }
    void sideChanged() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return QRectF(0, 0, cell_->side(), cell_->side()); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    TileView* cell_;
};

// The border, the folder drop ring and the shortcut drop cue, over the face.
class TileView::Overlay : public QGraphicsObject {
public:
    explicit Overlay(TileView* cell) : QGraphicsObject(cell), cell_(cell)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void sideChanged() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return QRectF(0, 0, cell_->side(), cell_->side()); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const double side = cell_->side();
        const double radius = TileView::cornerRadius(side);
        const QRectF rect(0, 0, side, side);
        const Tile tile = cell_->tile();
        EditModeState& edit = EditModeState::shared();
        const bool editing = edit.isEditing();
        // The borders repeat on every cell and every hover frame: drawn once per look.
        std::optional<double> borderAlpha;
        bool dashedBorder = false;
        if (tile.isEmpty()) {
            borderAlpha = TileView::emptyChromeOpacity(0.18, cell_->hovering_, editing,
                                                      DeckSettings::shared().backgroundOpacity());
            dashedBorder = true;
        } else if (editing) {
            borderAlpha = 0.12;
        }
        if (borderAlpha && *borderAlpha > 0) {
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            const QString key = QStringLiteral("cellBorder:%1:%2").arg(dashedBorder ? 'd' : 's').arg(*borderAlpha);
            const double alpha = *borderAlpha;
            const QPixmap border = FaceCache::shared().picture(key, rect.size(), dpr, [&](QPainter* p) {
                QPen pen(white(alpha), 1);
                if (dashedBorder)
                    pen.setDashPattern({5, 4});
                strokeInside(p, rect, radius, pen);
            });
            painter->drawPixmap(rect.topLeft(), border);
        }
        const bool target = TileView::isDropTarget(edit.dragSource(), edit.dropTargetIndex(),
                                                   TileStore::shared().currentPage(), cell_->address_, cell_->slot_);
        if (target && tile.isFolder() && edit.dragCanEnter(cell_->address_))
            strokeInside(painter, rect, radius, QPen(accentColor(), 2));
        if (cell_->cue_.active())
            ShortcutDropCue::paint(painter, rect, radius, accentColor());
    }

private:
    TileView* cell_;
};

double TileView::emptyChromeOpacity(double x, bool hovering, bool editing, double backgroundOpacity)
{
    return hovering || editing ? x : x * backgroundOpacity;
}

double TileView::rippleDelay(int slot, int gridColumns, int pageDirection, bool reduceMotion)
{
    if (reduceMotion || gridColumns <= 0)
        return 0;
    const int column = slot % gridColumns;
    return pageDirection <= 0 ? column * rippleStep : (gridColumns - 1 - column) * rippleStep;
}

QString TileView::tooltipText(const Tile& tile)
{
    if (!tile.action)
        return QStringLiteral("Empty tile");
    return tile.label.isEmpty() ? tile.action->tooltipDescription() : tile.label;
}

double TileView::backgroundAlpha(bool dropHighlighted, bool editing)
{
    if (dropHighlighted)
        return 0.15;
    return editing ? 0.06 : 0;
}

bool TileView::isDragSource(const std::optional<TileAddress>& dragSource, const TileAddress& address)
{
    return dragSource && *dragSource == address;
}

bool TileView::isDropTarget(const std::optional<TileAddress>& dragSource, std::optional<int> dropTargetIndex,
                            int currentPage, const TileAddress& address, int slot)
{
    return dragSource && currentPage == address.page && dropTargetIndex && *dropTargetIndex == slot
           && !isDragSource(dragSource, address);
}

TileView::TileView(const TileAddress& address, int slot, QGraphicsItem* parent)
    : QGraphicsObject(parent), address_(address), slot_(slot)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::RightButton);

    pressSpring_ = new SpringAnimator(Springs::press, this);
    pressSpring_->setValue(1.0);
    hoverSpring_ = new SpringAnimator(Springs::hover, this);
    hoverSpring_->setValue(0.0);
    ripple_ = new QVariantAnimation(this);

    content_ = new Content(this);
    face_ = new TileIconView(content_);
    face_->setShowsState(true);
    badge_ = new UnreadBadgeView(content_);
    overlay_ = new Overlay(this);
    mouse_ = new TileMouseLayer(this);
    mouse_->setSlot(address.page, address.index, address.child);
    mouse_->setOnClick([this] { TileActivation::activate(address_, DeckScene::contextOf(this).folderHost); });
    mouse_->setOnPressChange([this](bool pressed) { setPressed(pressed); });

    connect(pressSpring_, &SpringAnimator::valueChanged, this, &TileView::updateTransform);
    connect(hoverSpring_, &SpringAnimator::valueChanged, this, [this] {
        const double side = this->side();
        badge_->setPos(UnreadBadge::centre(side, hoverSpring_->toReal()));
        face_->setHoverBoost(hoverSpring_->toReal());
    });

    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    EditModeState& edit = EditModeState::shared();
    connect(&store, &TileStore::pagesChanged, this, &TileView::refresh);
    connect(&store, &TileStore::iconRefreshTickChanged, this, &TileView::refresh);
    connect(&store, &TileStore::currentPageChanged, this, [this] {
        updatePageVisibility(true);
        refresh();
    });
    connect(&settings, &DeckSettings::metricsChanged, this, &TileView::layout);
    connect(&settings, &DeckSettings::backgroundOpacityChanged, this, &TileView::refresh);
    connect(&settings, &DeckSettings::gridColumnsChanged, this, &TileView::refresh);
    connect(&settings, &DeckSettings::pageTransitionChanged, this, [this] { updatePageVisibility(false); });
    connect(&edit, &EditModeState::isEditingChanged, this, [this] {
        // The hover growth and tooltip follow the edit flag too.
        hoverSpring_->animateTo(hoverBoost(hovering_, EditModeState::shared().isEditing()));
        refresh();
    });
    connect(&edit, &EditModeState::dragSourceIndexChanged, this, &TileView::refresh);
    connect(&edit, &EditModeState::dragSourcePageChanged, this, &TileView::refresh);
    connect(&edit, &EditModeState::dragSourceChildChanged, this, &TileView::refresh);
    connect(&edit, &EditModeState::dropTargetIndexChanged, this, &TileView::refresh);
    connect(&DockBadges::shared(), &DockBadges::countsChanged, this, &TileView::refresh);

    layout();
    updatePageVisibility(false);
}

TileView::~TileView() = default;

double TileView::side() const
{
    return DeckSettings::shared().tileSide();
}

Tile TileView::tile() const
{
    return TileStore::shared().tile(address_);
}

double TileView::pressScale() const
{
    return pressSpring_->toReal();
}

QRectF TileView::boundingRect() const
{
    return QRectF(0, 0, side(), side());
}

QPainterPath TileView::shape() const
{
    return Materials::continuousRoundedRect(boundingRect(), cornerRadius(side()));
}

void TileView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    EditModeState& edit = EditModeState::shared();
    const bool target = isDropTarget(edit.dragSource(), edit.dropTargetIndex(), TileStore::shared().currentPage(),
                                     address_, slot_);
    const double alpha = backgroundAlpha(dropTargeted_ || target, edit.isEditing());
    if (alpha <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape(), white(alpha));
    painter->restore();
}

void TileView::layout()
{
    prepareGeometryChange();
    const double side = this->side();
    setTransformOriginPoint(side / 2, side / 2);
    mouse_->setShape(shape());
    badge_->setSide(side);
    badge_->setPos(UnreadBadge::centre(side, hoverSpring_->toReal()));
    content_->sideChanged();
    overlay_->sideChanged();
    refresh();
}

void TileView::refresh()
{
    const Tile tile = this->tile();
    EditModeState& edit = EditModeState::shared();
    mouse_->setSlot(address_.page, address_.index, address_.child);
    mouse_->setTooltip(tooltipText(tile));
    badge_->setText(DockBadges::shared().badge(tile.action).value_or(QString()));
    updateFace(tile);
    content_->setOpacity(isDragSource(edit.dragSource(), address_) ? 0.25 : 1.0);
    setAcceptDrops(address_.page == TileStore::shared().currentPage());
    if (!acceptDrops() && dropTargeted_)
        setDropTargeted(false);
    updateCue();
    update();
    content_->update();
    overlay_->update();
}

void TileView::setHovering(bool hovering)
{
    hovering_ = hovering;
    const Tile tile = this->tile();
    const bool editing = EditModeState::shared().isEditing();
    hoverSpring_->animateTo(hoverBoost(hovering, editing));
    updateFace(tile);
    overlay_->update();
    TileHoverState& hover = TileHoverState::orShared(DeckScene::contextOf(this).tileHover);
    if (hovering && tile.action && !editing) {
        const int columns = std::max(1, DeckSettings::shared().gridColumns());
        hover.schedule(tooltipText(tile), TileHoverState::TileAnchor{slot_ / columns, slot_ % columns});
        return;
    }
    hover.clear();
    if (!hovering)
        setPressed(false);
}

void TileView::updateFace(const Tile& tile)
{
    if (!(face_->tile() == tile))
        face_->setTile(tile);
    const double empty = tile.isEmpty() ? emptyChromeOpacity(0.35, hovering_, EditModeState::shared().isEditing(),
                                                             DeckSettings::shared().backgroundOpacity())
                                        : 0.35;
    face_->setEmptyOpacity(empty);
}

void TileView::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    pressSpring_->animateTo(pressed ? pressedScale : 1.0);
}

void TileView::setDropTargeted(bool targeted)
{
    if (targeted == dropTargeted_)
        return;
    dropTargeted_ = targeted;
    updateCue();
    update();
}

void TileView::updateCue()
{
    const ViewContext context = DeckScene::contextOf(this);
    const QPointF centre = mapToScene(boundingRect().center());
    cue_.update(dropTargeted_, tile(), EditModeState::shared().isEditing(), centre, context.tileHover,
                context.folderHost);
    overlay_->update();
}

void TileView::updateTransform()
{
    const bool rippling = DeckSettings::shared().pageTransition() == PageTransitionOption::ripple;
    const bool reduce = platform::reduceMotion();
    const double rippleScale = rippling && !reduce ? hiddenRippleScale + (1 - hiddenRippleScale) * rippleProgress_ : 1.0;
    setScale(pressSpring_->toReal() * rippleScale);
    setOpacity(rippling ? rippleProgress_ : 1.0);
}

void TileView::updatePageVisibility(bool animate)
{
    const bool visible = address_.page == TileStore::shared().currentPage();
    const bool changed = visible != pageVisible_;
    pageVisible_ = visible;
    ripple_->stop();
    ripple_->disconnect(this);
    const double target = visible ? 1.0 : 0.0;
    const bool rippling = DeckSettings::shared().pageTransition() == PageTransitionOption::ripple;
    if (!animate || !changed || !rippling) {
        rippleProgress_ = target;
        updateTransform();
        return;
    }
    const bool reduce = platform::reduceMotion();
    const double delay = rippleDelay(slot_, DeckSettings::shared().gridColumns(),
                                     TileStore::shared().pageDirection(), reduce);
    const double delayMs = delay * 1000.0;
    const double from = rippleProgress_;
    ripple_->setStartValue(0.0);
    ripple_->setEndValue(delayMs + rippleDurationMs);
    ripple_->setDuration(int(std::lround(delayMs)) + rippleDurationMs);
    const QEasingCurve easeOut(QEasingCurve::OutCubic);
    connect(ripple_, &QVariantAnimation::valueChanged, this, [this, from, target, delayMs, easeOut](const QVariant& v) {
        const double elapsed = v.toDouble() - delayMs;
        const double t = std::clamp(elapsed / rippleDurationMs, 0.0, 1.0);
        rippleProgress_ = from + (target - from) * easeOut.valueForProgress(t);
        updateTransform();
    });
    ripple_->start();
}

QVariant TileView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The scene sends no leave to a cell that was disabled or hidden under the pointer (its
    // page was flipped away, a folder or the list covers it): it stops being hovered here.
    const bool gone = (change == ItemEnabledHasChanged && !isEnabled()) || (change == ItemVisibleHasChanged && !isVisible());
    if (gone && hovering_)
        setHovering(false);
    return QGraphicsObject::itemChange(change, value);
}

void TileView::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(true);
}

void TileView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setHovering(false);
}

void TileView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    TileContextMenu::popup(address_, event->screenPos());
    event->accept();
}

void TileView::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!TileDrop::accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void TileView::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    setDropTargeted(false);
}

void TileView::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    setDropTargeted(false);
    const bool accepted = TileDrop::handle(event->mimeData(), address_);
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(accepted);
}
