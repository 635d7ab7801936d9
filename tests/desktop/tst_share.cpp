// "Share Deck as Image…" from the tray menu of the running application: the picture is written to
// the user's download folder and shown through the file manager on the session bus (a stand-in
// registered by this test), with the deck in the bottom-right corner over the lower, blue half
// of the desktop picture.
#include "model/DeckFormat.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The test process claims this name itself, so the call the application makes over the session bus
// arrives at fileManager_. Registration fails when another process already owns the name, and
// initTestCase then stops.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// The label is also the last part of the address, so app("one") opens an address ending in /one
// and the three tiles stay distinct.
Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::openURL(QStringLiteral("https://example.org/%1").arg(label)));
}

// Blocks until xdotool has ended and drops its exit code, so a key or click that did not arrive
// shows up later as a check that times out.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Returns what the tool prints, without the trailing newline. For "get" that is the value in its
// quoted form, which "set" accepts back unchanged, so a saved value can be restored as it was
// read.
QString gsettings(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// The desktop's file manager as the application reaches it.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per call, so the size counts the calls and each inner list holds the URIs of one
    // call.
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    // The slot's name and parameter types make up the D-Bus method: a string list and a string. A
    // caller's message has to match both to arrive here, so neither can change on its own.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

// The deck runs as a process of its own with its folders inside home_. Members are destroyed in
// reverse order, so deck_ and with it the process go before the temporary folder is removed.
class ShareDesktopTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcess deck_;
    FileManagerStandIn fileManager_;
    // The session's own background settings, as gsettings printed them. They stay null until
    // initTestCase has read them, which cleanupTestCase uses to tell whether there is anything to
    // put back.
    QString savedPicture_;
    QString savedDarkPicture_;

    QString path(const QString& name) const { return home_.filePath(name); }
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }

    bool panelShown()
    {
        for (const platform::WindowInfo& window : windows().windows()) {
            if (window.title == QLatin1String("Pallavoro"))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // Checked before anything is registered on the bus or changed in the settings, so a skip
        // leaves the session as it was.
        if (!QFileInfo(QStringLiteral("/usr/bin/gsettings")).isExecutable())
            QSKIP("the desktop's settings tool is not installed");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // The object is exported before the name is claimed, so whoever finds the name also finds
        // the object behind it.
        QVERIFY(bus.registerObject(kPath, &fileManager_, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));

        // The desktop picture: top half red, bottom half blue.
        QImage picture(1440, 900, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so the painting is finished
        // before the picture is saved. Rows 0 to 449 of 900 turn red and the rest stay blue.
        QPainter(&picture).fillRect(0, 0, 1440, 450, Qt::red);
        QVERIFY(picture.save(path(QStringLiteral("halves.png"))));
        // Both values have to be read before they are overwritten below, or the session's picture
        // could not be restored.
        savedPicture_ = gsettings({"get", "org.gnome.desktop.background", "picture-uri"});
        savedDarkPicture_ = gsettings({"get", "org.gnome.desktop.background", "picture-uri-dark"});
        const QString uri = QUrl::fromLocalFile(path(QStringLiteral("halves.png"))).toString();
        // The light and the dark setting get the same picture, so the result does not depend on
        // the session's colour scheme.
        gsettings({"set", "org.gnome.desktop.background", "picture-uri", uri});
        gsettings({"set", "org.gnome.desktop.background", "picture-uri-dark", uri});

        QDir().mkpath(path(QStringLiteral("Downloads")));
        QDir().mkpath(path(QStringLiteral("tmp")));
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path(QStringLiteral("data/Pallavoro")));
        QFile tiles(path(QStringLiteral("data/Pallavoro/tiles.json")));
        QVERIFY(tiles.open(QIODevice::WriteOnly));
        // One page of nine tiles, three labelled and six empty, with one matching entry in the
        // list of page names that leaves the page unnamed.
        tiles.write(DeckFormat::tilesFileData({{app("one"), app("two"), app("three"), Tile(), Tile(), Tile(), Tile(),
                                                Tile(), Tile()}},
                                              {std::nullopt}));
        tiles.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The settings service keeps its database under the session's configuration folder; the
        // deck, with a folder of its own, reads it through a link.
        const QString sessionConfig = env.value(QStringLiteral("XDG_CONFIG_HOME"), QDir::homePath() + QStringLiteral("/.config"));
        QDir().mkpath(path(QStringLiteral("config")));
        QVERIFY(QFile::link(sessionConfig + QStringLiteral("/dconf"), path(QStringLiteral("config/dconf"))));
        // The folders now point into home_. The session's configuration folder had to be looked up
        // first, since XDG_CONFIG_HOME is replaced here too. Variables not named here are
        // inherited from the session.
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        deck_.setProcessEnvironment(env);
        deck_.setProcessChannelMode(QProcess::ForwardedChannels);
        deck_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(deck_.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 10000);
        QTest::qWait(1500);
    }
    void cleanupTestCase()
    {
        // The deck gets ten seconds to end on SIGTERM before it is killed.
        if (deck_.state() != QProcess::NotRunning) {
            deck_.terminate();
            if (!deck_.waitForFinished(10000))
                deck_.kill();
        }
        // Still null when initTestCase stopped before reading the settings; writing it back then
        // would overwrite the user's picture with nothing.
        if (!savedPicture_.isNull()) {
            gsettings({"set", "org.gnome.desktop.background", "picture-uri", savedPicture_});
            gsettings({"set", "org.gnome.desktop.background", "picture-uri-dark", savedDarkPicture_});
        }
        QDBusConnection::sessionBus().unregisterService(kService);
        QDBusConnection::sessionBus().unregisterObject(kPath);
    }

    void trayMenuSharesIntoDownloadsAndShowsTheFile()
    {
        // The tray host sits at the top right; ours is its only icon.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // right() is the last column, not the width: on a screen 1440 wide it is 1439, so the
        // pointer goes to x = 1428.
        xdotool({QStringLiteral("mousemove"), QString::number(screen.right() - 11), QStringLiteral("12")});
        QTest::qWait(200);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(800);
        // Summon Deck, Style, Share Deck as Image…
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Return")});

        // Waiting here also runs the event loop, which is what delivers the bus call to ShowItems.
        QTRY_COMPARE_WITH_TIMEOUT(fileManager_.shown.size(), 1, 15000);
        const QStringList uris = fileManager_.shown.at(0);
        QCOMPARE(uris.size(), 1);
        const QUrl url(uris.at(0));
        QVERIFY2(url.isLocalFile(), qPrintable(uris.at(0)));
        const QFileInfo file(url.toLocalFile());
        QCOMPARE(file.absolutePath(), QDir(path(QStringLiteral("Downloads"))).absolutePath());
        // The anchors at both ends reject a name with something added, such as a counter before
        // the extension.
        static const QRegularExpression name(QStringLiteral(R"(^Pallavoro \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.png$)"));
        QVERIFY2(name.match(file.fileName()).hasMatch(), qPrintable(file.fileName()));
        // TMPDIR points to this folder, so a temporary file left behind by the export would be
        // listed here.
        QCOMPARE(QDir(path(QStringLiteral("tmp"))).entryList(QDir::Files), QStringList{});

        const QImage image(file.absoluteFilePath());
        QVERIFY(!image.isNull());
        // Twice the deck plus its margin of 48 points.
        QVERIFY2(image.width() > 500 && image.height() > 500, qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        // Saved before the colour check, so the picture is there to look at when that check fails.
        image.save(QStringLiteral("/tmp/pallavoro-share.png"));
        // The deck rests in the bottom-right corner: its bottom margin is the picture's blue half.
        const QRgb bottom = image.pixel(image.width() / 2, image.height() - 20);
        // Pure blue has red 0 and blue 255. The limits leave room for small colour shifts but
        // reject the red half, where the two values are the other way round.
        QVERIFY2(qBlue(bottom) > 200 && qRed(bottom) < 40, qPrintable(QString::number(bottom, 16)));
    }
};

QTEST_MAIN(ShareDesktopTest)
#include "tst_share.moc"
