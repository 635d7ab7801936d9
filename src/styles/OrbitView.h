#pragma once
#include "styles/OrbitGeometry.h"
#include "styles/OrbitModel.h"
#include <QDate>
#include <QGraphicsObject>
#include <QHash>
#include <QLocale>
#include <QPixmap>
#include <QTime>

class CompactBand;
class FolderBackChip;
class PageDots;
class PlacedCanvas;
class QTimer;
class QVariantAnimation;
class SpringAnimator;
class StyleTileView;

// The glass circle that carries the ring, with the track through the tile centres. Clicks on
// it stop there; a secondary click opens the surface menu.
class OrbitDisc : public QGraphicsObject {
    Q_OBJECT

public:
    static inline const QColor trackColor = QColor(255, 255, 255, qRound(0.1 * 255));

    OrbitDisc(double diameter, double radius, QGraphicsItem* parent = nullptr);
    void setMetrics(double diameter, double radius);
    QRectF boundingRect() const override { return {0, 0, diameter_, diameter_}; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    double diameter_;
    double radius_;
};

// The hub's clock text.
namespace OrbitClock {
// The locale's short time without its AM/PM marker: a 12-hour format keeps its 12-hour digits.
QString timeText(const QTime& time, const QString& localeFormat);
QString timeText(const QTime& time, const QLocale& locale = QLocale());
// Weekday, abbreviated month and day.
QString dateText(const QDate& date, const QLocale& locale = QLocale());
// Milliseconds from `now` to the start of the next minute.
int msToNextMinute(const QTime& now);
}  // namespace OrbitClock

// The centre of the ring: the page's name (or the open folder's back chip), the clock, the
// compact band and the page dots, over a dark round plate. Clicks on it stop there; a
// secondary click opens the surface menu.
class OrbitHub : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double titleFontSize = 11;
    static constexpr double titleTracking = 0.6;
    static constexpr double dateFontSize = 12;
    static constexpr double dotsHeight = 18;

    OrbitHub(OrbitModel* model, double diameter, double scale, QGraphicsItem* parent = nullptr);
    ~OrbitHub() override;

    void setMetrics(double diameter, double scale);
    // The title in upper case as drawn, or empty while the back chip stands in its place.
    QString titleText() const;
    FolderBackChip* backChip() const { return chip_; }
    CompactBand* band() const { return band_; }
    PageDots* dots() const { return dots_; }
    // Where each piece of the stack sits (hub coordinates), for tests and the check that the
    // small hub's content fits.
    QRectF titleRect() const { return titleRect_; }
    QRectF clockRect() const { return clockRect_; }
    QRectF contentRect() const;

    QRectF boundingRect() const override { return {0, 0, diameter_, diameter_}; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void rebuild();
    void layout();
    void scheduleTick();

    OrbitModel* model_;
    double diameter_;
    double scale_;
    FolderBackChip* chip_ = nullptr;
    CompactBand* band_ = nullptr;
    PageDots* dots_ = nullptr;
    QRectF titleRect_;
    QRectF clockRect_;
    // The rings and text as last drawn, and what they showed.
    QPixmap picture_;
    QString pictureLook_;
    QTimer* tick_;
};

// An empty ring position: a dashed rounded square, a "plus" while hovered; a click turns on
// Edit Layout.
class OrbitEmptySlot : public QGraphicsObject {
    Q_OBJECT

public:
    explicit OrbitEmptySlot(double side, QGraphicsItem* parent = nullptr);
    void setSide(double side);
    double side() const { return side_; }
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    void click();
    QRectF boundingRect() const override { return {0, 0, side_, side_}; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { setHovering(true); }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { setHovering(false); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    double side_;
    bool hovering_ = false;
};

// The root of the orbit panel's scene, in panel coordinates (the tooltip space): the click
// catcher over the whole panel, the disc, the hub and a cell per ring position. Its opacity
// follows `shown`, fading from where it stands.
class OrbitView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int fadeInMs = 120;
    static constexpr int fadeOutMs = 100;
    static constexpr double hoverResponse = 0.25;
    static constexpr double hoverDamping = 0.7;

    explicit OrbitView(OrbitModel* model, QGraphicsItem* parent = nullptr);
    ~OrbitView() override;

    OrbitModel* model() const { return model_; }
    OrbitGeometry::Metrics metrics() const { return OrbitGeometry::Metrics::of(model_->diameter()); }
    // Ends a running fade where it was going (no compositor, still pictures).
    void finishFade();
    double contentOpacity() const;

    OrbitDisc* disc() const { return disc_; }
    OrbitHub* hub() const { return hub_; }
    // The cell at a position: a tile cell, an empty slot, or none past the end.
    QGraphicsObject* cellAt(int position) const;
    StyleTileView* tileAt(int position) const;

    // What a press at `point` (panel coordinates) lands on.
    OrbitGeometry::Hit hit(const QPointF& point) const;

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void rebuild();
    void rebuildCells();
    void updateHover();
    void applyShown(bool animated);

    OrbitModel* model_;
    PlacedCanvas* canvas_;
    QGraphicsRectItem* catcher_;
    OrbitDisc* disc_;
    OrbitHub* hub_;
    QHash<qint64, StyleTileView*> tiles_;
    QHash<qint64, SpringAnimator*> boosts_;
    QList<QGraphicsObject*> cells_;  // by position
    QVariantAnimation* fade_;
};
