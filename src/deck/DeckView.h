#pragma once

#include "deck/DeckLayout.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

class DeckGlassItem;
class FolderGridView;
class PageGridView;
class SpringAnimator;
class TileTooltipView;
class QMenu;
class QTimer;

// The whole desktop deck: the pages (or the open folder's grid), the strip under them, the band
// slot, the glass behind, the tooltip bubble and the dragged tile above, and the deck's menu.
// Its size is the natural size of its content for the metrics it was built with; the panel
// builds it again when the grid or the tile size changes.
class DeckView : public QGraphicsObject {
    Q_OBJECT

public:
    // The accessory band under the strip: an item `width` wide, or none. Empty until the band
    // is built; its height then joins the deck's size.
    using BandSlot = std::function<QGraphicsItem*(double width, QGraphicsItem* parent)>;
    static void setBandSlot(BandSlot slot);
    // The list style's view, shown in place of the pages and their strip: `make` builds it
    // `width` wide for `perPage` slots a page under `parent`, to call `heightChanged` whenever
    // its height changes; `height` is the height it takes for `pages` pages. The list lives above
    // the deck, so start-up installs it; without it the deck always shows its pages.
    struct ListSlot {
        std::function<QGraphicsObject*(double width, int perPage, QGraphicsItem* parent,
                                       std::function<void()> heightChanged)>
            make;
        std::function<double(int pages, int perPage)> height;
    };
    static void setListSlot(ListSlot slot);
    // "Share Deck as Image…": what the style coordinator's share does; empty does nothing.
    static void setShareAction(std::function<void()> share);
    // Adds items at the end of the deck's menu each time it is built (the application's own
    // menu where the desktop has no tray); empty adds nothing.
    static void setMenuExtension(std::function<void(QMenu*)> extend);

    // The list style shows in place of the pages and their strip, except while the layout is
    // edited (tiles are dragged in the grid only).
    static bool showsList();
    // The metrics of a deck built now, the list's height included when it shows (not the band's).
    static DeckLayout::Metrics currentMetrics();

    // How long after the deck is made the cells of the pages not on show begin to be built.
    static constexpr int pageBuildDelayMs = 200;
    // How long after a page change the faces next to the new page are readied (after its motion).
    static constexpr int faceWarmDelayMs = 700;

    explicit DeckView(QGraphicsItem* parent = nullptr);
    ~DeckView() override;

    const DeckLayout::Metrics& metrics() const { return metrics_; }
    QSizeF size() const { return size_; }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // What is showing, for tests and tools.
    QList<PageGridView*> pages() const { return pages_; }
    FolderGridView* folderGrid() const { return folderGrid_; }
    QGraphicsObject* list() const { return list_; }
    QGraphicsObject* strip() const { return strip_; }
    TileTooltipView* tooltip() const { return tooltip_; }
    bool ghostVisible() const;

    // The deck's right-click menu as it stands now; the caller owns and shows it.
    static QMenu* buildMenu();
    // Deletes the current page, asking first when it holds configured tiles.
    static void confirmDeleteCurrentPage();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    // Builds or drops page grids until there is one per page; whether the count changed.
    bool syncPages();
    // Builds the cells of one page that has none yet, a page per turn of the event loop; then
    // readies the faces of the pages next to the one on show, for the next page change.
    void buildNextPage();
    void layoutPages(bool animated);
    void rebuildStrip();
    // Shows the list or the grid as the style asks and sizes the deck to it.
    void applyStyle();
    void folderChanged();
    void tipChanged();
    void dropTip();
    void dragChanged();

    DeckLayout::Metrics metrics_;
    QSizeF size_;
    DeckGlassItem* background_ = nullptr;
    DeckGlassItem* edge_ = nullptr;
    QGraphicsObject* pageArea_ = nullptr;
    QGraphicsObject* list_ = nullptr;
    QList<PageGridView*> pages_;
    QList<SpringAnimator*> pageSprings_;
    QTimer* pageBuilder_ = nullptr;
    QList<int> warmedPages_;
    double warmedScale_ = 0;
    FolderGridView* folderGrid_ = nullptr;
    std::optional<TileAddress> shownFolder_;
    QVariantAnimation folderFade_;
    QPointer<QGraphicsObject> strip_;
    QGraphicsItem* band_ = nullptr;
    TileTooltipView* tooltip_ = nullptr;
    QGraphicsObject* ghost_ = nullptr;
};
