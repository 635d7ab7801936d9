/*
 * Gives the items of a deck one shared context and draws them, on screen or into a picture. Items
 * reach their scene through the static lookups, which fall back to a default context or to no
 * batch. A paint pass empties the picture batch with the background, lets items queue into it and
 * flushes it with the foreground. Rendering to a picture switches the shared context to its static
 * form and back.
 */
#include "deck/DeckScene.h"

#include "deck/SceneAccess.h"
#include "deck/TileHoverState.h"

#include <QGraphicsItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

DeckScene::DeckScene(QObject* parent) : QGraphicsScene(parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);  // items move with springs; an index only churns
}

DeckScene::DeckScene(const ViewContext& context, QObject* parent) : DeckScene(parent)
{
    context_ = context;
}

void DeckScene::setContext(const ViewContext& context)
{
    // An equal context is dropped, so listeners hear only of real changes.
    if (context_ == context)
        return;
    context_ = context;
    emit contextChanged();
    update();
}

ViewContext DeckScene::contextOf(const QGraphicsItem* item)
{
    if (item) {
        if (auto* scene = qobject_cast<DeckScene*>(item->scene()))
            return scene->context();
    }
    return {};
}

PictureBatch* DeckScene::picturesOf(const QGraphicsItem* item)
{
    if (item) {
        if (auto* scene = qobject_cast<DeckScene*>(item->scene()))
            return &scene->pictures_;
    }
    return nullptr;
}

void DeckScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    TileHoverState::orShared(context_.tileHover).clear();
    event->ignore();
    // The event's widget is the viewport, so the view is its parent. The view's transform is
    // needed to hit items that ignore transformations.
    const auto* view = event->widget() ? qobject_cast<const QGraphicsView*>(event->widget()->parentWidget()) : nullptr;
    const QTransform transform = view ? view->viewportTransform() : QTransform();
    const QPointF at = event->scenePos();
    for (QGraphicsItem* item : items(at, Qt::IntersectsItemShape, Qt::DescendingOrder, transform)) {
        if (!item->isEnabled())
            continue;
        event->setPos(item->mapFromScene(at));
        // Accepted before sending, so an item keeps the menu unless it ignores the event; then the
        // next item below is tried.
        event->accept();
        sendEvent(item, event);
        if (event->isAccepted())
            return;
    }
    event->ignore();
}

void DeckScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    pictures_.discard();
    QGraphicsScene::drawBackground(painter, rect);
}

void DeckScene::drawForeground(QPainter* painter, const QRectF& rect)
{
    pictures_.flush(painter);
    QGraphicsScene::drawForeground(painter, rect);
}

QImage DeckScene::renderImage(const QSizeF& size, qreal devicePixelRatio, const QRectF& source)
{
    // A size of 100 x 50 at ratio 2 gives 200 x 100 pixels, still painted in 100 x 50 units.
    const QSize pixels = (size * devicePixelRatio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // The old context is put back once the painter is done. Both switches emit contextChanged
    // unless the scene was already static.
    const ViewContext before = context_;
    ViewContext still = context_;
    still.renderingStatic = true;
    setContext(still);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        render(&painter, QRectF(QPointF(0, 0), size), source.isNull() ? sceneRect() : source);
    }
    setContext(before);
    return image;
}

DeckSceneView::DeckSceneView(DeckScene* scene, QWidget* parent) : QGraphicsView(scene, parent), scene_(scene)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent"));
    viewport()->setAutoFillBackground(false);
    setBackgroundBrush(Qt::NoBrush);
    // Faces cache their own pixmaps per device pixel ratio; the view keeps no background cache.
    setCacheMode(QGraphicsView::CacheNone);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    SceneAccess::install();
}

void DeckSceneView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Starting at (0, 0) and as large as the view, the scene leaves nothing to scroll.
    scene_->setSceneRect(QRectF(QPointF(0, 0), QSizeF(event->size())));
}
