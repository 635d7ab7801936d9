// The music player is whichever MPRIS player is on the session bus.
#include "platform/MusicPlayer.h"
#include "platform/linux/LocalPicture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUrl>
#include <QVariantMap>

namespace platform {
namespace {

// A bus name that starts with this, final dot included, counts as a player.
const QString kServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPlaylistsInterface = QStringLiteral("org.mpris.MediaPlayer2.Playlists");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A player that hangs must not hold a worker for the bus's default 25 s.
constexpr int kCallTimeoutMs = 3000;

// The fields stand in the order in which MPRIS sends them, and playlistsOf() extracts them in that
// order.
struct Playlist {
    QDBusObjectPath id;
    QString name;
    QString icon;
};

class LinuxMusicPlayer final : public MusicPlayer {
public:
    // Asks the bus on every call; no list of players is kept between calls.
    bool isRunning() override { return !players().isEmpty(); }

    std::optional<NowPlayingInfo> nowPlaying() override
    {
        // With no player the name is empty, and playerProperties() then gives no value.
        const auto props = playerProperties(currentPlayer());
        if (!props)
            return std::nullopt;
        // The metadata is a map nested inside the property map, so it needs unpacking of its own.
        const QVariantMap metadata = toMap(props->value(QStringLiteral("Metadata")));
        NowPlayingInfo info;
        info.isPlaying = props->value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
        info.track = metadata.value(QStringLiteral("xesam:title")).toString();
        // MPRIS gives the artists as a list: "A" and "B" become "A, B".
        info.artist = metadata.value(QStringLiteral("xesam:artist")).toStringList().join(QLatin1String(", "));
        info.trackID = trackId(metadata.value(QStringLiteral("mpris:trackid")));
        return info;
    }

    void saveNowPlayingArtwork(const QString& path) override
    {
        const auto props = playerProperties(currentPlayer());
        if (!props)
            return;
        const QVariantMap metadata = toMap(props->value(QStringLiteral("Metadata")));
        copyLocalPicture(metadata.value(QStringLiteral("mpris:artUrl")).toString(), path);
    }

    QStringList playlists() override
    {
        for (const QString& service : players()) {
            // The first player by name that answers for playlists decides the result, even when
            // its list is empty.
            if (auto lists = playlistsOf(service)) {
                QStringList names;
                for (const Playlist& list : *lists) {
                    // Blank names are left out. The others stay untrimmed, because playPlaylist()
                    // and savePlaylistArtwork() look for the exact name.
                    if (!list.name.trimmed().isEmpty())
                        names.append(list.name);
                }
                return names;
            }
        }
        return {};
    }

    // MPRIS has no albums.
    QList<AlbumEntry> albums() override { return {}; }
    void saveAlbumArtwork(const QString&, const QString&, const QString&) override {}
    void playAlbum(const QString&, const QString&) override {}
    // A playlist's picture is the icon the player gives it.
    void savePlaylistArtwork(const QString& playlist, const QString& path) override
    {
        // Unlike playlists(), the search goes on to the next player when the name is not found.
        // With duplicate names the first match wins.
        for (const QString& service : players()) {
            const auto lists = playlistsOf(service);
            if (!lists)
                continue;
            for (const Playlist& list : *lists) {
                if (list.name == playlist) {
                    copyLocalPicture(list.icon, path);
                    return;
                }
            }
        }
    }

    // Players activate a playlist by its object path, so the lists are fetched again to turn the
    // name into one. The call's reply is not looked at, and an unknown name does nothing.
    void playPlaylist(const QString& name) override
    {
        for (const QString& service : players()) {
            const auto lists = playlistsOf(service);
            if (!lists)
                continue;
            for (const Playlist& list : *lists) {
                if (list.name == name) {
                    call(service, kPlaylistsInterface, QStringLiteral("ActivatePlaylist"),
                         {QVariant::fromValue(list.id)});
                    return;
                }
            }
        }
    }

    void playPause() override { playerCommand(QStringLiteral("PlayPause")); }
    void nextTrack() override { playerCommand(QStringLiteral("Next")); }
    void previousTrack() override { playerCommand(QStringLiteral("Previous")); }

private:
    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    // Blocks until the player answers or the timeout passes. A failure comes back as a message of
    // another type than ReplyMessage, which callers that need the answer test for.
    static QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                             const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, kObjectPath, interface, method);
        message.setArguments(arguments);
        return bus().call(message, QDBus::Block, kCallTimeoutMs);
    }

    // The MPRIS players on the bus, by name.
    static QStringList players()
    {
        QDBusConnection connection = bus();
        if (!connection.isConnected())
            return {};
        const QDBusMessage reply = connection.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
            QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QStringList names;
        for (const QString& name : reply.arguments().constFirst().toStringList()) {
            if (name.startsWith(kServicePrefix))
                names.append(name);
        }
        // The bus promises no order for its names; sorting makes "the first player" the same one
        // from call to call.
        names.sort();
        return names;
    }

    // With several players, the one that is playing; else the first by name.
    static QString currentPlayer()
    {
        const QStringList names = players();
        // A lone player is returned without asking for its status, which saves a round trip. With
        // several, each one asked can cost up to the full timeout.
        if (names.size() > 1) {
            for (const QString& name : names) {
                const QDBusMessage reply = call(name, kPropertiesInterface, QStringLiteral("Get"),
                                                {kPlayerInterface, QStringLiteral("PlaybackStatus")});
                // Get wraps its result in a D-Bus variant, which has to be opened before the text
                // can be read. A player that answers with an error is passed over.
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    && reply.arguments().constFirst().value<QDBusVariant>().variant().toString() == QLatin1String("Playing"))
                    return name;
            }
        }
        // Gives an empty string when there are no players.
        return names.value(0);
    }

    static std::optional<QVariantMap> properties(const QString& service, const QString& interface)
    {
        // An empty name stands for "no player" and ends here, before any call is made.
        if (service.isEmpty())
            return std::nullopt;
        const QDBusMessage reply = call(service, kPropertiesInterface, QStringLiteral("GetAll"), {interface});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return toMap(reply.arguments().constFirst());
    }

    static std::optional<QVariantMap> playerProperties(const QString& service)
    {
        return properties(service, kPlayerInterface);
    }

    static QVariantMap toMap(const QVariant& value)
    {
        // Nested D-Bus containers arrive still packed as a QDBusArgument, from which toMap() alone
        // would give an empty map.
        if (value.canConvert<QDBusArgument>())
            return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        return value.toMap();
    }

    static QString trackId(const QVariant& value)
    {
        // MPRIS defines the id as an object path; a value of another type, such as a plain string,
        // is taken as text.
        if (value.canConvert<QDBusObjectPath>())
            return value.value<QDBusObjectPath>().path();
        return value.toString();
    }

    // The player's playlists; no value when it does not offer them.
    static std::optional<QList<Playlist>> playlistsOf(const QString& service)
    {
        const auto props = properties(service, kPlaylistsInterface);
        if (!props)
            return std::nullopt;
        // A missing count reads as 0 and leads to an empty list, not to "no value": a player that
        // answered the property call at all counts as offering playlists.
        const uint count = props->value(QStringLiteral("PlaylistCount")).toUInt();
        const QStringList orderings = props->value(QStringLiteral("Orderings")).toStringList();
        // The user's own order is preferred. A player that lists only "Alphabetical" and
        // "CreationDate" is asked for the first of these, and one that lists nothing is asked for
        // "Alphabetical".
        QString ordering = QStringLiteral("UserDefined");
        if (!orderings.contains(ordering))
            ordering = orderings.value(0, QStringLiteral("Alphabetical"));
        QList<Playlist> lists;
        if (count == 0)
            return lists;
        // The arguments are the start index, the most entries to return, the ordering and whether
        // to reverse it. The 0 is unsigned because the method takes an unsigned integer, and D-Bus
        // matches argument types exactly.
        const QDBusMessage reply = call(service, kPlaylistsInterface, QStringLiteral("GetPlaylists"),
                                        {0u, count, ordering, false});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
        // Checked before reading, since a reply of another shape can't be walked as an array.
        if (array.currentType() != QDBusArgument::ArrayType)
            return std::nullopt;
        array.beginArray();
        while (!array.atEnd()) {
            Playlist list;
            // Each element is a structure, so its fields must be read between the begin and end
            // calls for the array to move on to the next one.
            array.beginStructure();
            array >> list.id >> list.name >> list.icon;
            array.endStructure();
            lists.append(list);
        }
        array.endArray();
        return lists;
    }

    static void playerCommand(const QString& method)
    {
        // The target is chosen anew for each command, so it goes to the player that is playing at
        // that moment. Without a player the command is dropped, and the reply to a sent one is
        // ignored.
        const QString service = currentPlayer();
        if (!service.isEmpty())
            call(service, kPlayerInterface, method);
    }
};

}  // namespace

std::unique_ptr<MusicPlayer> MusicPlayer::createDefault()
{
    return std::make_unique<LinuxMusicPlayer>();
}

}  // namespace platform
