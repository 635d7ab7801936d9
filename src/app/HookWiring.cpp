#include "app/HookWiring.h"

#include "app/DesktopPanelController.h"
#include "deck/PanelWindow.h"

namespace HookWiring {

void install()
{
    PanelWindow::Hooks panel;
    panel.window = []() -> QWidget* { return DesktopPanelController::shared().window(); };
    panel.expandedSize = [] { return DesktopPanelController::shared().expandedSize(); };
    panel.saveExpandedFrame = [] { DesktopPanelController::shared().saveExpandedFrame(); };
    PanelWindow::install(std::move(panel));
}

}  // namespace HookWiring
