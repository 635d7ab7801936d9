/*
 * Puts the whole deck together: glass, page grids or list, the strip below the pages, the band,
 * the open folder, the tooltip and the dragged tile. The shared stores and states hold the truth;
 * their signals lead here to a few methods that compare it with what is on show and change the
 * difference. applyStyle chooses list or pages and sizes the deck, layoutPages places the pages,
 * and folderChanged swaps the folder grid in and out. Pages are built and their faces readied in
 * small timer steps, so the deck can appear before that work is finished.
 */
#include "deck/DeckView.h"

#include "actions/StyleRouter.h"
#include "deck/CommandUi.h"
#include "deck/DeckControls.h"
#include "deck/DeckGlass.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/PageGridView.h"
#include "deck/Spring.h"
#include "deck/TileFaces.h"
#include "deck/TileHoverState.h"
#include "actions/TileStateProvider.h"
#include "deck/TileTooltipView.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/Motion.h"
#include "platform/UserDefaults.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// The slots are function-local statics, made on first use, so they can be set before there is a
// deck. They are shared by all decks, and an empty function means that nothing was plugged in.
DeckView::BandSlot& bandSlot()
{
    static DeckView::BandSlot slot;
    return slot;
}

DeckView::ListSlot& listSlot()
{
    static DeckView::ListSlot slot;
    return slot;
}

std::function<void()>& shareAction()
{
    static std::function<void()> share;
    return share;
}

std::function<void(QMenu*)>& menuExtension()
{
    static std::function<void(QMenu*)> extend;
    return extend;
}

bool starterHintPending()
{
    return platform::userDefaults().value(StarterHint::pendingKey()).toBool();
}

std::optional<TileAddress> openDeckFolder()
{
    // The list shows its open folder in place, never as the folder's grid.
    if (DeckView::showsList())
        return std::nullopt;
    const auto open = FolderState::shared().folder(FolderHost::deck);
    return open ? std::optional<TileAddress>(open->address) : std::nullopt;
}

// The dragged tile under the pointer, on a faint plate, grown a little and lifted by a shadow.
class DragGhost : public QGraphicsObject {
public:
    DragGhost(double side, QGraphicsItem* parent) : QGraphicsObject(parent), side_(side)
    {
        // The ghost lies under the pointer, so it must take neither presses nor hover, or it would
        // hide the cells below from the drag.
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setZValue(200);
        setVisible(false);
    }
    void setTile(const Tile& tile) { tile_ = tile; update(); }
    QRectF boundingRect() const override
    {
        // Half the enlarged face plus 24 points for the shadow: a side of 92 gives 49.68 + 24 =
        // 73.68 in each direction from the centre.
        const double half = side_ * 1.08 / 2 + 24;
        return {-half, -half, 2 * half, 2 * half};
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->scale(1.08, 1.08);
        const QRectF face(-side_ / 2, -side_ / 2, side_, side_);
        // The corner keeps its proportion to the tile: 18 at a side of 92, 9 at a side of 46.
        const double radius = side_ / 92 * 18;
        Materials::drawRoundedShadow(painter, face, radius, {QColor(0, 0, 0, 89), 10, QPointF(0, 4)});
        painter->fillPath(Materials::continuousRoundedRect(face, radius), QColor(255, 255, 255, 31));
        TileIconView::paintTile(painter, face, tile_, side_, 0.35, 0, true,
                                TileStateProvider::shared().isActive(tile_.action));
    }

private:
    double side_;
    Tile tile_;
};

// A plain holder of child items.
class Group : public QGraphicsObject {
public:
    // With no contents of its own, the group may report an empty rectangle; its children are still
    // drawn.
    explicit Group(QGraphicsItem* parent) : QGraphicsObject(parent) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace

void DeckView::setBandSlot(BandSlot slot)
{
    bandSlot() = std::move(slot);
}

void DeckView::setShareAction(std::function<void()> share)
{
    shareAction() = std::move(share);
}

void DeckView::setListSlot(ListSlot slot)
{
    listSlot() = std::move(slot);
}

bool DeckView::showsList()
{
    const StyleRouter* styles = StyleRouter::shared();
    const ListSlot& slot = listSlot();
    // The list needs both of its callbacks and a router set to the list style. Edit mode falls
    // back to the grid, so a change of editing can swap the whole content.
    return slot.make && slot.height && styles && styles->active() == DeckStyle::list
           && !EditModeState::shared().isEditing();
}

DeckLayout::Metrics DeckView::currentMetrics()
{
    DeckLayout::Metrics metrics = DeckLayout::Metrics::current();
    // The height callback takes the number of pages and the tiles per page, here and in
    // applyStyle. The band is not counted in these metrics.
    if (showsList())
        metrics.listHeight = listSlot().height(int(TileStore::shared().pages().size()), metrics.columns * metrics.rows);
    return metrics;
}

void DeckView::setMenuExtension(std::function<void(QMenu*)> extend)
{
    menuExtension() = std::move(extend);
}

// The tile sizes are read once, here. Afterwards only the band and list heights in metrics_ are
// changed, and the page grids and the folder grid are built from the same numbers.
DeckView::DeckView(QGraphicsItem* parent) : QGraphicsObject(parent), metrics_(DeckLayout::Metrics::current())
{
    setFlag(ItemHasNoContents);
    const double pad = metrics_.tilePadding;
    if (bandSlot() && DeckSettings::shared().showBand()) {
        // The slot may return nothing; the band height then stays 0 and the deck's size leaves out
        // both the band and its spacing.
        band_ = bandSlot()(metrics_.pageWidth(), this);
        if (band_)
            metrics_.bandHeight = band_->boundingRect().height();
    }

    background_ = new DeckGlassItem(DeckGlassItem::Part::background, DeckLayout::cornerRadius, this);
    // Stacking among the deck's children: glass at -10, pages and strip at 0, edge at 50, tooltip
    // at 100 and the dragged tile at 200.
    background_->setZValue(-10);
    edge_ = new DeckGlassItem(DeckGlassItem::Part::edge, DeckLayout::cornerRadius, this);
    edge_->setZValue(50);

    pageArea_ = new Group(this);
    pageArea_->setPos(pad, pad);
    // The page on show is built at once; the others once the deck has been painted.
    pageBuilder_ = new QTimer(this);
    // Single shot, because buildNextPage does one piece of work and restarts the timer itself
    // while there is more to do.
    pageBuilder_->setSingleShot(true);
    connect(pageBuilder_, &QTimer::timeout, this, &DeckView::buildNextPage);
    syncPages();

    folderFade_.setDuration(160);
    folderFade_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&folderFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!folderGrid_)
            return;
        const double t = value.toDouble();
        folderGrid_->setOpacity(t);
        // Grows with the fade: 0.96 at the start, 0.98 halfway and 1 at the end. With reduced
        // motion only the opacity changes.
        folderGrid_->setScale(platform::reduceMotion() ? 1.0 : 0.96 + 0.04 * t);
    });
    connect(&folderFade_, &QVariantAnimation::finished, this, [this] {
        // The same animation opens and closes the folder, so the opacity tells which one has
        // ended; only a faded-out grid is deleted.
        if (folderGrid_ && folderGrid_->opacity() <= 0.001) {
            delete folderGrid_;
            folderGrid_ = nullptr;
        }
    });

    tooltip_ = new TileTooltipView(this);
    tooltip_->setZValue(100);
    tooltip_->setVisible(false);
    ghost_ = new DragGhost(metrics_.tileSide, this);

    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::currentPageChanged, this, [this] {
        dropTip();
        layoutPages(true);
        // A timer already running is left alone, since restarting it would put off pages still
        // waiting to be built.
        if (!pageBuilder_->isActive())
            pageBuilder_->start(faceWarmDelayMs);
    });
    // A window that takes the focus (the tile editor, a dialog) covers whatever the tip named.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { dropTip(); });
    connect(&DeckSettings::shared(), &DeckSettings::pageTransitionChanged, this, [this] { layoutPages(false); });
    connect(&FolderState::shared(), &FolderState::openChanged, this, &DeckView::folderChanged);
    connect(&store, &TileStore::pagesChanged, this, [this] {
        // Faces may have changed: ready them again.
        warmedPages_.clear();
        if (syncPages())
            layoutPages(false);
        // The page count may be unchanged while the open folder is gone or has another address, so
        // this is checked on every change of the pages.
        folderChanged();
    });
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, [this] {
        if (EditModeState::shared().isEditing())
            StarterHint::dismiss();
        // Needed on entering and on leaving edit mode, as showsList depends on it and so does the
        // choice of strip.
        applyStyle();
    });
    connect(&StyleRoute::shared(), &StyleRoute::activeChanged, this, &DeckView::applyStyle);
    connect(&TileHoverState::shared(), &TileHoverState::tipChanged, this, &DeckView::tipChanged);
    // Both signals share one handler: the source decides whether the ghost shows, the location
    // where it is.
    connect(&EditModeState::shared(), &EditModeState::dragSourceIndexChanged, this, &DeckView::dragChanged);
    connect(&EditModeState::shared(), &EditModeState::dragLocationChanged, this, &DeckView::dragChanged);

    applyStyle();
    // Comes last because applyStyle may find a folder already open and start the pages moving;
    // this puts them straight at their final look.
    layoutPages(false);
}

DeckView::~DeckView() = default;

void DeckView::applyStyle()
{
    // What should be shown is compared with whether a list exists, so repeated calls neither
    // rebuild the list nor lose it. The later steps run each time, because the list's height or
    // the page count may have changed.
    const bool list = showsList();
    const double pad = metrics_.tilePadding;
    // The tip of a grid cell has no place over the list, nor the other way round.
    if (list != (list_ != nullptr))
        dropTip();
    if (list && !list_) {
        // The list gets a callback to applyStyle, so it can have the deck measured and laid out
        // again.
        list_ = listSlot().make(metrics_.pageWidth(), metrics_.columns * metrics_.rows, this, [this] { applyStyle(); });
        if (list_)
            list_->setPos(pad, pad);
    } else if (!list && list_) {
        delete list_;
        list_ = nullptr;
    }
    // A slot that made no list leaves the pages on show.
    const bool listShown = list_ != nullptr;
    pageArea_->setVisible(!listShown);
    // A height of 0 makes the layout functions count the page and its strip again.
    metrics_.listHeight = listShown ? listSlot().height(int(TileStore::shared().pages().size()), metrics_.columns * metrics_.rows) : 0;
    const QSizeF size = DeckLayout::fittingSize(metrics_);
    if (size != size_) {
        // Qt must be told before the bounding rectangle changes, or the scene may keep stale
        // areas.
        prepareGeometryChange();
        size_ = size;
    }
    background_->setSize(size_);
    edge_->setSize(size_);
    if (band_)
        band_->setPos(pad, DeckLayout::bandTop(metrics_));
    folderChanged();
    // Called even though folderChanged can rebuild the strip too, because that method returns
    // early when the folder is the same.
    rebuildStrip();
}

bool DeckView::syncPages()
{
    // One grid per page, by position: pages added or removed at any place only change the
    // count here, as every grid reads its tiles from the store by page number.
    const int count = int(TileStore::shared().pages().size());
    // Returns whether the count changed, so that the caller knows the pages need placing. Going
    // from 3 pages to 5 adds grids 3 and 4; going back removes the last two.
    if (count == pages_.size())
        return false;
    while (pages_.size() > count) {
        // The grid is the context of the spring's connection, so deleting it first ends the
        // connection before the spring goes.
        delete pages_.takeLast();
        delete pageSprings_.takeLast();
    }
    const QSizeF pageSize(metrics_.pageWidth(), metrics_.pageHeight());
    while (pages_.size() < count) {
        auto* grid = new PageGridView(int(pages_.size()), metrics_, pageArea_);
        // Scaling happens about the middle of the page, which pageLook relies on when it limits
        // the growth to the padding.
        grid->setTransformOriginPoint(pageSize.width() / 2, pageSize.height() / 2);
        pages_.append(grid);
        auto* spring = new SpringAnimator(Springs::page, this);
        connect(spring, &SpringAnimator::valueChanged, grid, [grid, spring] {
            // The rectangle only carries three animated numbers: x is the opacity, y the scale and
            // width the sideways offset. layoutPages packs them in the same order.
            const QRectF v = spring->toRectF();
            grid->setOpacity(v.x());
            grid->setScale(v.y());
            grid->setX(v.width());
        });
        pageSprings_.append(spring);
    }
    if (!pageBuilder_->isActive())
        pageBuilder_->start(pageBuildDelayMs);
    return true;
}

void DeckView::buildNextPage()
{
    // Does at most one page per call and returns to the event loop in between. Building missing
    // cells comes before readying faces; when neither is left, the timer is not restarted and the
    // chain ends.
    for (PageGridView* grid : std::as_const(pages_)) {
        if (!grid->cellsBuilt()) {
            grid->buildCells();
            pageBuilder_->start(0);
            return;
        }
    }
    // Faces readied at another scale (the deck moved to another screen) are readied again.
    if (warmedScale_ != TileIconView::facePaintScale()) {
        warmedScale_ = TileIconView::facePaintScale();
        warmedPages_.clear();
    }
    const int current = TileStore::shared().currentPage();
    // With page 2 of 5 on show (counted from 0), page 3 is readied first and then page 1. At
    // either end, the neighbour that does not exist is skipped.
    for (const int page : {current + 1, current - 1}) {
        if (page >= 0 && page < pages_.size() && !warmedPages_.contains(page)) {
            warmedPages_.append(page);
            TileIconView::warmFaces(pages_[page]);
            pageBuilder_->start(0);
            return;
        }
    }
}

void DeckView::layoutPages(bool animated)
{
    const TileStore& store = TileStore::shared();
    const bool folderOpen = shownFolder_.has_value();
    const bool reduce = platform::reduceMotion();
    const PageTransitionOption transition = DeckSettings::shared().pageTransition();
    for (int p = 0; p < pages_.size(); ++p) {
        // The first argument is the distance from the page on show: with page 2 current, page 1
        // gets -1 and page 3 gets 1.
        const DeckLayout::PageLook look = DeckLayout::pageLook(p - store.currentPage(), transition, reduce, folderOpen, metrics_);
        const QRectF target(look.opacity, look.scale, look.offsetX, 0);
        if (animated)
            pageSprings_[p]->animateTo(target);
        else
            pageSprings_[p]->setValue(target);
        PageGridView* grid = pages_[p];
        // The page on show cannot wait for the timer, so its cells are built now; the timer then
        // finds them done.
        if (p == store.currentPage())
            grid->buildCells();
        // Without animation the values are also set directly, so the grid does not depend on the
        // spring reporting a change. When animated, they arrive through the spring's signal.
        if (!animated) {
            grid->setOpacity(look.opacity);
            grid->setScale(look.scale);
            grid->setX(look.offsetX);
        }
        // The page on show lies on top, so its cells take the pointer before the disabled cells
        // of the other pages, which the scene would let swallow a press.
        grid->setZValue(p == store.currentPage() ? 1 : 0);
        grid->setEnabled(look.hitTesting);
        grid->setAcceptedMouseButtons(look.hitTesting ? Qt::AllButtons : Qt::NoButton);
        // Pages that are not current stay in the scene but out of the pointer's way.
        grid->setVisible(look.hitTesting || transition == PageTransitionOption::ripple || animated || look.opacity > 0);
    }
}

void DeckView::folderChanged()
{
    const std::optional<TileAddress> open = openDeckFolder();
    // Several signals lead here, often with nothing new, and a fade must not restart for the same
    // folder.
    if (open == shownFolder_)
        return;
    // Set before the calls below, as layoutPages hides the pages and rebuildStrip picks the folder
    // bar by this value.
    shownFolder_ = open;
    dropTip();
    folderFade_.stop();
    if (open) {
        // Opening another folder replaces the old grid at once; only closing fades one out.
        delete folderGrid_;
        folderGrid_ = new FolderGridView(*open, metrics_, pageArea_);
        folderGrid_->setTransformOriginPoint(metrics_.pageWidth() / 2, metrics_.pageHeight() / 2);
        folderGrid_->setZValue(10);
        folderGrid_->setOpacity(0);
        folderFade_.setStartValue(0.0);
        folderFade_.setEndValue(1.0);
    } else {
        // Closing starts at the opacity reached so far, so a folder closed at 0.4 while still
        // opening fades from 0.4 instead of jumping to 1.
        folderFade_.setStartValue(folderGrid_ ? folderGrid_->opacity() : 0.0);
        folderFade_.setEndValue(0.0);
    }
    folderFade_.start();
    layoutPages(true);
    rebuildStrip();
}

void DeckView::rebuildStrip()
{
    delete strip_.data();
    // The list takes the place of both page and strip, so there is nothing to make.
    if (list_)
        return;
    const double width = metrics_.pageWidth();
    QGraphicsObject* strip = nullptr;
    // The order is the priority: an open folder's bar, then the starter hint outside edit mode,
    // then the page dots.
    if (shownFolder_)
        strip = new FolderBarView(*shownFolder_, width, this);
    else if (starterHintPending() && !EditModeState::shared().isEditing())
        strip = new StarterHintView(width, this);
    else
        strip = new PageDotsView(width, this);
    strip->setPos(metrics_.tilePadding, metrics_.tilePadding + metrics_.pageHeight() + DeckLayout::stackSpacing);
    strip_ = strip;
    if (auto* hint = dynamic_cast<StarterHintView*>(strip)) {
        // The button's own handler is kept and runs first, so its effect is in place when the
        // strip is chosen again.
        auto previous = hint->closeButton()->onClick;
        hint->closeButton()->onClick = [this, previous] {
            if (previous)
                previous();
            // The strip is replaced after the click has finished with the old one.
            QMetaObject::invokeMethod(this, [this] { rebuildStrip(); }, Qt::QueuedConnection);
        };
    }
}

void DeckView::dropTip()
{
    // A surface's own tips are its own business.
    if (!DeckScene::contextOf(this).tileHover)
        TileHoverState::shared().clear();
}

void DeckView::tipChanged()
{
    const auto& tip = TileHoverState::shared().tip();
    // A scene with its own hover state shows its own tips, so the shared one is not drawn here as
    // well.
    if (!tip || DeckScene::contextOf(this).tileHover) {
        tooltip_->setVisible(false);
        return;
    }
    QPointF anchor;
    // A tile anchor names a row and column and is turned into the slot's centre; the other kind is
    // already a point.
    if (const auto* tile = std::get_if<TileHoverState::TileAnchor>(&tip->anchor))
        anchor = DeckLayout::slotCentre(tile->row, tile->column, metrics_);
    else
        anchor = std::get<QPointF>(tip->anchor);
    tooltip_->setText(tip->text);
    tooltip_->setPos(DeckLayout::tooltipOrigin(anchor, TileTooltipView::width(tip->text),
                                               TileTooltipView::height(tip->text), metrics_));
    tooltip_->setVisible(true);
}

bool DeckView::ghostVisible() const
{
    return ghost_->isVisible();
}

void DeckView::dragChanged()
{
    auto* ghost = static_cast<DragGhost*>(ghost_);
    const EditModeState& edit = EditModeState::shared();
    const std::optional<TileAddress> source = edit.dragSource();
    if (!source) {
        ghost->setVisible(false);
        return;
    }
    // The tile is fetched once, when the ghost appears; later calls of the same drag only move it.
    if (!ghost->isVisible()) {
        ghost->setTile(TileStore::shared().tile(*source));
        ghost->setVisible(true);
    }
    ghost->setPos(edit.dragLocation());
}

// --- menu ------------------------------------------------------------------------------------

QMenu* DeckView::buildMenu()
{
    // The caller owns the menu and deletes it. The entries look up the shared objects when they
    // are chosen, and the menu is their context object, so their connections end with it.
    auto* menu = new QMenu;
    EditModeState& edit = EditModeState::shared();
    TileStore& store = TileStore::shared();
    const bool editing = edit.isEditing();
    const int count = int(store.pages().size());

    menu->addAction(editing ? QStringLiteral("Done Editing") : QStringLiteral("Edit Layout"), menu, [] {
        EditModeState& state = EditModeState::shared();
        state.setIsEditing(!state.isEditing());
        // Leaving edit mode also ends a drag still under way, which would otherwise keep its ghost
        // on show.
        if (!state.isEditing())
            state.cancelDrag();
    });
    menu->addSeparator();
    if (store.canAddPage()) {
        menu->addAction(QStringLiteral("Add Page"), menu, [] { TileStore::shared().addPage(); });
    } else {
        // Said where the command would be: the deck is full.
        menu->addAction(TileStore::fullDeckMessage())->setEnabled(false);
    }
    QMenu* move = menu->addMenu(QStringLiteral("Move Page To"));
    move->setEnabled(count > 1);
    for (int i = 0; i < count; ++i) {
        // Labels count from 1 and the store from 0, so "Position 1" moves the page to index 0. The
        // page's present position is disabled below.
        QAction* item = move->addAction(QStringLiteral("Position ") + QString::number(i + 1), menu, [i] {
            TileStore& s = TileStore::shared();
            s.movePage(s.currentPage(), i);
        });
        item->setEnabled(i != store.currentPage());
    }
    QAction* remove = menu->addAction(QStringLiteral("Delete This Page"), menu, [] { confirmDeleteCurrentPage(); });
    remove->setEnabled(count > 1);
    menu->addSeparator();
    QAction* share = menu->addAction(QStringLiteral("Share Deck as Image…"), menu, [] {
        // Checked when chosen, since no share action may have been set.
        if (shareAction())
            shareAction()();
    });
    share->setEnabled(!editing);
    // Runs last, so added entries come after the deck's own and the extension sees the finished
    // menu.
    if (menuExtension())
        menuExtension()(menu);
    return menu;
}

void DeckView::confirmDeleteCurrentPage()
{
    TileStore& store = TileStore::shared();
    const int current = store.currentPage();
    if (current < 0 || current >= store.pages().size())
        return;
    const int configured = DeckLayout::configuredCount(store.pages()[current]);
    // A page without any action is deleted without asking, as no configured tile is lost.
    if (configured == 0) {
        store.deleteCurrentPage();
        return;
    }
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QStringLiteral("Delete this page?"));
    alert.setInformativeText(DeckLayout::deleteInformativeText(configured));
    QPushButton* remove = alert.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(remove);
    // Only the Delete button itself counts as consent; any other result leaves the page in place.
    if (CommandUi::runners().alert(alert) == remove)
        TileStore::shared().deleteCurrentPage();
}

void DeckView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu* menu = buildMenu();
    // exec returns once the menu has closed, so it can be deleted right after.
    menu->exec(event->screenPos());
    delete menu;
    event->accept();
}
