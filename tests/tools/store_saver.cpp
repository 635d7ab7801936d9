// Drives the tile store's save path from a separate process, for tests that kill it.
//   store_saver loop <data folder>   loads the deck there, prints "ready <loaded>", then
//                                    renames the first page and saves, over and over
//   store_saver quit <data folder>   renames the first page to "quit" and quits at once,
//                                    well inside the auto-save's delay
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args.at(1) != QLatin1String("loop") && args.at(1) != QLatin1String("quit"))) {
        std::fprintf(stderr, "usage: store_saver loop|quit <data folder>\n");
        return 2;
    }
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(args.at(2)));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());

    TileStore store;
    if (args.at(1) == QLatin1String("quit")) {
        store.setPageName(QStringLiteral("quit"), 0);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }

    std::printf("ready %d\n", store.loadedFromDisk() ? 1 : 0);
    std::fflush(stdout);
    for (quint64 round = 0;; ++round) {
        store.setPageName(QStringLiteral("round %1").arg(round), 0);
        store.flushPendingSave();
    }
}
