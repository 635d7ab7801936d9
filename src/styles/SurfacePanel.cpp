#include "styles/SurfacePanel.h"

#include "deck/DeckScene.h"
#include "deck/ScreenSpace.h"
#include "platform/MemoryRelease.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int scrollBackgroundKey = 0x5342;  // item data slot
}

void SurfacePanel::markScrollBackground(QGraphicsItem* item)
{
    item->setData(scrollBackgroundKey, true);
}

bool SurfacePanel::isScrollBackground(const QGraphicsItem* item)
{
    return item && item->data(scrollBackgroundKey).toBool();
}

SurfacePanel::SurfacePanel(const QRect& contentRect, bool canKey, const ViewContext& context)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | (canKey ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus)),
      canKey_(canKey)
{
    setAttribute(Qt::WA_ShowWithoutActivating, !canKey);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!canKey)
        setFocusPolicy(Qt::NoFocus);
    // Always a window with an alpha channel, so that a compositor starting later can blend it;
    // without one the opaque fallback fills whatever the shape leaves.
    platform::WindowLevels& levels = platform::service<platform::WindowLevels>();
    translucent_ = levels.hasCompositor();
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAutoFillBackground(false);
    connect(&levels, &platform::WindowLevels::compositorChanged, this, &SurfacePanel::setTranslucent);

    scene_ = new DeckScene(context, this);
    view_ = new DeckSceneView(scene_, this);
    if (!canKey)
        view_->setFocusPolicy(Qt::NoFocus);
    view_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setGeometry(contentRect);
}

SurfacePanel::~SurfacePanel() = default;

void SurfacePanel::setLevel(Level level)
{
    level_ = level;
    if (isVisible())
        applyWindowStates();
}

void SurfacePanel::setBehaviour(Behaviour behaviour)
{
    behaviour_ = behaviour;
    if (isVisible())
        applyWindowStates();
}

void SurfacePanel::applyWindowStates()
{
    platform::WindowLevels& levels = platform::service<platform::WindowLevels>();
    const quint64 window = quint64(winId());
    const auto level = level_ == Level::normal ? platform::WindowLevels::Level::desktop
                                               : platform::WindowLevels::Level::floating;
    // The window manager has one request for both: every desktop, and off the taskbar and pager.
    if (behaviour_.allSpaces || behaviour_.ignoresCycle)
        levels.setDeskAccessory(window, level);
    else if (level_ != Level::normal)
        levels.setLevel(window, level);
}

void SurfacePanel::setClickThrough(bool through)
{
    // On the native window: changing the widget's flags would re-create it.
    winId();
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, through);
}

void SurfacePanel::warmPointer()
{
    winId();
    if (QWindow* window = windowHandle()) {
        window->setCursor(Qt::ArrowCursor);
        window->unsetCursor();
    }
}

void SurfacePanel::warmPaint()
{
    // Laid out as it will be shown: before its first show the view still has its first size.
    if (layout())
        layout()->activate();
    QWidget* viewport = view_->viewport();
    const qreal ratio = devicePixelRatioF();
    QImage canvas((QSizeF(viewport->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return;
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // In the viewport's own points, so that faces are drawn (and kept) at the screen's ratio.
    view_->render(&painter, QRectF(QPointF(), viewport->size()), viewport->rect());
    painter.end();
    canvas = QImage();
    platform::releaseFreedMemorySoon();
}

bool SurfacePanel::isClickThrough() const
{
    const QWindow* window = windowHandle();
    return window && window->flags().testFlag(Qt::WindowTransparentForInput);
}

void SurfacePanel::setShape(const QPainterPath& shape)
{
    shape_ = shape;
    updateMask();
    update();
}

void SurfacePanel::setTranslucent(bool translucent)
{
    if (translucent == translucent_)
        return;
    translucent_ = translucent;
    updateMask();
    // Pictures kept of glass and plates hold the other form.
    for (QGraphicsItem* item : scene_->items()) {
        if (item->cacheMode() != QGraphicsItem::NoCache)
            item->update();
    }
    update();
    view_->viewport()->update();
    emit translucencyChanged(translucent);
}

void SurfacePanel::updateMask()
{
    if (translucent_ || shape_.isEmpty()) {
        clearMask();
        return;
    }
    setMask(QRegion(shape_.toFillPolygon().toPolygon()));
}

void SurfacePanel::setFrame(const QRectF& frame)
{
    setGeometry(ScreenSpace::toQt(frame));
}

QRectF SurfacePanel::frame() const
{
    return ScreenSpace::fromQt(geometry());
}

void SurfacePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWindowStates();
    if (level_ == Level::popUpMenu)
        raise();
    emit shown();
}

void SurfacePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void SurfacePanel::paintEvent(QPaintEvent*)
{
    if (translucent_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), fallbackColor);
}

void SurfacePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void SurfacePanel::refreshPointer()
{
    QWidget* viewport = view_->viewport();
    const QPoint local = viewport->mapFromGlobal(QCursor::pos());
    if (viewport->rect().contains(local)) {
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(viewport->mapToGlobal(local)), Qt::NoButton,
                         QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(viewport, &move);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(viewport, &leave);
    }
}

bool SurfacePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The scene learns of hovers from moves only, and the toolkit drops a move to the spot where
    // the last one was: a pointer that left and came back to that very point (a surface that
    // shrank back under it, or an exact return) would enter the window without hovering what it
    // is on. Give the scene that move, once the enter has been handled.
    if (watched == view_->viewport() && event->type() == QEvent::Enter) {
        QPointer<SurfacePanel> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->refreshPointer();
            },
            Qt::QueuedConnection);
    }
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonPress && onBareScrollClick_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && isScrollBackground(view_->itemAt(mouse->position().toPoint()))) {
            const auto onClick = onBareScrollClick_;
            onClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
