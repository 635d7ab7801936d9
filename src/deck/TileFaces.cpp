/*
 * Draws tile faces as scene items and decides when each one needs repainting. A common base
 * supplies the square frame and its bounds, and the subclasses hand that frame to FacePainters.
 * TileIconView draws its face from FaceCache where the picture can be reused, then paints the
 * state light over it from its own fade values. Model, store and state signals lead to update(),
 * and paint() then reads the current values. The scale of the last on-screen paint is shared
 * through a static, so that warmFaces() can fill the cache at the size the screen will ask for.
 */
#include "deck/TileFaces.h"

#include "actions/NowPlayingModel.h"
#include "actions/TileStateProvider.h"
#include "deck/DeckScene.h"
#include "deck/FaceCache.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Taken afresh at paint time, so the items keep no copy of the artwork that could go stale.
NowPlayingLook nowPlayingLook()
{
    const NowPlayingModel& model = NowPlayingModel::shared();
    return {model.artwork(), model.isPlaying()};
}

// The scale the painter draws at, in device pixels per point, quantised so that a spring's
// in-between scales share cache entries with their neighbours.
qreal paintScale(const QPainter* painter)
{
    qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const QTransform t = painter->worldTransform();
    // The root of the determinant is the uniform zoom, and rotation does not affect it. A
    // collapsed transform gives 0 and is treated as 1 below.
    const qreal s = std::sqrt(std::abs(t.determinant()));
    const qreal scale = dpr * (s > 0 ? s : 1);
    // Rounds up to quarter steps: a ratio of 2 with a zoom of 1.1 gives 2.2, which becomes 2.25.
    // Rounding up means a picture is not made smaller than needed, except that nothing goes below
    // 0.25.
    return std::max<qreal>(0.25, std::ceil(scale * 4) / 4);
}

// The pixel scale of the last face painted on screen: what the warm-up paints at.
qreal& lastPaintScale()
{
    static qreal scale = 1;
    return scale;
}

// True only while warmFaces() runs, so that paint() can tell its off-screen calls from real ones
// and leave the recorded scale alone.
bool& warming()
{
    static bool on = false;
    return on;
}

// A missing content key means the tile alone does not determine its picture, so the item must also
// listen to the Now Playing model.
bool holdsNowPlaying(const Tile& tile)
{
    return !FacePainters::contentKey(tile).has_value();
}

}  // namespace

// MARK: FaceItem

FaceItem::FaceItem(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // Only items without a side of their own follow the deck's metrics; a fixed side is
    // unaffected.
    connect(&DeckSettings::shared(), &DeckSettings::metricsChanged, this, [this] {
        if (!side_) {
            prepareGeometryChange();
            update();
        }
    });
}

void FaceItem::setSide(std::optional<double> side)
{
    if (side == side_)
        return;
    // Must come before the assignment: the bounds derive from side_, and the scene has to be told
    // while they still have their old value.
    prepareGeometryChange();
    side_ = side;
    update();
}

double FaceItem::effectiveSide() const
{
    return side_ ? *side_ : DeckSettings::shared().tileSide();
}

double FaceItem::overhang() const
{
    return 8;
}

QRectF FaceItem::boundingRect() const
{
    // A side of 100 with an overhang of 8 gives a rectangle 116 wide and 118 high, the extra 2
    // being at the bottom. The cached pictures in paint() use the same margins, so a change here
    // must be made there too.
    const double o = overhang();
    return frame().adjusted(-o, -o, o, o + 2);
}

// MARK: TileIconView

TileIconView::TileIconView(QGraphicsItem* parent) : FaceItem(parent)
{
    const TileStateProvider* provider = &TileStateProvider::shared();
    // The six signals share one signature, which is what lets a single loop connect them all to
    // the same slot. stateMayHaveChanged() then filters out changes that do not concern this tile.
    for (auto signal : {&TileStateProvider::runningAppsChanged, &TileStateProvider::connectedBluetoothChanged,
                        &TileStateProvider::isMutedChanged, &TileStateProvider::defaultOutputUIDChanged,
                        &TileStateProvider::isDarkModeChanged, &TileStateProvider::isMusicPlayingChanged})
        connect(provider, signal, this, &TileIconView::stateMayHaveChanged);
    // The tick is part of the cache key, so this repaint asks for a new picture instead of the old
    // one.
    connect(&TileStore::shared(), &TileStore::iconRefreshTickChanged, this, [this] { update(); });
    const NowPlayingModel* model = &NowPlayingModel::shared();
    connect(model, &NowPlayingModel::artworkChanged, this, &TileIconView::nowPlayingChanged);
    connect(model, &NowPlayingModel::isPlayingChanged, this, &TileIconView::nowPlayingChanged);
}

TileIconView::TileIconView(const Tile& tile, std::optional<double> side, double emptyOpacity, double hoverBoost,
                           bool showsState, QGraphicsItem* parent)
    : TileIconView(parent)
{
    setSide(side);
    emptyOpacity_ = emptyOpacity;
    hoverBoost_ = hoverBoost;
    showsState_ = showsState;
    // Comes last because it reads the state, which depends on showsState_.
    setTile(tile);
}

void TileIconView::setTile(const Tile& tile)
{
    // The tile alone is not enough to return early: its state may have moved on since it was last
    // read.
    if (tile == tile_ && state_ == readState())
        return;
    tile_ = tile;
    watchesNowPlaying_ = holdsNowPlaying(tile_);
    // A new tile shows its light at once; only changes of state fade.
    state_ = readState();
    // shownState() reads both tile_ and state_, so it can only be asked once both are set.
    const bool carries = shownState().has_value();
    // Two values describe the light: the level says how lit it is, the presence how visible the
    // light is at all. An unlit light is level 0 with presence 1; no light is presence 0.
    fromLevel_ = toLevel_ = state_.value_or(false) ? 1 : 0;
    fromPresence_ = toPresence_ = carries ? 1 : 0;
    fade_ = 1;
    // A fade still running for the previous tile would otherwise go on overwriting fade_.
    if (lightFade_)
        lightFade_->stop();
    update();
}

void TileIconView::setEmptyOpacity(double opacity)
{
    if (opacity == emptyOpacity_)
        return;
    emptyOpacity_ = opacity;
    // The opacity matters to an empty tile only, so other faces skip the repaint.
    if (tile_.isEmpty())
        update();
}

void TileIconView::setHoverBoost(double boost)
{
    if (boost == hoverBoost_)
        return;
    // The boost feeds overhang() and so the bounds; the scene must hear of it before the value
    // changes.
    prepareGeometryChange();
    hoverBoost_ = boost;
    update();
}

void TileIconView::setShowsState(bool shows)
{
    if (shows == showsState_)
        return;
    showsState_ = shows;
    // setTile() assigns its argument to tile_, so it is given a copy rather than a reference to
    // the member itself. It re-reads the state under the new setting, but returns early if that is
    // unchanged, hence the presence is set again below.
    setTile(Tile(tile_));
    fromPresence_ = toPresence_ = shownState() ? 1 : 0;
    update();
}

double TileIconView::overhang() const
{
    // Half the growth falls on each side: a boost of 10 needs 5 more than the usual 8, so 13.
    return 8 + hoverBoost_ / 2;
}

std::optional<bool> TileIconView::readState() const
{
    if (!showsState_)
        return std::nullopt;
    return TileStateProvider::shared().isActive(tile_.action);
}

// Narrower than state_: a tile can have a known state while its face has no place for a light.
std::optional<bool> TileIconView::shownState() const
{
    if (!state_ || !showsState_)
        return std::nullopt;
    if (!FacePainters::choose(tile_).carriesLight)
        return std::nullopt;
    return state_;
}

void TileIconView::stateMayHaveChanged()
{
    const auto now = readState();
    if (now == state_)
        return;
    // Start the fade from what is painted this moment.
    const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(fade_);
    // Interrupted halfway from 0 to 1, the eased t is 0.875, so the next fade starts at level
    // 0.875 and the light does not jump.
    fromLevel_ = fromLevel_ + (toLevel_ - fromLevel_) * t;
    fromPresence_ = fromPresence_ + (toPresence_ - fromPresence_) * t;
    state_ = now;
    const bool carries = shownState().has_value();
    toLevel_ = now.value_or(false) ? 1 : 0;
    toPresence_ = carries ? 1 : 0;
    if (!carries && fromPresence_ == 0)
        return;  // no light before, none now: nothing to repaint
    // A still picture or reduced motion gets the final look at once, without any in-between
    // frames.
    const bool still = DeckScene::contextOf(this).renderingStatic || platform::reduceMotion();
    if (still) {
        fade_ = 1;
        update();
        return;
    }
    // Created at the first fade and reused afterwards; as a child object it is deleted with the
    // item.
    if (!lightFade_) {
        lightFade_ = new QVariantAnimation(this);
        lightFade_->setStartValue(0.0);
        lightFade_->setEndValue(1.0);
        lightFade_->setDuration(280);
        connect(lightFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            fade_ = v.toDouble();
            update();
        });
    }
    fade_ = 0;
    // Starting a running animation has no effect, so it is stopped first to begin again from 0.
    lightFade_->stop();
    lightFade_->start();
}

void TileIconView::nowPlayingChanged()
{
    if (watchesNowPlaying_)
        update();
}

void TileIconView::paintTile(QPainter* painter, const QRectF& frame, const Tile& tile, double side, double emptyOpacity,
                             double hoverBoost, bool showsState, std::optional<bool> state)
{
    // Works without an item: no cache and no fade, so the light is drawn fully on or fully off.
    const FacePainters::FaceChoice choice = FacePainters::choose(tile);
    FacePainters::tileFace(painter, frame, choice, tile, side, emptyOpacity, hoverBoost, nowPlayingLook());
    if (showsState && state && choice.carriesLight) {
        const double span = FaceGeometry::plateSpan(side, hoverBoost);
        const QPointF foot(frame.center().x(), frame.bottom() - FaceGeometry::stateLightBottomPadding(side, span));
        FacePainters::stateLight(painter, foot, span, *state ? 1 : 0);
    }
}

double TileIconView::facePaintScale()
{
    return lastPaintScale();
}

int TileIconView::warmFaces(QGraphicsItem* root)
{
    if (!root)
        return 0;
    // Painted where nothing shows: only the pictures made on the way stay.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    // With the recorded scale as its pixel ratio, paintScale() yields the same value here as on
    // screen, and the warmed pictures match later requests.
    scratch.setDevicePixelRatio(lastPaintScale());
    QPainter painter(&scratch);
    warming() = true;
    int painted = 0;
    QList<QGraphicsItem*> pending{root};
    while (!pending.isEmpty()) {
        // Walks the whole subtree, root included, with an explicit stack instead of recursion.
        QGraphicsItem* item = pending.takeLast();
        pending.append(item->childItems());
        if (auto* face = dynamic_cast<TileIconView*>(item)) {
            // Keeps one face's painter changes from reaching the next, above all a transform,
            // which would alter the scale.
            painter.save();
            face->paint(&painter, nullptr, nullptr);
            painter.restore();
            ++painted;
        }
    }
    warming() = false;
    return painted;
}

void TileIconView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!warming())
        lastPaintScale() = paintScale(painter);
    const double side = effectiveSide();
    const QRectF box = frame();
    const FacePainters::FaceChoice choice = FacePainters::choose(tile_);
    using K = FacePainters::FaceChoice::Kind;
    std::optional<QString> key = FacePainters::contentKey(tile_);
    NowPlayingLook look;
    if (choice.kind == K::nowPlaying) {
        // The Now Playing face repeats until the artwork or the player state changes.
        look = nowPlayingLook();
        // The artwork's cache key changes with its content, so artwork 42 while playing gives
        // "np|42|1" and pausing gives "np|42|0".
        key = QStringLiteral("np|%1|%2").arg(look.artwork.cacheKey()).arg(look.isPlaying);
    }
    // The plus of an empty slot is one glyph, and its opacity follows the pointer: drawn live.
    // Sizes passed through by the hover spring are drawn live: caching each would only churn.
    const bool atRest = hoverBoost_ == std::round(hoverBoost_);
    // A boost of 3.4 rounds to 3 and is drawn live, while a boost of exactly 6 may be cached. A
    // face without a key is also drawn live, as is everything in a static rendering.
    const bool cacheable = key && atRest && choice.kind != K::emptyPlus && !DeckScene::contextOf(this).renderingStatic;
    if (cacheable) {
        const double o = overhang();
        const QRectF area = box.adjusted(-o, -o, o, o + 2);
        // Whatever changes the picture has to be in this text, or an outdated one would be reused.
        // Key K at tick 3, side 96 and boost 6 gives "tile|K|3|96.00|6.00"; the pixel scale is
        // passed separately.
        const QString full = QStringLiteral("tile|%1|%2|%3|%4")
                                 .arg(*key)
                                 .arg(TileStore::shared().iconRefreshTick())
                                 .arg(side, 0, 'f', 2)
                                 .arg(hoverBoost_, 0, 'f', 2);
        const Tile tile = tile_;
        const double boost = hoverBoost_;
        // The empty opacity is not in the key, so a constant is passed instead of the member; the
        // empty plus was excluded above.
        const QPixmap picture = FaceCache::shared().picture(full, area.size(), paintScale(painter), [&](QPainter* p) {
            // Moves the area's corner to the picture's origin: without a boost, the frame then
            // starts at (8, 8), leaving room for shadows.
            p->translate(-area.topLeft());
            FacePainters::tileFace(p, box, choice, tile, side, 0.35, boost, look);
        });
        painter->drawPixmap(area.topLeft(), picture);
    } else {
        FacePainters::tileFace(painter, box, choice, tile_, side, emptyOpacity_, hoverBoost_, nowPlayingLook());
    }
    // The light is painted over the picture and kept out of the cache, so each step of a fade
    // reuses the same face.
    const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(fade_);
    const double level = fromLevel_ + (toLevel_ - fromLevel_) * t;
    const double presence = fromPresence_ + (toPresence_ - fromPresence_) * t;
    if (showsState_ && presence > 0) {
        const double span = FaceGeometry::plateSpan(side, hoverBoost_);
        const QPointF foot(box.center().x(), box.bottom() - FaceGeometry::stateLightBottomPadding(side, span));
        FacePainters::stateLight(painter, foot, span, level, presence);
    }
}

// MARK: NowPlayingTileView

NowPlayingTileView::NowPlayingTileView(QGraphicsItem* parent) : FaceItem(parent)
{
    const NowPlayingModel* model = &NowPlayingModel::shared();
    connect(model, &NowPlayingModel::artworkChanged, this, [this] { update(); });
    connect(model, &NowPlayingModel::isPlayingChanged, this, [this] { update(); });
}

void NowPlayingTileView::setHoverBoost(double boost)
{
    if (boost == hoverBoost_)
        return;
    // No geometry change is announced, as this class keeps the base's fixed overhang and its
    // bounds do not depend on the boost.
    hoverBoost_ = boost;
    update();
}

void NowPlayingTileView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    FacePainters::nowPlaying(painter, frame(), effectiveSide(), hoverBoost_, nowPlayingLook());
}

// MARK: plates, glass, builder, folder, light

PlateIconView::PlateIconView(const QImage& image, double span, QGraphicsItem* parent) : FaceItem(parent), image_(image)
{
    setSide(span);
}

void PlateIconView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    FacePainters::plateIcon(painter, frame(), image_);
}

GlassIconView::GlassIconView(const QString& symbolName, const QColor& tint, double span, QGraphicsItem* parent)
    : FaceItem(parent), symbolName_(symbolName), tint_(tint)
{
    setSide(span);
}

void GlassIconView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = frame();
    // Names only symbol and colour, with alpha included in the hex value; size and scale go to the
    // cache as arguments of their own.
    const QString key = QStringLiteral("glass|%1|%2").arg(symbolName_).arg(tint_.rgba(), 0, 16);
    const double o = overhang();
    const QRectF area = box.adjusted(-o, -o, o, o + 2);
    painter->drawPixmap(area.topLeft(), FaceCache::shared().picture(key, area.size(), paintScale(painter), [&](QPainter* p) {
        p->translate(-area.topLeft());
        FacePainters::glassIcon(p, box, symbolName_, tint_);
    }));
}

BuilderIconView::BuilderIconView(const QString& bgHex, const QString& iconName, double span, QGraphicsItem* parent)
    : FaceItem(parent), bgHex_(bgHex), iconName_(iconName)
{
    setSide(span);
}

void BuilderIconView::setLook(const QString& bgHex, const QString& iconName)
{
    if (bgHex == bgHex_ && iconName == iconName_)
        return;
    bgHex_ = bgHex;
    iconName_ = iconName;
    update();
}

void BuilderIconView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    FacePainters::builderIcon(painter, frame(), bgHex_, iconName_);
}

FolderIconView::FolderIconView(const QList<Tile>& tiles, double side, QGraphicsItem* parent)
    : FaceItem(parent), tiles_(tiles)
{
    setSide(side);
}

void FolderIconView::setTiles(const QList<Tile>& tiles)
{
    // Compares the tiles by value, so passing an equal list again costs no repaint.
    if (tiles == tiles_)
        return;
    tiles_ = tiles;
    update();
}

void FolderIconView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    FacePainters::folderIcon(painter, frame(), tiles_, nowPlayingLook());
}

TileStateLight::TileStateLight(bool isOn, double span, QGraphicsItem* parent) : FaceItem(parent), isOn_(isOn)
{
    setSide(span);
}

void TileStateLight::setOn(bool isOn)
{
    if (isOn == isOn_)
        return;
    isOn_ = isOn;
    update();
}

void TileStateLight::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF plate = frame();
    const double span = plate.width();
    // The light sits 9.6 above the bottom edge of a plate of 100. It switches without a fade.
    FacePainters::stateLight(painter, QPointF(plate.center().x(), plate.bottom() - 0.096 * span), span, isOn_ ? 1 : 0);
}
