/*
 * Draws the fan in a graphics scene: the pile, an icon with a name pill per entry, the heading and
 * the band. FanView listens to FanModel and builds, places or sends off the pieces; those that
 * come and go are FanTransitionings, which need configure() before appear() or disappear() and
 * emit gone once they have left. While an item folds, FanItemView hides its live children and
 * shows one picture of them, queued in the scene's PictureBatch. FanView makes these pictures
 * ahead, in short turns while the items rest, and BatchEnd flushes the queue just under the pile.
 */
#include "styles/FanViews.h"

#include "band/CompactBand.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FacePainters.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/TileActivation.h"
#include "deck/TileContextMenu.h"
#include "deck/TileFaces.h"
#include "styles/StyleSurfaceMenu.h"
#include "styles/StyleTileView.h"

#include <QCursor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVariantAnimation>
#include <cmath>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // QColor takes alpha from 0 to 1, so values beyond that are cut.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// Linear in each channel, alpha included. t is not clamped here; FanPill passes highlight(), which
// is.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor white(double alpha)
{
    return withAlpha(Qt::white, alpha);
}

// The pills' rounded plate: fill, inner border and shadow, cross-faded between two shadows so
// that the cached blurs are reused through the highlight's spring.
void paintPlate(QPainter* painter, const QRectF& rect, const QColor& fill, const QColor& border, double highlight)
{
    const Materials::Shadow rest{QColor(0, 0, 0, 51), 6, QPointF(0, 4)};
    const Materials::Shadow lifted{QColor(0, 0, 0, 71), 8, QPointF(0, 6)};
    // The two shadows share the opacity the painter came with, and it is put back before the fill.
    // At highlight 0.25 on a painter at 0.8 they get 0.6 and 0.2.
    const double base = painter->opacity();
    if (highlight < 1) {
        painter->setOpacity(base * (1 - highlight));
        Materials::drawRoundedShadow(painter, rect, 7, rest);
    }
    if (highlight > 0) {
        painter->setOpacity(base * highlight);
        Materials::drawRoundedShadow(painter, rect, 7, lifted);
    }
    painter->setOpacity(base);
    const QPainterPath shape = Materials::continuousRoundedRect(rect, 7);
    painter->fillPath(shape, fill);
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so that the 1-wide line falls inside the plate's edge.
    painter->drawPath(Materials::continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6.5));
}

// Room for the shadow around a plate, with 6 more below for the lifted shadow's offset.
// FanPill::boundingRect() adds these margins and FanView::rebuildItems() takes them off again to
// get the pill's width, so both must use the same ones.
constexpr QMarginsF plateMargins(20, 20, 20, 26);

}  // namespace

// ---- FanFold

FanFold::Look FanFold::look(double fold, double tilt, const QPointF& toPile)
{
    // Fold 0 is the item at its place, 1 the item on the pile. With fold 0.5, tilt 7 and toPile
    // (0, 80) it is turned by 3.5, scaled to 0.7, moved by (0, 40) and half opaque. Opacity is
    // clamped because a spring may run past either end.
    return {tilt * (1 - fold), 1 - 0.6 * fold, toPile * fold, std::clamp(1 - fold, 0.0, 1.0)};
}

// ---- FanTransitioning

FanTransitioning::FanTransitioning(QGraphicsItem* parent)
    : QGraphicsObject(parent), fold_(new SpringAnimator(Spring{FanFold::response, FanFold::damping}, this)),
      fade_(new QVariantAnimation(this))
{
    // The base paints nothing itself; FanItemView and FanEmptyPill clear this flag because they
    // do.
    setFlag(ItemHasNoContents);
    fold_->setValue(0.0);
    fade_->setStartValue(0.0);
    fade_->setEndValue(0.0);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    delay_.setSingleShot(true);
    // pendingIn_ is read when the timer fires, so the latest call of appear() or disappear()
    // decides the direction.
    connect(&delay_, &QTimer::timeout, this, [this] { start(pendingIn_); });
    connect(fold_, &SpringAnimator::valueChanged, this, [this] { applyLook(); });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { applyLook(); });
    // Either animation's end may be the end of the departure. It does not count while the delay
    // still runs: an unfolding may finish during the wait before the fold back, and gone would
    // then remove the item before it had moved.
    auto ended = [this] {
        if (leaving_ && !delay_.isActive())
            emit gone();
    };
    connect(fold_, &SpringAnimator::finished, this, ended);
    connect(fade_, &QVariantAnimation::finished, this, ended);
    // In this constructor the object is still a plain FanTransitioning, so the casts in
    // applyLook() find no derived class and a subclass's foldApplied() is not called yet.
    applyLook();
}

FanTransitioning::~FanTransitioning() = default;

void FanTransitioning::configure(FanModel::Motion motion, double tilt, const QPointF& toPile, double fadeSeconds)
{
    // A dynamic property on the animation marks the first call. Later calls change the parameters
    // and leave fold and fade as they are, so a movement under way carries on towards the new
    // place.
    const bool first = !fade_->property("configured").toBool();
    fade_->setProperty("configured", true);
    motion_ = motion;
    tilt_ = tilt;
    toPile_ = toPile;
    fadeSeconds_ = fadeSeconds;
    if (first) {
        // A newcomer starts where its transition begins: folded on the pile, or invisible.
        if (motion_ == FanModel::Motion::bend) {
            // With bend, opacity comes from the fold alone, so the fade is held at 1. With fade,
            // the fold is held at 0 and the fade stays at the 0 set in the constructor.
            fold_->setValue(1.0);
            fade_->setStartValue(1.0);
            fade_->setEndValue(1.0);
        } else {
            fold_->setValue(0.0);
        }
    }
    applyLook();
}

double FanTransitioning::fold() const
{
    return fold_->toReal();
}

double FanTransitioning::fadeValue() const
{
    // A fade that is not running stands at its end value; start(), configure() and finishNow()
    // rely on that when they set both ends.
    const QVariant v = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue() : fade_->endValue();
    return v.toDouble();
}

// leaving_ changes before foldApplied(), because FanItemView asks isLeaving() there. An item
// called back in the middle of leaving goes on from its present fold or fade, not from the start.
void FanTransitioning::appear(double delay)
{
    leaving_ = false;
    setEnabled(true);
    pendingIn_ = true;
    foldApplied(fold());
    if (delay <= 0) {
        delay_.stop();
        start(true);
    } else {
        delay_.start(int(std::lround(delay * 1000)));
    }
}

// Without a delay, gone may be emitted before this returns (see start()), so connect to it first,
// as FanView::depart() does.
void FanTransitioning::disappear(double delay)
{
    leaving_ = true;
    // A leaving item takes no click, hover or drop.
    setEnabled(false);
    pendingIn_ = false;
    foldApplied(fold());
    if (delay <= 0) {
        delay_.stop();
        start(false);
    } else {
        delay_.start(int(std::lround(delay * 1000)));
    }
}

// Starts the movement in the given direction from wherever the item is now. If it already stands
// at the target there is nothing to animate and so no finished signal to wait for: a leaving item
// then reports gone from here.
void FanTransitioning::start(bool in)
{
    if (motion_ == FanModel::Motion::bend) {
        const double target = in ? 0.0 : 1.0;
        if (!fold_->isRunning() && fold_->toReal() == target) {
            if (!in)
                emit gone();
            return;
        }
        fold_->animateTo(target);
        return;
    }
    // Read before stop(): once stopped, fadeValue() gives the end value, and a fade-in reversed at
    // 0.4 would jump to 1 first.
    const double from = fadeValue();
    const double target = in ? 1.0 : 0.0;
    fade_->stop();
    if (from == target) {
        applyLook();
        if (!in)
            emit gone();
        return;
    }
    fade_->setStartValue(from);
    fade_->setEndValue(target);
    // Seconds to whole milliseconds, at least 1: 0.15 becomes 150.
    fade_->setDuration(qMax(1, int(std::lround(fadeSeconds_ * 1000))));
    fade_->start();
}

// Jumps to the end that appear() or disappear() last asked for, dropping a delay still pending. A
// leaving item emits gone here, so the caller must expect its lists to change during the call.
void FanTransitioning::finishNow()
{
    delay_.stop();
    if (motion_ == FanModel::Motion::bend) {
        fold_->setValue(pendingIn_ ? 0.0 : 1.0);
    } else {
        fade_->stop();
        fade_->setStartValue(pendingIn_ ? 1.0 : 0.0);
        fade_->setEndValue(pendingIn_ ? 1.0 : 0.0);
    }
    applyLook();
    if (leaving_)
        emit gone();
}

void FanTransitioning::showAtFold(double fold)
{
    // A start still pending would move the item off the fold asked for.
    delay_.stop();
    fold_->setValue(fold);
    applyLook();
}

// Builds the transform and opacity from fold, tilt and fade; the item's own position stays
// untouched. An item turns and shrinks about (24, 24), the centre of its 48-wide icon and not of
// icon plus pill, so that it is the icon that lands on the pile.
void FanTransitioning::applyLook()
{
    QPointF centre(24, 24);
    if (auto* empty = dynamic_cast<FanEmptyPill*>(this))
        centre = empty->boundingRect().center();
    else if (!dynamic_cast<FanItemView*>(this))
        centre = childrenBoundingRect().center();
    const double fold = fold_->toReal();
    const FanFold::Look look = FanFold::look(fold, tilt_, toPile_);
    // Applied in this order: the centre goes to the origin, then turn and scale, then back with
    // the offset added. The offset comes after the scale, so at fold 1 the centre moves by the
    // whole of toPile.
    QTransform t = QTransform::fromTranslate(-centre.x(), -centre.y());
    t *= QTransform().rotate(look.rotation);
    t *= QTransform::fromScale(look.scale, look.scale);
    t *= QTransform::fromTranslate(centre.x() + look.offset.x(), centre.y() + look.offset.y());
    setTransform(t);
    setOpacity(look.opacity * std::clamp(fadeValue(), 0.0, 1.0));
    foldApplied(fold);
}

// ---- FanPill

FanPill::FanPill(const QString& name, const std::optional<QString>& shortcut, double width, QGraphicsItem* parent)
    : QGraphicsObject(parent), name_(name), shortcut_(shortcut), width_(width), spring_(new SpringAnimator(Spring{0.25, 0.7}, this))
{
    spring_->setValue(0.0);
    connect(spring_, &SpringAnimator::valueChanged, this, [this] { update(); });
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void FanPill::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    spring_->animateTo(highlighted ? 1.0 : 0.0);
    update();
}

double FanPill::highlight() const
{
    // The spring may overshoot, and paintPlate() uses both this value and 1 minus it as opacities.
    return std::clamp(spring_->toReal(), 0.0, 1.0);
}

QRectF FanPill::boundingRect() const
{
    return QRectF(0, 0, width_, FanLayout::pillHeight) + plateMargins;
}

void FanPill::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double t = highlight();
    const QRectF rect(0, 0, width_, FanLayout::pillHeight);
    painter->setRenderHint(QPainter::Antialiasing);
    paintPlate(painter, rect, mix(withAlpha(fill, 0.8), withAlpha(blue, 0.94), t), white(0.12 + 0.1 * t), t);

    const QFont& nameFont = FanMetrics::font(FanMetrics::Font::name);
    const QFontMetricsF metrics(nameFont);
    // Rounded up and capped just as in FanLayout::open(), so the text fills the width measured
    // there: 9, the name, 8, the shortcut, 9. A name measured at 230 is cut to fit 200.
    const double natural = std::ceil(metrics.horizontalAdvance(name_));
    const double nameWidth = qMin(natural, FanLayout::nameCap);
    const QString shown = natural > FanLayout::nameCap ? metrics.elidedText(name_, Qt::ElideRight, FanLayout::nameCap) : name_;
    painter->setFont(nameFont);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(9, 0, nameWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (shortcut_) {
        painter->setFont(FanMetrics::font(FanMetrics::Font::key));
        painter->setPen(white(0.62 + 0.18 * t));
        painter->drawText(QRectF(9 + nameWidth + 8, 0, rect.width(), rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          *shortcut_);
    }
}

void FanPill::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (onHover)
        onHover(true);
}

void FanPill::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (onHover)
        onHover(false);
}

void FanPill::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Without accepting the press the item would not be sent the release, where the click is
    // taken.
    event->accept();
}

void FanPill::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A release over the shadow's margin or after dragging off the plate is no click.
    if (QRectF(0, 0, width_, FanLayout::pillHeight).contains(event->pos()) && onClick)
        onClick();
}

void FanPill::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    if (onMenu)
        onMenu();
}

// ---- FanItemView

// The scene tells an item's effect whenever anything in the item's tree asks to be repainted or
// moves, which is just when a prepared picture goes stale. Disabled, it changes no painting and
// only listens.
class FanItemView::ChangeWatch : public QGraphicsEffect {
public:
    explicit ChangeWatch(FanItemView* item) : item_(item) { setEnabled(false); }

protected:
    void draw(QPainter* painter) override { drawSource(painter); }
    void sourceChanged(ChangeFlags flags) override
    {
        // Being attached to or detached from the item also arrives here, and is no change of look.
        if (flags & (SourceInvalidated | SourceBoundingRectChanged))
            item_->lookChanged();
    }

private:
    FanItemView* item_;
};

namespace {
QRectF treeBounds(const QGraphicsItem* item);
}  // namespace

// Places the pill as FanLayout::open() did: with a gap of 57 it starts 9 past the icon's edge. On
// the left side a pill 136 wide stands at 48 - 57 - 136 = -145 and ends at -9. The watch is set
// last, so that putting the item together is not reported as changes.
FanItemView::FanItemView(const PageEntry& entry, bool pillOnRight, double pillWidth, QGraphicsItem* parent)
    : FanTransitioning(parent), entry_(entry), icon_(new StyleTileView(entry.address, FanLayout::iconSide, this)),
      pill_(new FanPill(entry.name, entry.shortcut, pillWidth, this))
{
    const double gap = FanLayout::pillGap;
    pill_->setPos(pillOnRight ? gap : FanLayout::iconSide - gap - pillWidth,
                  FanLayout::iconSide / 2 - FanLayout::pillHeight / 2);
    icon_->setOnHover([this](bool hovered) { setIconHovered(hovered); });
    pill_->onHover = [this](bool hovered) { setPillHovered(hovered); };
    // Captured by value, so the click and menu callbacks hold no pointer to this item.
    const TileAddress address = entry.address;
    pill_->onClick = [address] { TileActivation::activate(address, FolderHost::fan); };
    pill_->onMenu = [address] { TileContextMenu::popup(address, QCursor::pos()); };
    sinceChange_.start();
    // Painted at rest too, to flush the pictures queued before it.
    setFlag(ItemHasNoContents, false);
    updateLiveBounds();
    setGraphicsEffect(new ChangeWatch(this));
}

FanItemView::~FanItemView()
{
    // The children go after this part of the item: the watch must not hear of it.
    setGraphicsEffect(nullptr);
}

QRectF FanItemView::boundingRect() const
{
    // Two rectangles, since the picture's must stay fixed while it is shown. Whatever switches or
    // changes them calls prepareGeometryChange() first, or the scene would keep using the old
    // area.
    return picturing_ ? pictureRect_ : liveBounds_;
}

QPainterPath FanItemView::shape() const
{
    // At rest the cell and the pill take the mouse, never the item around them.
    return picturing_ ? QGraphicsObject::shape() : QPainterPath();
}

namespace {

bool stacksBehind(const QGraphicsItem* item)
{
    return item->zValue() < 0 || item->flags().testFlag(QGraphicsItem::ItemStacksBehindParent);
}

// What `item` holds (and, with `self`, the item itself), painted as the scene would in `item`'s
// coordinates. `shown` stands for visible for the children hidden while a picture stands in for
// them.
void paintTree(QPainter* painter, QGraphicsItem* item, const QList<QGraphicsItem*>& shown, bool self = true)
{
    // childItems() comes sorted in stacking order, so the two loops below need no sorting of their
    // own.
    const QList<QGraphicsItem*> children = item->childItems();
    auto child = [&](QGraphicsItem* c) {
        // Seen from `item`: the hidden children hide theirs as well.
        if ((!c->isVisibleTo(item) && !shown.contains(c)) || c->opacity() <= 0.001)
            return;
        painter->save();
        painter->setTransform(c->itemTransform(item), true);
        painter->setOpacity(painter->opacity() * c->opacity());
        // No exceptions are passed down. Visibility is tested against the direct parent, so what a
        // hidden icon holds still counts as visible, while children hidden on their own account
        // stay out.
        paintTree(painter, c, {}, true);
        painter->restore();
    };
    for (QGraphicsItem* c : children)
        if (stacksBehind(c))
            child(c);
    // `self` is false for the item whose picture is being made: its paint() draws that very
    // picture.
    if (self && !item->flags().testFlag(QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        // The whole item counts as exposed, so one that paints just its exposed part is still
        // drawn in full.
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        painter->save();
        if (item->flags().testFlag(QGraphicsItem::ItemClipsToShape))
            painter->setClipPath(item->shape(), Qt::IntersectClip);
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    // Set after the item's own painting, so it cuts the children in front of it and neither the
    // item nor those behind. It is not undone here: the save and restore around each child's call
    // does that.
    if (item->flags().testFlag(QGraphicsItem::ItemClipsChildrenToShape))
        painter->setClipPath(item->shape(), Qt::IntersectClip);
    for (QGraphicsItem* c : children)
        if (!stacksBehind(c))
            child(c);
}

// What `item`'s children draw, in `item`'s coordinates.
QRectF treeBounds(const QGraphicsItem* item)
{
    // Goes through the whole tree, hidden children included. The item's own rectangle is left out,
    // because FanItemView computes that one from this result.
    QRectF bounds;
    for (const QGraphicsItem* c : item->childItems())
        bounds |= c->mapRectToParent(c->boundingRect() | treeBounds(c));
    return bounds;
}

}  // namespace

void FanItemView::foldApplied(double fold)
{
    // The picture is used until the fold settles at exactly 0, overshoot included. A leaving item
    // changes to it at once, even while it waits for its turn at fold 0.
    setPicturing(fold != 0 || (isLeaving() && motion() == FanModel::Motion::bend));
}

void FanItemView::setPicturing(bool on)
{
    if (picturing_ == on)
        return;
    prepareGeometryChange();
    // Set before the children are hidden below: hiding them can reach the watch, and lookChanged()
    // would drop the picture if picturing_ were still false.
    picturing_ = on;
    if (on) {
        // A picture made ahead is kept if the bounds are still the same; otherwise paint() makes a
        // new one.
        const QRectF bounds = treeBounds(this).toAlignedRect();
        if (bounds != pictureRect_)
            picture_ = QImage();
        pictureRect_ = bounds;
    } else {
        // Hidden, the cell and the pill could change unseen: a picture for the next fold is made
        // afresh.
        picture_ = QImage();
    }
    // Hidden, the cell and the pill draw nothing; the picture draws them.
    icon_->setVisible(!on);
    pill_->setVisible(!on);
    // Back at rest without a picture, the item asks for a new one, which FanView makes once things
    // are quiet.
    if (!on && onLookChanged)
        onLookChanged();
}

void FanItemView::lookChanged()
{
    // While folding, the item's own moves are all that changes: the picture stays.
    if (picturing_)
        return;
    // FanView waits until an item has been quiet for a while before it makes the picture, so one
    // that keeps changing is not pictured again after each change.
    sinceChange_.restart();
    picture_ = QImage();
    updateLiveBounds();
    if (onLookChanged)
        onLookChanged();
}

void FanItemView::updateLiveBounds()
{
    // A badge or the highlight can reach past what the cell first covered.
    const QRectF bounds = treeBounds(this).adjusted(-highlightBoost, -highlightBoost, highlightBoost, highlightBoost);
    if (bounds == liveBounds_ || updatingBounds_)
        return;
    // prepareGeometryChange() can reach the watch and through lookChanged() come back here while
    // liveBounds_ still holds the old value; the flag stops that from going round.
    updatingBounds_ = true;
    prepareGeometryChange();
    liveBounds_ = bounds;
    updatingBounds_ = false;
}

// Makes the picture for the next fold while the item rests, and returns true if it did. It
// declines when there is one already, when the item is moving, waiting or leaving, and for the
// fade, which needs none.
bool FanItemView::preparePicture(qreal dpr)
{
    if (picturing_ || !picture_.isNull() || isLeaving() || isWaiting() || motion() != FanModel::Motion::bend ||
        fold() != 0)
        return false;
    pictureRect_ = treeBounds(this).toAlignedRect();
    // The ratio last painted at goes first: paint() throws away a picture made for another ratio.
    makePicture(paintedRatio_ > 0 ? paintedRatio_ : dpr);
    return true;
}

// Draws the cell and the pill into picture_, then trims it to the painted part and notes in
// pictureDrawn_ where that part belongs. The size is in pixels: 200 by 80 at ratio 1.5 gives 300
// by 120.
void FanItemView::makePicture(qreal dpr)
{
    const QSize pixels = (pictureRect_.size() * dpr).toSize();
    picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The bounds may begin at negative coordinates, as with a pill on the left; this brings their
    // corner to the image's (0, 0).
    p.translate(-pictureRect_.topLeft());
    // The item's own paint is the picture.
    paintTree(&p, this, {icon_, pill_}, false);
    p.end();
    // Only the part that holds paint is blitted each frame: the bounds leave room for shadows
    // that fade out well inside them.
    QRect used;
    // Finds the first and last pixel in each row that is not fully clear; the union of these runs
    // is the smallest rectangle that holds all paint.
    for (int y = 0; y < picture_.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < picture_.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            used |= QRect(first, y, last - first + 1, 1);
    }
    // With nothing painted, one clear pixel stands in. A null picture would make paint() call this
    // again at every frame.
    if (used.isEmpty()) {
        picture_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        picture_.setDevicePixelRatio(dpr);
        pictureDrawn_ = QRectF(pictureRect_.topLeft(), QSizeF(1, 1) / dpr);
        return;
    }
    // A clear ring stays, so that smoothing at the edge mixes with clear as before.
    used = used.adjusted(-1, -1, 1, 1) & picture_.rect();
    picture_ = picture_.copy(used);
    picture_.setDevicePixelRatio(dpr);
    // Pixels back to item coordinates: at ratio 2, a part that begins at pixel (30, 20) and is 200
    // by 80 lies 15 and 10 in from the corner and is drawn 100 by 40.
    pictureDrawn_ = QRectF(pictureRect_.topLeft() + QPointF(used.topLeft()) / dpr, QSizeF(used.size()) / dpr);
}

// At rest this draws nothing of its own and just flushes. While folding it queues the picture, so
// it appears when a later item or BatchEnd flushes the batch; without a batch it is drawn at once.
void FanItemView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    PictureBatch* batch = DeckScene::picturesOf(this);
    if (!picturing_) {
        // The cell and pill paint next, over the pictures queued before them.
        if (batch)
            batch->flush(painter);
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    paintedRatio_ = dpr;
    // There may be no picture made ahead, or the painter's ratio may have changed since, as on a
    // move to another screen.
    if (picture_.isNull() || picture_.devicePixelRatio() != dpr)
        makePicture(dpr);
    if (batch)
        batch->add(painter, pictureDrawn_, picture_);
    else
        PictureBatch::draw(painter, pictureDrawn_, picture_);
}

void FanItemView::setIconHovered(bool hovered)
{
    iconHovered_ = hovered;
    updateHighlight();
}

void FanItemView::setPillHovered(bool hovered)
{
    pillHovered_ = hovered;
    updateHighlight();
}

// The cell and the pill report their hover separately but light up as one, whichever of them the
// pointer is on.
void FanItemView::updateHighlight()
{
    const bool on = highlighted();
    icon_->setHoverBoost(on ? highlightBoost : 0);
    pill_->setHighlighted(on);
}

// ---- FanEmptyPill

FanEmptyPill::FanEmptyPill(const QString& text, const QSizeF& size, QGraphicsItem* parent)
    : FanTransitioning(parent), text_(text), size_(size)
{
    // Undoes the base's flag, since this one paints itself.
    setFlag(ItemHasNoContents, false);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void FanEmptyPill::click()
{
    EditModeState::shared().setIsEditing(true);
}

void FanEmptyPill::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // It comes in while the last page's items fold away: over their pictures, as it was made
    // after them.
    if (PictureBatch* batch = DeckScene::picturesOf(this))
        batch->flush(painter);
    const QRectF rect(QPointF(), size_);
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight stays 0, which keeps the resting shadow; hovering shows as a brighter border
    // and the light wash below.
    paintPlate(painter, rect, withAlpha(FanPill::fill, 0.8), white(hovering_ ? 0.22 : 0.12), 0);
    if (hovering_)
        painter->fillPath(Materials::continuousRoundedRect(rect, 7), white(0.08));
    painter->setFont(FanMetrics::font(FanMetrics::Font::name));
    painter->setPen(Qt::white);
    painter->drawText(rect.adjusted(9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void FanEmptyPill::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = true;
    update();
}

void FanEmptyPill::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = false;
    update();
}

void FanEmptyPill::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void FanEmptyPill::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (boundingRect().contains(event->pos()))
        click();
}

// ---- FanHeader

FanHeader::FanHeader(const PageHeading& heading, const QSizeF& size, bool alignLeading, QGraphicsItem* parent)
    : QGraphicsObject(parent), heading_(heading), size_(size), leading_(alignLeading)
{
    // Clicks and hovers pass through the heading to whatever lies behind it.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void FanHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QFont& titleFont = FanMetrics::font(FanMetrics::Font::title);
    const QFont& countFont = FanMetrics::font(FanMetrics::Font::count);
    const QFontMetricsF titleMetrics(titleFont);
    const QString detail = heading_.detail.value_or(QString());
    const double detailWidth = QFontMetricsF(countFont).horizontalAdvance(detail);
    double titleWidth = titleMetrics.horizontalAdvance(heading_.title);
    QString title = heading_.title;
    // One line, cut at the end: the title gives way first, then the detail.
    const double room = size_.width();
    // The half point absorbs rounding between the measured size and this sum. In a room of 160, a
    // title of 150 with a detail of 40 is cut to fit 120.
    if (titleWidth + detailWidth > room + 0.5) {
        title = titleMetrics.elidedText(heading_.title, Qt::ElideRight, qMax(0.0, room - detailWidth));
        titleWidth = titleMetrics.horizontalAdvance(title);
    }
    const double total = qMin(room, titleWidth + detailWidth);
    // With a pile on the right the text ends at the right edge instead, so the heading stays on
    // the pile's side.
    const double x0 = leading_ ? 0 : size_.width() - total;
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Runs twice, first one point lower in dark as a shadow and then in white, so both passes cut
    // and place the text alike.
    auto draw = [&](const QPointF& shift, const QColor& titleColour, const QColor& detailColour) {
        painter->setFont(titleFont);
        painter->setPen(titleColour);
        painter->drawText(QRectF(x0 + shift.x(), shift.y(), titleWidth + 1, size_.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        if (!detail.isEmpty() && titleWidth < room) {
            painter->setFont(countFont);
            painter->setPen(detailColour);
            painter->drawText(QRectF(x0 + titleWidth + shift.x(), shift.y(), room - titleWidth, size_.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(countFont).elidedText(detail, Qt::ElideRight, room - titleWidth));
        }
    };
    draw(QPointF(0, 1), QColor(0, 0, 0, 115), QColor(0, 0, 0, 115));
    draw(QPointF(), white(0.92), white(0.68));
}

// ---- FanPileView

QList<double> FanPileView::cardTurns(bool mirrored)
{
    const double s = mirrored ? -1 : 1;
    // From the back card to the front one. The last turn is also that of the tile's face or of the
    // symbol, which lie on the front card.
    return {-11 * s, -4 * s, 4 * s};
}

FanPileView::FanPileView(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// The face is made once and then given new tiles. It takes no mouse events, so that the pile
// beneath gets the hover and the click. Without a tile it is deleted, and paint() draws a symbol
// in its place.
void FanPileView::setTopTile(const std::optional<Tile>& tile)
{
    topTile_ = tile;
    if (tile) {
        if (!face_) {
            face_ = new TileIconView(*tile, faceSide, 0.35, 0, true, this);
            face_->setAcceptedMouseButtons(Qt::NoButton);
            face_->setAcceptHoverEvents(false);
            face_->setPos((side - faceSide) / 2, (side - faceSide) / 2);
            // Turned about its centre, like the card it lies on.
            face_->setTransformOriginPoint(faceSide / 2, faceSide / 2);
        } else {
            face_->setTile(*tile);
        }
        face_->setRotation(cardTurns(mirrored_).last());
    } else if (face_) {
        delete face_;
        face_ = nullptr;
    }
    update();
}

void FanPileView::setMirrored(bool mirrored)
{
    if (mirrored_ == mirrored)
        return;
    mirrored_ = mirrored;
    if (face_)
        face_->setRotation(cardTurns(mirrored_).last());
    update();
}

namespace {

// The three cards (with their shadows) drawn once per turn direction and pixel ratio.
const QImage& pileCards(bool mirrored, qreal dpr, int margin)
{
    static QHash<QPair<bool, int>, QImage> cache;
    // The ratio is rounded to hundredths, so 1.5 becomes 150. The margin is not part of the key:
    // every call must pass the same one, as paint() does with pileMargin.
    const auto key = qMakePair(mirrored, int(std::lround(dpr * 100)));
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const double side = FanPileView::side;
    const double full = side + 2 * margin;
    QImage image(QSize(int(std::ceil(full * dpr)), int(std::ceil(full * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(-side / 2, -side / 2, side, side);
    const Materials::Shadow shadow{QColor(0, 0, 0, 77), 9, QPointF(0, 8)};
    for (double turn : FanPileView::cardTurns(mirrored)) {
        p.save();
        // The origin goes to the middle of the image, so each card turns about its own centre.
        p.translate(margin + side / 2, margin + side / 2);
        p.rotate(turn);
        Materials::drawRoundedShadow(&p, card, 20, shadow);
        const QPainterPath shape = Materials::continuousRoundedRect(card, 20);
        p.fillPath(shape, QColor::fromRgbF(34 / 255.f, 36 / 255.f, 42 / 255.f, 0.86f));
        Materials::fillVertical(&p, shape, card, {{0, white(0.16)}, {0.45, white(0.04)}, {1, white(0)}});
        p.setPen(QPen(white(0.28), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Materials::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 19.5));
        const QRectF inner = card.adjusted(1, 1, -1, -1);
        // A light inner edge that fades out over the top fifth of the card.
        QLinearGradient sheen(QPointF(inner.center().x(), inner.top()), QPointF(inner.center().x(), inner.top() + inner.height() * 0.2));
        sheen.setColorAt(0, white(0.35));
        sheen.setColorAt(1, white(0));
        p.setPen(QPen(QBrush(sheen), 1));
        p.drawPath(Materials::continuousRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), 18.5));
        p.restore();
    }
    p.end();
    // The reference points into the hash, and a later insertion may move it: use it before the
    // next call.
    return *cache.insert(key, image);
}

constexpr int pileMargin = int(FanPileView::shadowReach);

}  // namespace

QRectF FanPileView::boundingRect() const
{
    return QRectF(0, 0, side, side).adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
}

QPainterPath FanPileView::shape() const
{
    QPainterPath path;
    // The square without the shadow's margin takes the mouse, so the pile does not react to a
    // pointer that is merely near it.
    path.addRect(0, 0, side, side);
    return path;
}

void FanPileView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // The image has the margin on all sides, so starting at minus the margin puts its cards on the
    // item's square.
    painter->drawImage(QPointF(-pileMargin, -pileMargin), pileCards(mirrored_, dpr, pileMargin));
    if (!topTile_) {
        painter->save();
        painter->translate(side / 2, side / 2);
        painter->rotate(cardTurns(mirrored_).last());
        FacePainters::drawSymbol(painter, QPointF(), QStringLiteral("square.grid.3x3.fill"), 34, white(0.9));
        painter->restore();
    }
}

void FanPileView::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (onHover)
        onHover(true);
}

void FanPileView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (onHover)
        onHover(false);
}

void FanPileView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void FanPileView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (QRectF(0, 0, side, side).contains(event->pos()) && onClick)
        onClick();
}

void FanPileView::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    if (QMenu* menu = StyleSurfaceMenu::build())
        menu->popup(QCursor::pos());
}

// ---- FanView

// Stacked over every item and under the pile, it draws the pictures the items queued in this
// pass. It spans the whole fan, so that it is painted in any pass that paints an item.
class FanView::BatchEnd : public QGraphicsItem {
public:
    explicit BatchEnd(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        // Items keep the default 0 and the pile has 10, so the queued pictures land above the
        // former and below the latter.
        setZValue(9);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setSize(const QSizeF& size)
    {
        if (size == size_)
            return;
        prepareGeometryChange();
        size_ = size;
    }
    QRectF boundingRect() const override { return {QPointF(), size_}; }
    // An empty shape, so that this item, as large as the fan, never gets in the way of hit tests.
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (PictureBatch* batch = DeckScene::picturesOf(this))
            batch->flush(painter);
    }

private:
    QSizeF size_;
};

FanView::FanView(FanModel* model, QGraphicsItem* parent)
    : PlacedCanvas(parent), model_(model), pile_(new FanPileView), tooltips_(new SurfaceTooltipLayer(model->hover(), {})),
      batchEnd_(new BatchEnd(this))
{
    pile_->setZValue(10);
    tooltips_->setZValue(20);
    // The model's callbacks are looked up at each event, so they may be set or changed after the
    // view is built.
    pile_->onHover = [this](bool hovering) {
        if (model_->onPileHover)
            model_->onPileHover(hovering);
    };
    pile_->onClick = [this] {
        if (model_->onPileClick)
            model_->onPileClick();
    };
    prepare_.setSingleShot(true);
    connect(&prepare_, &QTimer::timeout, this, &FanView::prepareSomePictures);
    connect(model_, &FanModel::showItemsChanged, this, &FanView::showItemsChanged);
    connect(model_, &FanModel::layoutChanged, this, [this] {
        placeAll();
        rebuildItems();
    });
    connect(model_, &FanModel::entriesChanged, this, &FanView::rebuildItems);
    connect(model_, &FanModel::topTileChanged, this, [this] { pile_->setTopTile(model_->topTile()); });
    connect(model_, &FanModel::cornerChanged, this, [this] {
        const FanCorner c = model_->corner();
        // True for bottom-right and top-left, the same two corners for which FanLayout::open()
        // turns the tilts round.
        pile_->setMirrored(FanCorners::isLeft(c) != FanCorners::isBottom(c));
    });
    auto headingChanged = [this] {
        // A heading on its way out keeps its old text.
        if (model_->showItems())
            buildHeader();
    };
    connect(model_, &FanModel::headingChanged, this, headingChanged);
    connect(model_, &FanModel::folderOpenChanged, this, headingChanged);
    // The model may have been filled before the view existed; its present state is taken over
    // here, since those signals are past.
    const FanCorner c = model_->corner();
    pile_->setMirrored(FanCorners::isLeft(c) != FanCorners::isBottom(c));
    pile_->setTopTile(model_->topTile());
    placeAll();
    if (model_->showItems()) {
        showItemsChanged(false);
    }
}

FanView::~FanView() = default;

QPointF FanView::pileCentre() const
{
    return model_->layout().pile.center();
}

// Moves what already exists to the model's layout. A leaving heading or band keeps its place, and
// syncBand() then makes or sends off the band if the layout gained or lost one.
void FanView::placeAll()
{
    const FanLayout& layout = model_->layout();
    propose(layout.size.width(), layout.size.height());
    batchEnd_->setSize(layout.size);
    place(pile_, layout.pile);
    place(tooltips_, QRectF(QPointF(), layout.size));
    tooltips_->setBounds(layout.size);
    if (header_ && !header_->isLeaving()) {
        place(header_, layout.header);
        buildHeader();
    }
    if (band_ && !band_->isLeaving()) {
        place(band_, layout.band);
        for (QGraphicsItem* child : band_->childItems())
            if (auto* band = dynamic_cast<CompactBand*>(child))
                band->setFrameSize(layout.band.size());
    }
    syncBand();
}

void FanView::buildHeader()
{
    const FanLayout& layout = model_->layout();
    if (!header_) {
        header_ = new FanTransitioning;
        // Under the items, which draw in one go at their end.
        header_->setZValue(-1);
        place(header_, layout.header);
    }
    // The contents are replaced while header_ stays, so a fade under way goes on with the new
    // text.
    qDeleteAll(header_->childItems());
    const QSizeF size = layout.header.size();
    if (model_->folderOpen()) {
        auto* chip = new FolderBackChip(model_->heading().title, 12, [] {
            // The folder state is shared with other hosts; the chip closes the folder just when it
            // is the fan's.
            if (FolderState::shared().host() == FolderHost::fan)
                FolderState::shared().close();
        }, header_);
        chip->setSize(size);
    } else {
        new FanHeader(model_->heading(), size, FanCorners::isLeft(model_->corner()), header_);
    }
}

QGraphicsObject* FanView::makeBand()
{
    auto* band = new CompactBand(CompactBandLayout::fan());
    band->setFrameSize(model_->layout().band.size());
    return band;
}

void FanView::syncBand()
{
    const FanLayout& layout = model_->layout();
    // The layout leaves the band empty, with width 0, when there is nothing to show in it.
    const bool wanted = model_->showItems() && layout.band.width() > 0;
    if (wanted && (!band_ || band_->isLeaving())) {
        if (band_)
            band_->appear(0);
        else if (QGraphicsObject* content = makeBand()) {
            band_ = new FanTransitioning;
            band_->setZValue(-1);
            content->setParentItem(band_);
            place(band_, layout.band);
            band_->configure(FanModel::Motion::fade, 0, {}, FanTimings::bandSeconds);
            band_->appear(0);
        }
    } else if (!wanted && band_ && !band_->isLeaving()) {
        FanTransitioning* leaving = band_;
        // Cleared before the old band departs, so that a new one can be made while it still fades.
        band_ = nullptr;
        depart(leaving, 0);
    }
}

// Sends an item off and removes it once it is gone. Entries in departing_ are what makes a
// departure count: taking an item out of the list calls its removal off.
void FanView::depart(FanTransitioning* item, double delay)
{
    departing_.append(item);
    connect(item, &FanTransitioning::gone, this, [this, item] {
        // The connection outlives a departure that was called off, and an item sent off twice has
        // two of them; a signal that finds the item no longer listed does nothing.
        if (!departing_.contains(item))
            return;
        departing_.removeAll(item);
        items_.removeAll(item);
        if (header_ == item)
            header_ = nullptr;
        if (band_ == item)
            band_ = nullptr;
        if (empty_ == item)
            empty_ = nullptr;
        // gone is emitted from within the item's own code, so deleting it here would pull it away
        // beneath that code. Until the event loop deletes it, it is hidden.
        item->deleteLater();
        item->setVisible(false);
    });
    // Comes last, because it may emit gone before it returns.
    item->disappear(delay);
}

void FanView::dropAll()
{
    for (FanItemView* item : std::as_const(items_))
        delete item;
    items_.clear();
    delete empty_;
    empty_ = nullptr;
    delete header_;
    header_ = nullptr;
    delete band_;
    band_ = nullptr;
    for (FanTransitioning* item : std::as_const(departing_))
        delete item;
    departing_.clear();
}

void FanView::showItemsChanged(bool animated)
{
    const bool show = model_->showItems();
    if (!animated && !show) {
        dropAll();
        return;
    }
    const bool bend = model_->motion() == FanModel::Motion::bend;
    const double headerDelay = bend ? FanTimings::headerBendDelay : 0;
    const int n = int(model_->entries().size());
    if (show) {
        if (header_ && header_->isLeaving()) {
            departing_.removeAll(header_);
        }
        const bool fresh = !header_;
        buildHeader();
        // configure() on a new heading makes it begin invisible; one that is called back keeps its
        // present fade. It fades in both motions, with bend after a delay.
        if (fresh)
            header_->configure(FanModel::Motion::fade, 0, {}, FanTimings::headerSeconds);
        header_->appear(headerDelay);
        syncBand();
        rebuildItems();
        // After rebuildItems(), so the items match the entries. Those that were leaving are taken
        // off the departing list first, or their removal would still be due. Item i starts i
        // staggers after the first.
        for (int i = 0; i < items_.size(); ++i) {
            departing_.removeAll(items_[i]);
            items_[i]->appear(bend ? i * FanTimings::itemStagger : 0);
        }
        if (empty_) {
            departing_.removeAll(empty_);
            empty_->appear(0);
        }
        // The transitions are started as usual and then taken to their end, so both ways end in
        // the same state.
        if (!animated)
            finishTransitions();
        return;
    }
    // No pictures are prepared during the fold; an item that lacks one makes it when first
    // painted.
    prepare_.stop();
    if (scene()) {
        // Repaints asked for this turn reach the items' watches only when the scene gets to them:
        // let them through now, so that a change made just before the fold drops the pictures it
        // outdates.
        QCoreApplication::sendPostedEvents(scene(), QEvent::MetaCall);
    }
    // Going back: the last entry first, the first (n - 1) × stagger later.
    for (int i = 0; i < items_.size(); ++i) {
        FanItemView* item = items_[i];
        // With 4 entries, item 3 leaves at once and item 0 after 3 staggers. More items than
        // entries would make the number negative, hence the floor at 0.
        const double delay = bend ? qMax(0, n - 1 - i) * FanTimings::itemStagger : 0;
        if (!departing_.contains(item))
            depart(item, delay);
        else
            item->disappear(delay);
    }
    if (empty_ && !departing_.contains(empty_))
        depart(empty_, 0);
    // Departing items, heading and empty pill stay in their members until gone, so that opening
    // again halfway finds them and turns them round.
    if (header_ && !departing_.contains(header_))
        depart(header_, headerDelay);
    if (band_ && !departing_.contains(band_))
        depart(band_, 0);
}

void FanView::rebuildItems()
{
    const FanLayout& layout = model_->layout();
    const QList<PageEntry>& entries = model_->entries();
    const bool show = model_->showItems();
    const FanModel::Motion motion = model_->motion();
    const bool bend = motion == FanModel::Motion::bend;

    // Items that went: those past the entries or the layout (a closing fan takes new entries,
    // not a new layout, so every index is checked), and those whose entry changed.
    const qsizetype wanted = qMin(entries.size(), qMin(layout.icons.size(), qMin(layout.pills.size(), layout.tilts.size())));
    // Backwards, so that taking one out leaves the indexes still to be visited unchanged.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        FanItemView* item = items_[i];
        // The test of i comes first: it keeps the look-ups in entries and pills after it within
        // their lists.
        const bool stale = i >= wanted || item->entry() != entries[i] ||
                           (item->pill()->boundingRect() - plateMargins).width() != layout.pills[i].width();
        if (!stale)
            continue;
        items_.remove(i);
        if (departing_.contains(item))
            continue;  // already on its way back
        if (show)
            depart(item, 0);
        else
            delete item;
    }
    // Keep the surviving items in step with the layout.
    for (qsizetype i = 0; i < items_.size() && i < wanted; ++i) {
        place(items_[i], layout.icons[i]);
        // The way from the icon's centre to the pile's. For the first item in the bottom-left
        // corner, with the pile at the origin, that is (42, 42) - (42, -38) = (0, 80).
        items_[i]->configure(motion, layout.tilts[i], pileCentre() - layout.icons[i].center(), FanTimings::fadeSeconds);
    }
    if (show) {
        for (qsizetype i = items_.size(); i < wanted; ++i) {
            auto* item = new FanItemView(entries[i], layout.pillOnRight, layout.pills[i].width());
            item->onLookChanged = [this] { schedulePictures(pictureQuietMs); };
            place(item, layout.icons[i]);
            // configure() comes before appear(): it puts the new item on the pile, or makes it
            // invisible, so that it has somewhere to start from.
            item->configure(motion, layout.tilts[i], pileCentre() - layout.icons[i].center(), FanTimings::fadeSeconds);
            items_.insert(i, item);
            item->appear(bend ? double(i) * FanTimings::itemStagger : 0);
        }
    }

    // The resting layout has no pills, while an open one has at least one, the slot for this pill.
    const bool wantsEmpty = show && entries.isEmpty() && !layout.pills.isEmpty();
    if (wantsEmpty) {
        // Its text and size are fixed when it is made, so a change between page and folder needs a
        // new pill; the old one leaves as the new one arrives.
        if (empty_ && (empty_->boundingRect().size() != layout.pills[0].size() ||
                       empty_->text() != (model_->folderOpen() ? FanEmptyPill::folderText : FanEmptyPill::pageText))) {
            FanEmptyPill* old = empty_;
            empty_ = nullptr;
            depart(old, 0);
        }
        if (!empty_) {
            empty_ = new FanEmptyPill(model_->folderOpen() ? FanEmptyPill::folderText : FanEmptyPill::pageText,
                                      layout.pills[0].size());
            place(empty_, layout.pills[0]);
            empty_->configure(motion, 0, pileCentre() - layout.pills[0].center(), FanTimings::fadeSeconds);
            empty_->appear(0);
        } else {
            place(empty_, layout.pills[0]);
            empty_->configure(motion, 0, pileCentre() - layout.pills[0].center(), FanTimings::fadeSeconds);
        }
    } else if (empty_ && show) {
        FanEmptyPill* old = empty_;
        empty_ = nullptr;
        if (!departing_.contains(old))
            depart(old, 0);
    }
}

void FanView::finishTransitions()
{
    for (FanItemView* item : std::as_const(items_))
        item->finishNow();
    if (empty_)
        empty_->finishNow();
    if (header_)
        header_->finishNow();
    if (band_)
        band_->finishNow();
    // A copy, since finishNow() emits gone and the handler takes the item out of departing_.
    const auto leaving = departing_;
    for (FanTransitioning* item : leaving)
        item->finishNow();
}

void FanView::schedulePictures(int delayMs)
{
    if (!model_->showItems() || model_->motion() != FanModel::Motion::bend)
        return;
    // A shot already due sooner is kept: with 40 ms left, a request for 100 changes nothing.
    // Coming early does no harm, since prepareSomePictures() checks each item's quiet time itself.
    if (!prepare_.isActive() || prepare_.remainingTime() > delayMs)
        prepare_.start(delayMs);
}

qreal FanView::pictureRatio() const
{
    // The first view decides; without a scene or a view it is 1.
    if (QGraphicsScene* s = scene()) {
        for (QGraphicsView* view : s->views())
            return view->devicePixelRatioF();
    }
    return 1;
}

// Makes pictures for resting items in one short turn and starts the timer again if some are left
// over. When an item still moves it returns without doing so: that item asks anew when it comes to
// rest.
void FanView::prepareSomePictures()
{
    if (!model_->showItems() || model_->motion() != FanModel::Motion::bend)
        return;
    // Only once every item rests: while some still unfold, each frame is busy enough.
    for (FanItemView* item : std::as_const(items_))
        if (item->showsPicture() || item->isWaiting())
            return;
    QElapsedTimer turn;
    turn.start();
    const qreal dpr = pictureRatio();
    // Milliseconds until the next turn: -1 for none needed, 0 for at once when the budget ran out,
    // otherwise the shortest quiet time still missing. With 120 and 50 left, that is 50.
    qint64 wait = -1;
    bool made = false;
    for (FanItemView* item : std::as_const(items_)) {
        if (item->pictureMade() || item->isLeaving())
            continue;
        const qint64 quietLeft = pictureQuietMs - item->quietFor();
        if (quietLeft > 0) {
            wait = wait < 0 ? quietLeft : qMin(wait, quietLeft);
            continue;
        }
        // At least one each turn; more while the dearest lately made still fits the budget.
        if (made && double(turn.nsecsElapsed()) / 1e6 + pictureCostMs_ > pictureBudgetMs) {
            wait = 0;
            break;
        }
        QElapsedTimer one;
        one.start();
        if (!item->preparePicture(dpr))
            continue;
        made = true;
        const double cost = double(one.nsecsElapsed()) / 1e6;
        // The estimate rises at once with a dear picture and sinks by at most a quarter per
        // picture: after one of 8 ms, two of 2 ms bring it to 6 and then 4.5.
        pictureCostMs_ = qMax(cost, pictureCostMs_ * 0.75);
    }
    if (wait >= 0)
        prepare_.start(int(wait));
}
