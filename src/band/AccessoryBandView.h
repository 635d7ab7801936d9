#pragma once

#include "model/BandModule.h"

#include <QGraphicsObject>
#include <QList>
#include <QSizeF>
#include <functional>

class BandModuleView;
class StyleRouter;

// The accessory band under the tiles of the grid and list decks: one row of band cells fitted
// to a page's width. While the grid or list is on screen it starts and stops the band engines;
// rendered into a still picture it starts and stops nothing.
class AccessoryBandView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10;

    // What the strip does to the engines; the band's own by default (tests record them).
    struct Engines {
        std::function<void()> startClock;
        std::function<void()> refreshMicMute;
        std::function<void(const QList<BandModule>&)> sync;
        std::function<void()> stopAll;
    };
    static Engines defaultEngines();

    // `deckWidth`: the width of one page of tiles. The strip is shown once it is in a scene.
    // `styles`: the style coordinator it follows; by default the shared one, also when that is
    // made known after the strip.
    explicit AccessoryBandView(double deckWidth, QGraphicsItem* parent = nullptr);
    AccessoryBandView(double deckWidth, Engines engines, StyleRouter* styles, QGraphicsItem* parent = nullptr);
    ~AccessoryBandView() override;

    // The desktop deck's band slot: a strip `width` wide under `parent`.
    static QGraphicsItem* make(double width, QGraphicsItem* parent) { return new AccessoryBandView(width, parent); }
    // At launch, before the panel is first shown: puts the strip in the desktop deck's band slot.
    static void installInDeck();
    // The size of the desktop deck with its strip while the band is on: what the panel measures
    // once the strip is in the deck.
    static QSizeF panelSize();

    double deckWidth() const { return deckWidth_; }
    void setDeckWidth(double width);
    // The modules of the band list that fit into the strip, in band order.
    QList<BandModule> visibleModules() const;
    const QList<BandModuleView*>& cells() const { return cells_; }
    bool showsHint() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The strip leaves the screen (the deck view drops it): the engines stop while grid or list
    // is on screen, unless another strip has been shown meanwhile (a rebuilt panel shows its new
    // strip before the old one goes). Called by the destructor too; runs once.
    void remove();

    // The modules the newest strip on screen shows; empty without one.
    static QList<BandModule> liveVisibleModules();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void rebuild();
    void shown();
    void startBand();
    void resync();
    bool isStatic() const;
    AccessoryBandView(double deckWidth, Engines engines, StyleRouter* styles, bool followsShared, QGraphicsItem* parent);
    bool deckWindowActive() const;
    void styleChanged();

    double deckWidth_;
    Engines engines_;
    StyleRouter* styles_;
    bool followsShared_;
    QList<BandModuleView*> cells_;
    bool shown_ = false;
    bool removed_ = false;
    bool static_ = false;
};
