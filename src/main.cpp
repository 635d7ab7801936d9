#include "actions/DeckHotKeys.h"
#include "actions/NowPlayingModel.h"
#include "actions/TileStateProvider.h"
#include "actions/WindowSnap.h"
#include "band/BandEngines.h"
#include "editor/SymbolCatalog.h"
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
    DeckHotKeys::registerAll();
    BandEngines::installHooks(StyleCoordinator::shared());
    StyleCoordinator::shared().start();
    DeckHotKeys::startPopOutTriggers();
    NowPlayingModel::shared().start();
    TileStateProvider::shared().start();
    WindowSnap::startTrackingFrontmost();
    SymbolCatalog::warmUp();
    QTimer::singleShot(2000, &app, [] { TileStore::shared().fetchAllMissingPlaylistArtwork(); });

    return QApplication::exec();
}
