#pragma once

#include "deck/DeckScene.h"
#include "model/DeckOptions.h"

#include <QColor>
#include <QGraphicsObject>
#include <optional>

class DeckView;
class SpringAnimator;

// The compact panel's face: a small glass square with the deck's glyph.
class ChipView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double margin = 10;

    // The face side, its corner radius and the glyph's box for a tile side.
    static double faceSide(double tileSide) { return tileSide / 92 * 76; }
    static double cornerRadius(double tileSide) { return faceSide(tileSide) * 0.223; }
    static QSizeF glyphBox(double tileSide) { return {faceSide(tileSide) * 0.45, faceSide(tileSide) * 0.47}; }

    // The engine's tint when chameleon glass is on and there is one, else the accent colour.
    static QColor tintColour(bool chameleonGlass, const std::optional<QColor>& tint, const QColor& accent);
    // The wash laid over the backdrop: none for the clear style.
    static std::optional<QColor> fallbackWash(ChipStyleOption style, const QColor& tint);
    static QColor glyphColour(ChipStyleOption style);
    static double backdropOpacity(ChipStyleOption style) { return style == ChipStyleOption::clear ? 0.45 : 1; }

    explicit ChipView(QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
};

// What the desktop panel's window shows: the deck, or in compact mode while collapsed the chip.
// Both grow and shrink from the window's fixed top-left corner.
class PanelRootView : public DeckSceneView {
    Q_OBJECT

public:
    explicit PanelRootView(QWidget* parent = nullptr);

    DeckView* deck() const { return deck_; }
    ChipView* chip() const { return chip_; }
    // Whether the deck is the face (true whenever compact mode is off).
    static bool showsDeck(bool compact, bool expanded) { return !compact || expanded; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void faceChanged(bool animated);
    void applyProgress(double deckShown);
    void updateMask();

    DeckView* deck_;
    ChipView* chip_;
    SpringAnimator* face_;
};
