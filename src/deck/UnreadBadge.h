#pragma once

#include "deck/SceneAccess.h"

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QPixmap>
#include <QPointF>
#include <QString>

// The red capsule with an application's unread count, at the top-trailing corner of a tile.
namespace UnreadBadge {

inline const QColor fill = QColor::fromRgbF(1.0f, 59.0f / 255.0f, 48.0f / 255.0f);

// Height (and minimum width) of the badge on a cell of side `side`.
int height(double side);
int fontSize(double side);
int horizontalPadding(double side);
// How far in from the cell's top and trailing edges the badge's centre sits; grows outwards
// with the hover boost of the icon.
int inset(double side, double boost);
// The badge's centre in the cell's coordinates (top-left origin).
QPointF centre(double side, double boost);
QFont font(double side);
// The badge's size for `text`: at least square, a capsule for longer texts.
QSizeF size(const QString& text, double side);

}  // namespace UnreadBadge

// Draws one badge centred on its position; takes no clicks, they reach the tile below. Read out
// as its text followed by " unread".
class UnreadBadgeView : public QGraphicsObject, public SceneAccessible {
    Q_OBJECT

public:
    explicit UnreadBadgeView(QGraphicsItem* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setSide(double side);

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleLabel() const override { return text_ + QStringLiteral(" unread"); }
    bool accessibleHidden() const override { return text_.isEmpty(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void rebuild();

    QString text_;
    double side_ = 92;
    QPixmap cache_;
    QRectF bounds_;
};
