/*
 * Lays the band's modules out as a centred row of cells and decides when the engines behind them
 * run. Entering a scene leads through itemChange() to shown(), which notes whether the scene is a
 * still picture and, if it is live, puts the strip on a shared list and starts the engines. A
 * changed module list or width rebuilds the cells first and then syncs the engines to what fits.
 * remove() takes the strip off that list and stops the engines only if no other strip is left and
 * the style uses the deck window.
 */
#include "band/AccessoryBandView.h"

#include "actions/StyleRouter.h"
#include "deck/DeckLayout.h"
#include "deck/DeckView.h"

#include "band/BandCells.h"
#include "band/BandClock.h"
#include "band/BandCustomizeWindow.h"
#include "band/BandEngines.h"
#include "band/BandLayout.h"
#include "band/MicMuteEngine.h"
#include "deck/DeckScene.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace {
// The strips on screen that run engines, oldest first.
QList<AccessoryBandView*>& liveStrips()
{
    static QList<AccessoryBandView*> strips;
    return strips;
}
}  // namespace

QList<BandModule> AccessoryBandView::liveVisibleModules()
{
    // The list is in order of showing, so its last entry is the newest strip.
    return liveStrips().isEmpty() ? QList<BandModule>{} : liveStrips().last()->visibleModules();
}

void AccessoryBandView::installInDeck()
{
    DeckView::setBandSlot(&AccessoryBandView::make);
}

QSizeF AccessoryBandView::panelSize()
{
    // The size a deck built now would have (the list's height in the list style); the strip
    // adds its row.
    DeckLayout::Metrics metrics = DeckView::currentMetrics();
    if (DeckSettings::shared().showBand())
        metrics.bandHeight = BandLayout::stripHeight;
    return DeckLayout::fittingSize(metrics);
}

AccessoryBandView::Engines AccessoryBandView::defaultEngines()
{
    Engines e;
    e.startClock = [] { BandClock::shared().start(); };
    e.refreshMicMute = [] { MicMuteEngine::shared().refresh(); };
    e.sync = [](const QList<BandModule>& shown) { BandEngines::sync(shown); };
    e.stopAll = [] { BandEngines::stopAll(); };
    return e;
}

AccessoryBandView::AccessoryBandView(double deckWidth, QGraphicsItem* parent)
    : AccessoryBandView(deckWidth, defaultEngines(), nullptr, true, parent)
{
}

AccessoryBandView::AccessoryBandView(double deckWidth, Engines engines, StyleRouter* styles,
                                     QGraphicsItem* parent)
    : AccessoryBandView(deckWidth, std::move(engines), styles, false, parent)
{
}

AccessoryBandView::AccessoryBandView(double deckWidth, Engines engines, StyleRouter* styles, bool followsShared,
                                     QGraphicsItem* parent)
    : QGraphicsObject(parent), deckWidth_(deckWidth), engines_(std::move(engines)), styles_(styles),
      followsShared_(followsShared)
{
    // Presses pass through the gaps between cells to what lies below. Context menu events do not
    // depend on this and still arrive.
    setAcceptedMouseButtons(Qt::NoButton);
    rebuild();
    // Change handlers see only changes after creation: Qt delivers no current value.
    connect(&DeckSettings::shared(), &DeckSettings::bandModulesChanged, this, [this] {
        rebuild();
        resync();
    });
    if (followsShared_)
        connect(&StyleRoute::shared(), &StyleRoute::activeChanged, this, &AccessoryBandView::styleChanged);
    else if (styles_)
        connect(styles_, &StyleRouter::activeChanged, this, &AccessoryBandView::styleChanged);
    // Under a parent that is already in a scene, the base constructor joins that scene before this
    // class's itemChange() can be called, so the strip has to check for itself here.
    if (scene())
        shown();
}

AccessoryBandView::~AccessoryBandView()
{
    remove();
}

void AccessoryBandView::setDeckWidth(double width)
{
    if (width == deckWidth_)
        return;
    // Must come before the new width is stored: boundingRect() reads deckWidth_, and the scene
    // needs the old area to repaint it.
    prepareGeometryChange();
    deckWidth_ = width;
    rebuild();
    resync();
}

QList<BandModule> AccessoryBandView::visibleModules() const
{
    return BandLayout::visibleModules(DeckSettings::shared().bandModules(), BandLayout::unitCount(deckWidth_));
}

bool AccessoryBandView::showsHint() const
{
    return DeckSettings::shared().bandModules().isEmpty();
}

void AccessoryBandView::rebuild()
{
    qDeleteAll(cells_);
    cells_.clear();
    const int capacity = BandLayout::unitCount(deckWidth_);
    const QList<BandModule> visible = visibleModules();
    // One share per visible module, in the same order; the loop below reads both lists with one
    // index.
    const QList<int> shares = BandLayout::layout(visible, capacity);
    double rowWidth = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        auto* cell = new BandModuleView(visible[i], deckWidth_, shares[i], std::nullopt, cornerRadius, this);
        // The gap is counted before each cell but the first, so n cells have n - 1 gaps. In a deck
        // 300 wide, a row of 200 then starts at x = 50.
        rowWidth += cell->boundingRect().width() + (i ? BandLayout::gap : 0);
        cells_.append(cell);
    }
    // A row that takes less than the capacity is centred.
    double x = (deckWidth_ - rowWidth) / 2;
    for (BandModuleView* cell : cells_) {
        cell->setPos(x, 0);
        x += cell->boundingRect().width() + BandLayout::gap;
    }
    update();
}

QRectF AccessoryBandView::boundingRect() const
{
    return QRectF(0, 0, deckWidth_, BandLayout::stripHeight);
}

void AccessoryBandView::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // No background: the cells draw their plates, the deck its glass.
    if (!showsHint())
        return;
    QFont font;
    font.setPixelSize(10);
    p->setFont(font);
    QColor color(Qt::white);
    color.setAlphaF(0.4f);
    p->setPen(color);
    p->drawText(boundingRect(), Qt::AlignCenter, QStringLiteral("Right-click to add controls"));
}

QVariant AccessoryBandView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The value is the new scene, or null when the strip leaves one. shown_ lets only the first
    // scene count.
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>() && !shown_)
        shown();
    return QGraphicsObject::itemChange(change, value);
}

bool AccessoryBandView::isStatic() const
{
    // Read once shown: a scene being torn down can no longer be asked.
    return shown_ ? static_ : DeckScene::contextOf(this).renderingStatic;
}

bool AccessoryBandView::deckWindowActive() const
{
    const StyleRouter* styles = followsShared_ ? StyleRouter::shared() : styles_;
    // Without a coordinator the style is the grid, as a coordinator starts.
    return DeckStyles::usesDeckWindow(styles ? styles->active() : DeckStyle::grid);
}

void AccessoryBandView::styleChanged()
{
    // Only starts engines: a change to a style without the deck window stops nothing here.
    if (shown_ && !removed_ && deckWindowActive())
        startBand();
}

void AccessoryBandView::shown()
{
    // Read before shown_ is set, because from then on isStatic() answers with this stored value.
    static_ = DeckScene::contextOf(this).renderingStatic;
    shown_ = true;
    if (!isStatic()) {
        liveStrips().append(this);
        startBand();
    }
}

void AccessoryBandView::startBand()
{
    if (isStatic())
        return;
    // The clock and the microphone state are needed in any style; the other engines are synced
    // only while the deck window is in use.
    engines_.startClock();
    engines_.refreshMicMute();
    if (deckWindowActive())
        engines_.sync(visibleModules());
}

void AccessoryBandView::resync()
{
    if (shown_ && !removed_ && !isStatic() && deckWindowActive())
        engines_.sync(visibleModules());
}

void AccessoryBandView::remove()
{
    // A strip that was never shown started nothing, so it has nothing to stop and is not marked as
    // removed.
    if (removed_ || !shown_)
        return;
    removed_ = true;
    if (isStatic())
        return;
    liveStrips().removeOne(this);
    // When a panel is rebuilt, the new strip is already on the list as the old one leaves, so the
    // engines run on without a break.
    if (liveStrips().isEmpty() && deckWindowActive())
        engines_.stopAll();
}

void AccessoryBandView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Customize Band…"), [] { BandCustomizeWindowController::show(); });
    menu.exec(event->screenPos());
}
