/*
 * Keeps one setup window behind a function-local pointer: show() fills it on the first call and
 * brings the same window forward afterwards.
 */
#include "band/FocusSetupWindowController.h"

#include "band/FocusEngine.h"
#include "band/FocusSetupView.h"
#include "platform/TitledWindows.h"

#include <QApplication>
#include <QWidget>

namespace FocusSetupWindowController {

namespace {
// Hands out a reference to the pointer, so show() can store the new window in it.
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
        platform::makeTitledClosable(window);
        window->setWindowTitle(QStringLiteral("Do Not Disturb Setup"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        platform::centreOnScreen(window);
    }
    window->show();
    // Needed on reuse, when the window may be open but behind others.
    window->raise();
    window->activateWindow();
}

QWidget* window()
{
    return holder();
}

}  // namespace FocusSetupWindowController
