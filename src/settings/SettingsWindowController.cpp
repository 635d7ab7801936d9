#include "settings/SettingsWindowController.h"

#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QPointer<QWidget>& instance()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

QWidget* SettingsWindowController::window() { return instance(); }

void SettingsWindowController::show()
{
    QPointer<QWidget>& window = instance();
    if (!window) {
        window = new QWidget;
        window->setWindowTitle(QStringLiteral("Settings"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(560, 420);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Asked from the tray or another start, the request carries no recent input of this
    // window; the window manager's activation request lets it through focus-stealing prevention.
    auto& windows = platform::service<platform::WindowSystem>();
    if (windows.isAvailable())
        windows.raise(quint64(window->winId()));
}
