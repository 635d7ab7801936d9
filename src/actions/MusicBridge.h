#pragma once

#include "platform/MusicPlayer.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

using AlbumEntry = platform::AlbumEntry;
using NowPlayingInfo = platform::NowPlayingInfo;

// Everything the deck knows of the music player. The work runs on background threads
// (the player service blocks); every completion runs later on the main thread, so
// completions of different calls may arrive in any order.
namespace MusicBridge {

void fetchNowPlaying(std::function<void(std::optional<NowPlayingInfo>)> completion);
// The same, but asks only a player that is running: otherwise the completion gets no value
// and nothing is sent to the player.
void fetchNowPlayingWhenRunning(std::function<void(std::optional<NowPlayingInfo>)> completion);
// The current track's artwork through the one shared file "nowplaying-art.png" in the data
// folder; a null image when the track has none. Reads run one at a time, in call order.
void fetchNowPlayingArtwork(std::function<void(QImage)> completion);
void fetchPlaylists(std::function<void(QStringList)> completion);
// Sorted by name, case-insensitive, in the user's locale; equal names keep their order.
void fetchAlbums(std::function<void(QList<AlbumEntry>)> completion);
// Writes the artwork to a new "album-<UUID>.png" / "playlist-<UUID>.png" in the icons folder
// and hands back that file name (not the path); no value, and no file left, when the player
// wrote nothing that decodes as a picture.
void fetchArtwork(const QString& album, const QString& artist, std::function<void(std::optional<QString>)> completion);
void fetchArtwork(const QString& playlist, std::function<void(std::optional<QString>)> completion);
void isMusicRunning(std::function<void(bool)> completion);

// Fire and forget.
void play(const QString& album, const QString& artist);
void playPlaylist(const QString& name);
void playPause();
void nextTrack();
void previousTrack();

// The one file that the now-playing artwork passes through.
QString nowPlayingArtworkPath();

}  // namespace MusicBridge
