#pragma once
#include "deck/DeckControls.h"
#include "deck/SceneAccess.h"
#include "model/Tile.h"
#include "styles/FullScreenGeometry.h"

#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <optional>

class FolderBackChip;
class FullScreenModel;
class QGraphicsProxyWidget;
class QLineEdit;
class QVariantAnimation;
class SpringAnimator;
class StyleTileView;

// The scroll behaviour of the page strip: wherever a scroll would come to rest, it rests with
// exactly one card centred.
class CenteredCardSnap {
public:
    CenteredCardSnap(double card, double gap, double lead, int count) : snap_{card, gap, lead, count} {}
    double updateTarget(double proposed, double containerWidth) const { return snap_.updateTarget(proposed, containerWidth); }
    double centredOffset(int card, double containerWidth) const { return snap_.centredOffset(card, containerWidth); }

private:
    FullScreenGeometry::CardSnap snap_;
};

// The backdrop: the screen as it was just before the browser showed, blurred and drawn opaque
// (the same picture with or without a compositor). Pictures rendered for sharing get plain black
// at 30 % instead. The blur is made once per grab, at an eighth of the size, and kept scaled up.
class FullScreenVeil : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double blurSigma = 24;  // device pixels of the grab
    static constexpr int downscale = 8;
    static inline const QColor staticColor = QColor(0, 0, 0, 77);
    static inline const QColor tint = QColor(18, 18, 22, 110);     // the dark material over the blur
    static inline const QColor emptyColor = QColor(22, 22, 26);    // no grab

    explicit FullScreenVeil(QGraphicsItem* parent = nullptr);
    void setSize(const QSizeF& size);
    void setBackdrop(const QImage& grab);
    // A grab blurred beforehand by `blurredBackdrop` (which any thread may run); `scaled`, when
    // given, is that blur already scaled up to the veil's size in device pixels (`scaledUp`), so
    // that the first frame need not do it.
    void setBlurredBackdrop(const QImage& blurred, QImage scaled = {});
    // The blurred, tinted, opaque picture the veil draws (null without a grab).
    const QImage& blurred() const { return blurred_; }
    // The blur as the veil makes it: an eighth-size, blurred, tinted and opaque copy.
    static QImage blurredBackdrop(const QImage& grab);
    // The blur smoothly scaled to `pixels` (any thread).
    static QImage scaledUp(const QImage& blurred, const QSize& pixels);

    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF size_;
    QImage blurred_;
    QPixmap scaled_;  // the blurred picture at the veil's size, made on first paint
};

// The button at the end of the search field that empties it.
class FullScreenClearButton : public DeckControl {
    Q_OBJECT

public:
    static constexpr double side = 16;
    explicit FullScreenClearButton(std::function<void()> action, QGraphicsItem* parent = nullptr);
    QString accessibleLabel() const override { return QStringLiteral("Clear search"); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
};

// One slot: the tile cell (or a transparent square for an empty slot), its name under it and
// the selection highlight. Takes the clicks that miss the tile. Origin: the cell frame's corner.
class FullScreenCell : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double hoverResponse = 0.25;
    static constexpr double hoverDamping = 0.7;
    static inline const QColor highlightColor = QColor(255, 255, 255, 46);  // white at 18 %

    FullScreenCell(const TileAddress& address, const Tile& tile, double scale, QGraphicsItem* parent = nullptr);

    const TileAddress& address() const { return address_; }
    // Shows another slot in the same cell (the result grid reuses its cells as results change).
    void reset(const TileAddress& address, const Tile& tile);
    // Makes the tile cell ahead of need (hidden until the cell shows a tile).
    void prepareTileView();
    // The name drawn under the tile: its label, else its action's default label; empty for an
    // empty slot.
    static QString labelOf(const Tile& tile);
    QString label() const { return label_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    // The tile cell; none for an empty slot.
    StyleTileView* tileView() const { return tileView_; }
    // Ends a running hover animation where it was going.
    void finishHover();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void paintLabel(QPainter* painter);

    TileAddress address_;
    double scale_;
    QString label_;
    bool selected_ = false;
    bool hovering_ = false;
    StyleTileView* tileView_ = nullptr;
    SpringAnimator* boost_ = nullptr;
    QImage labelInk_;  // the label with its shadow, made on first paint at the device's ratio
    QPointF labelOrigin_;  // where that picture goes from the label frame's corner
};

class FullScreenStrip;

// One page as a card: its name and a full rows × columns grid of cells (empty cells for missing
// slots). Clicks off the tiles stop here; a drag on it scrolls the strip.
class FullScreenCard : public QGraphicsObject {
    Q_OBJECT

public:
    FullScreenCard(FullScreenModel* model, int page, double scale, QGraphicsItem* parent = nullptr);

    int page() const { return page_; }
    QString title() const { return title_; }
    // The cells, once the card has come near enough to be seen (none before).
    const QList<FullScreenCell*>& cells() const { return cells_; }
    void ensureCells();
    void updateSelection();
    void setStrip(FullScreenStrip* strip) { strip_ = strip; }

    QRectF boundingRect() const override { return QRectF(QPointF(), card_.size()); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    FullScreenModel* model_;
    int page_;
    FullScreenGeometry::Card card_;
    QString title_;
    QString elidedTitle_;
    QList<FullScreenCell*> cells_;
    FullScreenStrip* strip_ = nullptr;
    bool dragging_ = false;
};

// The row of page cards: side by side when they fit, else a horizontal scroll (no bars) padded
// so the first and last card can be centred, coming to rest with a card centred. Its bare
// background is a scroll background: a click there is a click on the veil.
class FullScreenStrip : public QGraphicsObject {
    Q_OBJECT

public:
    FullScreenStrip(FullScreenModel* model, const FullScreenGeometry::Strip& geometry, double width, QGraphicsItem* parent = nullptr);

    const FullScreenGeometry::Strip& geometry() const { return geometry_; }
    const QList<FullScreenCard*>& cards() const { return cards_; }
    bool scrolls() const { return !geometry_.fits; }
    CenteredCardSnap snap() const;
    double offset() const { return offset_; }
    double maxOffset() const;
    // Moves the content at once (clamped).
    void setOffset(double offset);
    // Centres card `page` at once; a page without a card moves nothing.
    void centre(int page);
    // Comes to rest from where it is (through the snap), animated unless motion is reduced.
    void settle(double velocity = 0);
    void updateSelection();
    // A drag on a card: moves by `dx` (points of the pointer), then `endDrag` settles.
    void dragBy(double dx);
    void endDrag();
    // Shows the cards in sight (and one more each way), building their cells; hides the rest.
    void updateSight();

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    FullScreenModel* model_;
    FullScreenGeometry::Strip geometry_;
    double width_;
    QGraphicsObject* content_;
    QList<FullScreenCard*> cards_;
    double offset_ = 0;
    SpringAnimator* glide_;
    QTimer wheelRest_;
    double velocity_ = 0;
    qint64 lastDragMs_ = 0;
};

// The search results in rows at full size, scrolling vertically when taller than its area.
// Only the rows in sight (and one more each way) have cells; they are reused as the results
// change and as it scrolls, a cell staying with its result. Never reads past the results. Its
// bare background is a scroll background.
class FullScreenResultGrid : public QGraphicsObject {
    Q_OBJECT

public:
    FullScreenResultGrid(FullScreenModel* model, const QSizeF& area, QGraphicsItem* parent = nullptr);

    const FullScreenGeometry::ResultGrid& geometry() const { return geometry_; }
    // The results shown; new ones start again at the top.
    void setResults(const QList<TileAddress>& results);
    const QList<TileAddress>& addresses() const { return addresses_; }
    // The cell of result `position` when it is in sight; null otherwise.
    FullScreenCell* cellAt(int position) const { return live_.value(position); }
    // The cells in sight, in result order.
    QList<FullScreenCell*> cells() const;
    double offset() const { return offset_; }
    double maxOffset() const;
    void setOffset(double offset);
    // Scrolls the least that shows cell `position` with its highlight.
    void reveal(int position);
    void updateSelection();
    // Makes, ahead of need, the cells of a screenful of results (put aside until used).
    void warm();
    // How many cells a full screen of results uses.
    int screenful() const;

    QRectF boundingRect() const override { return QRectF(QPointF(), area_); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Gives every position in sight a cell and puts the others' cells aside.
    void fill();
    QPointF cellPos(int position) const;

    FullScreenModel* model_;
    QSizeF area_;
    FullScreenGeometry::ResultGrid geometry_;
    QGraphicsObject* content_;
    QList<TileAddress> addresses_;
    QHash<int, FullScreenCell*> live_;   // by position
    QList<FullScreenCell*> spare_;       // hidden, for reuse
    double offset_ = 0;
};

// The open folder over the cards: its back chip with the folder's name, its children in the
// deck's grid (empty cells past the last child), "No tiles in this folder" when it has none,
// on an opaque dark card with a shadow. Clicks off the tiles stop here.
class FullScreenFolderPanel : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    static inline const QColor faceColor = QColor(28, 30, 36);
    static inline const QString emptyText = QStringLiteral("No tiles in this folder");

    FullScreenFolderPanel(FullScreenModel* model, const TileAddress& folder, double scale, QGraphicsItem* parent = nullptr);

    const TileAddress& folder() const { return folder_; }
    // The folder's label, else its action's default label; "Add" once the slot holds nothing.
    QString name() const { return name_; }
    // For assistive technology: one container labelled with the folder's name.
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleLabel() const override { return name_; }
    FolderBackChip* chip() const { return chip_; }
    const QList<FullScreenCell*>& cells() const { return cells_; }
    bool showsEmptyText() const { return childCount_ == 0; }
    void updateSelection();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    FullScreenModel* model_;
    TileAddress folder_;
    FullScreenGeometry::Card card_;
    QString name_;
    int childCount_ = 0;
    FolderBackChip* chip_ = nullptr;
    QList<FullScreenCell*> cells_;
};

// The full-screen browser's root item: the blurred backdrop, the dim layer, the search field,
// then the page strip, the result grid or the no-match line, and the open folder's panel over
// everything. It reads the model and fires its callbacks; the keyboard is the controller's.
//
// Always dark. Its opacity follows `model.shown` by itself: a change of `shown` fades to 1 in
// `fadeInMs` or to 0 in `fadeOutMs`, ease-out (a jump while rendering a still picture), so the
// controller only sets `shown`. The folder panel comes and goes in `folderMs`, scaling from 96 %
// as it fades (at once under Reduce Motion). Every change of `focusTick` gives the search
// field the keyboard and centres the current page's card.
class FullScreenView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int fadeInMs = 120;
    static constexpr int fadeOutMs = 100;
    static constexpr int folderMs = 160;
    static constexpr double folderStartScale = 0.96;
    static inline const QColor dimColor = QColor(0, 0, 0, 64);         // black at 25 %
    static inline const QColor folderDimColor = QColor(0, 0, 0, 77);   // black at 30 %
    static inline const QString noMatchFormat = QStringLiteral("Nothing matches \u201C%1\u201D.");

    explicit FullScreenView(FullScreenModel* model, QGraphicsItem* parent = nullptr);
    ~FullScreenView() override;

    FullScreenModel* model() const { return model_; }
    // The whole panel (the screen's size).
    void setSize(const QSizeF& size);
    QSizeF size() const { return size_; }
    // A grab of the screen taken just before the window shows; the veil draws it blurred.
    void setBackdrop(const QImage& grab);
    // The same, blurred beforehand by `FullScreenVeil::blurredBackdrop` (and scaled up).
    void setBlurredBackdrop(const QImage& blurred, QImage scaled = {});
    // The search field, a real line edit in the scene.
    QLineEdit* searchField() const { return field_; }
    bool searchFocused() const;
    // Gives the search field the keyboard (in the scene and in the views showing it).
    void focusSearch();

    // Ends the running fades (view and folder panel) where they were going.
    void finishTransitions();
    double contentOpacity() const { return shownOpacity_; }
    // Where a compositor blends the window: the fade in and out goes to `fade` (the window's
    // opacity) and the view itself stays opaque, so that a fade frame repaints nothing. Empty
    // fades the view.
    void setWindowFade(std::function<void(double opacity)> fade);

    FullScreenVeil* veil() const { return veil_; }
    FullScreenClearButton* clearButton() const { return clear_; }
    // The content in the current mode; null when another mode shows.
    FullScreenStrip* strip() const { return strip_ && strip_->isVisible() ? strip_ : nullptr; }
    FullScreenResultGrid* resultGrid() const { return grid_ && grid_->isVisible() ? grid_ : nullptr; }
    // The no-match line as drawn; empty unless it shows.
    QString noMatchText() const;
    FullScreenFolderPanel* folderPanel() const { return folder_; }
    // The folder scale: the cards' scale for the panel's height.
    double folderScale() const;

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    class Dim;
    class SearchBar;
    class NoMatch;

    void layoutChrome();
    void rebuildContent();
    void updateMode();
    void updateClear();
    void applyShown(bool animated);
    void setShownOpacity(double opacity);
    void applyFolder(bool animated);
    void centreCurrent();
    void ensureGrid();
    void warmResults();
    bool isStatic() const;

    FullScreenModel* model_;
    QSizeF size_;
    FullScreenVeil* veil_;
    Dim* dim_;
    SearchBar* bar_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QLineEdit* field_ = nullptr;
    FullScreenClearButton* clear_ = nullptr;
    FullScreenStrip* strip_ = nullptr;
    FullScreenResultGrid* grid_ = nullptr;
    NoMatch* noMatch_ = nullptr;
    Dim* folderDim_ = nullptr;
    FullScreenFolderPanel* folder_ = nullptr;
    QVariantAnimation* fade_;
    double shownOpacity_ = 1;
    std::function<void(double)> windowFade_;
    QVariantAnimation* folderFade_;
    bool stripWasShown_ = false;
    QPointer<QObject> contextWatch_;
};
