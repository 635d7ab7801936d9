// The deck file with a 100-page deck and 200 custom icons (512 x 512 PNGs): export, import's
// read and its main-thread apply (vetting and storing every icon), and sync: the main-thread
// part of a check that finds nothing changed, one send and one apply.
#include "Bench.h"

#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "platform/fake/FakeUserDefaults.h"
#include "sync/CloudDeck.h"
#include "sync/DeckTransfer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Times a deck's way out to a file and back, then the same deck's way through CloudDeck, all
// inside one temporary directory with fake services. The steps build on each other: the icons are
// written and the deck put in the store, the export makes the file that the import reads, and the
// sync part works on the deck the import left in the store. CloudDeck reports back through the
// event loop, so the sync steps run a local loop until its signal or callback arrives. Worker and
// pending save are finished before the figures are returned.
constexpr int kPages = 100;
constexpr int kIcons = 200;

// Draws a pattern that differs for each n below 256, so no two of the icons are the same picture.
// The top left pixel shows it: it is (n, 3n & 255, n), which for n = 100 gives (100, 44, 100).
QByteArray iconPng(int n)
{
    QImage image(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 512; ++x)
            line[x] = qRgb((x + n) & 255, (y + 3 * n) & 255, ((x ^ y) + n) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "png");
    return bytes;
}

Pages deck()
{
    Pages pages;
    int n = 0;
    for (int p = 0; p < kPages; ++p) {
        Page page;
        for (int s = 0; s < 9; ++s, ++n) {
            const QString k = QString::number(n);
            // Even numbers below 400 get an icon, numbered by half their value, so tile 0 uses
            // icon-0 and tile 398 uses icon-199. Each icon is used exactly once, and the names
            // must match the files transferFigures() writes. The other 700 of the 900 tiles are
            // snippets.
            if (n < kIcons * 2 && n % 2 == 0)
                page.append(Tile("Icon " + k, TileIcon::custom("icon-" + QString::number(n / 2) + ".png"), TileAction::openURL("https://example.com/" + k)));
            else
                page.append(Tile({}, TileIcon::automatic(), TileAction::snippet("Snippet " + k)));
        }
        pages.append(page);
    }
    return pages;
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Returns on the reconciled signal or after 30 seconds, whichever comes first, without telling
// which; a figure near 30,000 ms means the signal did not come. The callers start check() before
// this connects, so the signal has to arrive later, from the event loop.
void waitFor(CloudDeck& cloud)
{
    QEventLoop loop;
    QObject::connect(&cloud, &CloudDeck::reconciled, &loop, &QEventLoop::quit);
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList transferFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path() + "/data"));
    auto defaults = std::make_unique<platform::FakeUserDefaults>();
    // The raw pointer is taken before ownership moves to the service registry. It lets the sync
    // part set stored values directly, and is good only while this service stays installed.
    auto* values = defaults.get();
    platform::installService<platform::UserDefaults>(std::move(defaults));
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    const QString root = dir.path() + "/drive";
    QDir().mkpath(root);
    platform::installService<platform::SyncedFolder>(std::make_unique<platform::FakeSyncedFolder>(root));
    platform::installService<platform::WakeNotifier>(std::make_unique<platform::FakeWakeNotifier>());

    TileStore& store = TileStore::shared();
    QDir().mkpath(TileStore::iconsDir());
    for (int i = 0; i < kIcons; ++i) {
        QFile out(TileStore::iconsDir() + "/icon-" + QString::number(i) + ".png");
        out.open(QIODevice::WriteOnly);
        out.write(iconPng(i));
    }
    store.replace(deck(), {});

    const QString path = dir.path() + "/deck.pallavoro";
    QElapsedTimer timer;
    timer.start();
    DeckTransfer::exportTo(path);
    const double exportMs = elapsedMs(timer);
    const qint64 size = QFileInfo(path).size();

    // The export is done by now. Emptying the directory means none of the 200 icon files is left
    // on disk when the import stores its own.
    QDir(TileStore::iconsDir()).removeRecursively();
    QDir().mkpath(TileStore::iconsDir());
    timer.restart();
    const auto prepared = DeckTransfer::read(path);
    const double readMs = elapsedMs(timer);
    if (!prepared)
        qFatal("the exported deck did not read back");
    timer.restart();
    // storeIcons() returns the pages that applyStored() then takes, so the two calls have to stay
    // in this order; they are timed apart to separate the icon work from the replacing of the
    // deck.
    const Pages stored = DeckTransfer::storeIcons(prepared->deck);
    const double storeMs = elapsedMs(timer);
    timer.restart();
    DeckTransfer::applyStored(prepared->deck, stored);
    const double applyMs = elapsedMs(timer);

    // Sync: send once (file missing), then checks that find the same deck.
    values->values.insert("cloudDeck", true);
    CloudDeck::Config config;
    config.localIsReal = true;
    CloudDeck cloud(config);
    timer.restart();
    cloud.check();
    waitFor(cloud);
    const double sendMs = elapsedMs(timer);
    cloud.check();
    waitFor(cloud);  // reads our own file once

    // A remote with the deck's own fingerprint and no file, so that reconcile() is timed on the
    // case where both sides agree.
    CloudRemote same;
    same.kind = CloudRemote::Kind::deck;
    same.fingerprint = cloud.localFingerprint();
    const double reconcileMs = bench::medianMs(50, [&] { cloud.reconcile(same, [] {}); });
    const double cycleMs = bench::medianMs(10, [&] {
        cloud.check();
        waitFor(cloud);
    });

    DeckTransfer::DeckFile other = DeckTransfer::snapshot(deck(), {}, 3, 3);
    // Dated a day ahead, so the remote deck is newer than anything this run has written.
    other.exportedAt = QDateTime::currentDateTimeUtc().addDays(1);
    // The recorded fingerprint now equals the local deck's, while the remote one below is
    // "changed", so only the remote side differs from the record.
    values->values.insert("cloudDeckFingerprint", cloud.localFingerprint());
    CloudRemote changed;
    changed.kind = CloudRemote::Kind::deck;
    changed.file = other;
    changed.fingerprint = "changed";
    QEventLoop applied;
    timer.restart();
    // The callback has to come from the running loop: quit() has no effect before exec() has
    // started, and this wait has no timeout.
    cloud.reconcile(changed, [&] { applied.quit(); });
    applied.exec();
    const double syncApplyMs = elapsedMs(timer);
    cloud.turnOff();
    cloud.waitForWorker();
    // Pending changes are written while the temporary directory still exists; it is removed when
    // this function returns.
    store.flushPendingSave();

    return {
        QStringLiteral("deck of %1 pages, %2 custom icons of 512 x 512; file %3 KiB").arg(kPages).arg(kIcons).arg(size / 1024),
        QStringLiteral("export (snapshot, encode, atomic write) %1 ms").arg(exportMs, 0, 'f', 1),
        QStringLiteral("import read (read, decode, count) %1 ms").arg(readMs, 0, 'f', 1),
        QStringLiteral("import: vet and store every icon (pool) %1 ms").arg(storeMs, 0, 'f', 1),
        QStringLiteral("import: replace the deck %1 ms").arg(applyMs, 0, 'f', 1),
        QStringLiteral("sync check finding no change, main-thread reconcile %1").arg(bench::againstTarget(reconcileMs, 1.0)),
        QStringLiteral("sync check finding no change, whole cycle with the file read %1 ms").arg(cycleMs, 0, 'f', 2),
        QStringLiteral("sync send (snapshot and write, worker) %1 ms").arg(sendMs, 0, 'f', 1),
        QStringLiteral("sync apply (icons on the worker, then the replace) %1 ms").arg(syncApplyMs, 0, 'f', 1),
    };
}

const bench::Registrar registrar("decktransfer", transferFigures);

}  // namespace
