// Shows one page of tile faces, every kind, in a deck scene view on a dark glass-like
// background; with a file argument it saves a grab of the window there and quits.
#include "FaceSample.h"

#include "deck/DeckScene.h"
#include "deck/TileFaces.h"
#include "editor/SymbolCatalog.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    QTemporaryDir scratch;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(scratch.path() + "/data"));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    auto theme = std::make_unique<platform::FakeIconTheme>();
    const QList<Tile> tiles = faceSample::page(scratch.path(), theme.get());
    platform::installService<platform::IconTheme>(std::move(theme));

    DeckScene scene;
    for (int i = 0; i < tiles.size(); ++i) {
        // The second row is shown hovered, so the grown faces can be compared.
        auto* view = new TileIconView(tiles[i], 92.0, 0.35, i / 4 == 1 ? 8 : 0, true);
        view->setPos(16 + (i % 4) * 102, 16 + (i / 4) * 102);
        scene.addItem(view);
    }
    DeckSceneView view(&scene);
    view.setWindowTitle(QStringLiteral("Tile faces"));
    view.setAttribute(Qt::WA_TranslucentBackground, false);
    view.setBackgroundBrush(QColor(0x2a, 0x2d, 0x34));
    view.resize(16 * 2 + 4 * 92 + 3 * 10, 16 * 2 + 3 * 92 + 2 * 10);
    view.show();

    if (argc > 1) {
        const QString out = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(800, &app, [&view, &app, out] {
            view.grab().save(out);
            app.quit();
        });
    }
    return app.exec();
}
