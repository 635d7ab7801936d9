// The tile editor: from show() to its first painted frame, for a plain tile and for a folder
// child with a symbol icon.
#include "Bench.h"

#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <vector>

namespace {

// Opens the editor window repeatedly on a given tile and takes the median time until a paint event
// has reached that window. An event filter spots the paint while the loop pumps events, and each
// run closes the window again before the next begins. The store is filled with one page first,
// since the addresses passed in point into it.
constexpr int kRuns = 15;
constexpr double kTargetMs = 100.0;

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sees the event before the window handles it, and returning false lets the
        // painting go on. The flag is read only after processEvents() returns, so the time
        // includes the paint itself.
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double firstFrameMs(const TileAddress& address)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        PaintWatch watch;
        QElapsedTimer timer;
        timer.start();
        EditorWindowController::show(address);
        EditorWindowController::window()->installEventFilter(&watch);
        // A run in which no paint arrives ends after five seconds and is counted at about 5000 ms.
        while (!watch.painted && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        EditorWindowController::window()->removeEventFilter(&watch);
        EditorWindowController::dismiss();
        // Qt does not promise to carry out deleteLater() from a plain processEvents() call, so
        // deferred deletions are sent explicitly; otherwise old widgets could live on into the
        // next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(times.begin(), times.end());
    // With 15 runs this is index 7, the middle value. An even kRuns would give the upper of the
    // two middle ones, and zero would read an empty vector.
    return times[times.size() / 2];
}

QStringList editorFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::MusicPlayer>(std::make_unique<platform::FakeMusicPlayer>());
    TileStore& store = TileStore::shared();
    Page page{Tile("Site", TileIcon::automatic(), TileAction::openURL("https://example.com")),
              Tile("Box", TileIcon::automatic(),
                   TileAction::folder({Tile("Note", TileIcon::symbol("music.note", "#FF8800"), TileAction::snippet("x"))}))};
    while (page.size() < 9)
        page.append(Tile());
    store.setPageNames({std::nullopt});
    store.setPages({page});

    const double plain = firstFrameMs(TileAddress{0, 0, std::nullopt});
    // Page 0, slot 1, child 0: the "Note" tile inside the "Box" folder.
    const double child = firstFrameMs(TileAddress{0, 1, 0});
    // The save is flushed while the data folder service is still installed; the services then go
    // in the reverse of the order they came.
    store.flushPendingSave();
    platform::resetService<platform::MusicPlayer>();
    platform::resetService<platform::UserDefaults>();
    platform::resetService<platform::DataFolder>();
    return {
        QStringLiteral("show() to first painted frame, median of %1 runs").arg(kRuns),
        QStringLiteral("plain URL tile %1").arg(bench::againstTarget(plain, kTargetMs)),
        QStringLiteral("folder child with a symbol icon %1").arg(bench::againstTarget(child, kTargetMs)),
    };
}

const bench::Registrar registrar("editor", editorFigures);

}  // namespace
