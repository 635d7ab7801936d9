/*
 * Builds the cells of the band: a cell draws the plate, takes the mouse and hover, and hands
 * clicks and menus to one content item that draws the module itself. makeBandCellContent() picks
 * that content by module. Most contents read an engine, turn its state into a plain look or text
 * through the BandCellLooks functions, and repaint when an engine signal changes it. The contents
 * are cached as pixmaps, so a new state shows only after update(). Plates are drawn once into a
 * shared image cache and then copied to the screen.
 */
#include "band/BandCells.h"

#include "actions/SystemActionRunner.h"
#include "band/BandClock.h"
#include "band/BandDateFormat.h"
#include "band/BandLayout.h"
#include "band/BandReadouts.h"
#include "band/BandSymbols.h"
#include "band/DarkModeEngine.h"
#include "band/FocusEngine.h"
#include "band/FocusSetupWindowController.h"
#include "band/KeepAwakeEngine.h"
#include "band/MeetingEngine.h"
#include "band/MessagesEngine.h"
#include "band/MicMuteEngine.h"
#include "band/WeatherEngine.h"
#include "deck/DeckColor.h"
#include "deck/DeckScene.h"
#include "deck/FacePainters.h"
#include "deck/Materials.h"
#include "deck/TileHoverState.h"
#include "model/DeckSettings.h"
#include "platform/Text.h"

#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

namespace {

QColor white(double opacity);

// Plates repeat across cells, frames and strips: each look is drawn once per size, corner,
// colours and pixel ratio, then only blitted (an antialiased curved outline costs far more).
QImage plateImage(const QSizeF& size, double radius, BandModuleView::CornerStyle style, const QColor& fill,
                  const QColor& outline, qreal dpr)
{
    static QHash<QString, QImage> cache;
    // Everything that affects the pixels has to be in the key, or one cell would get another's
    // plate. The colours go in with their alpha, so each opacity step has an image of its own.
    const QString key = QStringLiteral("%1x%2 r%3 s%4 f%5 o%6 d%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(int(style))
                            .arg(fill.rgba())
                            .arg(outline.rgba())
                            .arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Changing sizes and opacities keep adding looks, so a miss that finds 97 images drops them
    // all and starts again. Images already handed out stay valid, since QImage shares its data by
    // reference count.
    if (cache.size() > 96)
        cache.clear();
    // The image has device pixels, but the ratio set on it lets the painter below work in the
    // cell's own units: 100 x 44 at ratio 2 is an image of 200 x 88.
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(), size);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(BandModuleView::roundedPath(rect, radius, style));
    // The outline lies inside the shape: the stroke is inset by half its width.
    if (outline.alpha() > 0) {
        // For a plate of 100 x 44 with corner 10, the path runs from 0.5 to 99.5 with corner 9.5,
        // so the line covers exactly the outermost unit and nothing is cut off at the image's
        // edge.
        QPen pen(outline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(BandModuleView::roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), qMax(0.0, radius - 0.5), style));
    }
    // The painter has to let go of the image before it is copied into the cache.
    p.end();
    cache.insert(key, image);
    return image;
}

}  // namespace

namespace {

// Red and green are also used directly; blue and indigo only stand in when a hex colour can't be
// parsed.
const QColor systemRed(255, 59, 48);
const QColor systemGreen(52, 199, 89);
const QColor systemBlue(0, 122, 255);
const QColor systemIndigo(94, 92, 230);

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

QColor hexOr(const char* hex, const QColor& fallback)
{
    return DeckColor::fromHex(QString::fromLatin1(hex)).value_or(fallback);
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    // QFont takes whole pixel sizes above zero, so the size is rounded and held at 1 or more.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

// A symbol of the system font at `pointSize`: its glyph drawn a little larger than the text.
void symbol(QPainter* p, const QPointF& centre, const QString& name, double pointSize, const QColor& color)
{
    FacePainters::drawSymbol(p, centre, name, pointSize * 1.15, color);
}

// --- Volume -------------------------------------------------------------------------------

class TapModuleView final : public BandCellContent {
public:
    TapModuleView(QString symbolName, std::function<void()> action, QGraphicsItem* parent)
        : BandCellContent(parent), symbol_(std::move(symbolName)), action_(std::move(action))
    {
    }
    // The action is called without a check, so a tap module has to be built with one.
    void activate() override { action_(); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        symbol(p, boundingRect().center(), symbol_, 15, white(0.85));
    }

private:
    QString symbol_;
    std::function<void()> action_;
};

// --- Switches -------------------------------------------------------------------------------

void paintSwitch(QPainter* p, const QRectF& rect, const SwitchLook& look)
{
    p->setRenderHint(QPainter::Antialiasing);
    if (look.on) {
        // The plate is made for the pixels it will cover: on a screen of ratio 2 in a view scaled
        // by 1.5 it gets 3 pixels per unit, and drawing it needs no rescaling. A switch that is
        // off draws no plate and shows the cell's own.
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        p->drawImage(rect.topLeft(), plateImage(rect.size(), 10, BandModuleView::CornerStyle::continuous, look.plate,
                                                QColor(0, 0, 0, 0), dpr * p->transform().m11()));
    }
    symbol(p, rect.center(), look.symbol, 15, white(0.92));
}

// The look is a function, not a value: paint() asks for it again each time and so shows the
// engine's state at that moment. shown_ serves only to tell whether a signal brought a new look.
class SwitchModuleView : public BandCellContent {
public:
    SwitchModuleView(std::function<SwitchLook()> look, std::function<void()> action, QGraphicsItem* parent)
        : BandCellContent(parent), look_(std::move(look)), action_(std::move(action))
    {
    }
    void activate() override { action_(); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        paintSwitch(p, boundingRect(), look_());
    }
    // Engines publish on every assignment; repaint only for a new look.
    template <class Engine>
    void follow(const Engine* engine, void (Engine::*signal)())
    {
        connect(engine, signal, this, [this] {
            const SwitchLook now = look_();
            // Going from 3 to 4 unread messages gives the same look and no repaint; going from 1
            // to 0 gives a new one.
            if (now != shown_) {
                shown_ = now;
                update();
            }
        });
        shown_ = look_();
    }

private:
    std::function<SwitchLook()> look_;
    std::function<void()> action_;
    SwitchLook shown_;
};

class MessagesModuleView final : public SwitchModuleView {
public:
    explicit MessagesModuleView(QGraphicsItem* parent)
        : SwitchModuleView([] { return BandCellLooks::messages(MessagesEngine::shared().unread()); },
                           [] { MessagesEngine::openMessages(); }, parent)
    {
        follow(&MessagesEngine::shared(), &MessagesEngine::unreadChanged);
    }
    // No menu: nothing on this desktop grants access to a messages store.
};

class FocusModuleView final : public BandCellContent {
public:
    explicit FocusModuleView(QGraphicsItem* parent) : BandCellContent(parent)
    {
        // The needs-access mark is not part of a SwitchLook, so this cell listens to both signals
        // and repaints on either without comparing looks.
        FocusEngine& engine = FocusEngine::shared();
        connect(&engine, &FocusEngine::focusActiveChanged, this, [this] { update(); });
        connect(&engine, &FocusEngine::needsAccessChanged, this, [this] { update(); });
    }
    void activate() override { FocusEngine::shared().toggleDND(); }
    void fillMenu(QMenu& menu) override
    {
        menu.addAction(QStringLiteral("Shortcut Setup…"), [] { FocusSetupWindowController::show(); });
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const FocusEngine& engine = FocusEngine::shared();
        // The switch goes first, so that the mark lies on top of its plate.
        paintSwitch(p, boundingRect(), BandCellLooks::focus(engine.focusActive()));
        if (engine.needsAccess()) {
            // The unreadable-state mark, 4 points inside the top-right corner.
            const QRectF mark(boundingRect().right() - 4 - 13, 4, 13, 13);
            p->setPen(Qt::NoPen);
            p->setBrush(white(0.35));
            p->drawEllipse(mark);
            p->setFont(systemFont(9, QFont::Bold));
            p->setPen(withAlpha(Qt::black, 0.7));
            p->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
        }
    }
};

// --- Date and time ----------------------------------------------------------------------------

class DateTimeModuleView final : public BandCellContent {
public:
    explicit DateTimeModuleView(QGraphicsItem* parent) : BandCellContent(parent)
    {
        // Fills both lines before the first paint; the result matters only to later ticks.
        read();
        // A tick repaints only when a line changed: once a minute, not once a second.
        connect(&BandClock::shared(), &BandClock::nowChanged, this, [this] {
            if (read())
                update();
        });
    }
    const QString& date() const { return date_; }
    const QString& time() const { return time_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::TextAntialiasing);
        const QFont top = systemFont(10, QFont::DemiBold);
        const QFont bottom = systemFont(15, QFont::DemiBold);
        const double h1 = QFontMetricsF(top).height();
        const double h2 = QFontMetricsF(bottom).height();
        // The two lines and the 1 unit between them are centred as one block. With a height of 44
        // and lines of 12 and 18, the date starts at 6.5 and the time at 19.5.
        const double y = (size().height() - (h1 + 1 + h2)) / 2;
        p->setFont(top);
        p->setPen(white(0.6));
        p->drawText(QRectF(0, y, size().width(), h1), Qt::AlignCenter, date_);
        p->setFont(bottom);
        p->setPen(white(0.92));
        p->drawText(QRectF(0, y + h1 + 1, size().width(), h2), Qt::AlignCenter, time_);
    }

private:
    // Returns whether either line changed, and stores both if so. The lines are compared as
    // formatted text, so a change of the default locale also shows at the next tick.
    bool read()
    {
        QDateTime now = BandClock::shared().now();
        // The clock may hold no valid time, for instance in a cell whose clock was not started;
        // the system time then fills the lines.
        if (!now.isValid())
            now = QDateTime::currentDateTime();
        const QLocale locale;
        QString date = BandCellLooks::dateLine(now, locale);
        QString time = BandCellLooks::timeLine(now, locale);
        if (date == date_ && time == time_)
            return false;
        date_ = std::move(date);
        time_ = std::move(time);
        return true;
    }

    QString date_;
    QString time_;
};

// --- Meeting --------------------------------------------------------------------------------

class MeetingModuleView final : public BandCellContent {
public:
    explicit MeetingModuleView(QGraphicsItem* parent) : BandCellContent(parent)
    {
        MeetingEngine& e = MeetingEngine::shared();
        // One update of the engine can send several of these signals. Each leads to refresh(),
        // which repaints only if the finished lines differ.
        for (auto signal : {&MeetingEngine::accessChanged, &MeetingEngine::hasMeetingChanged,
                            &MeetingEngine::titleChanged, &MeetingEngine::countdownChanged,
                            &MeetingEngine::joinURLChanged})
            connect(&e, signal, this, [this] { refresh(); });
        lines_ = current();
    }
    void activate() override { MeetingEngine::shared().activate(); }
    void fillMenu(QMenu& menu) override
    {
        MeetingEngine& engine = MeetingEngine::shared();
        // The marks show the choice as the menu opens; the actions read the stored one.
        const QStringList chosen = DeckSettings::shared().meetingCalendars();
        QAction* all = menu.addAction(QStringLiteral("All Calendars"), [] {
            // An empty list stands for all calendars, which is also why this entry is checked when
            // nothing is chosen.
            DeckSettings::shared().setMeetingCalendars({});
            MeetingEngine::shared().fetch();
        });
        all->setCheckable(true);
        all->setChecked(chosen.isEmpty());
        menu.addSeparator();
        for (const MeetingEngine::CalendarChoice& calendar : engine.availableCalendars()) {
            // The id is copied into the action, because the loop's reference does not last until
            // the click.
            QAction* item = menu.addAction(platform::menuText(calendar.title), [id = calendar.id] {
                QStringList list = DeckSettings::shared().meetingCalendars();
                // Clicking a calendar takes it out if it was chosen and adds it otherwise: from A
                // and B, a click on B leaves A, and a click on C gives A, B and C. Taking out the
                // last one leaves the empty list, so all calendars count again.
                if (!list.removeOne(id))
                    list.append(id);
                DeckSettings::shared().setMeetingCalendars(list);
                // Comes after the new choice is stored, so that the fetch can use it.
                MeetingEngine::shared().fetch();
            });
            item->setCheckable(true);
            item->setChecked(chosen.contains(calendar.id));
        }
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        // Painting uses the stored lines and does not ask the engine, so the picture matches what
        // refresh() last compared.
        const BandCellLooks::MeetingLines& l = lines_;
        const double left = 9;
        const double iconWidth = 16;
        const double midY = size().height() / 2;
        symbol(p, QPointF(left + iconWidth / 2, midY), l.icon, 13, l.green ? systemGreen : white(0.8));
        const double textLeft = left + iconWidth + 7;
        // The icon takes 9 to 25 and the text starts at 32. A cell 160 wide leaves 119 for text
        // after the right margin of 9; a very narrow cell gets 0, not a negative width.
        const double textWidth = qMax(0.0, size().width() - textLeft - 9);
        // No title means that the detail is a status message, drawn alone and centred in height.
        if (l.title.isEmpty()) {
            p->setFont(systemFont(10, QFont::Normal));
            p->setPen(white(0.55));
            p->drawText(QRectF(textLeft, 0, textWidth, size().height()), Qt::AlignLeft | Qt::AlignVCenter,
                        l.detail);
            return;
        }
        const QFont titleFont = systemFont(10, QFont::Medium);
        const QFont detailFont = systemFont(11, QFont::DemiBold);
        const double h1 = QFontMetricsF(titleFont).height();
        const double h2 = QFontMetricsF(detailFont).height();
        const double y = midY - (h1 + h2) / 2;
        p->setFont(titleFont);
        p->setPen(white(0.85));
        p->drawText(QRectF(textLeft, y, textWidth, h1), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(titleFont).elidedText(l.title, Qt::ElideRight, textWidth));
        p->setFont(detailFont);
        p->setPen(l.detailGreen ? systemGreen : white(0.6));
        p->drawText(QRectF(textLeft, y + h1, textWidth, h2), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(detailFont).elidedText(l.detail, Qt::ElideRight, textWidth));
    }
    const BandCellLooks::MeetingLines& lines() const { return lines_; }

private:
    static BandCellLooks::MeetingLines current()
    {
        const MeetingEngine& e = MeetingEngine::shared();
        return BandCellLooks::meeting(e.access() == MeetingEngine::Access::denied, e.hasMeeting(), e.title(),
                                      e.countdown(), e.joinURL().has_value());
    }
    // Takes all values from the engine again, whichever of them changed, so the lines can't mix
    // old and new state.
    void refresh()
    {
        BandCellLooks::MeetingLines now = current();
        if (now != lines_) {
            lines_ = std::move(now);
            update();
        }
    }

    BandCellLooks::MeetingLines lines_;
};

// --- Modules whose cells come later -----------------------------------------------------------

class PlaceholderModuleView final : public BandCellContent {
public:
    PlaceholderModuleView(BandModule module, QGraphicsItem* parent) : BandCellContent(parent), module_(module) {}
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        symbol(p, boundingRect().center(), BandModules::symbol(module_), 15, white(0.35));
    }

private:
    BandModule module_;
};

}  // namespace

const QColor& bandAccent()
{
    // Parsed at the first call and kept for the whole run, so the returned reference stays valid.
    static const QColor accent = hexOr("#025BFF", systemBlue);
    return accent;
}

namespace BandCellLooks {

// Muted is the "on" state here, so the coloured plate appears while the microphone is off. The
// empty colour of the other state is not drawn, as paintSwitch() skips the plate then.
SwitchLook mic(bool muted)
{
    return {muted, muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"),
            muted ? withAlpha(systemRed, 0.75) : QColor()};
}

SwitchLook keepAwake(bool on)
{
    return {on, on ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("cup.and.saucer"),
            on ? withAlpha(bandAccent(), 0.8) : QColor()};
}

SwitchLook darkMode(bool dark)
{
    return {dark, dark ? QStringLiteral("moon.fill") : QStringLiteral("moon"),
            dark ? withAlpha(bandAccent(), 0.8) : QColor()};
}

SwitchLook messages(int unread)
{
    // Zero or a negative count reads as no messages.
    const bool on = unread >= 1;
    return {on, on ? QStringLiteral("message.fill") : QStringLiteral("message"),
            on ? withAlpha(hexOr("#34C759", systemGreen), 0.85) : QColor()};
}

SwitchLook focus(bool active)
{
    return {active, active ? QStringLiteral("moon.fill") : QStringLiteral("moon"),
            active ? withAlpha(hexOr("#5E5CE6", systemIndigo), 0.85) : QColor()};
}

// Denied access wins over meeting data. Otherwise a countdown is required, with a title or a known
// meeting beside it: a countdown of "5 min" without a title gives the module's name and "in 5
// min", while a title without a countdown gives "No meetings today". The icon and its colour are
// set before these cases and so apply to all of them.
MeetingLines meeting(bool denied, bool hasMeeting, const std::optional<QString>& title,
                     const std::optional<QString>& countdown, bool hasJoinLink)
{
    MeetingLines lines;
    // The exact text "Now" from the engine marks a running meeting; another spelling would be
    // shown as "in ...".
    const bool now = countdown && *countdown == QLatin1String("Now");
    lines.icon = hasJoinLink ? QStringLiteral("video.fill") : QStringLiteral("calendar");
    lines.green = now;
    if (denied) {
        lines.detail = QStringLiteral("Calendar access off");
    } else if (countdown && (title || hasMeeting)) {
        // A real meeting without a title of its own reads as the module's name.
        lines.title = title ? *title : BandModules::title(BandModule::nextMeeting);
        lines.detail = now ? QStringLiteral("Happening now") : QStringLiteral("in %1").arg(*countdown);
        lines.detailGreen = now;
    } else {
        lines.detail = QStringLiteral("No meetings today");
    }
    return lines;
}

QString dateLine(const QDateTime& now, const QLocale& locale)
{
    return BandDateFormat::format(now, QStringLiteral("EEEMMMd"), locale);
}

QString timeLine(const QDateTime& now, const QLocale& locale)
{
    // In Unicode date skeletons, j is the hour in the form the locale prefers, so the locale
    // decides between 12 and 24 hours.
    return BandDateFormat::format(now, QStringLiteral("jmm"), locale);
}

}  // namespace BandCellLooks

BandCellContent::BandCellContent(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // Comes before the first paint, since contents draw their symbols by name.
    BandSymbols::ensure();
    // Clicks and hover belong to the cell below; a content that took them would hide the plate's
    // hover look and the tooltip.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // The content is painted into a pixmap that is reused until update() is called or its size on
    // the device changes. A subclass therefore has to call update() for each visible change, while
    // a hover repaint of the plate leaves the content's pixmap alone.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void BandCellContent::setSize(const QSizeF& size)
{
    // Has to come before the new size is stored, so that the scene knows the old area.
    prepareGeometryChange();
    size_ = size;
}

// The content belongs to its parent item. The result is never null, which the cell relies on when
// it sets the size and forwards clicks.
BandCellContent* makeBandCellContent(BandModule module, QGraphicsItem* parent)
{
    switch (module) {
    case BandModule::micMute: {
        auto* view = new SwitchModuleView([] { return BandCellLooks::mic(MicMuteEngine::shared().isMuted()); },
                                          [] { MicMuteEngine::shared().toggle(); }, parent);
        view->follow(&MicMuteEngine::shared(), &MicMuteEngine::isMutedChanged);
        return view;
    }
    case BandModule::volumeDown:
        return new TapModuleView(QStringLiteral("speaker.minus.fill"), [] { SystemActions::run(SystemAction::volumeDown); }, parent);
    case BandModule::volumeUp:
        return new TapModuleView(QStringLiteral("speaker.plus.fill"), [] { SystemActions::run(SystemAction::volumeUp); }, parent);
    case BandModule::dateTime:
        return new DateTimeModuleView(parent);
    case BandModule::keepAwake: {
        auto* view = new SwitchModuleView([] { return BandCellLooks::keepAwake(KeepAwakeEngine::shared().isOn()); },
                                          [] { KeepAwakeEngine::shared().toggle(); }, parent);
        view->follow(&KeepAwakeEngine::shared(), &KeepAwakeEngine::isOnChanged);
        return view;
    }
    case BandModule::darkMode: {
        auto* view = new SwitchModuleView([] { return BandCellLooks::darkMode(DarkModeEngine::shared().isDark()); },
                                          [] { DarkModeEngine::shared().toggle(); }, parent);
        view->follow(&DarkModeEngine::shared(), &DarkModeEngine::isDarkChanged);
        return view;
    }
    case BandModule::messages:
        return new MessagesModuleView(parent);
    case BandModule::nextMeeting:
        return new MeetingModuleView(parent);
    case BandModule::focus:
        return new FocusModuleView(parent);
    default:
        // The remaining modules are offered to the readouts first; null from there means that none
        // fits and leads to the placeholder.
        if (BandCellContent* readout = makeReadoutContent(module, parent))
            return readout;
        return new PlaceholderModuleView(module, parent);
    }
}

// --- The cell -------------------------------------------------------------------------------

BandModuleView::BandModuleView(BandModule module, double deckWidth, int units, std::optional<QSizeF> fixedSize,
                               double cornerRadius, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      module_(module),
      size_(cellSize(deckWidth, units, fixedSize)),
      cornerRadius_(cornerRadius),
      style_(cornerStyle(fixedSize, cornerRadius)),
      clipped_(fixedSize.has_value())
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Without this flag Qt does not report a changed scene position to itemChange(), and the frame
    // used to place the tooltip would go stale when the strip moves.
    setFlag(ItemSendsScenePositionChanges);
    // A fixed-size cell may be round, while a switch draws its plate with corner 10 whatever the
    // cell's shape; clipping keeps that plate inside the outline.
    if (clipped_)
        setFlag(ItemClipsChildrenToShape);
    // The content is a child of the cell, so it is drawn above the plate and deleted with the
    // cell. It gets the cell's size right away, before it can be painted.
    content_ = makeBandCellContent(module, this);
    content_->setSize(size_);
    // The setting changes only the plate, so the cell repaints and its content does not.
    connect(&DeckSettings::shared(), &DeckSettings::backgroundOpacityChanged, this, [this] { update(); });
}

QSizeF BandModuleView::cellSize(double deckWidth, int units, std::optional<QSizeF> fixedSize)
{
    // A fixed size wins, and the deck's width and the units then play no part.
    if (fixedSize)
        return *fixedSize;
    const int n = BandLayout::unitCount(deckWidth);
    return QSizeF(BandLayout::cellWidth(deckWidth, n, units), BandLayout::stripHeight);
}

BandModuleView::CornerStyle BandModuleView::cornerStyle(std::optional<QSizeF> fixedSize, double cornerRadius)
{
    // A corner of at least half the shorter side makes a circle or a capsule, which needs true
    // arcs: 44 x 44 with corner 22 is circular, with corner 10 it is continuous. Cells of the
    // strip have no fixed size and are continuous.
    if (fixedSize && 2 * cornerRadius >= qMin(fixedSize->width(), fixedSize->height()))
        return CornerStyle::circular;
    return CornerStyle::continuous;
}

QPainterPath BandModuleView::roundedPath(const QRectF& rect, double radius, CornerStyle style)
{
    if (style == CornerStyle::continuous)
        return Materials::continuousRoundedRect(rect, radius);
    QPainterPath path;
    // The corner can't exceed half the shorter side: a radius of 30 on 60 x 44 becomes 22.
    const double r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

double BandModuleView::plateOpacity(bool hovering, double backgroundOpacity)
{
    // Hovering gives a fixed value, so it shows even with the background turned down to 0.
    // Otherwise a background of 0.5 gives 0.03.
    return hovering ? 0.12 : backgroundOpacity * 0.06;
}

double BandModuleView::outlineOpacity(double backgroundOpacity)
{
    // A background of 0 makes the outline fully transparent, and plateImage() then leaves the
    // stroke out.
    return backgroundOpacity * 0.08;
}

QString BandModuleView::tooltipText() const
{
    if (module_ == BandModule::weather && WeatherEngine::shared().needsLocation())
        return QStringLiteral("Weather. Needs Location access to show conditions.");
    if (module_ == BandModule::focus && FocusEngine::shared().needsAccess())
        return QStringLiteral("Do Not Disturb. Its state can't be read.");
    return BandModules::title(module_);
}

QString BandModuleView::accessibleLabel() const
{
    // A module with a reading is announced by that reading, and its name moves to the description.
    // Without one the name is the label and the description stays empty, so it is not read out
    // twice.
    const QString reading = content_ ? content_->readout() : QString();
    return reading.isEmpty() ? tooltipText() : reading;
}

QString BandModuleView::accessibleDescription() const
{
    const QString reading = content_ ? content_->readout() : QString();
    return reading.isEmpty() ? QString() : tooltipText();
}

// Takes the same way as a click, so assistive tools and the mouse trigger the same action.
void BandModuleView::accessiblePress()
{
    if (content_)
        content_->activate();
}

QRectF BandModuleView::boundingRect() const
{
    return QRectF(QPointF(), size_);
}

QPainterPath BandModuleView::shape() const
{
    // Used for hit tests as well as for clipping, so the area outside the rounded corners belongs
    // to what lies below.
    return roundedPath(boundingRect(), cornerRadius_, style_);
}

void BandModuleView::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double opacity = DeckSettings::shared().backgroundOpacity();
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    p->drawImage(QPointF(), plateImage(size_, cornerRadius_, style_, white(plateOpacity(hovering_, opacity)),
                                       white(outlineOpacity(opacity)), dpr * p->transform().m11()));
}

QVariant BandModuleView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemScenePositionHasChanged || change == ItemSceneHasChanged)
        measure();
    return QGraphicsObject::itemChange(change, value);
}

void BandModuleView::measure()
{
    // Kept in scene coordinates for the tooltip. Outside a scene it is the null rectangle, which
    // tells hoverEnterEvent() that there is no place to show one.
    frameInDeck_ = scene() ? sceneBoundingRect() : QRectF();
}

TileHoverState& BandModuleView::hoverState() const
{
    return TileHoverState::orShared(DeckScene::contextOf(this).tileHover);
}

void BandModuleView::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = true;
    update();
    TileHoverState& hover = hoverState();
    // Without a measured frame the tooltip has no position; clearing also removes the one a
    // neighbouring cell may have left.
    if (!frameInDeck_.isNull())
        hover.schedule(tooltipText(), frameInDeck_.center(), false);
    else
        hover.clear();
}

void BandModuleView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovering_ = false;
    update();
    hoverState().clear();
}

void BandModuleView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the cell the mouse grabber, so the release comes here even if the
    // pointer has moved away. Other buttons pass on.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void BandModuleView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A release outside the rounded shape does nothing, so a press can be cancelled by dragging
    // off the cell.
    if (event->button() == Qt::LeftButton && shape().contains(event->pos()))
        content_->activate();
}

void BandModuleView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    content_->fillMenu(menu);
    if (menu.isEmpty()) {
        // The event arrives accepted, so it has to be ignored for the strip behind the cell to get
        // it and open its own menu.
        event->ignore();
        return;
    }
    menu.exec(event->screenPos());
}
