// Shows a test surface (glass backdrop, twelve cells of which one is pressed and one under a file
// drag, page dots, a tip) over another window and saves a picture of the screen as
// FOLDER/surface.png. With or without a compositor, as the session has it.
#include "deck/DeckScene.h"
#include "deck/Materials.h"
#include "deck/TileHoverState.h"
#include "deck/TileMouseLayer.h"
#include "editor/SymbolCatalog.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"
#include "styles/StyleTileView.h"
#include "styles/SurfaceChrome.h"
#include "styles/SurfacePanel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGraphicsObject>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Keeps the event loop running for the given time, so that the panel can paint and delayed work
// such as the tip can happen before the picture.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The glass card behind the cells. Its rectangle never changes after construction, so the bounding
// rectangle stays valid without telling the scene of a change. The corner radius of 22 matches the
// shape given to the panel; change both together.
class Backdrop : public QGraphicsObject {
public:
    explicit Backdrop(const QRectF& rect) : rect_(rect) {}
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        Materials::fillMaterial(painter, Materials::continuousRoundedRect(rect_, 22), Materials::Material::hud);
    }

private:
    QRectF rect_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Read when the QApplication is constructed, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();

    Page page;
    const char* symbols[] = {"globe", "envelope.fill", "music.note", "folder", "terminal", "calendar",
                             "camera", "gearshape", "star.fill", "heart.fill", "bolt.fill", "moon.fill"};
    const char* colours[] = {"#3366FF", "#FF9500", "#FF2D55", "#34C759", "#5856D6", "#FF3B30"};
    // Eleven tiles with symbols and one blank fill the 4 by 3 grid. Colours repeat after six, so
    // tile 10 takes colours[4].
    for (int i = 0; i < 11; ++i)
        page.append(Tile(QString::fromLatin1(symbols[i]), TileIcon::symbol(symbols[i], colours[i % 6]),
                         TileAction::openURL("https://example.com")));
    page.append(Tile());
    DeckSettings::shared().setGridColumns(4);
    DeckSettings::shared().setGridRows(3);
    TileStore::shared().setPageNames({std::nullopt, QStringLiteral("Work")});
    TileStore::shared().setPages({page, {}});
    TileStore::shared().setCurrentPage(0);

    QWidget other;
    other.setWindowTitle("Other app");
    other.setStyleSheet("background: #6a8caf;");
    other.setGeometry(40, 40, 700, 520);
    other.show();

    // Shared by the panel's context and the tip layer through a pointer, so it is declared before
    // the panel and outlives it.
    TileHoverState hover;
    ViewContext context;
    context.tileHover = &hover;
    context.folderHost = FolderHost::orbit;
    // Each cell takes 76, with a margin of 12 on every side and 24 more below for the dots: 328 by
    // 276.
    const QRectF card(0, 0, 4 * 76 + 24, 3 * 76 + 24 + 24);
    // Spans 120 to 448 across and 120 to 396 down, wholly inside the other window, so the glass
    // has something behind it.
    SurfacePanel panel(QRect(120, 120, int(card.width()), int(card.height())), false, context);
    panel.setWindowTitle("Test surface");
    panel.setLevel(SurfacePanel::Level::popUpMenu);
    panel.setBehaviour({true, true});
    panel.setShape(Materials::continuousRoundedRect(card, 22));
    // Added first: items of equal z stack in the order they are added, so later ones draw over it.
    // The scene owns what is added; the cells list only borrows.
    panel.scene()->addItem(new Backdrop(card));
    QList<StyleTileView*> cells;
    for (int i = 0; i < 12; ++i) {
        auto* cell = new StyleTileView({0, i, std::nullopt}, 64);
        // Centres a 64 cell in its 76 square, 6 on each side. Cell 6 is in column 2, row 1, so it
        // lands at 170, 94.
        cell->setPos(12 + (i % 4) * 76 + 6, 12 + (i / 4) * 76 + 6);
        panel.scene()->addItem(cell);
        cells.append(cell);
    }
    auto* dots = new PageDots(0, 2, Qt::Horizontal);
    // Starts at 246, 12 below the last row of cells, which ends at 234.
    dots->setRect(QRectF(0, card.height() - 30, card.width(), 18));
    panel.scene()->addItem(dots);
    panel.scene()->addItem(new SurfaceTooltipLayer(&hover, card.size()));
    panel.show();
    wait(800);
    // The point is in scene coordinates: the middle of cell 5, at 126, 126. No release follows, so
    // the cell is still held down in the picture.
    cells[5]->mouseLayer()->press(cells[5]->mapToScene(QPointF(32, 32)));
    cells[6]->setDropTargeted(true);
    // Points 4 above the top edge of cell 1. The wait after it gives the scheduled tip time to
    // show.
    hover.schedule("Mail", cells[1]->mapToScene(QPointF(32, -4)), true);
    wait(900);

    const bool compositor = platform::service<platform::WindowLevels>().hasCompositor();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Only the top left 800 by 620 of the screen, enough for both windows.
    const QImage shot = screen->grabWindow(0, 0, 0, 800, 620).toImage();
    const QString path = QDir(folder).filePath(compositor ? "surface.png" : "surface-opaque.png");
    shot.save(path);
    qInfo("saved %s (compositor: %s)", qPrintable(path), compositor ? "yes" : "no");
    return 0;
}
