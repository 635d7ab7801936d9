// One machine of a sync test: its own data folder and settings, a synced folder shared with the
// other machine, and commands on standard input, one per line, each answered with one line:
//   edit <label>   puts an application tile labelled <label> in the first slot   -> "edited"
//   check          runs one sync cycle                                         -> "checked <status>"
//   label          the first slot's label                                      -> "label <label>"
//   backups        first labels of the backups, newest first                   -> "backups <a>,<b>,..."
// Timers are long: the test drives every cycle.
#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "platform/fake/FakeUserDefaults.h"
#include "sync/CloudDeck.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void reply(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: sync_peer <data folder> <synced folder>\n");
        return 2;
    }
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(args.at(1)));
    auto defaults = std::make_unique<platform::FakeUserDefaults>();
    defaults->values.insert(QStringLiteral("cloudDeck"), true);
    platform::installService<platform::UserDefaults>(std::move(defaults));
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::SyncedFolder>(std::make_unique<platform::FakeSyncedFolder>(args.at(2)));
    platform::installService<platform::WakeNotifier>(std::make_unique<platform::FakeWakeNotifier>());

    TileStore& store = TileStore::shared();
    CloudDeck::Config config;
    config.startDelayMs = 3'600'000;
    config.periodMs = 3'600'000;
    config.editDelayMs = 3'600'000;
    CloudDeck deck(config);
    deck.startIfOn();
    QObject::connect(&deck, &CloudDeck::reconciled, &app, [&] { reply(QStringLiteral("checked ") + deck.status()); });

    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        const QByteArray raw = in.readLine();
        if (raw.isEmpty()) {
            store.flushPendingSave();
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QStringLiteral("edit "))) {
            const QString label = line.mid(5);
            store.set(Tile(label, TileIcon::automatic(), TileAction::snippet(label)), 0, 0);
            store.flushPendingSave();
            reply(QStringLiteral("edited"));
        } else if (line == QStringLiteral("check")) {
            deck.check();
        } else if (line == QStringLiteral("label")) {
            reply(QStringLiteral("label ") + store.pages().at(0).at(0).label);
        } else if (line == QStringLiteral("backups")) {
            store.flushPendingSave();
            QStringList labels;
            for (const auto& entry : TileStore::availableBackups()) {
                QFile file(entry.path);
                file.open(QIODevice::ReadOnly);
                const auto contents = DeckFormat::readTilesFile(file.readAll());
                if (contents && !contents->pages.isEmpty() && !contents->pages.at(0).isEmpty())
                    labels.append(contents->pages.at(0).at(0).label);
            }
            reply(QStringLiteral("backups ") + labels.join(u','));
        }
    });
    return app.exec();
}
