#pragma once

#include "platform/MusicPlayer.h"

namespace platform {

// The music app driven by scripts of the system's script tool ("/usr/bin/osascript").
// Where that tool is missing every run fails, and every answer is the empty one.
class ToolMusicPlayer final : public MusicPlayer {
public:
    bool isRunning() override;
    std::optional<NowPlayingInfo> nowPlaying() override;
    void saveNowPlayingArtwork(const QString& path) override;
    QStringList playlists() override;
    QList<AlbumEntry> albums() override;
    void saveAlbumArtwork(const QString& album, const QString& artist, const QString& path) override;
    void savePlaylistArtwork(const QString& playlist, const QString& path) override;
    void playAlbum(const QString& album, const QString& artist) override;
    void playPlaylist(const QString& name) override;
    void playPause() override;
    void nextTrack() override;
    void previousTrack() override;

    // A name made safe inside an AppleScript string literal: backslashes doubled, then
    // double quotes escaped.
    static QString escaped(const QString& name);
    // Four lines (state, track, artist, id); fewer is no answer.
    static std::optional<NowPlayingInfo> parseNowPlaying(const QString& output);
    static QStringList parsePlaylists(const QString& output);
    // Up to three sections (album, album artist, artist of every track) split by the marker.
    static QList<AlbumEntry> parseAlbums(const QString& output);
};

}  // namespace platform
