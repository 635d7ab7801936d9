#pragma once

#include <QString>
#include <functional>
#include <optional>

// Artwork of the music player's albums and playlists, kept as custom icons in the icons
// folder. The player is asked on a background thread (it blocks); every completion runs
// later on the main thread.
namespace MusicArtwork {

// Writes the artwork to a new "album-<UUID>.png" / "playlist-<UUID>.png" in the icons folder
// and hands back that file name (not the path); no value, and no file left, when the player
// wrote nothing that decodes as a picture.
void fetch(const QString& album, const QString& artist, std::function<void(std::optional<QString>)> completion);
void fetch(const QString& playlist, std::function<void(std::optional<QString>)> completion);
void isMusicRunning(std::function<void(bool)> completion);

}  // namespace MusicArtwork
