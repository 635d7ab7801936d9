#pragma once

#include "model/Tile.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Carries out a tile's action, then tells the style coordinator that a tile ran.
namespace ActionRunner {

// The spacing after every step of a scene.
inline constexpr int scenePauseMs = 250;

// Main thread. Nothing at all for no action and for a folder; everything else runs and is
// followed at once by one dismiss report, whatever it started in the background.
void run(const std::optional<TileAction>& action);
// Main thread. Runs the shortcut on the dropped files in the background, then reports.
void runShortcut(const QString& name, const QList<QUrl>& inputs);

// Main thread. True from a scene's acceptance until the main thread has heard that its last
// step is done; a scene pressed meanwhile is ignored, with a log line.
bool sceneInFlight();

// What an URL tile opens for its text; nothing when the text does not make a URL.
std::optional<QUrl> urlToOpen(const QString& urlString);

// Tests: replaces the scene's pause (called on the scene thread with the length in
// milliseconds); an empty function restores the real sleep.
void setScenePauseForTesting(std::function<void(int ms)> pause);

}  // namespace ActionRunner
