/*
 * Draws the ring as stacked graphics items and reports clicks beside it. OrbitView places a nearly
 * clear catcher, the glass disc, the hub and one cell per slot on a canvas, using lengths from
 * OrbitGeometry. Model signals drive it: a new diameter lays out everything, new slots only the
 * cells, a hover starts springs and a change of shown starts a fade. The hub listens to the same
 * model for its title, dots and clock timer. Tile cells report hover back by entry id, and a press
 * that no upper item takes reaches the view.
 */
#include "styles/OrbitView.h"

#include "band/CompactBand.h"
#include "deck/DeckGlass.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/SystemSymbols.h"
#include "styles/StyleSurfaceMenu.h"
#include "styles/StyleTileView.h"
#include "styles/SurfaceChrome.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace {

QColor white(double opacity)
{
    return QColor(255, 255, 255, qRound(opacity * 255));
}

QFont systemFont(double size, QFont::Weight weight)
{
    return SurfaceFonts::system(size, weight);
}

// Used by both layout() and paint(), so the height reserved and the text drawn agree.
QFont titleFont()
{
    QFont font = systemFont(OrbitHub::titleFontSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, OrbitHub::titleTracking);
    return font;
}

QFont timeFont(double size)
{
    QFont font = systemFont(size, QFont::Light);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void showSurfaceMenu(QGraphicsSceneContextMenuEvent* event)
{
    QMenu* menu = StyleSurfaceMenu::build();
    menu->popup(event->screenPos());
    event->accept();
}

QPainterPath circle(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

}  // namespace

// --- OrbitDisc -------------------------------------------------------------------------------

OrbitDisc::OrbitDisc(double diameter, double radius, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , diameter_(diameter)
    , radius_(radius)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // The glass is the costliest layer and changes only with the look: kept as a picture.
    setCacheMode(DeviceCoordinateCache);
}

void OrbitDisc::setMetrics(double diameter, double radius)
{
    if (diameter == diameter_ && radius == radius_)
        return;
    // Must run while boundingRect() still gives the old size, or the scene keeps stale bounds.
    prepareGeometryChange();
    diameter_ = diameter;
    radius_ = radius;
    update();
}

// Hits follow the circle, so a press in the corners of the box falls through to the view, which
// reports it as off the disc.
QPainterPath OrbitDisc::shape() const
{
    return circle(boundingRect());
}

void OrbitDisc::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    const DeckGlass::Look look = DeckGlass::currentLook(false, 1.0, DeckScene::contextOf(this).renderingStatic);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The deck's glass, cut to a circle (its own corners are continuous, not circular).
    painter->setClipPath(circle(box));
    DeckGlass::paintBackground(painter, box, 0, look);
    painter->setClipping(false);
    // Its edge as a ring: the same lit-from-above gradient as the panel's.
    QLinearGradient outer(box.topLeft(), box.bottomLeft());
    outer.setColorAt(0, white(look.opacity * 0.5));
    outer.setColorAt(0.5, DeckGlass::borderColour(look));
    outer.setColorAt(1, white(look.opacity * 0.08));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(outer), 1));
    // Half a unit in, a pen of width 1 covers the outermost 0 to 1; the second ring at 1.5 covers
    // 1 to 2, right inside it.
    painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    QLinearGradient upper(box.topLeft(), box.bottomLeft());
    upper.setColorAt(0, white(look.opacity * 0.35));
    upper.setColorAt(0.5, white(0));
    painter->setPen(QPen(QBrush(upper), 1));
    painter->drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
    // The track through the tile centres.
    QPen track(trackColor, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    painter->setPen(track);
    const QPointF c = box.center();
    painter->drawEllipse(c, radius_, radius_);
    painter->restore();
}

void OrbitDisc::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();  // the glass keeps a click from the catcher below
}

void OrbitDisc::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    showSurfaceMenu(event);
}

// --- The clock -------------------------------------------------------------------------------

namespace OrbitClock {

// Only the hour style and the separator are taken from the format; seconds and the AM/PM mark are
// dropped. "HH:mm" gives 09:05, "h:mm AP" gives 9:05 both in the morning and at 21:05, and "HH 'h'
// mm" gives 09 h 05.
QString timeText(const QTime& time, const QString& localeFormat)
{
    const bool twelveHour = localeFormat.contains(u'a', Qt::CaseInsensitive);
    // The hour field and what follows it up to the minutes.
    qsizetype h = localeFormat.indexOf(u'h', 0, Qt::CaseInsensitive);
    const bool padded = h >= 0 && h + 1 < localeFormat.size() && localeFormat[h + 1].toLower() == u'h';
    qsizetype m = localeFormat.indexOf(u'm');
    QString separator = QStringLiteral(":");
    if (h >= 0 && m > h) {
        const qsizetype from = h + (padded ? 2 : 1);
        separator = localeFormat.mid(from, m - from);
        separator.remove(u'\'');
        if (separator.isEmpty())
            separator = QStringLiteral(":");
    }
    int hour = time.hour();
    // Midnight and noon both show 12; 13 shows 1.
    if (twelveHour)
        hour = hour % 12 == 0 ? 12 : hour % 12;
    const QString hourText = padded ? QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) : QString::number(hour);
    return hourText + separator + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString timeText(const QTime& time, const QLocale& locale)
{
    return timeText(time, locale.timeFormat(QLocale::ShortFormat));
}

QString dateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QStringLiteral("dddd, MMM d"));
}

// Between 1 and 60000 for a valid time: on the exact minute it is a full 60000, not 0, so a timer
// set from it can't spin.
int msToNextMinute(const QTime& now)
{
    return 60000 - (now.second() * 1000 + now.msec());
}

}  // namespace OrbitClock

// --- OrbitHub --------------------------------------------------------------------------------

OrbitHub::OrbitHub(OrbitModel* model, double diameter, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , model_(model)
    , diameter_(diameter)
    , scale_(scale)
    , tick_(new QTimer(this))
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // Single shot, since each wait is worked out anew from the wall clock and so no drift adds up.
    tick_->setSingleShot(true);
    connect(tick_, &QTimer::timeout, this, [this] {
        update();
        scheduleTick();
    });
    // A page name only changes the text drawn inside a box of fixed width, so a repaint will do;
    // the signals for folder, page and page count can change the chip or the dots and need a
    // rebuild.
    connect(model_, &OrbitModel::pageNameChanged, this, [this] { update(); });
    connect(model_, &OrbitModel::folderNameChanged, this, &OrbitHub::rebuild);
    connect(model_, &OrbitModel::pageChanged, this, &OrbitHub::rebuild);
    connect(model_, &OrbitModel::pageCountChanged, this, &OrbitHub::rebuild);
    // The clock ticks only while the ring is faded in.
    connect(model_, &OrbitModel::shownChanged, this, [this] {
        update();
        scheduleTick();
    });
    rebuild();
    scheduleTick();
}

OrbitHub::~OrbitHub() = default;

void OrbitHub::scheduleTick()
{
    if (!model_->shown()) {
        tick_->stop();
        return;
    }
    // The extra 5 ms aim just past the change of minute: at 59.900 s the wait is 105 ms. A timeout
    // that comes early only repaints the old minute and waits again. start() restarts a running
    // timer, so repeated calls leave one wait.
    tick_->start(OrbitClock::msToNextMinute(QTime::currentTime()) + 5);
}

void OrbitHub::setMetrics(double diameter, double scale)
{
    if (diameter == diameter_ && scale == scale_)
        return;
    prepareGeometryChange();
    const bool rescaled = scale != scale_;
    diameter_ = diameter;
    scale_ = scale;
    if (rescaled) {
        // The band is built for one scale, so it goes here and rebuild(), finding null, makes a
        // new one. With an unchanged scale it is kept.
        delete band_;
        band_ = nullptr;
    }
    rebuild();
}

void OrbitHub::rebuild()
{
    // diameter_ is the hub's own; scale_ * 520 gives back the ring's diameter that Metrics::of
    // wants, as the scale is that diameter / 520.
    const OrbitGeometry::Sizes sizes = OrbitGeometry::sizes(OrbitGeometry::Metrics::of(scale_ * 520));
    delete chip_;
    chip_ = nullptr;
    if (const auto& name = model_->folderName()) {
        chip_ = new FolderBackChip(*name, titleFontSize, [] {
            if (FolderState::shared().host() == FolderHost::orbit)
                FolderState::shared().close();
        }, this);
        // A long folder name is held to the title's width, 0.6 of the hub: 174 in a hub of 290.
        chip_->setSize({std::min(chip_->size().width(), sizes.titleWidth), chip_->size().height()});
    }
    const bool showDots = model_->pageCount() >= 2 && !model_->folderName();
    if (showDots) {
        if (!dots_)
            dots_ = new PageDots(model_->page(), model_->pageCount(), Qt::Horizontal, this);
        dots_->setPage(model_->page(), model_->pageCount());
    } else {
        delete dots_;
        dots_ = nullptr;
    }
    if (!band_)
        band_ = new CompactBand(CompactBandLayout::orbit(scale_), this);
    layout();
    update();
}

QRectF OrbitHub::contentRect() const
{
    QRectF all = titleRect_ | clockRect_;
    // A child's bounds are in its own coordinates and are mapped to the hub's before joining. An
    // empty band is left out, since layout() doesn't place it.
    if (band_ && !band_->contentSize().isEmpty())
        all |= band_->mapRectToParent(band_->boundingRect());
    if (dots_)
        all |= dots_->mapRectToParent(dots_->boundingRect());
    return all;
}

void OrbitHub::layout()
{
    const OrbitGeometry::Sizes sizes = OrbitGeometry::sizes(OrbitGeometry::Metrics::of(scale_ * 520));
    const QFontMetricsF title(titleFont());
    const QFontMetricsF time(timeFont(sizes.clockFont));
    const QFontMetricsF date(systemFont(dateFontSize, QFont::Normal));

    const double titleHeight = chip_ ? chip_->size().height() : std::ceil(title.height());
    const double clockHeight = std::ceil(time.height()) + sizes.timeDateSpacing + std::ceil(date.height());
    const QSizeF bandSize = band_ ? band_->contentSize() : QSizeF();
    const bool hasBand = !bandSize.isEmpty();
    // Must add up the same heights and gaps that are stepped through below, or the stack sits off
    // centre. With a hub of 290 and a total of 190 it starts at y = 50; a total above the hub's
    // height spills over equally at top and bottom.
    double total = titleHeight + sizes.aboveClock + clockHeight;
    if (hasBand)
        total += sizes.aboveBand + bandSize.height();
    if (dots_)
        total += sizes.aboveDots + dotsHeight;

    const double mid = diameter_ / 2;
    double y = (diameter_ - total) / 2;
    const double titleWidth = chip_ ? chip_->size().width() : sizes.titleWidth;
    titleRect_ = QRectF(mid - titleWidth / 2, y, titleWidth, titleHeight);
    if (chip_)
        chip_->setPos(titleRect_.topLeft());
    y += titleHeight + sizes.aboveClock;
    // Sample texts stand in for the real ones, so the box doesn't change as time passes. paint()
    // uses only the top of this box and centres the texts across the whole hub.
    const double clockWidth = std::min(diameter_, std::max(time.horizontalAdvance(QStringLiteral("00:00")),
                                                           date.horizontalAdvance(QStringLiteral("Wednesday, Sep 30"))));
    clockRect_ = QRectF(mid - clockWidth / 2, y, clockWidth, clockHeight);
    y += clockHeight;
    if (band_) {
        band_->setVisible(hasBand);
        if (hasBand) {
            y += sizes.aboveBand;
            band_->setFrameSize(bandSize);
            band_->setPos(mid - bandSize.width() / 2, y);
            y += bandSize.height();
        }
    }
    if (dots_) {
        y += sizes.aboveDots;
        const double width = std::min(diameter_, sizes.titleWidth);
        dots_->setPos(mid - width / 2, y);
        dots_->setRect(QRectF(0, 0, width, dotsHeight));
    }
}

QString OrbitHub::titleText() const
{
    return model_->folderName() ? QString() : model_->pageName().toUpper();
}

QPainterPath OrbitHub::shape() const
{
    return circle(boundingRect());
}

void OrbitHub::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    QString title;
    const QFont font = titleFont();
    if (!chip_)
        title = QFontMetricsF(font).elidedText(titleText(), Qt::ElideRight, titleRect_.width());

    const OrbitGeometry::Sizes sizes = OrbitGeometry::sizes(OrbitGeometry::Metrics::of(scale_ * 520));
    const QDateTime now = QDateTime::currentDateTime();
    const QFont time = timeFont(sizes.clockFont);
    const QFont date = systemFont(dateFontSize, QFont::Normal);
    const QString timeText = OrbitClock::timeText(now.time());
    const QString dateText = OrbitClock::dateText(now.date());

    // The hub's rings and text change only with its look: drawn once into a picture that every
    // frame of a fade or a hover copies. The fonts are part of the look.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // For even scaling the root of the determinant is the painter's scale, whatever its rotation.
    // The product with the device ratio is rounded up to quarter steps, so the picture isn't
    // coarser than the screen and small scale changes can reuse it: 2 * 1.06 = 2.12 becomes 2.25.
    const qreal scale = std::sqrt(std::abs(painter->worldTransform().determinant()));
    const qreal pixelScale = std::max<qreal>(0.25, std::ceil(ratio * (scale > 0 ? scale : 1) * 4) / 4);
    // Texts go in last and as they are, so that no '%' of theirs is read as a place holder.
    const QString look = QStringLiteral("%1|%2|%3,%4|%5|")
                             .arg(diameter_)
                             .arg(pixelScale)
                             .arg(clockRect_.top())
                             .arg(titleRect_.width())
                             .arg(chip_ ? 1 : 0)
                         + QStringList{font.key(), time.key(), date.key(), title, timeText, dateText}.join(QLatin1Char('|'));
    // Whatever the drawing below depends on has to be in this string, or a stale picture stays up.
    // The band, dots and chip are child items and draw themselves.
    if (look != pictureLook_) {
        const QSize pixels(int(std::ceil(box.width() * pixelScale)), int(std::ceil(box.height() * pixelScale)));
        QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that the drawing below can use item units on a canvas
        // of finer pixels.
        canvas.setDevicePixelRatio(pixelScale);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 12, 24, qRound(0.22 * 255)));
        p.drawEllipse(box);
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, white(0.10));
        shade.setColorAt(1, QColor(0, 0, 0, qRound(0.12 * 255)));
        p.setBrush(shade);
        p.drawEllipse(box);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(white(0.14), 1));
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));

        if (!chip_) {
            p.setFont(font);
            p.setPen(white(0.65));
            p.drawText(titleRect_, Qt::AlignCenter, title);
        }
        // These heights and the spacing repeat those of layout(), which reserved the box; both
        // have to change together.
        const double timeHeight = std::ceil(QFontMetricsF(time).height());
        const QRectF timeBox(0, clockRect_.top(), diameter_, timeHeight);
        const QRectF dateBox(0, clockRect_.top() + timeHeight + sizes.timeDateSpacing, diameter_,
                             std::ceil(QFontMetricsF(date).height()));
        p.setFont(time);
        p.setPen(Qt::white);
        p.drawText(timeBox, Qt::AlignCenter, timeText);
        p.setFont(date);
        p.setPen(white(0.75));
        p.drawText(dateBox, Qt::AlignCenter, dateText);
        p.end();
        picture_ = QPixmap::fromImage(std::move(canvas));
        pictureLook_ = look;
    }
    painter->drawPixmap(box.topLeft(), picture_);
}

void OrbitHub::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Taking the press makes the hub the mouse grabber, so the release doesn't get to the view
    // either.
    event->accept();
}

void OrbitHub::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    showSurfaceMenu(event);
}

// --- OrbitEmptySlot --------------------------------------------------------------------------

OrbitEmptySlot::OrbitEmptySlot(double side, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , side_(side)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void OrbitEmptySlot::setSide(double side)
{
    if (side == side_)
        return;
    prepareGeometryChange();
    side_ = side;
}

QPainterPath OrbitEmptySlot::shape() const
{
    // The same 18 / 92 of the side as the fill in paint(), so hits and drawing agree: about 15.3
    // at a side of 78.
    return Materials::continuousRoundedRect(boundingRect(), side_ * 18 / 92);
}

void OrbitEmptySlot::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    update();
}

// Turns on the shared edit mode; which slot was clicked isn't passed on.
void OrbitEmptySlot::click()
{
    EditModeState::shared().setIsEditing(true);
}

void OrbitEmptySlot::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void OrbitEmptySlot::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Letting go outside the shape cancels the click.
    if (shape().contains(event->pos()))
        click();
}

void OrbitEmptySlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double r = side_ * 18 / 92;
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(Materials::continuousRoundedRect(box, r), white(hovering_ ? 0.10 : 0.04));
    QPen dash(white(hovering_ ? 0.32 : 0.16), 1);
    dash.setDashPattern({4, 3});
    painter->setPen(dash);
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, with the radius cut by as much, the line runs parallel to the
    // fill's edge and stays in bounds.
    painter->drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5));
    if (!hovering_)
        return;
    if (const auto stroke = SystemSymbols::stroke(QStringLiteral("plus"))) {
        // The path is scaled around its own origin, then moved to the middle: at a side of 78 the
        // factor is 18.72. The pen isn't scaled by the transform, so its width is worked out from
        // the factor too, and is at least 1.
        const double s = side_ * 0.3 * 0.8;
        QTransform t;
        t.translate(box.center().x(), box.center().y());
        t.scale(s, s);
        painter->setPen(QPen(white(0.8), std::max(1.0, stroke->width * s * 1.2), Qt::SolidLine, Qt::RoundCap));
        painter->drawPath(t.map(stroke->path));
    }
}

// --- OrbitView -------------------------------------------------------------------------------

namespace {
constexpr int catcherZ = 0, discZ = 1, hubZ = 2, cellsZ = 3;
}

OrbitView::OrbitView(OrbitModel* model, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , model_(model)
    , canvas_(new PlacedCanvas(this))
    , catcher_(new QGraphicsRectItem)
    , fade_(new QVariantAnimation(this))
{
    const OrbitGeometry::Metrics m = metrics();
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    catcher_->setPen(Qt::NoPen);
    catcher_->setBrush(QColor(0, 0, 0, 1));  // about 0.001: invisible, but there
    // The catcher takes no buttons, so presses on it go on to the view.
    catcher_->setAcceptedMouseButtons(Qt::NoButton);
    catcher_->setZValue(catcherZ);
    // Made without a parent; rebuild() puts the disc and the hub on the canvas, so it has to run
    // before the constructor ends.
    disc_ = new OrbitDisc(m.diameter, m.ring.radius);
    disc_->setZValue(discZ);
    hub_ = new OrbitHub(model_, m.ring.hubDiameter, m.scale);
    hub_->setZValue(hubZ);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { canvas_->setOpacity(v.toDouble()); });
    connect(model_, &OrbitModel::diameterChanged, this, &OrbitView::rebuild);
    connect(model_, &OrbitModel::slotsChanged, this, &OrbitView::rebuildCells);
    connect(model_, &OrbitModel::hoveredChanged, this, &OrbitView::updateHover);
    connect(model_, &OrbitModel::shownChanged, this, [this] { applyShown(true); });
    rebuild();
    applyShown(false);
}

OrbitView::~OrbitView() = default;

QRectF OrbitView::boundingRect() const
{
    const double s = metrics().side;
    return {0, 0, s, s};
}

double OrbitView::contentOpacity() const
{
    return canvas_->opacity();
}

// At a diameter of 440 the panel is 464 wide and the disc starts at 12, 12. The cells are redone
// even when the slots are the same, since their side and places depend on the diameter.
void OrbitView::rebuild()
{
    prepareGeometryChange();
    const OrbitGeometry::Metrics m = metrics();
    canvas_->propose(m.side, m.side);
    catcher_->setRect(0, 0, m.side, m.side);
    canvas_->place(catcher_, QRectF(0, 0, m.side, m.side));
    disc_->setMetrics(m.diameter, m.ring.radius);
    canvas_->place(disc_, m.discRect());
    hub_->setMetrics(m.ring.hubDiameter, m.scale);
    canvas_->place(hub_, m.hubRect());
    rebuildCells();
}

// Matches the new slots with the cells already there. A tile cell follows its entry id, so a moved
// tile keeps its cell and its running spring; empty cells are interchangeable. From A, B, empty to
// B, empty, C: B's cell moves to place 0, the empty one to 1, C gets a new cell and A's is
// deleted. Ids must differ among the slots, as one id holds one cell.
void OrbitView::rebuildCells()
{
    const OrbitGeometry::Metrics m = metrics();
    const QList<OrbitSlot>& positions = model_->slotList();
    const int n = int(positions.size());
    QHash<qint64, StyleTileView*> kept;
    QList<QGraphicsObject*> cells;
    QList<OrbitEmptySlot*> spare;
    for (QGraphicsObject* cell : std::as_const(cells_)) {
        if (auto* empty = qobject_cast<OrbitEmptySlot*>(cell))
            spare.append(empty);
    }
    for (int i = 0; i < n; ++i) {
        const QRectF rect = OrbitGeometry::slotRect(m, i, n);
        if (const OrbitSlot& slot = positions[i]) {
            const qint64 id = slot->id();
            StyleTileView* cell = tiles_.take(id);
            if (!cell) {
                cell = new StyleTileView(slot->address, m.ring.tileSide);
                cell->setZValue(cellsZ);
                // The cell names its entry, never a position: the position is looked up on arrival.
                cell->setOnHover([model = model_, id](bool inside) { model->reportSlotHover(id, inside); });
                // The animator belongs to the cell and dies with it; boosts_ only points to it.
                auto* boost = new SpringAnimator(Spring{hoverResponse, hoverDamping}, cell);
                boost->setValue(0.0);
                connect(boost, &SpringAnimator::valueChanged, cell, [cell, boost] { cell->setHoverBoost(boost->toReal()); });
                boosts_.insert(id, boost);
            }
            cell->setAddress(slot->address);
            cell->setSide(m.ring.tileSide);
            canvas_->place(cell, rect);
            kept.insert(id, cell);
            cells.append(cell);
        } else {
            OrbitEmptySlot* empty = spare.isEmpty() ? new OrbitEmptySlot(m.ring.tileSide) : spare.takeFirst();
            empty->setZValue(cellsZ);
            empty->setSide(m.ring.tileSide);
            canvas_->place(empty, rect);
            cells.append(empty);
        }
    }
    // What take() left here has lost its entry. The spring's pointer goes with the cell, or
    // boosts_ would lead to a deleted animator. cells_ still holds the deleted cells until it is
    // replaced below, so nothing may read it in between.
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
        boosts_.remove(it.key());
        delete it.value();
    }
    qDeleteAll(spare);
    tiles_ = kept;
    cells_ = cells;
    updateHover();
}

QGraphicsObject* OrbitView::cellAt(int position) const
{
    return position >= 0 && position < cells_.size() ? cells_[position] : nullptr;
}

// Null for an empty place as well as outside the ring.
StyleTileView* OrbitView::tileAt(int position) const
{
    return qobject_cast<StyleTileView*>(cellAt(position));
}

void OrbitView::updateHover()
{
    const QList<OrbitSlot>& positions = model_->slotList();
    const std::optional<int> hovered = model_->hovered();
    const double boostOn = OrbitGeometry::sizes(metrics()).hoverBoost;
    for (int i = 0; i < positions.size(); ++i) {
        if (!positions[i])
            continue;
        SpringAnimator* boost = boosts_.value(positions[i]->id());
        if (!boost)
            continue;
        // With nothing hovered no index matches, so the springs all head for 0.
        const double target = hovered == i ? boostOn : 0.0;
        // A still picture takes the end value at once. Otherwise a spring already heading for the
        // target is left alone, so repeated calls don't restart it.
        if (DeckScene::contextOf(this).renderingStatic)
            boost->setValue(target);
        else if (!boost->target().isValid() || boost->target().toDouble() != target)
            boost->animateTo(target);
    }
}

void OrbitView::applyShown(bool animated)
{
    const double target = model_->shown() ? 1.0 : 0.0;
    // Stopped first, so the opacity read next is where a running fade has got to; a ring hidden at
    // 0.4 fades out from 0.4, not from 1.
    fade_->stop();
    const double from = canvas_->opacity();
    if (!animated || DeckScene::contextOf(this).renderingStatic || from == target) {
        canvas_->setOpacity(target);
        return;
    }
    fade_->setStartValue(from);
    fade_->setEndValue(target);
    fade_->setDuration(model_->shown() ? fadeInMs : fadeOutMs);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->start();
}

void OrbitView::finishFade()
{
    fade_->stop();
    // stop() leaves the opacity where the fade was, so the end value is set here.
    canvas_->setOpacity(model_->shown() ? 1.0 : 0.0);
}

OrbitGeometry::Hit OrbitView::hit(const QPointF& point) const
{
    return OrbitGeometry::hitTest(point, metrics(), int(model_->slotList().size()));
}

void OrbitView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

// The point of release decides, not that of the press: a press in a corner let go over the disc
// does nothing.
void OrbitView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Only what no disc, hub or cell took reaches here; the corners off the disc close the ring.
    if (hit(event->pos()).kind == OrbitGeometry::HitKind::catcher && model_->onOffDisc)
        model_->onOffDisc();
}
