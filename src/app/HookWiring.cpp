#include "app/HookWiring.h"

#include "app/DesktopPanelController.h"
#include "deck/PanelWindow.h"
#include "deck/TileActivation.h"
#include "editor/EditorWindowController.h"

namespace HookWiring {

void install()
{
    PanelWindow::Hooks panel;
    panel.window = []() -> QWidget* { return DesktopPanelController::shared().window(); };
    panel.expandedSize = [] { return DesktopPanelController::shared().expandedSize(); };
    panel.saveExpandedFrame = [] { DesktopPanelController::shared().saveExpandedFrame(); };
    PanelWindow::install(std::move(panel));

    TileActivation::setEditorOpener([](const TileAddress& address) { EditorWindowController::show(address); });
}

}  // namespace HookWiring
