// A music player on the session bus for the desktop tests: MPRIS Player and Playlists with
// three tracks (two with file:// art, one with art only on the network) and two playlists
// (one with a file:// icon). Every method call
// and every read of PlaybackStatus or Metadata is printed as one line on standard output:
// "call <Method> [<argument>]" / "get <Property>". Prints "ready" once on the bus.
//
// fake_mpris_player [--name SUFFIX] --art-dir DIR
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QImage>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>

// Imitates a media player without playing any sound. One State holds the tracks, the position in
// them, the playback status and the playlists; three adaptors on a single QObject expose it as the
// MPRIS interfaces. The player and playlist adaptors refer to the same State, so activating a
// playlist also changes the PlaybackStatus that is read next. Changes are not signalled, so a
// client sees them by reading the properties again. main registers the playlist types, builds the
// State and attaches the adaptors before it exports the object and claims the name.
struct FakePlaylist {
    QDBusObjectPath id;
    QString name;
    QString icon;
};
using FakePlaylistList = QList<FakePlaylist>;
// The macro has to stand at global scope, which is why the playlist type is declared outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(FakePlaylist)
Q_DECLARE_METATYPE(FakePlaylistList)

QDBusArgument& operator<<(QDBusArgument& arg, const FakePlaylist& p)
{
    // Sent as one structure of object path, string and string, the MPRIS layout for a playlist.
    // The order must match the reading operator.
    arg.beginStructure();
    arg << p.id << p.name << p.icon;
    arg.endStructure();
    return arg;
}

// This program only sends playlists, but registering the type with Qt D-Bus requires the reading
// operator as well.
const QDBusArgument& operator>>(const QDBusArgument& arg, FakePlaylist& p)
{
    arg.beginStructure();
    arg >> p.id >> p.name >> p.icon;
    arg.endStructure();
    return arg;
}

namespace {

void report(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Flushed for each line, so a test reading through a pipe sees a call as soon as it is served.
    std::fflush(stdout);
}

// The id is kept as text and becomes an object path only when the metadata is built; artUrl is a
// URL, not a file path.
struct Track {
    QString id;
    QString title;
    QStringList artists;
    QString artUrl;
};

class State {
public:
    // Writes the art files and fills in what depends on their folder. The playlists already have
    // their initial values when this body runs, so first() has an element to work on.
    explicit State(const QString& artDir)
    {
        QDir().mkpath(artDir);
        const QString red = artDir + QStringLiteral("/art-red.png");
        const QString blue = artDir + QStringLiteral("/art-blue.png");
        writeArt(red, Qt::red);
        writeArt(blue, Qt::blue);
        playlists.first().icon = QUrl::fromLocalFile(red).toString();
        // The tracks differ on purpose for the reader of Metadata: the second has two artists, and
        // the third has an http art URL for which no file is written here.
        tracks = {
            {QStringLiteral("/org/pallavoro/track/1"), QStringLiteral("First Song"), {QStringLiteral("Ada")},
             QUrl::fromLocalFile(red).toString()},
            {QStringLiteral("/org/pallavoro/track/2"), QStringLiteral("Second Song"),
             {QStringLiteral("Bo"), QStringLiteral("Cy")}, QUrl::fromLocalFile(blue).toString()},
            {QStringLiteral("/org/pallavoro/track/3"), QStringLiteral("Third Song"), {QStringLiteral("Di")},
             QStringLiteral("http://127.0.0.1:9/cover.png")},
        };
    }

    QList<Track> tracks;
    // Index into tracks. Next and Previous keep it between 0 and size - 1, and metadata() relies
    // on that.
    int current = 0;
    // Takes only the values "Playing" and "Paused"; no method here sets "Stopped".
    QString status = QStringLiteral("Paused");
    FakePlaylistList playlists = {
        {QDBusObjectPath(QStringLiteral("/org/pallavoro/playlist/1")), QStringLiteral("Road Trip"), {}},
        {QDBusObjectPath(QStringLiteral("/org/pallavoro/playlist/2")), QStringLiteral("Focus \"Deep\""), {}},
    };

private:
    static void writeArt(const QString& path, Qt::GlobalColor color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        image.save(path, "PNG");
    }
};

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)

public:
    // Creating an adaptor with a parent attaches its interface to that object, which also deletes
    // it.
    explicit RootAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString identity() const { return QStringLiteral("Pallavoro Fake Player"); }
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }

public slots:
    // Raise and Quit only leave a line in the output, in keeping with CanRaise and CanQuit being
    // false; the program goes on running.
    void Raise() { report(QStringLiteral("call Raise")); }
    void Quit() { report(QStringLiteral("call Quit")); }
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)

public:
    // Keeps a reference, so the State must outlive the adaptor.
    PlayerAdaptor(QObject* parent, State& state) : QDBusAbstractAdaptor(parent), state_(state) {}

    QString playbackStatus() const
    {
        // Printed from the getter, so a GetAll on this interface, which reads every property,
        // gives a line for this one and one for Metadata.
        report(QStringLiteral("get PlaybackStatus"));
        return state_.status;
    }
    QVariantMap metadata() const
    {
        report(QStringLiteral("get Metadata"));
        const Track& t = state_.tracks.at(state_.current);
        return {
            {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(t.id))},
            {QStringLiteral("xesam:title"), t.title},
            {QStringLiteral("xesam:artist"), t.artists},
            {QStringLiteral("mpris:artUrl"), t.artUrl},
        };
    }

public slots:
    void PlayPause()
    {
        report(QStringLiteral("call PlayPause"));
        // Any status other than "Playing" turns into "Playing".
        state_.status = state_.status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
    }
    void Play()
    {
        report(QStringLiteral("call Play"));
        state_.status = QStringLiteral("Playing");
    }
    void Pause()
    {
        report(QStringLiteral("call Pause"));
        state_.status = QStringLiteral("Paused");
    }
    void Next()
    {
        report(QStringLiteral("call Next"));
        // Wraps from the last track to the first: (2 + 1) % 3 is 0. The playback status stays as
        // it is.
        state_.current = (state_.current + 1) % state_.tracks.size();
    }
    void Previous()
    {
        report(QStringLiteral("call Previous"));
        // The size is added before subtracting so that the result cannot be negative: from track
        // 0, (0 + 3 - 1) % 3 is 2, whereas -1 % 3 would be -1 and no valid index.
        state_.current = (state_.current + state_.tracks.size() - 1) % state_.tracks.size();
    }

private:
    State& state_;
};

class PlaylistsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Playlists")
    Q_PROPERTY(uint PlaylistCount READ playlistCount)
    Q_PROPERTY(QStringList Orderings READ orderings)

public:
    PlaylistsAdaptor(QObject* parent, State& state) : QDBusAbstractAdaptor(parent), state_(state) {}

    uint playlistCount() const { return uint(state_.playlists.size()); }
    QStringList orderings() const { return {QStringLiteral("Alphabetical"), QStringLiteral("UserDefined")}; }

public slots:
    // The order and reverse arguments are only printed; the playlists come back in their stored
    // order.
    FakePlaylistList GetPlaylists(uint index, uint maxCount, const QString& order, bool reverse)
    {
        report(QStringLiteral("call GetPlaylists %1 %2 %3 %4").arg(index).arg(maxCount).arg(order).arg(reverse));
        // mid() cuts the range to what exists: index 1 with a count of 5 gives just the second
        // playlist, and index 2 gives an empty list.
        return state_.playlists.mid(index, maxCount);
    }
    void ActivatePlaylist(const QDBusObjectPath& id)
    {
        report(QStringLiteral("call ActivatePlaylist ") + id.path());
        // The id is not looked up, so any path starts playback, and the current track does not
        // change.
        state_.status = QStringLiteral("Playing");
    }

private:
    State& state_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("name"), QStringLiteral("Bus name suffix."), QStringLiteral("suffix"),
                      QStringLiteral("pallavorofake")});
    parser.addOption({QStringLiteral("art-dir"), QStringLiteral("Where the art files go."), QStringLiteral("dir")});
    // On an unknown option this prints an error and ends the program itself.
    parser.process(app);
    if (!parser.isSet(QStringLiteral("art-dir"))) {
        std::fputs("fake_mpris_player: --art-dir is required\n", stderr);
        return 2;
    }

    // Both types must be known to Qt D-Bus before GetPlaylists can return its list.
    qDBusRegisterMetaType<FakePlaylist>();
    qDBusRegisterMetaType<FakePlaylistList>();

    // Declared before root so that it is destroyed after it: root deletes the adaptors, and two of
    // them refer to this State.
    State state(parser.value(QStringLiteral("art-dir")));
    QObject root;
    new RootAdaptor(&root);
    new PlayerAdaptor(&root, state);
    new PlaylistsAdaptor(&root, state);

    QDBusConnection bus = QDBusConnection::sessionBus();
    // With the default options only the adaptors of root are exported. If the session bus is
    // unavailable, this call fails and the bus error is printed.
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &root)
        || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + parser.value(QStringLiteral("name")))) {
        std::fprintf(stderr, "fake_mpris_player: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    report(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_mpris_player.moc"
