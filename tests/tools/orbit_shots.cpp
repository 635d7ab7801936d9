// Opens the orbit around the pointer over another window, hovers a tile so that its name
// bubble shows, and saves a picture of the screen as FOLDER/orbit.png (orbit-opaque.png
// without a compositor). Then the large size with a folder open: orbit-folder*.png.
#include "deck/FolderState.h"
#include "editor/SymbolCatalog.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"
#include "styles/OrbitController.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Waits by running a nested event loop instead of sleeping, so timers, paints and window system
// events are still handled while the time passes; a plain sleep would leave the windows undrawn.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Grabs the whole screen, so everything lying over or under the orbit is in the picture. The
// compositor is asked at each call, and its answer picks the file name's ending.
void save(const QString& folder, const QString& name)
{
    const bool compositor = platform::service<platform::WindowLevels>().hasCompositor();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString path = QDir(folder).filePath(name + (compositor ? ".png" : "-opaque.png"));
    shot.save(path);
    qInfo("saved %s (compositor: %s)", qPrintable(path), compositor ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, whose constructor loads the platform plugin; set later
    // it would have no effect.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();

    Page page;
    const char* symbols[] = {"globe", "envelope.fill", "music.note", "folder", "terminal", "calendar", "camera", "gearshape"};
    const char* colours[] = {"#3366FF", "#FF9500", "#FF2D55", "#34C759", "#5856D6", "#FF3B30"};
    for (int i = 0; i < 8; ++i) {
        // Slot 3 becomes a folder with a blank between its two tiles. The last picture opens it by
        // this index, so the two must change together.
        if (i == 3) {
            page.append(Tile(QStringLiteral("Games"), TileIcon::automatic(),
                             TileAction::folder({Tile("star", TileIcon::symbol("star.fill", "#FF9500"), TileAction::openURL("https://example.com")),
                                                 Tile(), Tile("moon", TileIcon::symbol("moon.fill", "#5856D6"), TileAction::openURL("https://example.com"))})));
            continue;
        }
        // Six colours serve eight slots: slot 6 wraps round to the first colour, slot 7 to the
        // second.
        page.append(Tile(QString::fromLatin1(symbols[i]), TileIcon::symbol(symbols[i], colours[i % 6]),
                         TileAction::openURL("https://example.com")));
    }
    // The blank makes nine tiles, which fill the 3 by 3 grid set next.
    page.append(Tile());
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(3);
    DeckSettings::shared().setOrbitSize(OrbitSize::medium);
    TileStore::shared().setPageNames({QStringLiteral("Work"), std::nullopt});
    TileStore::shared().setPages({page, {}});
    TileStore::shared().setCurrentPage(0);

    QWidget other;
    other.setWindowTitle("Other app");
    other.setStyleSheet("background: #6a8caf;");
    other.setGeometry(40, 40, 900, 700);
    other.show();
    wait(500);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The pointer is placed and given time to settle first, because the orbit opens where it is.
    QCursor::setPos(screen.center());
    wait(300);
    OrbitController& orbit = OrbitController::shared();
    orbit.show();
    wait(400);
    // The hover is reported by a direct call, so the pointer itself stays at the centre.
    orbit.slotHover(1, true);
    wait(400);
    save(folder, "orbit");

    orbit.hide();
    wait(300);
    DeckSettings::shared().setOrbitSize(OrbitSize::small);
    wait(100);
    // Leaves only 30 pixels to the left of the pointer and above it, to show the orbit where room
    // is short.
    QCursor::setPos(screen.topLeft() + QPoint(30, 30));
    wait(200);
    orbit.show();
    wait(400);
    orbit.slotHover(0, true);
    wait(400);
    save(folder, "orbit-corner");

    orbit.hide();
    wait(300);
    DeckSettings::shared().setOrbitSize(OrbitSize::large);
    QCursor::setPos(screen.center());
    wait(200);
    orbit.show();
    // Page 0, slot 3: the "Games" folder. It is opened once the orbit is up, and named as hosted
    // by it.
    FolderState::shared().open({0, 3, std::nullopt}, FolderHost::orbit);
    wait(500);
    save(folder, "orbit-folder");
    return 0;
}
