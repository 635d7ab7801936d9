/*
 * Shows the desktop panel as either the full deck or a small chip and morphs between them.
 * PanelRootView keeps both items in one scene and drives them from a single spring value, 1 for
 * the deck and 0 for the chip, which applyProgress turns into opacity, scale and visibility.
 * Changes to the compact setting or the expanded state retarget the spring. The window mask
 * follows the target face rather than the animation, and is used only without a compositor.
 * ChipView paints from the current settings and the chameleon tint, and repaints on their change
 * signals.
 */
#include "deck/PanelRootView.h"

#include "deck/ChameleonEngine.h"
#include "deck/DeckLayout.h"
#include "deck/DeckView.h"
#include "deck/Materials.h"
#include "deck/PanelChromeState.h"
#include "deck/Spring.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

// --- ChipView --------------------------------------------------------------------------------

QColor ChipView::tintColour(bool chameleonGlass, const std::optional<QColor>& tint, const QColor& accent)
{
    // Both conditions are needed: with the glass on but no tint available, the accent is used.
    return chameleonGlass && tint ? *tint : accent;
}

std::optional<QColor> ChipView::fallbackWash(ChipStyleOption style, const QColor& tint)
{
    switch (style) {
    case ChipStyleOption::light:
        return QColor::fromRgbF(1, 1, 1, 0.55f);
    case ChipStyleOption::dark:
        return QColor::fromRgbF(0, 0, 0, 0.45f);
    case ChipStyleOption::tinted: {
        // Whatever alpha the tint had is replaced, so the wash has the same strength for any tint.
        QColor wash = tint;
        wash.setAlphaF(0.5f);
        return wash;
    }
    case ChipStyleOption::clear:
        // The clear style gets no wash, which leaves only the backdrop under the glyph.
        break;
    }
    return std::nullopt;
}

QColor ChipView::glyphColour(ChipStyleOption style)
{
    // Dark ink for the light chip, near-white for the other styles.
    return style == ChipStyleOption::light ? QColor::fromRgbF(0, 0, 0, 0.74f) : QColor::fromRgbF(1, 1, 1, 0.92f);
}

ChipView::ChipView(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // Mouse presses pass through the chip to whatever lies beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
    // Qt replays a cached picture until update() is called, so a setting that alters the look has
    // to be connected to refresh below.
    setCacheMode(DeviceCoordinateCache);
    DeckSettings& settings = DeckSettings::shared();
    auto refresh = [this] { update(); };
    connect(&settings, &DeckSettings::chipStyleChanged, this, refresh);
    connect(&settings, &DeckSettings::chameleonGlassChanged, this, refresh);
    connect(&ChameleonEngine::shared(), &ChameleonEngine::tintChanged, this, refresh);
}

QRectF ChipView::boundingRect() const
{
    // The margin is added on both sides, and paint insets the face by the same amount.
    const double side = faceSide(DeckSettings::shared().tileSide()) + 2 * margin;
    return {0, 0, side, side};
}

void ChipView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const DeckSettings& settings = DeckSettings::shared();
    const double tileSide = settings.tileSide();
    const double c = faceSide(tileSide);
    const double r = cornerRadius(tileSide);
    const ChipStyleOption style = settings.chipStyle();
    const QRectF face(margin, margin, c, c);
    const QPainterPath shape = Materials::continuousRoundedRect(face, r);
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    const QColor tint = tintColour(settings.chameleonGlass(), ChameleonEngine::shared().tint(), accent);

    painter->setRenderHint(QPainter::Antialiasing);
    const bool compositor = platform::service<platform::WindowLevels>().hasCompositor();
    // With a compositor the backdrop is translucent, its alpha scaled further by the style.
    // Without one nothing can show through, so an opaque dark grey is used and the factor of 1
    // leaves it opaque.
    QColor backdrop = compositor ? Materials::materialColor(Materials::Material::hud) : QColor(24, 24, 28);
    backdrop.setAlphaF(backdrop.alphaF() * float(compositor ? backdropOpacity(style) : 1));
    painter->fillPath(shape, backdrop);
    if (const auto wash = fallbackWash(style, tint))
        painter->fillPath(shape, *wash);

    // The deck's glyph: a small three-by-three grid of rounded squares.
    const QSizeF box = glyphBox(tileSide);
    // Three cells and two gaps of 0.2 cell make 3.4 cells, so the grid exactly fills the shorter
    // side of the box: a side of 34 gives cells of 10 and gaps of 2.
    const double cell = std::min(box.width(), box.height()) / 3.4;
    const double gap = cell * 0.2;
    const double grid = cell * 3 + gap * 2;
    const QPointF origin = face.center() - QPointF(grid / 2, grid / 2);
    const QColor ink = glyphColour(style);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF square(origin.x() + column * (cell + gap), origin.y() + row * (cell + gap), cell, cell);
            painter->fillPath(Materials::continuousRoundedRect(square, cell * 0.28), ink);
        }
    }
    const QColor border = style == ChipStyleOption::light ? QColor::fromRgbF(0, 0, 0, 0.12f) : QColor::fromRgbF(1, 1, 1, 0.18f);
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    // Half a unit of inset keeps the one-unit stroke inside the face, and the radius shrinks by
    // the same amount so the border runs parallel to the edge.
    painter->drawPath(Materials::continuousRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5));
}

// --- PanelRootView ---------------------------------------------------------------------------

PanelRootView::PanelRootView(QWidget* parent) : DeckSceneView(new DeckScene, parent)
{
    // QGraphicsView does not own its scene, so the view becomes its parent to have it deleted
    // along with the view. The scene in turn owns the items added to it.
    deckScene()->setParent(this);
    setFocusPolicy(Qt::NoFocus);
    deck_ = new DeckView;
    deckScene()->addItem(deck_);
    chip_ = new ChipView;
    deckScene()->addItem(chip_);
    face_ = new SpringAnimator(Springs::expand, this);
    connect(face_, &SpringAnimator::valueChanged, this, [this] { applyProgress(face_->toReal()); });
    connect(&PanelChromeState::shared(), &PanelChromeState::isExpandedChanged, this, [this] { faceChanged(true); });
    connect(&DeckSettings::shared(), &DeckSettings::isCompactChanged, this, [this] { faceChanged(true); });
    connect(&platform::service<platform::WindowLevels>(), &platform::WindowLevels::compositorChanged, this, [this] {
        updateMask();
        // Pictures kept of the chip and the glass hold the other form.
        for (QGraphicsItem* item : deckScene()->items()) {
            if (item->cacheMode() != QGraphicsItem::NoCache)
                item->update();
        }
        viewport()->update();
    });
    // Places the initial face without animation; it has to come after the deck, chip and spring
    // exist.
    faceChanged(false);
}

// Reads the settings afresh, so either signal can call it. An animated change retargets the
// spring, and its value signal then drives applyProgress.
void PanelRootView::faceChanged(bool animated)
{
    const double target = showsDeck(DeckSettings::shared().isCompact(), PanelChromeState::shared().isExpanded()) ? 1 : 0;
    if (animated) {
        face_->animateTo(target);
    } else {
        face_->setValue(target);
        // Applied directly, so the first layout does not depend on the spring emitting a change.
        applyProgress(target);
    }
    // The mask switches to the new face at once, while the morph is still running.
    updateMask();
}

void PanelRootView::applyProgress(double shown)
{
    // The deck grows from half its size, the chip from 0.72, both at the top-left corner.
    const double deckOpacity = std::clamp(shown, 0.0, 1.0);
    // Opacity is clamped but scale is not, so a value past the target still shows as movement: at
    // 1.05 the deck is fully opaque at scale 1.025.
    deck_->setOpacity(deckOpacity);
    deck_->setScale(0.5 + 0.5 * shown);
    // Hiding a fully faded face also stops it receiving input. Midway, at 0.5, both faces are
    // visible, the deck at scale 0.75 and the chip at 0.86.
    deck_->setVisible(deckOpacity > 0.001);
    const double chipShown = 1 - shown;
    chip_->setOpacity(std::clamp(chipShown, 0.0, 1.0));
    chip_->setScale(0.72 + 0.28 * chipShown);
    chip_->setVisible(chipShown > 0.001);
}

void PanelRootView::resizeEvent(QResizeEvent* event)
{
    DeckSceneView::resizeEvent(event);
    updateMask();
}

void PanelRootView::updateMask()
{
    // Without a compositor the transparent corners would show black: cut the window to the
    // face instead.
    QWidget* top = window();
    // A view that is its own top-level window is left unmasked.
    if (!top || top == this)
        return;
    if (platform::service<platform::WindowLevels>().hasCompositor()) {
        // Removes a mask left over from when no compositor was running.
        top->clearMask();
        return;
    }
    const bool deckShown = showsDeck(DeckSettings::shared().isCompact(), PanelChromeState::shared().isExpanded());
    QPainterPath shape;
    if (deckShown) {
        // The outline starts at the origin and is applied in window coordinates, which matches a
        // deck drawn from the window's top-left corner.
        shape = Materials::continuousRoundedRect(QRectF(QPointF(0, 0), deck_->size()), DeckLayout::cornerRadius);
    } else {
        const double tileSide = DeckSettings::shared().tileSide();
        const double c = ChipView::faceSide(tileSide);
        shape = Materials::continuousRoundedRect(QRectF(ChipView::margin, ChipView::margin, c, c), ChipView::cornerRadius(tileSide));
    }
    // A region consists of whole pixels, so the polygon is rounded and the cut edge is not
    // antialiased.
    top->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
