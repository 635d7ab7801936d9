/*
 * Paints the editor's small previews of icons, symbols, pictures and colours, and styles its
 * dimmed labels. The preview widgets take a fixed size when constructed. Setters only store the
 * new look and request a repaint; paintEvent() later draws from the stored values.
 */
#include "editor/EditorPreviews.h"

#include "deck/FacePainters.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

BuilderPreview::BuilderPreview(double span, QWidget* parent) : QWidget(parent), span_(span)
{
    // Rounded up so a fractional span is not cut: 40.5 gives a 41 pixel widget, while painting
    // still uses 40.5.
    setFixedSize(int(std::ceil(span)), int(std::ceil(span)));
}

void BuilderPreview::setLook(const QString& bgHex, const QString& iconName)
{
    // An unchanged look costs no repaint, so this can be called on each edit.
    if (bgHex == bgHex_ && iconName == iconName_)
        return;
    bgHex_ = bgHex;
    iconName_ = iconName;
    update();
}

void BuilderPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FacePainters::builderIcon(&painter, QRectF(0, 0, span_, span_), bgHex_, iconName_);
}

SymbolPreview::SymbolPreview(double pixelSize, QWidget* parent) : QWidget(parent), pixelSize_(pixelSize)
{
    // Leaves room around the glyph: a size of 15 gives 19.5, rounded up to a box of 20.
    const int side = int(std::ceil(pixelSize * 1.3));
    setFixedSize(side, side);
}

void SymbolPreview::setLook(const QString& symbolName, const QColor& color)
{
    if (symbolName == symbolName_ && color == color_)
        return;
    symbolName_ = symbolName;
    color_ = color;
    update();
}

void SymbolPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FacePainters::drawSymbol(&painter, QRectF(rect()).center(), symbolName_, pixelSize_, color_);
}

PicturePreview::PicturePreview(const QImage& image, double side, double radius, QWidget* parent)
    : QWidget(parent), image_(image), radius_(radius)
{
    // The fraction is dropped here, and painting follows the resulting widget rectangle rather
    // than `side`.
    setFixedSize(int(side), int(side));
}

void PicturePreview::paintEvent(QPaintEvent*)
{
    // Without a picture the widget stays blank.
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    QPainterPath clip;
    clip.addRoundedRect(frame, radius_, radius_);
    painter.setClipPath(clip);
    // Scaled to fill: the shorter side meets the frame, the longer one is cut evenly.
    const QSizeF size = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 × 200 picture in a 100 × 100 frame becomes 200 × 100. Centred, it spans x from -50 to
    // 150, and the clip removes 50 on each side.
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(frame.center());
    painter.drawImage(target, image_);
}

ColorButton::ColorButton(const QColor& color, QWidget* parent) : QPushButton(parent), color_(color)
{
    setFixedSize(44, 22);
}

void ColorButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent* event)
{
    // The normal button is painted first, so its frame and states remain visible around the
    // swatch.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a 32 × 12 swatch inside the 44 × 22 button.
    const QRectF swatch = QRectF(rect()).adjusted(6, 5, -6, -5);
    QColor edge = palette().color(QPalette::WindowText);
    // A faint outline in the text colour keeps the swatch visible when its colour matches the
    // button.
    edge.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(color_);
    painter.drawRoundedRect(swatch, 3, 3);
}

namespace EditorText {

void makeSecondary(QWidget* widget)
{
    QPalette dimmed = widget->palette();
    QColor text = dimmed.color(QPalette::WindowText);
    // Sets the opacity rather than multiplying it, so dimming a widget twice looks the same as
    // dimming it once.
    text.setAlphaF(0.55);
    // Both roles are set because labels draw with WindowText while text fields draw with Text.
    dimmed.setColor(QPalette::WindowText, text);
    dimmed.setColor(QPalette::Text, text);
    widget->setPalette(dimmed);
}

void makeCaption(QWidget* widget)
{
    makeSecondary(widget);
    QFont small = widget->font();
    // Replaces the size only; family and weight stay those of the widget.
    small.setPixelSize(11);
    widget->setFont(small);
}

QLabel* secondary(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    makeCaption(label);
    return label;
}

}  // namespace EditorText
