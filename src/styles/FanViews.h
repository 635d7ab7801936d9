#pragma once

#include "model/PageEntry.h"
#include "model/Tile.h"
#include "styles/FanModel.h"
#include "styles/SurfaceChrome.h"

#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <optional>

class DeckControl;
class QPainterPath;
class QVariantAnimation;
class SpringAnimator;
class StyleTileView;
class TileIconView;

namespace FanTimings {
inline constexpr double fadeSeconds = 0.12;
inline constexpr double headerSeconds = 0.15;
inline constexpr double headerBendDelay = 0.12;
inline constexpr double bandSeconds = 0.15;
inline constexpr double itemStagger = 0.018;
}  // namespace FanTimings

namespace FanFold {
// How a folded item (fold 1) differs from a shown one (fold 0); in between the values mix.
struct Look {
    double rotation = 0;  // degrees, the item's tilt included
    double scale = 1;
    QPointF offset;
    double opacity = 1;
    friend bool operator==(const Look&, const Look&) = default;
};
Look look(double fold, double tilt, const QPointF& toPile);
// The spring of the bend.
inline constexpr double response = 0.32;
inline constexpr double damping = 0.78;
}  // namespace FanFold

// Something of the fan that comes out of the pile and goes back into it: it runs its own
// transition (fold or fade) after a delay, and while leaving takes no click, hover or drop.
class FanTransitioning : public QGraphicsObject {
    Q_OBJECT

public:
    explicit FanTransitioning(QGraphicsItem* parent = nullptr);
    ~FanTransitioning() override;

    // bend: the fold springs; fade: only the opacity, ease-out over `fadeSeconds`.
    void configure(FanModel::Motion motion, double tilt, const QPointF& toPile, double fadeSeconds);
    // Comes in (or back, from where it is) after `delay` seconds.
    void appear(double delay);
    // Goes back after `delay` seconds; `gone` once it has.
    void disappear(double delay);
    bool isLeaving() const { return leaving_; }
    FanModel::Motion motion() const { return motion_; }
    // Its transition waits for its delay.
    bool isWaiting() const { return delay_.isActive(); }
    double fold() const;
    double fadeValue() const;
    // Jumps to the end of whatever runs (renders of a still picture, tests).
    void finishNow();
    // Stops what runs and shows the item at `fold` (frame-by-frame renders).
    void showAtFold(double fold);

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    void gone();

protected:
    void applyLook();
    // The look was applied at `fold`.
    virtual void foldApplied(double fold) { Q_UNUSED(fold) }

private:
    void start(bool in);

    FanModel::Motion motion_ = FanModel::Motion::fade;
    double tilt_ = 0;
    QPointF toPile_;
    QPointF base_;
    double fadeSeconds_ = 0.12;
    bool leaving_ = false;
    SpringAnimator* fold_;
    QVariantAnimation* fade_;
    QTimer delay_;
    bool pendingIn_ = true;

    friend class FanView;
};

// One entry's name pill: the name (cut at 200), the shortcut, blue while highlighted.
class FanPill : public QGraphicsObject {
    Q_OBJECT

public:
    static inline const QColor fill = QColor(24, 26, 32);
    static inline const QColor blue = QColor(10, 132, 255);

    FanPill(const QString& name, const std::optional<QString>& shortcut, double width, QGraphicsItem* parent = nullptr);
    void setHighlighted(bool highlighted);
    // The look's mix towards the highlighted one, 0…1, springing.
    double highlight() const;
    bool highlighted() const { return highlighted_; }

    std::function<void(bool)> onHover;
    std::function<void()> onClick;
    std::function<void()> onMenu;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QString name_;
    std::optional<QString> shortcut_;
    double width_;
    bool highlighted_ = false;
    SpringAnimator* spring_;
};

// One fanned entry: its tile cell (48) with the pill beside it, turned by its tilt.
class FanItemView : public FanTransitioning {
    Q_OBJECT

public:
    static constexpr double highlightBoost = 6;

    FanItemView(const PageEntry& entry, bool pillOnRight, double pillWidth, QGraphicsItem* parent = nullptr);
    ~FanItemView() override;

    const PageEntry& entry() const { return entry_; }
    StyleTileView* icon() const { return icon_; }
    FanPill* pill() const { return pill_; }
    bool highlighted() const { return iconHovered_ || pillHovered_; }
    void setIconHovered(bool hovered);
    void setPillHovered(bool hovered);
    // While folded at all, or on its way back into the pile, the item is drawn from one picture
    // of its rest look: each frame of the bend is then one transformed blit, with no face, shadow
    // or text work. The live cell and pill come back when it rests. The picture is made at the
    // first paint of a fold, or beforehand by `preparePicture` while the item rests open; any
    // change to what the cell or pill draw, or to where the item sits, drops a prepared one.
    bool showsPicture() const { return picturing_; }
    bool pictureMade() const { return !picture_.isNull(); }
    // Makes the picture now at `dpr` (the ratio it was last painted at wins); false when the
    // item is moving, leaving, not bending or already has one.
    bool preparePicture(qreal dpr);
    // Milliseconds since the item's look last changed (since it was made, at first).
    qint64 quietFor() const { return sinceChange_.elapsed(); }
    // Told when the look changes while the item rests, and when it comes to rest.
    std::function<void()> onLookChanged;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void foldApplied(double fold) override;

private:
    class ChangeWatch;

    void updateHighlight();
    void setPicturing(bool on);
    void makePicture(qreal dpr);
    void lookChanged();
    void updateLiveBounds();

    PageEntry entry_;
    StyleTileView* icon_;
    FanPill* pill_;
    bool iconHovered_ = false;
    bool pillHovered_ = false;
    bool picturing_ = false;
    QRectF pictureRect_;
    QRectF pictureDrawn_;  // where the picture's pixels go, inside pictureRect_
    QRectF liveBounds_;    // the cell and pill at rest, with room for the highlight
    bool updatingBounds_ = false;
    QImage picture_;
    qreal paintedRatio_ = 0;
    QElapsedTimer sinceChange_;
};

// The pill of a page or folder without tiles; a click turns layout editing on.
class FanEmptyPill : public FanTransitioning {
    Q_OBJECT

public:
    static inline const QString folderText = QStringLiteral("No tiles in this folder");
    static inline const QString pageText = QStringLiteral("No tiles on this page");

    FanEmptyPill(const QString& text, const QSizeF& size, QGraphicsItem* parent = nullptr);
    const QString& text() const { return text_; }
    bool hovering() const { return hovering_; }
    void click();

    QRectF boundingRect() const override { return {QPointF(), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QString text_;
    QSizeF size_;
    bool hovering_ = false;
};

// The page heading: title and detail on one line, cut at the end; takes no clicks.
class FanHeader : public QGraphicsObject {
    Q_OBJECT

public:
    FanHeader(const PageHeading& heading, const QSizeF& size, bool alignLeading, QGraphicsItem* parent = nullptr);
    const PageHeading& heading() const { return heading_; }
    QRectF boundingRect() const override { return {QPointF(), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    PageHeading heading_;
    QSizeF size_;
    bool leading_;
};

// The pile of three tilted cards with the page's first tile on top (or the grid symbol).
// Never animated.
class FanPileView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double side = 84;
    static constexpr double faceSide = 52;
    // The cards' turns, back to front, in degrees.
    static QList<double> cardTurns(bool mirrored);

    explicit FanPileView(QGraphicsItem* parent = nullptr);
    void setTopTile(const std::optional<Tile>& tile);
    void setMirrored(bool mirrored);
    bool mirrored() const { return mirrored_; }
    TileIconView* face() const { return face_; }

    std::function<void(bool)> onHover;
    std::function<void()> onClick;

    // How far the turned cards and their shadows reach past the square on every side.
    static constexpr double shadowReach = 36;

    // The cards with their shadows; clicks and hover take the square alone.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    std::optional<Tile> topTile_;
    bool mirrored_ = false;
    TileIconView* face_ = nullptr;
};

// The fan's root item: everything of the model at the layout's rectangles, the tooltip layer on
// top. Items, heading and band come and go with the model's `showItems`.
class FanView : public PlacedCanvas {
    Q_OBJECT

public:
    explicit FanView(FanModel* model, QGraphicsItem* parent = nullptr);
    ~FanView() override;

    FanModel* model() const { return model_; }
    FanPileView* pile() const { return pile_; }
    // The items now in the scene, leaving ones included, by entry position.
    const QList<FanItemView*>& items() const { return items_; }
    FanEmptyPill* emptyPill() const { return empty_; }
    FanTransitioning* header() const { return header_; }
    FanTransitioning* band() const { return band_; }
    SurfaceTooltipLayer* tooltips() const { return tooltips_; }
    // Ends every transition at once (still pictures).
    void finishTransitions();

    // Once the open fan rests with the bend, the items' fold pictures are made in idle time, a
    // few per event-loop turn, so that going back starts without painting them all at once.
    static constexpr int pictureBudgetMs = 4;
    // A look that changed is pictured again only once it has kept still this long (springs).
    static constexpr int pictureQuietMs = 150;
    bool preparingPictures() const { return prepare_.isActive(); }

private:
    void showItemsChanged(bool animated);
    void rebuildItems();
    void placeAll();
    void buildHeader();
    void depart(FanTransitioning* item, double delay);
    void dropAll();
    void syncBand();
    QGraphicsObject* makeBand();
    QPointF pileCentre() const;
    void schedulePictures(int delayMs);
    void prepareSomePictures();
    qreal pictureRatio() const;

    FanModel* model_;
    FanPileView* pile_;
    SurfaceTooltipLayer* tooltips_;
    QList<FanItemView*> items_;
    FanEmptyPill* empty_ = nullptr;
    FanTransitioning* header_ = nullptr;
    FanTransitioning* band_ = nullptr;
    QList<FanTransitioning*> departing_;
    // Draws the folding items' pictures of a pass, queued in the scene's batch, over the last
    // item.
    class BatchEnd;
    BatchEnd* batchEnd_;
    QTimer prepare_;
    double pictureCostMs_ = 0;  // the dearest picture made lately, to keep a turn within budget
};
