// The tile store with a 100-page deck: one save as the auto-save makes it (encode, back up the
// previous file, prune, atomic replace), and the start-up load of that deck.
#include "Bench.h"

#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Fake services over a temporary folder stand in for the real ones, so the store works on files of
// its own. storeFigures first fills a store and saves it once, then times repeated saves, each
// after a small change, and lets that store go. Only then does it time new stores that read the
// file back. The services must be installed before the first store is made and reset after the
// last is gone.
constexpr int kPages = 100;
constexpr int kSlots = 9;
constexpr int kRuns = 15;
constexpr double kTargetMs = 20.0;

Pages deck()
{
    Pages pages;
    int n = 0;
    for (int p = 0; p < kPages; ++p) {
        Page page;
        // n runs on across pages, so the five kinds shift from page to page. Where n % 5 is 4 the
        // slot is empty unless it is the page's first: slot 4 of page 0 (n = 4) is empty, while
        // slot 0 of page 1 (n = 9) is a folder. Over 900 slots that makes 20 folders and 160 empty
        // slots.
        for (int s = 0; s < kSlots; ++s, ++n) {
            const QString k = QString::number(n);
            switch (n % 5) {
            case 0:
                page.append(Tile({}, TileIcon::automatic(),
                                 TileAction::launchApp("/usr/share/applications/org.example.App" + k + ".desktop")));
                break;
            case 1:
                page.append(Tile("Site " + k, TileIcon::symbol("globe", "#3366FF"),
                                 TileAction::openURL("https://example.com/" + k)));
                break;
            case 2:
                page.append(Tile({}, TileIcon::custom("icon-" + k + ".png"), TileAction::snippet("Snippet " + k)));
                break;
            case 3:
                page.append(Tile({}, TileIcon::builder("#224466", "house"),
                                 TileAction::runScript("echo tile " + k, false)));
                break;
            default:
                page.append(s == 0 ? Tile("Folder " + k, TileIcon::automatic(),
                                          TileAction::folder({Tile({}, TileIcon::automatic(), TileAction::playPlaylist("Mix " + k))}))
                                   : Tile());
            }
        }
        pages.append(page);
    }
    return pages;
}

// For an even count this is the mean of the middle two. The list must not be empty, or the indexes
// would run outside it.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

QStringList storeFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());

    PageNames names;
    // Every third page, from page 0 on, has a name and the rest have none, so both cases are in
    // the file.
    for (int p = 0; p < kPages; ++p)
        names.append(p % 3 ? std::optional<QString>() : "Page " + QString::number(p));

    std::vector<double> saves;
    {
        TileStore store;
        store.replace(deck(), names);
        // This first save is not timed. It puts a file in place, so that the timed saves have a
        // previous one to back up.
        store.flushPendingSave();
        for (int i = 0; i < kRuns; ++i) {
            // A new name each time leaves the store with a change to save; page 1 starts without a
            // name.
            store.setPageName("Renamed " + QString::number(i), 1);
            // Every timed save makes its backup: clear the second's name the previous run took.
            for (const QString& name : QDir(TileStore::backupsDir()).entryList({"tiles-2*.json"}, QDir::Files))
                QFile::remove(TileStore::backupsDir() + '/' + name);
            QElapsedTimer timer;
            timer.start();
            store.flushPendingSave();
            saves.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const qint64 size = QFileInfo(TileStore::tilesFile()).size();

    int loadedPages = 0;
    // Each run makes a store and destroys it again, so both are in the figure. The page count is
    // kept to prove that the deck was really read.
    const double load = bench::medianMs(kRuns, [&] {
        TileStore store;
        loadedPages = int(store.pages().size());
    });
    if (loadedPages != kPages)
        qFatal("the store did not load the deck it saved");

    // Reset in the reverse of the order of installation, while the temporary folder still exists.
    platform::resetService<platform::FavoriteApps>();
    platform::resetService<platform::UserDefaults>();
    platform::resetService<platform::DataFolder>();
    return {
        QStringLiteral("deck of %1 pages x %2 slots; file %3 KiB; median of %4 runs").arg(kPages).arg(kSlots).arg(size / 1024).arg(kRuns),
        QStringLiteral("save (encode, back up, atomic write) %1").arg(bench::againstTarget(median(saves), kTargetMs)),
        QStringLiteral("start-up load %1").arg(bench::againstTarget(load, kTargetMs)),
    };
}

const bench::Registrar registrar("store", storeFigures);

}  // namespace
