/*
 * Turns dropped URLs into either a shortcut run or a new action stored in a tile slot. handle()
 * reads the slot's tile on the main thread and picks the path. For a store, the first file goes to
 * a pool thread, where actionFor() inspects it, and store() is then queued back to the
 * application's thread. The shortcut path queues its work too, so a true result means the drop was
 * taken, not that anything has happened yet.
 */
#include "deck/TileDrop.h"

#include "actions/ActionRunner.h"
#include "deck/EditModeState.h"
#include "deck/TileActivation.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/Sounds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace TileDrop {
namespace {

// Puts the new action into the slot as the drop asked: appended to a folder on the page, else
// replacing the slot's tile (keeping its id). Main thread.
void store(const TileAction& action, const TileAddress& address)
{
    // The slot is read again here because it may have changed while the file was being inspected.
    TileStore& tiles = TileStore::shared();
    Tile tile = tiles.tile(address);
    if (tile.isFolder() && !address.child) {
        const auto& settings = DeckSettings::shared();
        const int count = int(tile.action->tiles.size());
        // A folder holds at most one grid of tiles: with 5 columns and 3 rows, a sixteenth drop
        // beeps and stores nothing.
        if (count >= settings.gridColumns() * settings.gridRows()) {
            platform::service<platform::Sounds>().beep();
            return;
        }
        // The count doubles as the new child's index, one past the last: with 3 children (0 to 2)
        // the tile goes to 3.
        tiles.set(Tile(QString(), TileIcon::automatic(), action), TileAddress{address.page, address.index, count});
        return;
    }
    tile.action = action;
    tile.label.clear();
    tile.icon = TileIcon::automatic();
    tiles.set(tile, address);
}

}  // namespace

bool accepts(const QMimeData* data)
{
    return data && data->hasFormat(fileListType);
}

std::optional<QUrl> fileURL(const QUrl& item)
{
    if (item.isValid() && item.isLocalFile() && !item.toLocalFile().isEmpty())
        return item;
    return std::nullopt;
}

TileAction actionFor(const QUrl& file)
{
    const QString path = file.toLocalFile();
    if (path.endsWith(QLatin1String(".desktop")))
        return TileAction::launchApp(path);
    // A directory's execute bit only means it can be entered, so isFile() is needed to have
    // directories opened rather than launched.
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return TileAction::launchApp(path);
    return TileAction::openFile(path);
}

bool handle(const QMimeData* data, const TileAddress& address)
{
    // Data of another type becomes an empty list, for which both paths return false.
    return handle(accepts(data) ? data->urls() : QList<QUrl>{}, address);
}

bool handle(const QList<QUrl>& items, const TileAddress& address)
{
    const Tile tile = TileStore::shared().tile(address);
    if (tile.action && tile.action->kind == TileAction::Kind::runShortcut && !EditModeState::shared().isEditing())
        return runShortcut(tile.action->name, items);
    if (items.isEmpty())
        return false;
    // Only the first item counts; the others are ignored.
    const std::optional<QUrl> file = fileURL(items.first());
    if (!file)
        return true;
    QObject* mainContext = QCoreApplication::instance();
    (void)QtConcurrent::run([file = *file, address, context = QPointer<QObject>(mainContext)] {
        const TileAction action = actionFor(file);
        if (!context)
            return;
        QMetaObject::invokeMethod(context, [action, address] { store(action, address); }, Qt::QueuedConnection);
    });
    return true;
}

bool runShortcut(const QString& name, const QList<QUrl>& items)
{
    if (items.isEmpty())
        return false;
    QList<QUrl> files;
    for (const QUrl& item : items) {
        if (const auto file = fileURL(item))
            files.append(*file);
    }
    // On a later turn, as the items of an outside drop are collected after it returned.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [name, files] {
            if (files.isEmpty())
                return;
            TileActivation::playClickSound();
            ActionRunner::runShortcut(name, files);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace TileDrop
