#include "deck/TileTooltipView.h"

#include "deck/Materials.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// Room for the shadow: blur radius 6 (about three of it), offset 2 down.
constexpr double shadowRoom = 20;
}  // namespace

const QFont& TileTooltipView::font()
{
    static const QFont f = [] {
        // 11.5 device-independent pixels: pixel sizes are whole numbers, so the size is given
        // in points at the 96-dpi logical resolution of the deck's screens.
        QFont font = QGuiApplication::font();
        font.setPointSizeF(11.5 * 72.0 / 96.0);
        font.setWeight(QFont::Normal);
        return font;
    }();
    return f;
}

double TileTooltipView::width(const QString& text)
{
    const double w = QFontMetricsF(font()).horizontalAdvance(text);
    return std::ceil(std::min(w, maxTextWidth)) + 2 * horizontalPadding;
}

double TileTooltipView::height(const QString& text)
{
    const QFontMetricsF metrics(font());
    const double lines = metrics.horizontalAdvance(text) > maxTextWidth ? 2.0 : 1.0;
    return std::ceil(metrics.height() * lines) + 2 * verticalPadding;
}

QRectF TileTooltipView::placement(const QString& text, const QPointF& anchor, double layerWidth)
{
    const double w = width(text);
    const double h = height(text);
    const double left = std::max(edgeMargin, std::min(anchor.x() - w / 2, layerWidth - w - edgeMargin));
    return {left, anchor.y() - h / 2, w, h};
}

TileTooltipView::TileTooltipView(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void TileTooltipView::setText(const QString& text)
{
    prepareGeometryChange();
    text_ = text;
    size_ = text.isEmpty() ? QSizeF() : QSizeF(width(text), height(text));
    update();
}

QRectF TileTooltipView::boundingRect() const
{
    if (size_.isEmpty())
        return {};
    return QRectF(QPointF(0, 0), size_).adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom);
}

void TileTooltipView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (size_.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bubble(QPointF(0, 0), size_);
    Materials::drawRoundedShadow(painter, bubble, cornerRadius, {QColor(0, 0, 0, 77), 6, QPointF(0, 2)});
    const QPainterPath shape = Materials::continuousRoundedRect(bubble, cornerRadius);
    Materials::fillMaterial(painter, shape, Materials::Material::regular);
    // The edge: primary (white in the deck's dark scheme) at 0.12, inside the shape.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter->drawPath(Materials::continuousRoundedRect(bubble.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));

    // At most two lines; the second is cut with "…" when the text goes on.
    const QRectF textRect = bubble.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    const QFontMetricsF metrics(font());
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textRect.width());
        QString piece = text_.mid(line.textStart(), line.textLength());
        if (i == 1 && line.textStart() + line.textLength() < text_.size())
            piece = metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, textRect.width());
        lines.append(piece.trimmed());
    }
    layout.endLayout();
    painter->setFont(font());
    painter->setPen(QColor(255, 255, 255, 235));
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(textRect.left(), textRect.top() + i * metrics.height(), textRect.width(), metrics.height());
        painter->drawText(lineRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    }
    painter->restore();
}
