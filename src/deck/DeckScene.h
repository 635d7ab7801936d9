#pragma once

#include "deck/PictureBatch.h"
#include "deck/ViewContext.h"

#include <QGraphicsScene>
#include <QGraphicsView>

// The scene of one deck view or surface. It owns the context its items read; items ask the
// scene they are in with `DeckScene::contextOf(item)`.
class DeckScene : public QGraphicsScene {
    Q_OBJECT

public:
    explicit DeckScene(QObject* parent = nullptr);
    explicit DeckScene(const ViewContext& context, QObject* parent = nullptr);

    const ViewContext& context() const { return context_; }
    void setContext(const ViewContext& context);

    // The context of the scene holding `item`; the default context when it is in none
    // or in a scene of another kind.
    static ViewContext contextOf(const QGraphicsItem* item);

    // Renders the whole scene (or `source`) into a transparent picture of `size` device-
    // independent pixels at `devicePixelRatio`, with `renderingStatic` set while it draws.
    QImage renderImage(const QSizeF& size, qreal devicePixelRatio = 1, const QRectF& source = {});

    // Pictures that items of one paint pass queue to be drawn together. Each pass starts with
    // none, and what is still queued at its end is drawn over everything.
    PictureBatch& pictures() { return pictures_; }
    // The batch of the scene holding `item`; none outside a deck scene.
    static PictureBatch* picturesOf(const QGraphicsItem* item);

signals:
    void contextChanged();

protected:
    // A right-click first drops the surface's tooltip. Disabled items (the pages not on show
    // under the current one) neither take the menu nor keep it from the items below them.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    ViewContext context_;
    PictureBatch pictures_;
};

// The view that shows a deck scene: transparent, antialiased, without scroll bars or frame;
// the scene rectangle follows the view's size so items are placed in view coordinates.
class DeckSceneView : public QGraphicsView {
    Q_OBJECT

public:
    explicit DeckSceneView(DeckScene* scene, QWidget* parent = nullptr);

    DeckScene* deckScene() const { return scene_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DeckScene* scene_;
};
