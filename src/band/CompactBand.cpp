/*
 * Lays out a small strip of band modules as square cells plus one meeting cell, and draws and
 * handles that meeting cell. The layout half is plain geometry: a Params preset and a list of
 * modules go into arrange(), which returns frames measured from (0, 0) and a total size.
 * CompactBand turns those frames into child items, rebuilds them when the band settings change,
 * and centres them in whatever frame its owner gives it. The meeting cells hold no meeting data:
 * they read the shared MeetingEngine while painting and on hover, and its change signals just ask
 * for a repaint. A left click on one calls activate() on that engine.
 */
#include "band/CompactBand.h"

#include "band/BandCells.h"
#include "band/MeetingEngine.h"
#include "deck/DeckScene.h"
#include "deck/FacePainters.h"
#include "deck/Materials.h"
#include "deck/TileHoverState.h"
#include "model/DeckSettings.h"

#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>

namespace CompactBandLayout {

namespace {

// Accepts ASCII digits and nothing else: "12" gives 12, while "-5", "+5" and " 5" give none,
// although toInt alone would take them.
std::optional<int> wholeNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The digits may still be too many for an int; ok is then false and the result is none.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A stack of `sizes` along one direction, `spacing` apart, centred across it.
struct Stack {
    QList<QRectF> frames;
    QSizeF size;
};

// Frames are relative to the stack's own top left corner. Two 26-unit squares in a row with
// spacing 4 land at x = 0 and x = 30, with a total size of 56 × 26. An empty list gives no frames
// and a zero size, so callers must check before taking the first or last frame.
Stack stack(const QList<QSizeF>& sizes, bool vertical, double spacing)
{
    Stack s;
    double along = 0, across = 0;
    for (const QSizeF& size : sizes)
        across = qMax(across, vertical ? size.width() : size.height());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Spacing goes between neighbours, not before the first or after the last, so the total
        // size has no loose margin.
        if (i)
            along += spacing;
        const QSizeF& size = sizes[i];
        if (vertical)
            s.frames.append(QRectF(QPointF((across - size.width()) / 2, along), size));
        else
            s.frames.append(QRectF(QPointF(along, (across - size.height()) / 2), size));
        along += vertical ? size.height() : size.width();
    }
    s.size = vertical ? QSizeF(across, along) : QSizeF(along, across);
    return s;
}

}  // namespace

Params fan()
{
    Params p;
    p.axis = Axis::horizontal;
    p.buttonSide = 30;
    p.maxButtons = 6;
    p.floating = true;
    return p;
}

// The lower bounds keep cells usable at small scales: scale 1 gives a side of 26 and a pill of
// 170, while scale 0.5 would give 13 and 85 and is raised to 22 and 144.
Params orbit(double scale)
{
    Params p;
    p.axis = Axis::horizontal;
    p.buttonSide = std::max(22.0, std::round(26 * scale));
    p.maxButtons = 6;
    p.stacked = true;
    p.pillWidth = std::max(144.0, std::round(170 * scale));
    return p;
}

// Two lanes in both cases, but the axis changes the meeting cell: a side edge gets rows of two
// with a square chip, another edge gets columns of two with a wide pill beside them.
Params rail(bool sideEdge)
{
    Params p;
    p.axis = sideEdge ? Axis::vertical : Axis::horizontal;
    p.buttonSide = 26;
    p.maxButtons = 4;
    p.lanes = 2;
    return p;
}

// Keeps the leading unit and drops the rest, without rounding: "5:30" becomes "5m", "0:45" becomes
// "<1m" and "2h 5m" becomes "2h". Text that has no whole number before its colon or "h", such as
// "Now", comes back unchanged.
QString shortCountdown(const QString& text)
{
    if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon >= 0) {
        if (const auto m = wholeNumber(text.left(colon)))
            return *m != 0 ? QStringLiteral("%1m").arg(*m) : QStringLiteral("<1m");
    }
    if (const qsizetype h = text.indexOf(QLatin1Char('h')); h >= 0) {
        if (const auto hours = wholeNumber(text.left(h)))
            return QStringLiteral("%1h").arg(*hours);
    }
    return text;
}

// Cuts the list in order, the last slice taking what is left: five modules by 2 give 2, 2 and 1.
QList<QList<BandModule>> chunks(const QList<BandModule>& modules, int size)
{
    QList<QList<BandModule>> slices;
    // A size of 0 or less counts as 1; without this the loop below would never advance.
    const int step = qMax(1, size);
    for (qsizetype i = 0; i < modules.size(); i += step)
        slices.append(modules.mid(i, step));
    return slices;
}

// The branches are tried in a fixed order: two or more lanes first, then stacked, then the single
// line, so lanes win when a Params sets both. The branch also decides where the meeting goes: last
// with lanes, on top when stacked, and at its own place among the others in the single line.
Arrangement arrange(const QList<BandModule>& shown, const Params& p)
{
    Arrangement out;
    const QSizeF button(p.buttonSide, p.buttonSide);
    const QSizeF pill(5 * p.buttonSide, p.buttonSide);
    // The frame holds just the size at this point; the branches below put the real position in.
    auto cellOf = [&](BandModule m) {
        return Placed{m, m == BandModule::nextMeeting ? Kind::chip : Kind::button, QRectF(QPointF(), button)};
    };
    QList<BandModule> buttons;
    bool hasMeeting = false;
    for (BandModule m : shown) {
        if (m == BandModule::nextMeeting)
            hasMeeting = true;
        else
            buttons.append(m);
    }

    if (p.lanes >= 2) {
        // Rows of `lanes` squares, the meeting taking one square at the end. With side 26, two
        // full rows measure 56 × 56; if the second row has one cell, it is centred at x = 15.
        if (p.axis == Axis::vertical) {
            QList<BandModule> all = buttons;
            if (hasMeeting)
                all.append(BandModule::nextMeeting);
            QList<QSizeF> rowSizes;
            QList<Stack> rows;
            for (const QList<BandModule>& slice : chunks(all, p.lanes)) {
                rows.append(stack(QList<QSizeF>(slice.size(), button), false, 4));
                rowSizes.append(rows.last().size);
            }
            const Stack column = stack(rowSizes, true, 4);
            // Runs through the flat list while the loops go row by row. This matches because
            // chunks() keeps the order.
            int k = 0;
            for (qsizetype r = 0; r < rows.size(); ++r) {
                for (const QRectF& f : rows[r].frames) {
                    Placed cell = cellOf(all[k++]);
                    // The cell's frame is relative to its row, and the row's frame to the column,
                    // so the two offsets add up.
                    cell.frame = f.translated(column.frames[r].topLeft());
                    out.items.append(cell);
                }
            }
            out.size = column.size;
            return out;
        }
        // Columns of `lanes` squares form a grid, and the pill stands to its right. Three buttons
        // of side 26 make a 56 × 56 grid; with the 130-wide pill the whole is 192 × 56 and the
        // pill sits at (62, 15).
        QList<QSizeF> parts;
        QList<Stack> columns;
        QList<QList<BandModule>> slices = chunks(buttons, p.lanes);
        QList<QSizeF> columnSizes;
        for (const QList<BandModule>& slice : slices) {
            columns.append(stack(QList<QSizeF>(slice.size(), button), true, 4));
            columnSizes.append(columns.last().size);
        }
        const Stack grid = stack(columnSizes, false, 4);
        // An empty grid is left out rather than added with zero size, or the pill would start 6
        // units in. It also means that the grid, when present, is the first part and the pill the
        // last.
        if (!slices.isEmpty())
            parts.append(grid.size);
        if (hasMeeting)
            parts.append(pill);
        const Stack whole = stack(parts, false, 6);
        if (!slices.isEmpty()) {
            const QPointF origin = whole.frames.first().topLeft();
            int k = 0;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                for (const QRectF& f : columns[c].frames) {
                    Placed cell = cellOf(buttons[k++]);
                    cell.frame = f.translated(grid.frames[c].topLeft() + origin);
                    out.items.append(cell);
                }
            }
        }
        if (hasMeeting)
            out.items.append(Placed{BandModule::nextMeeting, Kind::pill, whole.frames.last()});
        out.size = whole.size;
        return out;
    }

    // The pill lies above one row of buttons, both centred on the same line. With side 26, a pill
    // of 170 and three buttons, the row is 90 wide and starts at (40, 34), and the whole is 170 ×
    // 60.
    if (p.stacked) {
        const QSizeF stackedPill(p.pillWidth.value_or(5 * p.buttonSide), p.buttonSide);
        const Stack row = stack(QList<QSizeF>(buttons.size(), button), false, 6);
        QList<QSizeF> parts;
        if (hasMeeting)
            parts.append(stackedPill);
        if (!buttons.isEmpty())
            parts.append(row.size);
        const Stack whole = stack(parts, true, 8);
        if (hasMeeting)
            out.items.append(Placed{BandModule::nextMeeting, Kind::pill, whole.frames.first()});
        if (!buttons.isEmpty()) {
            const QPointF origin = whole.frames.last().topLeft();
            for (qsizetype i = 0; i < buttons.size(); ++i)
                out.items.append(Placed{buttons[i], Kind::button, row.frames[i].translated(origin)});
        }
        out.size = whole.size;
        return out;
    }

    // The order of `shown` is kept. Five sides of width would break a vertical column, so there
    // the meeting becomes a square chip. With side 30, a button, the meeting and a button in a row
    // take 30 + 6 + 150 + 6 + 30 = 222.
    const bool vertical = p.axis == Axis::vertical;
    QList<QSizeF> sizes;
    QList<Placed> cells;
    for (BandModule m : shown) {
        if (m == BandModule::nextMeeting && !vertical) {
            cells.append(Placed{m, Kind::pill, {}});
            sizes.append(pill);
        } else {
            cells.append(cellOf(m));
            sizes.append(button);
        }
    }
    // `sizes` and `cells` were filled in step, so frame i belongs to cell i.
    const Stack line = stack(sizes, vertical, 6);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        cells[i].frame = line.frames[i];
        out.items.append(cells[i]);
    }
    out.size = line.size;
    return out;
}

}  // namespace CompactBandLayout

namespace {

const QColor systemGreen(52, 199, 89);

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f;
    // Qt wants a pixel size above zero, so a value that rounds to 0 becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

// An exact match on the engine's text, the same test MeetingPill::lines makes; if that word
// changes, both must follow.
bool isNow(const MeetingEngine& e)
{
    return e.countdown() && *e.countdown() == QLatin1String("Now");
}

// The glass disc behind a floating cell: the material, a faint rim.
class FloatingGlass final : public QGraphicsItem {
public:
    FloatingGlass(const QRectF& rect, QGraphicsItem* parent) : QGraphicsItem(parent), rect_(rect)
    {
        // Decoration alone: presses are left to the cell it lies behind.
        setAcceptedMouseButtons(Qt::NoButton);
        setCacheMode(DeviceCoordinateCache);
    }
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath disc;
        disc.addEllipse(rect_);
        Materials::fillMaterial(p, disc, Materials::Material::ultraThin);
        p->setPen(QPen(white(0.14), 1));
        p->setBrush(Qt::NoBrush);
        // Half a unit inwards, so the 1-unit line stays inside the bounding rectangle.
        p->drawEllipse(rect_.adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QRectF rect_;
};

// Reports a hover to the surface's tooltip state, as band cells do.
void hoverTip(const QGraphicsItem* item, const QRectF& frame, const QString& text)
{
    TileHoverState& hover = TileHoverState::orShared(DeckScene::contextOf(item).tileHover);
    // A null frame means the item is in no scene. Clearing here, instead of just returning, also
    // takes away a tip left by another cell.
    if (frame.isNull() || text.isEmpty())
        hover.clear();
    else
        hover.schedule(text, frame.center(), false);
}

void clearTip(const QGraphicsItem* item)
{
    TileHoverState::orShared(DeckScene::contextOf(item).tileHover).clear();
}

void followMeeting(QGraphicsObject* item)
{
    // The item is the connection's context, so Qt drops the connection when the item is destroyed.
    // This matters because the engine is shared and rebuild() deletes cells freely. The signals in
    // the list must have the same signature, or the type of `signal` cannot be deduced.
    MeetingEngine& e = MeetingEngine::shared();
    for (auto signal : {&MeetingEngine::accessChanged, &MeetingEngine::hasMeetingChanged, &MeetingEngine::titleChanged,
                        &MeetingEngine::countdownChanged, &MeetingEngine::joinURLChanged})
        QObject::connect(&e, signal, item, [item] { item->update(); });
}

}  // namespace

// --- CompactBand --------------------------------------------------------------------------------

CompactBand::CompactBand(const Params& params, QGraphicsItem* parent) : QGraphicsObject(parent), params_(params)
{
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&DeckSettings::shared(), &DeckSettings::bandModulesChanged, this, &CompactBand::rebuild);
    connect(&DeckSettings::shared(), &DeckSettings::showBandChanged, this, &CompactBand::rebuild);
    rebuild();
}

QList<BandModule> CompactBand::shown() const
{
    const DeckSettings& s = DeckSettings::shared();
    return BandModules::compactShown(s.bandModules(), params_.maxButtons, s.showBand());
}

void CompactBand::setFrameSize(const QSizeF& size)
{
    // Must come before frame_ changes, because boundingRect() depends on it. An empty size returns
    // the band to the arrangement's own size.
    prepareGeometryChange();
    frame_ = size;
    place();
}

QRectF CompactBand::boundingRect() const
{
    return QRectF(QPointF(), frame_.isEmpty() ? arrangement_.size : frame_);
}

void CompactBand::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

// Throws the cells away and makes new ones, so pointers to them do not outlive a settings change.
// Cell i is made from arrangement_.items[i], and place() relies on these two lists matching.
void CompactBand::rebuild()
{
    qDeleteAll(cells_);
    cells_.clear();
    // boundingRect() may use arrangement_.size, so the scene is told before a new arrangement
    // replaces the old one.
    prepareGeometryChange();
    arrangement_ = CompactBandLayout::arrange(shown(), params_);
    const double side = params_.buttonSide;
    // Only the single row floats its cells on glass.
    const bool glass = params_.floating && params_.lanes < 2 && !params_.stacked;
    for (const CompactBandLayout::Placed& placed : arrangement_.items) {
        QGraphicsObject* cell = nullptr;
        switch (placed.kind) {
        case CompactBandLayout::Kind::pill:
            cell = new MeetingPill(placed.frame.width(), placed.frame.height(), this);
            break;
        case CompactBandLayout::Kind::chip:
            cell = new MeetingMinutesChip(side, this);
            break;
        case CompactBandLayout::Kind::button:
            cell = new BandModuleView(placed.module, 0, BandModules::units(placed.module), QSizeF(side, side),
                                      side / 2, this);
            break;
        }
        if (glass && placed.kind != CompactBandLayout::Kind::pill) {
            // As a child of the cell, the disc moves and is deleted with it. Children normally
            // paint over their parent, hence the flag on the next line. The pill gets none because
            // it paints its own plate.
            auto* disc = new FloatingGlass(QRectF(0, 0, side, side), cell);
            disc->setFlag(QGraphicsItem::ItemStacksBehindParent);
        }
        cells_.append(cell);
    }
    place();
}

// Moves the cells without scaling them. An arrangement of 222 × 30 in a frame of 300 × 40 starts
// at (39, 5); one larger than the frame gets a negative origin and sticks out equally on both
// sides.
void CompactBand::place()
{
    const QSizeF area = frame_.isEmpty() ? arrangement_.size : frame_;
    const QPointF origin((area.width() - arrangement_.size.width()) / 2,
                         (area.height() - arrangement_.size.height()) / 2);
    for (qsizetype i = 0; i < cells_.size(); ++i)
        cells_[i]->setPos(arrangement_.items[i].frame.topLeft() + origin);
}

// --- MeetingMinutesChip ---------------------------------------------------------------------------

MeetingMinutesChip::MeetingMinutesChip(double side, QGraphicsItem* parent) : QGraphicsObject(parent), side_(side)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Without this flag Qt does not send the scene position changes that itemChange() uses.
    setFlag(ItemSendsScenePositionChanges);
    followMeeting(this);
    connect(&DeckSettings::shared(), &DeckSettings::backgroundOpacityChanged, this, [this] { update(); });
}

// Shows a dash both when calendar access is denied and when there is no countdown; tip() tells the
// two apart.
QString MeetingMinutesChip::label() const
{
    const MeetingEngine& e = MeetingEngine::shared();
    if (e.access() != MeetingEngine::Access::denied && e.countdown())
        return CompactBandLayout::shortCountdown(*e.countdown());
    return QStringLiteral("–");
}

// Denied access is tested first, so it hides any title the engine may still hold.
QString MeetingMinutesChip::tip() const
{
    const MeetingEngine& e = MeetingEngine::shared();
    if (e.access() == MeetingEngine::Access::denied)
        return QStringLiteral("Next Meeting. Calendar access is off.");
    if (e.title())
        return *e.title();
    // A meeting without a title of its own is still a meeting.
    if (e.hasMeeting())
        return BandModules::title(BandModule::nextMeeting);
    return QStringLiteral("No meetings today");
}

void MeetingMinutesChip::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double opacity = DeckSettings::shared().backgroundOpacity();
    const QRectF r = boundingRect();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(white(BandModuleView::plateOpacity(hovering_, opacity)));
    p->drawEllipse(r);
    if (const double rim = BandModuleView::outlineOpacity(opacity); rim > 0) {
        p->setPen(QPen(white(rim), 1));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Shrinks down to 0.7 of its size to fit on one line.
    const QString text = label();
    QFont f = font(11, QFont::DemiBold);
    const double room = side_ - 4;
    // After rounding, the sizes tried are 11, 10, 9 and 8 pixels. Text still too wide at 8 is cut
    // with an ellipsis when drawn; a side of 26 leaves 22 units for it.
    for (double scale = 1.0; scale >= 0.7; scale -= 0.05) {
        f.setPixelSize(qMax(1, qRound(11 * scale)));
        if (QFontMetricsF(f).horizontalAdvance(text) <= room)
            break;
    }
    p->setFont(f);
    p->setPen(isNow(MeetingEngine::shared()) ? systemGreen : white(0.85));
    p->drawText(r, Qt::AlignCenter, QFontMetricsF(f).elidedText(text, Qt::ElideRight, room));
}

// Keeps the scene frame for hoverTip() up to date, also when an ancestor moves the cell. Leaving
// the scene makes it null, which hoverTip() treats as nothing to show.
QVariant MeetingMinutesChip::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemScenePositionHasChanged || change == ItemSceneHasChanged)
        frameInSpace_ = scene() ? sceneBoundingRect() : QRectF();
    return QGraphicsObject::itemChange(change, value);
}

void MeetingMinutesChip::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = true;
    update();
    // The text is taken on entry, so a tip already scheduled does not follow later changes of the
    // meeting.
    hoverTip(this, frameInSpace_, tip());
}

void MeetingMinutesChip::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = false;
    update();
    clearTip(this);
}

void MeetingMinutesChip::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's default handler ignores the press on an item that is neither movable nor selectable,
    // and the release would then not arrive here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void MeetingMinutesChip::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Dragging off before letting go cancels the click. The whole bounding square counts, corners
    // outside the disc included.
    if (event->button() == Qt::LeftButton && boundingRect().contains(event->pos()))
        MeetingEngine::shared().activate();
}

// --- MeetingPill -------------------------------------------------------------------------------------

MeetingPill::MeetingPill(double width, double height, QGraphicsItem* parent)
    : QGraphicsObject(parent), width_(width), height_(height)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemSendsScenePositionChanges);
    followMeeting(this);
}

// Works from its arguments alone, without the engine. Denied access comes before any meeting. A
// title "Standup" with the countdown "12:30" gives the title "Standup" and the detail "12m". When
// there is a single message to show, the title stays empty, and paint() chooses its layout by
// that.
MeetingPill::Lines MeetingPill::lines(bool denied, bool hasMeeting, const std::optional<QString>& title,
                                      const std::optional<QString>& countdown, bool hasJoinLink)
{
    Lines l;
    const bool now = countdown && *countdown == QLatin1String("Now");
    l.icon = hasJoinLink ? QStringLiteral("video.fill") : QStringLiteral("calendar");
    l.green = now;
    if (denied) {
        l.detail = QStringLiteral("Calendar off");
    } else if (countdown && (title || hasMeeting)) {
        l.title = title ? *title : BandModules::title(BandModule::nextMeeting);
        l.detail = now ? QStringLiteral("Now") : CompactBandLayout::shortCountdown(*countdown);
    } else {
        l.detail = QStringLiteral("No meetings");
    }
    return l;
}

MeetingPill::Lines MeetingPill::lines() const
{
    const MeetingEngine& e = MeetingEngine::shared();
    return lines(e.access() == MeetingEngine::Access::denied, e.hasMeeting(), e.title(), e.countdown(),
                 e.joinURL().has_value());
}

// Serves painting, Qt's hit testing and the release check, so the corners outside the curve
// neither draw nor react.
QPainterPath MeetingPill::shape() const
{
    return Materials::continuousRoundedRect(boundingRect(), height_ / 2);
}

void MeetingPill::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    QColor fill(24, 26, 32);
    fill.setAlphaF(hovering_ ? 0.85f : 0.7f);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawPath(shape());
    p->setPen(QPen(white(0.12), 1));
    p->setBrush(Qt::NoBrush);
    // The radius shrinks by the same half unit as the rectangle, which keeps the rim parallel to
    // the plate's edge.
    p->drawPath(Materials::continuousRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), height_ / 2 - 0.5));

    const Lines l = lines();
    const double left = 10, right = 12;
    const double mid = height_ / 2;
    const double iconSize = 14;
    FacePainters::drawSymbol(p, QPointF(left + iconSize / 2, mid), l.icon, 12 * 1.15, l.green ? systemGreen : white(0.85));
    // For a pill 170 wide, text starts at 10 + 14 + 7 = 31 and ends at 158, leaving 127 units.
    double x = left + iconSize + 7;
    const double end = width_ - right;
    const QFont plain = font(12, QFont::Normal);
    if (l.title.isEmpty()) {
        p->setFont(plain);
        p->setPen(white(0.6));
        p->drawText(QRectF(x, 0, qMax(0.0, end - x), height_), Qt::AlignLeft | Qt::AlignVCenter, l.detail);
        return;
    }
    // The countdown keeps its full size; the title gives way.
    const double countdownWidth = QFontMetricsF(plain).horizontalAdvance(l.detail);
    const QFont titleFont = font(12, QFont::Medium);
    // With 127 units and a countdown 24 wide, the title gets 127 - 7 - 24 = 96. The lower bound of
    // 0 covers a pill too narrow for the countdown itself.
    const double titleRoom = qMax(0.0, end - x - 7 - countdownWidth);
    const QString title = QFontMetricsF(titleFont).elidedText(l.title, Qt::ElideRight, titleRoom);
    p->setFont(titleFont);
    p->setPen(white(0.92));
    p->drawText(QRectF(x, 0, titleRoom, height_), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Advances by the width of the title as drawn, so the countdown follows a short title closely
    // instead of standing at the right edge.
    x += QFontMetricsF(titleFont).horizontalAdvance(title) + 7;
    p->setFont(plain);
    p->setPen(l.green ? systemGreen : white(0.65));
    p->drawText(QRectF(x, 0, countdownWidth + 1, height_), Qt::AlignLeft | Qt::AlignVCenter, l.detail);
}

QVariant MeetingPill::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Both changes matter: the first covers moves, the second entering or leaving a scene, where
    // the position may stay the same.
    if (change == ItemScenePositionHasChanged || change == ItemSceneHasChanged)
        frameInSpace_ = scene() ? sceneBoundingRect() : QRectF();
    return QGraphicsObject::itemChange(change, value);
}

void MeetingPill::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = true;
    update();
    // Only a real title is worth a tip; the pill shows the rest itself.
    const std::optional<QString> title = MeetingEngine::shared().title();
    // Without a title the empty text makes hoverTip() clear the current tip.
    hoverTip(this, frameInSpace_, title.value_or(QString()));
}

void MeetingPill::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = false;
    update();
    clearTip(this);
}

void MeetingPill::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting makes the pill the mouse grabber, so the release comes here even when the pointer
    // has left it.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void MeetingPill::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Tested against the rounded outline, so letting go outside the curve cancels the click.
    if (event->button() == Qt::LeftButton && shape().contains(event->pos()))
        MeetingEngine::shared().activate();
}
