#include "deck/UnreadBadge.h"

#include "deck/Materials.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace UnreadBadge {
namespace {
// Room around the capsule for its shadow (blur radius 1, half a point down).
constexpr double shadowMargin = 4.0;
}  // namespace

int height(double side)
{
    return std::max(14, int(std::lround(side * 18.0 / 92.0)));
}

int fontSize(double side)
{
    return std::max(9, int(std::lround(side * 11.0 / 92.0)));
}

int horizontalPadding(double side)
{
    return int(std::lround(0.28 * height(side)));
}

int inset(double side, double boost)
{
    return int(std::lround((side - 19.0 / 23.0 * (side + boost)) / 2.0));
}

QPointF centre(double side, double boost)
{
    const int in = inset(side, boost);
    return {side - in, double(in)};
}

QFont font(double side)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(fontSize(side));
    f.setBold(true);
    return f;
}

QSizeF size(const QString& text, double side)
{
    const double h = height(side);
    const double textWidth = std::ceil(QFontMetricsF(font(side)).horizontalAdvance(text));
    return {std::max(h, textWidth + 2.0 * horizontalPadding(side)), h};
}

}  // namespace UnreadBadge

UnreadBadgeView::UnreadBadgeView(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptDrops(false);
}

void UnreadBadgeView::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    rebuild();
}

void UnreadBadgeView::setSide(double side)
{
    if (side == side_)
        return;
    side_ = side;
    rebuild();
}

QRectF UnreadBadgeView::boundingRect() const
{
    return bounds_;
}

void UnreadBadgeView::rebuild()
{
    prepareGeometryChange();
    cache_ = {};
    if (text_.isEmpty()) {
        bounds_ = {};
        return;
    }
    const QSizeF badge = UnreadBadge::size(text_, side_);
    const QRectF capsule(-badge.width() / 2, -badge.height() / 2, badge.width(), badge.height());
    bounds_ = capsule.adjusted(-UnreadBadge::shadowMargin, -UnreadBadge::shadowMargin, UnreadBadge::shadowMargin,
                               UnreadBadge::shadowMargin);
    update();
}

void UnreadBadgeView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (text_.isEmpty())
        return;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (cache_.isNull() || cache_.devicePixelRatioF() != dpr) {
        QPixmap pixmap((bounds_.size() * dpr).toSize());
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(-bounds_.topLeft());
        const QSizeF badge = UnreadBadge::size(text_, side_);
        const QRectF capsule(-badge.width() / 2, -badge.height() / 2, badge.width(), badge.height());
        const double radius = badge.height() / 2;
        Materials::drawRoundedShadow(&p, capsule, radius, {QColor(0, 0, 0, 77), 1, QPointF(0, 0.5)});
        p.setPen(Qt::NoPen);
        p.setBrush(UnreadBadge::fill);
        p.drawPath(Materials::continuousRoundedRect(capsule, radius));
        p.setFont(UnreadBadge::font(side_));
        p.setPen(Qt::white);
        p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text_);
        p.end();
        cache_ = pixmap;
    }
    painter->drawPixmap(bounds_.topLeft(), cache_);
}
