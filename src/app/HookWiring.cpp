/*
 * Connects the deck's views to the controllers and commands behind them by handing over callbacks,
 * so the deck code needs no direct dependency on them. install must run before the deck relies on
 * these hooks; the panel's callbacks ask the shared controller each time and so follow a rebuilt
 * window.
 */
#include "app/HookWiring.h"

#include "app/DesktopPanelController.h"
#include "deck/DeckControls.h"
#include "deck/DeckView.h"
#include "deck/PanelWindow.h"
#include "deck/TileActivation.h"
#include "editor/EditorWindowController.h"
#include "styles/ListStyleView.h"
#include "sync/DeckCommands.h"

namespace HookWiring {

void install()
{
    PanelWindow::Hooks panel;
    panel.window = []() -> QWidget* { return DesktopPanelController::shared().window(); };
    panel.expandedSize = [] { return DesktopPanelController::shared().expandedSize(); };
    panel.saveExpandedFrame = [] { DesktopPanelController::shared().saveExpandedFrame(); };
    PanelWindow::install(std::move(panel));

    TileActivation::setEditorOpener([](const TileAddress& address) { EditorWindowController::show(address); });

    DeckView::ListSlot list;
    list.make = [](double width, int perPage, QGraphicsItem* parent,
                   std::function<void()> heightChanged) -> QGraphicsObject* {
        auto* view = new ListStyleView(width, perPage, parent);
        // The view is also the connection's context, so the callback is dropped together with the
        // view.
        QObject::connect(view, &ListStyleView::heightChanged, view, std::move(heightChanged));
        return view;
    };
    list.height = [](int pages, int perPage) { return ListStyleView::height(pages, perPage); };
    DeckView::setListSlot(std::move(list));

    PageDot::setRenamePage([](int index) { DeckCommands::renamePage(index); });
}

}  // namespace HookWiring
