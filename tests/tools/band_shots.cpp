// Shows a full band strip (default band, then every module) and a compact band of each surface
// kind in one window on a dark backdrop, for screenshots. Quits after the given seconds (5);
// with a second argument, first saves a grab of the screen's top-left corner there.
#include "band/AccessoryBandView.h"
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
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    DeckSettings& settings = DeckSettings::shared();
    settings.setShowBand(true);

    AccessoryBandView::Engines none;
    none.startClock = [] {};
    none.refreshMicMute = [] {};
    none.sync = [](const QList<BandModule>&) {};
    none.stopAll = [] {};

    auto* scene = new DeckScene;
    scene->addRect(QRectF(0, 0, 760, 330), Qt::NoPen, QColor(28, 30, 38));
    settings.setBandModules(DeckSettings::defaultBandModules());
    auto* first = new AccessoryBandView(332, none, &StyleCoordinator::shared());
    scene->addItem(first);
    first->setPos(20, 20);
    // The first strip keeps its cells; the next ones rebuild on every change of the list.
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, first, nullptr);
    settings.setBandModules({BandModule::nextMeeting, BandModule::dateTime, BandModule::keepAwake,
                             BandModule::darkMode, BandModule::messages, BandModule::focus, BandModule::cpuLoad,
                             BandModule::weather});
    auto* second = new AccessoryBandView(512, none, &StyleCoordinator::shared());
    scene->addItem(second);
    second->setPos(20, 80);
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, second, nullptr);
    settings.setBandModules({});
    auto* empty = new AccessoryBandView(332, none, &StyleCoordinator::shared());
    scene->addItem(empty);
    empty->setPos(400, 20);
    QObject::disconnect(&settings, &DeckSettings::bandModulesChanged, empty, nullptr);

    settings.setBandModules({BandModule::micMute, BandModule::volumeDown, BandModule::volumeUp, BandModule::nextMeeting,
                             BandModule::keepAwake, BandModule::trash});
    CompactBand::Params fan;
    fan.buttonSide = 30;
    fan.floating = true;
    auto* fanBand = new CompactBand(fan);
    scene->addItem(fanBand);
    fanBand->setPos(20, 150);
    CompactBand::Params orbit;
    orbit.buttonSide = 26;
    orbit.stacked = true;
    orbit.pillWidth = 170;
    auto* orbitBand = new CompactBand(orbit);
    scene->addItem(orbitBand);
    orbitBand->setPos(20, 210);
    CompactBand::Params rail;
    rail.buttonSide = 26;
    rail.maxButtons = 4;
    rail.lanes = 2;
    rail.axis = CompactBandLayout::Axis::vertical;
    auto* railBand = new CompactBand(rail);
    scene->addItem(railBand);
    railBand->setPos(400, 150);
    rail.axis = CompactBandLayout::Axis::horizontal;
    auto* bottomRail = new CompactBand(rail);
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
