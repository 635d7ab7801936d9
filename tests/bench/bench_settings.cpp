// The settings window with a 100-page deck: from show() to the first painted frame of each tab,
// the first show (which builds the window) and later ones.
#include "Bench.h"

#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeUserDefaults.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kRuns = 9;
constexpr double kTargetMs = 100.0;

// Notes the first paint of the watched widget after it was armed.
class PaintWatch : public QObject {
public:
    bool painted = false;
    // Only takes note and returns false, so the widget still gets its paint. The flag goes up just
    // before the painting, but the waiting loops look at it after processEvents has returned, when
    // that paint is done.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The clock covers show() itself as well as the wait. If no paint comes, the loop gives up and the
// result is about 5000 ms, not an error value.
double untilPainted(QWidget* page, const std::function<void()>& show)
{
    PaintWatch watch;
    page->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    show();
    while (!watch.painted && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    page->removeEventFilter(&watch);
    return ms;
}

QStringList settingsFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    PageNames names;
    // Pages 0, 3, 6 and so on up to 99 get a name, 34 in all; the others have none.
    for (int p = 0; p < kPages; ++p)
        names.append(p % 3 ? std::optional<QString>() : QStringLiteral("Page name %1").arg(p));
    TileStore::shared().replace(Pages(kPages, Page(9)), names);

    QStringList out;
    QElapsedTimer first;
    first.start();
    SettingsWindowController::show();
    // Asked for after show(), which builds the window on its first call. The clock was started
    // before that, so the building is counted.
    SettingsWindow* window = SettingsWindowController::window();
    {
        PaintWatch watch;
        window->page(0)->installEventFilter(&watch);
        while (!watch.painted && first.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        window->page(0)->removeEventFilter(&watch);
    }
    out << QStringLiteral("first show (builds the window) to the first frame: ")
               + bench::againstTarget(double(first.nsecsElapsed()) / 1e6, kTargetMs);

    // The order must follow the window's page indexes, since tab picks both the name and the page.
    const char* names_[] = {"General", "Style", "Appearance", "Layout", "Feedback"};
    for (int tab = 0; tab < 5; ++tab) {
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            window->hide();
            QApplication::processEvents();
            // The tab is chosen while the window is hidden and before the clock starts, so the
            // figure holds the show and the paint but not the switch.
            window->select(tab);
            times.push_back(untilPainted(window->page(tab), [] { SettingsWindowController::show(); }));
        }
        std::sort(times.begin(), times.end());
        // With nine sorted runs, index 4 is the median.
        out << QStringLiteral("later show, %1 tab, to the first frame: ").arg(QString::fromLatin1(names_[tab]))
                   + bench::againstTarget(times[times.size() / 2], kTargetMs);
    }
    window->hide();
    return out;
}

const bench::Registrar registrar("settings", settingsFigures);

}  // namespace
