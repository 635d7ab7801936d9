// Shows a full band strip (default band, then every module) and a compact band of each surface
// kind in one window on a dark backdrop, for screenshots. Quits after the given seconds (5);
// with a second argument, first saves a grab of the screen's top-left corner there. The
// switches are shown on: a muted microphone, dark mode, unread messages. A third argument
// "panel" shows the desktop panel with its strip instead.
#include "app/DesktopPanelController.h"
#include "band/AccessoryBandView.h"
#include "deck/DeckView.h"
#include "band/DarkModeEngine.h"
#include "band/MessagesEngine.h"
#include "band/MicMuteEngine.h"
#include "editor/SymbolCatalog.h"
#include "platform/Services.h"
#include "platform/fake/FakeMicrophone.h"
#include "platform/fake/FakeSystemControls.h"
#include "band/CompactBand.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "styles/StyleCoordinator.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QGraphicsRectItem>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    DeckSettings& settings = DeckSettings::shared();
    settings.setShowBand(true);
    auto mic = std::make_unique<platform::FakeMicrophone>();
    platform::FakeMicrophone::Device device;
    device.muted = true;
    mic->set(device);
    platform::installService<platform::Microphone>(std::move(mic));
    auto controls = std::make_unique<platform::FakeSystemControls>();
    controls->darkMode = true;
    platform::installService<platform::SystemControls>(std::move(controls));
    MicMuteEngine::shared().refresh();
    DarkModeEngine::shared().refresh();
    MessagesEngine::shared().apply({MessagesReader::Outcome::Kind::count, 3});

    AccessoryBandView::Engines none;
    none.startClock = [] {};
    none.refreshMicMute = [] {};
    none.sync = [](const QList<BandModule>&) {};
    none.stopAll = [] {};

    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("panel")) {
        settings.setBandModules(DeckSettings::defaultBandModules());
        AccessoryBandView::installInDeck();
        DesktopPanelController::shared().setMeasure(&AccessoryBandView::panelSize);
        DesktopPanelController::shared().showPanel();
        const QString path = QString::fromLocal8Bit(argv[2]);
        QTimer::singleShot(2500, &app, [path] { QGuiApplication::primaryScreen()->grabWindow(0).save(path); });
        QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
        return app.exec();
    }

    auto* scene = new DeckScene;
    scene->addRect(QRectF(0, 0, 760, 330), Qt::NoPen, QColor(28, 30, 38));
    settings.setBandModules(DeckSettings::defaultBandModules());
    auto* first = new AccessoryBandView(332, none, &StyleCoordinator::shared());
    scene->addItem(first);
    first->setPos(20, 20);
    // The first strip keeps its cells; the next ones rebuild on every change of the list.
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, first, nullptr);
    settings.setBandModules({BandModule::nextMeeting, BandModule::network, BandModule::darkMode,
                             BandModule::messages, BandModule::wifi, BandModule::dayProgress});
    auto* second = new AccessoryBandView(512, none, &StyleCoordinator::shared());
    scene->addItem(second);
    second->setPos(20, 80);
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, second, nullptr);
    settings.setBandModules({BandModule::cpuLoad, BandModule::driveSpace, BandModule::uptime, BandModule::countdown});
    auto* third = new AccessoryBandView(332, none, &StyleCoordinator::shared());
    scene->addItem(third);
    third->setPos(400, 20);
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, third, nullptr);

    settings.setBandModules({BandModule::micMute, BandModule::volumeDown, BandModule::volumeUp, BandModule::nextMeeting,
                             BandModule::keepAwake, BandModule::trash});
    auto* fanBand = new CompactBand(CompactBandLayout::fan());
    scene->addItem(fanBand);
    fanBand->setPos(20, 150);
    auto* orbitBand = new CompactBand(CompactBandLayout::orbit(1));
    scene->addItem(orbitBand);
    orbitBand->setPos(20, 210);
    auto* railBand = new CompactBand(CompactBandLayout::rail(true));
    scene->addItem(railBand);
    railBand->setPos(400, 150);
    auto* bottomRail = new CompactBand(CompactBandLayout::rail(false));
    scene->addItem(bottomRail);
    bottomRail->setPos(480, 150);

    DeckSceneView view(scene);
    view.resize(760, 330);
    view.move(0, 0);
    view.show();
    if (argc > 2) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        QTimer::singleShot(1500, &app, [path] {
            QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 760, 330).save(path);
        });
    }
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
