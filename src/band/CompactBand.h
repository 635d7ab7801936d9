#pragma once

#include "model/BandModule.h"

#include <QGraphicsObject>
#include <QList>
#include <QRectF>
#include <optional>

// The compact band's arithmetic: pure, so the surfaces' cases are tables.
namespace CompactBandLayout {

// "12:34" → "12m", "0:45" → "<1m", "2h 05m" → "2h"; anything else as it is ("Now").
QString shortCountdown(const QString& text);

// Consecutive slices of `size` modules; the last may be shorter; none for an empty list.
QList<QList<BandModule>> chunks(const QList<BandModule>& modules, int size);

enum class Axis { horizontal, vertical };
enum class Kind { button, chip, pill };

struct Params {
    Axis axis = Axis::horizontal;
    double buttonSide = 30;
    int maxButtons = 6;
    bool floating = false;
    int lanes = 1;
    bool stacked = false;
    std::optional<double> pillWidth;
};

struct Placed {
    BandModule module;
    Kind kind;
    QRectF frame;
    friend bool operator==(const Placed&, const Placed&) = default;
};

struct Arrangement {
    QList<Placed> items;
    QSizeF size;
};

// What each surface passes: the fan's floating row of 30-point buttons, the orbit hub's pill
// over a row (sizes follow the orbit's scale, rounded half away from zero), the rail's two
// lanes of 26-point buttons, vertical on a left or right edge.
Params fan();
Params orbit(double scale);
Params rail(bool sideEdge);

// Where each shown module goes, from the arrangement's own top-left corner: one row or column
// 6 apart (`line`), lanes 4 apart (`laned`, lanes ≥ 2), or a pill 8 over a row (`stacked`).
Arrangement arrange(const QList<BandModule>& shown, const Params& params);

}  // namespace CompactBandLayout

// The band of the rail, fan and orbit: the band's buttons as round cells and the next meeting
// as a chip or a pill. It reads the module list and the band switch from the settings and
// follows them; it starts no engine (the style coordinator does). The arrangement is centred
// in the frame it is given.
class CompactBand : public QGraphicsObject {
    Q_OBJECT

public:
    using Params = CompactBandLayout::Params;

    explicit CompactBand(const Params& params, QGraphicsItem* parent = nullptr);

    const Params& params() const { return params_; }
    // The frame the surface gives; empty means the arrangement's own size.
    void setFrameSize(const QSizeF& size);
    // The arrangement's own size.
    QSizeF contentSize() const { return arrangement_.size; }
    QList<BandModule> shown() const;
    const QList<QGraphicsObject*>& cells() const { return cells_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void rebuild();
    void place();

    Params params_;
    QSizeF frame_;
    CompactBandLayout::Arrangement arrangement_;
    QList<QGraphicsObject*> cells_;
};

// The next meeting as a round chip the size of a button: the time left, short.
class MeetingMinutesChip : public QGraphicsObject {
    Q_OBJECT

public:
    explicit MeetingMinutesChip(double side, QGraphicsItem* parent = nullptr);

    // "–" without access or countdown, else the short countdown.
    QString label() const;
    QString tip() const;
    bool isHovering() const { return hovering_; }

    QRectF boundingRect() const override { return QRectF(0, 0, side_, side_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    double side_;
    bool hovering_ = false;
    QRectF frameInSpace_;
};

// The next meeting as a capsule: icon, title and the time left.
class MeetingPill : public QGraphicsObject {
    Q_OBJECT

public:
    MeetingPill(double width, double height, QGraphicsItem* parent = nullptr);

    // The text after the icon: the state line, or the title and the countdown.
    struct Lines {
        QString icon;
        bool green = false;
        QString title;     // empty for a state line
        QString detail;
        friend bool operator==(const Lines&, const Lines&) = default;
    };
    static Lines lines(bool denied, bool hasMeeting, const std::optional<QString>& title,
                       const std::optional<QString>& countdown, bool hasJoinLink);
    Lines lines() const;
    bool isHovering() const { return hovering_; }

    QRectF boundingRect() const override { return QRectF(0, 0, width_, height_); }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    double width_;
    double height_;
    bool hovering_ = false;
    QRectF frameInSpace_;
};
