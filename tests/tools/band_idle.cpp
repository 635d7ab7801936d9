// The band at rest: a strip of the default band, then one of every module, each shown for the
// given seconds (60) with its real engines; prints the process's CPU time and the timer
// events it handled per second. Run inside the desktop session.
#include "band/AccessoryBandView.h"
#include "band/BandEngines.h"
#include "band/BandLayout.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>

namespace {

// Installed on the application object, so it sees the events of the objects in the main thread. It
// returns false to let each event go on to its receiver.
struct TimerCounter : QObject {
    qint64 count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

// Adds user and system time of the whole process, with all its threads. Seconds and microseconds
// are joined: 2 s and 500000 µs give 2.5.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The modules are set before the strip is built from them. CPU time and timer count are taken as
// differences over the measured stretch, so start-up and an earlier phase don't count.
void phase(const QString& name, const QList<BandModule>& modules, double width, int seconds, TimerCounter& timers)
{
    DeckSettings::shared().setBandModules(modules);
    DeckScene scene;
    auto* strip = new AccessoryBandView(width);
    scene.addItem(strip);
    DeckSceneView view(&scene);
    view.resize(int(width), 44);
    view.show();
    // Let the first reads settle before measuring.
    const auto runFor = [](int ms) {
        // A nested event loop keeps timers and painting going during the wait. A sleep would stop
        // the very work to be measured.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(3000);
    const double cpu0 = cpuSeconds();
    const qint64 timers0 = timers.count;
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    // Divides by the time that really passed, as the loop may run over: 0.6 s of CPU in 60 s
    // prints as 1.000 %.
    const double elapsed = double(wall.elapsed()) / 1000;
    const double cpu = cpuSeconds() - cpu0;
    QTextStream(stdout) << QStringLiteral("band idle, %1: CPU %2 % of a core, %3 timer events/s over %4 s\n")
                               .arg(name)
                               .arg(cpu / elapsed * 100, 0, 'f', 3)
                               .arg(double(timers.count - timers0) / elapsed, 0, 'f', 2)
                               .arg(elapsed, 0, 'f', 0);
    // A deleted item leaves its scene by itself, so the scene doesn't delete it again when it
    // goes.
    delete strip;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    TimerCounter timers;
    app.installEventFilter(&timers);
    DeckSettings::shared().setShowBand(true);
    const QList<BandModule> saved = DeckSettings::shared().bandModules();
    phase(QStringLiteral("default band"), DeckSettings::defaultBandModules(), 332, seconds, timers);
    const double wide = BandLayout::usedUnits(BandModules::allCases()) * 60 - 6 - 2 * DeckSettings::shared().tilePadding();
    phase(QStringLiteral("every module"), BandModules::allCases(), wide, seconds, timers);
    // Puts back the list that the two phases replaced in the shared settings.
    DeckSettings::shared().setBandModules(saved);
    BandEngines::stopAll();
    return 0;
}
