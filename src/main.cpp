#include "actions/DeckHotKeys.h"
#include "actions/NowPlayingModel.h"
#include "actions/TileStateProvider.h"
#include "actions/WindowSnap.h"
#include "app/DesktopPanelController.h"
#include "band/AccessoryBandView.h"
#include "band/BandEngines.h"
#include "deck/ChameleonEngine.h"
#include "deck/DealEngine.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/QuitSignals.h"
#include "styles/StyleCoordinator.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    // The deck relies on X11 services (global keys, other applications' windows); under
    // Wayland it runs on XWayland unless the user asked for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallavoro"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::quitOnTerminationSignals();

    // The services that exist so far, in launch order; the deck's windows join them later.
    TileStore::shared();

    // The desktop deck: dealt in at launch, shown in its place, reached by the style
    // coordinator's summon and dismiss.
    DealEngine::shared().arrive();
    DesktopPanelController::connectStyleCoordinator(StyleCoordinator::shared());
    AccessoryBandView::installInDeck();
    DesktopPanelController::shared().showPanel();

    DeckHotKeys::registerAll();
    BandEngines::installHooks(StyleCoordinator::shared());
    StyleCoordinator::shared().start();
    DeckHotKeys::startPopOutTriggers();
    if (DeckSettings::shared().chameleonGlass())
        ChameleonEngine::shared().start();
    NowPlayingModel::shared().start();
    TileStateProvider::shared().start();
    WindowSnap::startTrackingFrontmost();
    QTimer::singleShot(2000, &app, [] { TileStore::shared().fetchAllMissingPlaylistArtwork(); });

    return QApplication::exec();
}
