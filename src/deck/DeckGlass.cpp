/*
 * Paints the deck's glass pane: a background with tint and highlights, and an edge line. The
 * painting functions work from a Look, a snapshot of settings, tint, edit mode and window system
 * that currentLook gathers. DeckGlassItem takes a fresh Look on each paint and keeps it in shown_,
 * so that changeLook can draw the old look into a pixmap and paint can cross-fade from it. Because
 * the item is cached, a change shows only after an update, which the connected signals request.
 */
#include "deck/DeckGlass.h"

#include "deck/ChameleonEngine.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/Materials.h"
#include "model/DeckSettings.h"
#include "platform/Motion.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"

#include <QPainter>
#include <QRadialGradient>

namespace DeckGlass {

namespace {

// Replaces the colour's own alpha rather than multiplying by it.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return colour;
}

QColor white(double alpha)
{
    return withAlpha(Qt::white, alpha);
}

}  // namespace

std::optional<QColor> effectiveTint(bool chameleonGlass, const std::optional<QColor>& engineTint)
{
    return chameleonGlass ? engineTint : std::nullopt;
}

// Editing wins over a tint, and a tint over plain white. At opacity 0.8 the tinted line has alpha
// 0.36 and the plain one 0.08; the editing line ignores opacity.
QColor borderColour(const Look& look)
{
    if (look.editing)
        return white(0.18);
    if (look.tint)
        return withAlpha(*look.tint, look.opacity * 0.45);
    return white(look.opacity * 0.1);
}

// The order of the tests decides: editing comes first and ignores opacity, then static rendering.
// Without a compositor the pane cannot be see-through, so the fill is solid whatever the opacity.
QColor baseFill(const Look& look)
{
    if (look.editing)
        return withAlpha(Qt::black, 0.88);
    if (look.renderingStatic)
        return withAlpha(Qt::black, look.opacity * 0.3);
    if (!look.compositor)
        return QColor(24, 24, 28);
    return withAlpha(Materials::materialColor(Materials::Material::hud), look.opacity);
}

Look currentLook(bool editing, std::optional<double> opacity, bool renderingStatic)
{
    const DeckSettings& settings = DeckSettings::shared();
    Look look;
    look.editing = editing;
    look.opacity = opacity.value_or(settings.backgroundOpacity());
    look.tint = effectiveTint(settings.chameleonGlass(), ChameleonEngine::shared().tint());
    look.renderingStatic = renderingStatic;
    // Static rendering counts as composited, and the window service is then not asked.
    look.compositor = renderingStatic || platform::service<platform::WindowLevels>().hasCompositor();
    return look;
}

void paintBackground(QPainter* painter, const QRectF& rect, double radius, const Look& look)
{
    const QPainterPath shape = Materials::continuousRoundedRect(rect, radius);
    const double op = look.opacity;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Nearly clear, so the whole pane takes the pointer.
    painter->fillRect(rect, withAlpha(Qt::black, 0.001));
    // The layers go on from the base up, each blended over those before it; editing stops at this
    // flat base.
    painter->fillPath(shape, baseFill(look));
    if (!look.editing) {
        if (look.tint)
            painter->fillPath(shape, withAlpha(*look.tint, op * 0.3));
        Materials::fillVertical(painter, shape, rect,
                                {{0, white(op * 0.28)}, {0.3, white(op * 0.08)}, {0.58, QColor(0, 0, 0, 0)},
                                 {1, withAlpha(Qt::black, op * 0.13)}});
        Materials::fillVertical(painter, shape, rect, {{0, white(op * 0.5)}, {0.12, white(0)}});
        // The soft highlight left of centre, above the top edge.
        const QPointF centre(rect.left() + rect.width() * 0.28, rect.top() - rect.height() * 0.15);
        const double reach = std::max(rect.width(), rect.height()) * 0.75;
        QRadialGradient glow(centre, reach);
        glow.setColorAt(0, white(op * 0.18));
        glow.setColorAt(1, white(0));
        // Squashes the round glow to the pane's proportions about its own centre, which the two
        // translations hold in place. For a 400 by 200 pane at the origin the centre is (112, -30)
        // and the reach is 300 across but 150 down, so below the centre the light ends at y 120.
        QTransform squash;
        squash.translate(centre.x(), centre.y());
        squash.scale(rect.width() / std::max(rect.width(), rect.height()), rect.height() / std::max(rect.width(), rect.height()));
        squash.translate(-centre.x(), -centre.y());
        QBrush brush(glow);
        brush.setTransform(squash);
        painter->fillPath(shape, brush);
    }
    painter->restore();
}

void paintEdge(QPainter* painter, const QRectF& rect, double radius, const Look& look)
{
    const double op = look.opacity;
    const QColor border = borderColour(look);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (look.editing) {
        painter->setPen(QPen(border, 1));
        painter->drawPath(Materials::continuousRoundedRect(inner, radius - 0.5));
    } else {
        QLinearGradient outer(rect.topLeft(), rect.bottomLeft());
        outer.setColorAt(0, white(op * 0.5));
        outer.setColorAt(0.5, border);
        outer.setColorAt(1, white(op * 0.08));
        painter->setPen(QPen(QBrush(outer), 1));
        painter->drawPath(Materials::continuousRoundedRect(inner, radius - 0.5));
        // One unit further in, so this line lies just inside the outer one; it fades out by half
        // the height.
        const QRectF highlight = rect.adjusted(1.5, 1.5, -1.5, -1.5);
        QLinearGradient upper(rect.topLeft(), rect.bottomLeft());
        upper.setColorAt(0, white(op * 0.35));
        upper.setColorAt(0.5, white(0));
        painter->setPen(QPen(QBrush(upper), 1));
        painter->drawPath(Materials::continuousRoundedRect(highlight, radius - 1.5));
    }
    painter->restore();
}

}  // namespace DeckGlass

DeckGlassItem::DeckGlassItem(Part part, double cornerRadius, QGraphicsItem* parent)
    : QGraphicsObject(parent), part_(part), cornerRadius_(cornerRadius)
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The pane repaints only when its look changes, not on every frame of a page change.
    setCacheMode(DeviceCoordinateCache);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        fadeFrom_ = QPixmap();
        update();
    });
    connect(&DeckSettings::shared(), &DeckSettings::backgroundOpacityChanged, this, [this] { update(); });
    connect(&DeckSettings::shared(), &DeckSettings::chameleonGlassChanged, this, [this] { changeLook(400); });
    connect(&ChameleonEngine::shared(), &ChameleonEngine::tintChanged, this, [this] { changeLook(400); });
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, [this] { changeLook(200); });
}

// The update only schedules a paint, so shown_ still holds the old look when it is drawn below. If
// one of the conditions rules out a fade, that paint switches at once.
void DeckGlassItem::changeLook(int ms)
{
    update();
    if (!shown_ || size_.isEmpty() || !scene() || platform::reduceMotion() || DeckScene::contextOf(this).renderingStatic)
        return;
    const qreal ratio = 2;
    // Two pixels per unit: a 300 by 100 pane is kept as 600 by 200, while paintLook still draws in
    // item units.
    QPixmap from((size_ * ratio).toSize());
    from.setDevicePixelRatio(ratio);
    from.fill(Qt::transparent);
    {
        QPainter painter(&from);
        paintLook(&painter, *shown_);
    }
    fadeFrom_ = from;
    // Stopping midway does not emit finished, so the handler that drops the picture does not clear
    // the one just stored.
    fade_.stop();
    fade_.setDuration(ms);
    fade_.start();
}

void DeckGlassItem::paintLook(QPainter* painter, const DeckGlass::Look& look) const
{
    if (part_ == Part::background)
        DeckGlass::paintBackground(painter, boundingRect(), cornerRadius_, look);
    else
        DeckGlass::paintEdge(painter, boundingRect(), cornerRadius_, look);
}

void DeckGlassItem::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    prepareGeometryChange();
    size_ = size;
}

void DeckGlassItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const DeckGlass::Look look = DeckGlass::currentLook(EditModeState::shared().isEditing(), opacity_,
                                                        DeckScene::contextOf(this).renderingStatic);
    shown_ = look;
    if (fadeFrom_.isNull() || fade_.state() != QAbstractAnimation::Running) {
        paintLook(painter, look);
        return;
    }
    const double t = fade_.currentValue().toDouble();
    const double base = painter->opacity();
    // The old picture goes out as the new look comes in: at t 0.25 they are drawn at 0.75 and 0.25
    // of the painter's own opacity, which is put back at the end.
    painter->setOpacity(base * (1 - t));
    painter->drawPixmap(boundingRect(), fadeFrom_, QRectF(fadeFrom_.rect()));
    painter->setOpacity(base * t);
    paintLook(painter, look);
    painter->setOpacity(base);
}
