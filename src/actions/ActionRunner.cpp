#include "actions/ActionRunner.h"

#include "actions/AppActivator.h"
#include "actions/AudioOutput.h"
#include "actions/BluetoothConnector.h"
#include "actions/MusicBridge.h"
#include "actions/NowPlayingModel.h"
#include "actions/ShortcutsBridge.h"
#include "actions/StyleRouter.h"
#include "platform/Log.h"
#include "platform/ProcessUtil.h"
#include "actions/SystemActionRunner.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

namespace ActionRunner {
namespace {

const QString kScriptTool = QStringLiteral("/usr/bin/osascript");
const QString kShell = QStringLiteral("/bin/zsh");

// Touched on the main thread only.
bool sceneRunning = false;

// Scene steps and the end of a scene are handed to the main thread through this object. Made
// on the main thread with the first scene and never deleted, so a scene still running while
// the application shuts down has something to post to.
QObject* mainThreadContext()
{
    static QObject* context = new QObject;
    return context;
}

QMutex pauseMutex;
std::function<void(int)> pauseOverride;

// Only scenes run here, one at a time. It lives for the whole run: a scene still running at
// exit must not be waited for.
QThreadPool& sceneQueue()
{
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("org.pallavoro.Pallavoro.scene"));
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *queue;
}

void pause()
{
    std::function<void(int)> override;
    {
        QMutexLocker lock(&pauseMutex);
        override = pauseOverride;
    }
    if (override)
        override(scenePauseMs);
    else
        QThread::msleep(scenePauseMs);
}

// The tool and arguments of a user's script: the source is passed whole, unescaped.
std::pair<QString, QStringList> scriptCommand(const TileAction& action)
{
    if (action.isAppleScript)
        return {kScriptTool, {QStringLiteral("-e"), action.source}};
    return {kShell, {QStringLiteral("-c"), action.source}};
}

void execute(const TileAction& action);

void runSceneStep(const TileAction& step)
{
    switch (step.kind) {
    case TileAction::Kind::runShortcut:
        // The scene waits for the shortcut to finish.
        ShortcutsBridge::run(step.name);
        return;
    case TileAction::Kind::runScript: {
        const auto [tool, arguments] = scriptCommand(step);
        ProcessUtil::capture(tool, arguments);
        return;
    }
    default:
        // Everything else starts its work on the main thread and returns at once.
        QMetaObject::invokeMethod(mainThreadContext(), [step] { execute(step); }, Qt::BlockingQueuedConnection);
        return;
    }
}

void runScene(const QList<TileAction>& steps)
{
    // A step that never ends keeps its scene running, and every later scene waits for it:
    // the press is not lost without a word.
    if (sceneRunning) {
        logLine(QStringLiteral("a scene is still running; the scene pressed now was not started"));
        return;
    }
    sceneRunning = true;
    QObject* context = mainThreadContext();
    sceneQueue().start([steps, context] {
        for (const TileAction& step : steps) {
            if (step.kind == TileAction::Kind::sequence || step.kind == TileAction::Kind::folder)
                continue;
            runSceneStep(step);
            // Nothing that follows would run on a sleeping computer.
            if (step.kind == TileAction::Kind::systemAction && step.action == SystemAction::sleep)
                break;
            pause();
        }
        QMetaObject::invokeMethod(context, [] { sceneRunning = false; }, Qt::QueuedConnection);
    });
}

// The surface or summoned deck a tile ran from goes away.
void dismissSurfaces()
{
    if (StyleRouter* router = StyleRouter::shared())
        router->handle(RouteEvent::dismiss);
}

void copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void execute(const TileAction& action)
{
    switch (action.kind) {
    case TileAction::Kind::launchApp:
        AppActivator::launch(action.path);
        break;
    case TileAction::Kind::openFile:
        platform::service<platform::Workspace>().open(QUrl::fromLocalFile(action.path));
        break;
    case TileAction::Kind::openURL:
        if (const auto url = urlToOpen(action.urlString))
            platform::service<platform::Workspace>().open(*url);
        break;
    case TileAction::Kind::playPlaylist:
        MusicBridge::playPlaylist(action.name);
        break;
    case TileAction::Kind::playAlbum:
        MusicBridge::play(action.name, action.artist);
        break;
    case TileAction::Kind::nowPlaying:
        MusicBridge::playPause();
        NowPlayingModel::shared().refreshSoon();
        break;
    case TileAction::Kind::systemAction:
        SystemActions::run(action.action);
        break;
    case TileAction::Kind::runShortcut:
        ShortcutsBridge::runInBackground(action.name);
        break;
    case TileAction::Kind::runScript: {
        const auto [tool, arguments] = scriptCommand(action);
        ProcessUtil::fireAndForget(tool, arguments);
        break;
    }
    case TileAction::Kind::sequence:
        runScene(action.steps);
        break;
    case TileAction::Kind::connectBluetooth:
        BluetoothConnector::toggle(action.address);
        break;
    case TileAction::Kind::audioOutput:
        AudioOutput::setDefaultOutput(action.deviceUID);
        break;
    case TileAction::Kind::snippet:
        copyToClipboard(action.text);
        break;
    case TileAction::Kind::folder:
        break;
    }
}

}  // namespace

void run(const std::optional<TileAction>& action)
{
    if (!action || action->isFolder())
        return;
    execute(*action);
    dismissSurfaces();
}

void runShortcut(const QString& name, const QList<QUrl>& inputs)
{
    ShortcutsBridge::runInBackground(name, inputs);
    dismissSurfaces();
}

bool sceneInFlight()
{
    return sceneRunning;
}

std::optional<QUrl> urlToOpen(const QString& urlString)
{
    const QString trimmed = urlString.trimmed();
    // Blank text would otherwise become the bare "https://".
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto url = TileText::parsedURL(trimmed);
    const QString text = url && !url->scheme().isEmpty() ? trimmed : QStringLiteral("https://") + trimmed;
    return TileText::parsedURL(text);
}

void setScenePauseForTesting(std::function<void(int ms)> pause)
{
    QMutexLocker lock(&pauseMutex);
    pauseOverride = std::move(pause);
}

}  // namespace ActionRunner
