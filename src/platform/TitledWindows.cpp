#include "platform/TitledWindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

// The frame of the last window the window manager framed: the best guess for the next one,
// whose own frame is not known before it is shown.
QMargins& lastFrame()
{
    static QMargins margins;
    return margins;
}

QMargins frameOf(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return lastFrame();
    const QMargins margins = handle->frameMargins();
    if (!margins.isNull())
        lastFrame() = margins;
    return margins;
}

void place(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = frameOf(window);
    QRect outer = QRect(QPoint(0, 0), window->size()).marginsAdded(frame);
    outer.moveCenter(screen->availableGeometry().center());
    // A window's position is its frame's, also before it is framed.
    window->move(outer.topLeft());
}

class Guard final : public QObject {
public:
    Guard(QWidget* window, bool centreOnExpose, bool keepFromMinimising)
        : QObject(window), centre_(centreOnExpose), restore_(keepFromMinimising)
    {
        window->installEventFilter(this);
    }
    void centreOnNextShow() { centre_ = true; }
    void keepFromMinimising() { restore_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(parent());
        if (watched != window) {
            // The native window: exposed once the window manager has framed and mapped it.
            if (centre_ && event->type() == QEvent::Expose && window->isVisible() &&
                !window->windowHandle()->frameMargins().isNull()) {
                centre_ = false;
                watched->removeEventFilter(this);
                place(window);
            }
            return false;
        }
        if (centre_ && event->type() == QEvent::Show && window->windowHandle()) {
            window->windowHandle()->installEventFilter(this);
        } else if (restore_ && event->type() == QEvent::WindowStateChange && window->isMinimized()) {
            QPointer<QWidget> guarded(window);
            QTimer::singleShot(0, this, [guarded] {
                if (guarded && guarded->isMinimized())
                    guarded->showNormal();
            });
        }
        return false;
    }

private:
    bool centre_;
    bool restore_;
};

Guard* guardOf(QWidget* window)
{
    // Guard has no meta-object of its own, so findChild would take any child for one.
    for (QObject* child : window->children()) {
        if (auto* guard = dynamic_cast<Guard*>(child))
            return guard;
    }
    return nullptr;
}

}  // namespace

void makeTitledClosable(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    if (Guard* guard = guardOf(window))
        guard->keepFromMinimising();
    else
        new Guard(window, false, true);
}

void centreOnScreen(QWidget* window)
{
    place(window);
    if (window->isVisible())
        return;
    if (Guard* guard = guardOf(window))
        guard->centreOnNextShow();
    else
        new Guard(window, true, false);
}

}  // namespace platform
