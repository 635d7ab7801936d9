#include "editor/EditorWindowController.h"

#include "editor/EditorWindow.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/TitledWindows.h"

#include <QPointer>
#include <QWindow>

namespace {

QPointer<EditorWindow>& current()
{
    static QPointer<EditorWindow> window;
    return window;
}

}  // namespace

EditorWindowController::Opener& EditorWindowController::opener()
{
    static Opener current;
    return current;
}

void EditorWindowController::setOpener(Opener opener)
{
    EditorWindowController::opener() = std::move(opener);
}

EditorWindow* EditorWindowController::window()
{
    return current().data();
}

bool EditorWindowController::isOpen()
{
    const EditorWindow* window = current().data();
    return window && (window->isVisible() || window->isMinimized());
}

void EditorWindowController::dismiss()
{
    if (EditorWindow* window = current().data()) {
        current() = nullptr;
        window->state().close();
        window->hide();
        window->deleteLater();
    }
}

QString EditorWindowController::title(const TileAddress& address)
{
    const TileStore& store = TileStore::shared();
    return EditorState::title(address, store.pageNames(), store.tile(address.page, address.index));
}

void EditorWindowController::show(const TileAddress& address)
{
    // Editing a tile is what the first-run note asks for.
    StarterHint::dismiss();
    if (const Opener& open = opener()) {
        open(address);
        return;
    }
    dismiss();

    auto* window = new EditorWindow(address);
    current() = window;
    // Made once: the title does not follow later changes of the deck.
    window->setWindowTitle(title(address));
    QObject::connect(window, &EditorWindow::finished, window, [window] {
        if (current() == window)
            dismiss();
    });
    platform::centreOnScreen(window);
    window->show();
    window->raise();
    // The activation carries the time of the user's click, so the window manager lets it in front.
    window->activateWindow();
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
}
