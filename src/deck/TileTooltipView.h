#pragma once

#include "deck/TileHoverState.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>
#include <QString>

// The tooltip bubble: a line or two of text on a small rounded material. Takes no clicks.
class TileTooltipView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double maxTextWidth = 200;
    static constexpr double horizontalPadding = 8;
    static constexpr double verticalPadding = 5;
    static constexpr double cornerRadius = 6;
    // Kept this far from the sides of the layer it is drawn in.
    static constexpr double edgeMargin = 4;

    // The system font at 11.5 points, for measuring and drawing.
    static const QFont& font();
    // ceil(min(w, 200)) + 16, w the text's width on one line.
    static double width(const QString& text);
    // ceil(h × lines) + 10: h the line height, two lines once the text is wider than 200.
    static double height(const QString& text);
    // Where a bubble for `text` goes, centred on `anchor` in a layer `layerWidth` wide, its left
    // edge kept between the margins.
    static QRectF placement(const QString& text, const QPointF& anchor, double layerWidth);

    explicit TileTooltipView(QGraphicsItem* parent = nullptr);

    const QString& text() const { return text_; }
    // Sizes the bubble to the text; the item's origin is the bubble's top-left corner.
    void setText(const QString& text);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString text_;
    QSizeF size_;
};
