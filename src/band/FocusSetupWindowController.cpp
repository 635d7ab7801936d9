#include "band/FocusSetupWindowController.h"

#include "band/FocusEngine.h"
#include "band/FocusSetupView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace FocusSetupWindowController {

namespace {
QWidget*& holder()
{
    static QWidget* window = nullptr;
    return window;
}
}  // namespace

void show()
{
    FocusEngine::shared().refreshShortcuts();
    QWidget*& window = holder();
    if (!window) {
        // Kept for the run: closing only hides it.
        window = new FocusSetupView(FocusEngine::shared());
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                               | Qt::CustomizeWindowHint);
        window->setWindowTitle(QStringLiteral("Do Not Disturb Setup"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* window()
{
    return holder();
}

}  // namespace FocusSetupWindowController
