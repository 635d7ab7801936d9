// Shows the desktop panel in the list style with a three-page deck and saves a picture of it
// in each of its states (rest, hovered row, folder open, long page scrolled, empty page, then
// the grid style again) into the folder given, summoned above a window; with a second
// argument, without that window.
#include "app/DesktopPanelController.h"
#include "app/HookWiring.h"
#include "deck/DeckView.h"
#include "deck/FolderState.h"
#include "deck/PanelRootView.h"
#include "editor/SymbolCatalog.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "styles/ListRows.h"
#include "styles/ListStyleView.h"
#include "styles/StyleCoordinator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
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
        area = window->frameGeometry().adjusted(-40, -30, 20, 20).intersected(screen->geometry());
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

ListStyleView* list()
{
    auto* root = qobject_cast<PanelRootView*>(DesktopPanelController::shared().window()->findChild<PanelRootView*>());
    return root && root->deck() ? qobject_cast<ListStyleView*>(root->deck()->list()) : nullptr;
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
    store.setPageNames({QStringLiteral("Daily"), std::nullopt, std::nullopt});
    store.setPages({pageOf({app("Mail"), app("Browser"), Tile("Work", TileIcon::automatic(), TileAction::folder(children)),
                           app("Music"), Tile(), Tile("A very long name for a tile that does not fit", TileIcon::automatic(),
                                                      TileAction::openURL(QStringLiteral("https://example.org")))}),
                    pageOf({app("Chat")}), pageOf({})});
    store.setCurrentPage(0);

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other window"));
    other.setStyleSheet(QStringLiteral("background: #3a6ea5;"));
    other.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(200, 150, -60, -60));
    // A second argument leaves the panel alone on the desktop.
    if (argc <= 2)
        other.show();
    wait(300);

    HookWiring::install();
    StyleCoordinator& styles = StyleCoordinator::shared();
    styles.appendAvailableStyle(DeckStyle::list);
    DesktopPanelController::shared().connectStyleCoordinator(styles);
    DesktopPanelController& panel = DesktopPanelController::shared();
    panel.showPanel();
    styles.apply(DeckStyle::list);
    // Summoned once the restyled panel is up, so the list shows above the window behind it.
    wait(300);
    panel.beginSummon(false);
    shoot(folder, QStringLiteral("list-rest"));
    if (ListStyleView* view = list()) {
        if (auto* row = qobject_cast<ListRow*>(view->rowFor(view->shownLines().value(1).entry.id())))
            row->setHovering(true);
    }
    shoot(folder, QStringLiteral("list-hover"));
    FolderState::shared().open(TileAddress{0, 2, std::nullopt}, FolderHost::deck);
    shoot(folder, QStringLiteral("list-folder"));
    FolderState::shared().close();

    QList<Tile> many;
    for (int i = 0; i < 8; ++i)
        many.append(app(QStringLiteral("App %1").arg(i + 1)));
    many.append(Tile("Tools", TileIcon::automatic(), TileAction::folder(children + children)));
    auto pages = store.pages();
    pages[1] = many;
    store.setPages(pages);
    store.setCurrentPage(1);
    FolderState::shared().open(TileAddress{1, 8, std::nullopt}, FolderHost::deck);
    shoot(folder, QStringLiteral("list-scrolled"));
    FolderState::shared().close();
    store.setCurrentPage(2);
    shoot(folder, QStringLiteral("list-empty"));
    styles.apply(DeckStyle::grid);
    // The change of style puts the panel back at rest, below the window: bring it forward.
    panel.beginSummon(false);
    shoot(folder, QStringLiteral("grid-back"));
    store.flushPendingSave();
    return 0;
}
