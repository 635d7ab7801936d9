// Shows the desktop panel with a three-page deck and saves a picture of the screen in each of
// its states (rest, summoned over another window, editing, folder open, Now Playing toggled,
// chip) into the folder given.
#include "actions/NowPlayingModel.h"
#include "app/DesktopPanelController.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "editor/SymbolCatalog.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/usr/share/applications/%1.desktop").arg(label)));
}

Page pageOf(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

void shoot(const QString& folder, const QString& name)
{
    wait(900);
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->geometry();
    if (const QWidget* window = DesktopPanelController::shared().window())
        area = window->frameGeometry().adjusted(-60, -40, 20, 20).intersected(screen->geometry());
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);

    QList<Tile> children{app("files"), app("terminal"), app("editor")};
    TileStore& store = TileStore::shared();
    store.setPageNames({std::nullopt, std::nullopt, std::nullopt});
    store.setPages({pageOf({app("Mail"), app("Browser"), Tile("Work", TileIcon::automatic(), TileAction::folder(children)),
                           Tile("Music", TileIcon::automatic(), TileAction::nowPlaying()), Tile(), app("Notes")}),
                    pageOf({app("Chat")}), pageOf({})});
    store.setCurrentPage(0);

    // At rest the panel sits below every other window: it is shot alone on the desktop, then a
    // normal window comes over it, and summoning brings the panel above that window.
    DesktopPanelController& panel = DesktopPanelController::shared();
    panel.showPanel();
    shoot(folder, QStringLiteral("rest"));
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other window"));
    other.setStyleSheet(QStringLiteral("background: #3a6ea5;"));
    other.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(200, 150, -60, -60));
    other.show();
    wait(300);
    panel.beginSummon(false);
    shoot(folder, QStringLiteral("summoned"));
    EditModeState::shared().setIsEditing(true);
    shoot(folder, QStringLiteral("editing"));
    EditModeState::shared().setIsEditing(false);
    FolderState::shared().open(TileAddress{0, 2, std::nullopt}, FolderHost::deck);
    shoot(folder, QStringLiteral("folder"));
    FolderState::shared().close();
    NowPlayingModel::shared().setIsPlaying(true);
    shoot(folder, QStringLiteral("playing"));
    NowPlayingModel::shared().setIsPlaying(false);
    shoot(folder, QStringLiteral("paused"));
    panel.endSummon();
    other.hide();
    DeckSettings::shared().setIsCompact(true);
    panel.applyCompactChange();
    shoot(folder, QStringLiteral("chip"));
    DeckSettings::shared().setIsCompact(false);
    panel.applyCompactChange();
    store.flushPendingSave();
    return 0;
}
