// Shows the settings window and saves a picture of each tab: settings_shots OUTPUT_DIR [SCREEN.png].
// Runs with a throw-away home, so it reads and writes nothing of the user's.
#include "editor/SymbolCatalog.h"
#include "model/TileStore.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    // As the application does at start: tiles with symbols of the picker's catalogue draw them.
    SymbolCatalog::installSymbols();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    TileStore::shared().replace(Pages(3, Page(9)), PageNames{QStringLiteral("Work"), std::nullopt, QStringLiteral("Home")});
    TileStore::saveBackup(TileStore::shared().pages(), TileStore::shared().pageNames());
    SettingsWindowController::show();
    SettingsWindow* window = SettingsWindowController::window();
    const char* names[] = {"general", "style", "appearance", "layout", "feedback"};
    int tab = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tab > 0) {
            const QPixmap shot = window->grab();
            shot.save(out + QStringLiteral("/settings_%1.png").arg(QString::fromLatin1(names[tab - 1])));
            // With a second argument, the whole screen too (window frame and desktop).
            if (argc > 2 && tab == 3) {
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]));
            }
        }
        if (tab == 5) {
            app.quit();
            return;
        }
        window->select(tab++);
    });
    timer.start(400);
    return app.exec();
}
