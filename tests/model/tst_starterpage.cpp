/*
 * Checks that starter tiles are built from the favourite applications, that the starter hint is
 * dismissed properly, and that the default favourites provider turns desktop ids into file paths.
 * Before every test a fake favourites service is installed, and the tile tests fill its list and
 * then ask StarterDeck for tiles. The data-driven test goes around that fake: it creates the
 * default provider and replaces the process runner beneath it, so canned output is resolved
 * against real files in a temporary folder. Services are global state, so each test relies on
 * cleanup to put them back.
 */
#include "model/StarterPage.h"
#include "platform/FavoriteApps.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeProcessRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

using App = platform::FavoriteApps::App;

App entry(const QString& id)
{
    return {id, QStringLiteral("/usr/share/applications/") + id};
}

// Flattens tiles to strings so that one comparison covers count, order and kind. A tile without a
// launch action becomes "?", and one with its own label or a non-automatic icon adds an extra
// string, so either breaks the match.
QStringList paths(const QList<Tile>& tiles)
{
    QStringList out;
    for (const Tile& t : tiles) {
        out.append(t.action && t.action->kind == TileAction::Kind::launchApp ? t.action->path : QStringLiteral("?"));
        if (!t.label.isEmpty() || t.icon.kind != TileIcon::Kind::auto_)
            out.append(QStringLiteral("not a plain launch tile"));
    }
    return out;
}

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=X\nExec=x\n");
}

}  // namespace

class StarterPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Not owned: init moves the fake into the service registry and keeps this pointer to it, for
    // use only until cleanup resets the service.
    platform::FakeFavoriteApps* favorites = nullptr;

private slots:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        auto fake = std::make_unique<platform::FakeFavoriteApps>();
        favorites = fake.get();
        platform::installService<platform::FavoriteApps>(std::move(fake));
    }

    void cleanup()
    {
        platform::resetService<platform::FavoriteApps>();
        // Only the data-driven test installs a runner, but resetting it here also covers a test
        // that returned early on a failed check.
        platform::resetService<platform::ProcessRunner>();
        env.reset();
    }

    void firstUsableFavoritesInOrder()
    {
        for (int i = 0; i < 12; ++i)
            favorites->apps.append(entry(QStringLiteral("app%1.desktop").arg(i)));
        // After the three inserts the list starts app0, app0, pallavoro, gone, app1. Cutting it to
        // nine before filtering would leave just app0 to app5, so the expected app0 to app8 shows
        // that skipped entries don't use up the limit.
        favorites->apps.insert(1, entry(QStringLiteral("app0.desktop")));     // the same application twice
        favorites->apps.insert(2, entry(QStringLiteral("pallavoro.desktop")));  // this application
        favorites->apps.insert(3, {QStringLiteral("gone.desktop"), QString()});
        const QList<Tile> tiles = StarterDeck::tiles(9);
        QStringList expected;
        for (int i = 0; i < 9; ++i)
            expected.append(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i));
        QCOMPARE(paths(tiles), expected);
        QVERIFY(tiles.at(0).id != tiles.at(1).id);
    }

    void noLimitReadsNothing()
    {
        favorites->apps = {entry(QStringLiteral("a.desktop"))};
        QVERIFY(StarterDeck::tiles(0).isEmpty());
        QVERIFY(StarterDeck::tiles(-3).isEmpty());
        // Must come before the call with limit 1, which needs the list. That last call also shows
        // that a tile was available, so the empty results came from the limit.
        QCOMPARE(favorites->reads, 0);
        QVERIFY(StarterDeck::tiles(1).size() == 1);
    }

    void dismissWritesOnlyWhenPending()
    {
        StarterHint::dismiss();
        QVERIFY(env->defaults().writes.isEmpty());
        env->defaults().setValue(StarterHint::pendingKey(), true);
        // Drops the write made by the setup line, leaving only those of dismiss. Two calls must
        // then leave one entry, because the first already cleared the flag.
        env->defaults().writes.clear();
        StarterHint::dismiss();
        StarterHint::dismiss();
        QCOMPARE(env->defaults().writes, QStringList{QStringLiteral("starterHintPending")});
        QCOMPARE(env->defaults().value(StarterHint::pendingKey()), QVariant(false));
    }

    // The desktop's list: GNOME Shell's favourites resolved in the XDG applications folders.
    void desktopFavoritesResolveToEntries_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list") << QByteArray("['firefox.desktop', 'org.gnome.Nautilus.desktop', 'missing.desktop']\n")
                              << QStringList{"home/firefox.desktop", "system/org.gnome.Nautilus.desktop"};
        QTest::newRow("user entry wins") << QByteArray("['both.desktop']") << QStringList{"home/both.desktop"};
        // A dash in a desktop id can stand for a subfolder, so kde-editor.desktop is found as
        // kde/editor.desktop.
        QTest::newRow("subfolder id") << QByteArray("['kde-editor.desktop']") << QStringList{"system/kde/editor.desktop"};
        QTest::newRow("quoted") << QByteArray("[\"it's.desktop\"]") << QStringList{"system/it's.desktop"};
        // This is how GVariant text prints an empty string array, with its type in front.
        QTest::newRow("empty") << QByteArray("@as []\n") << QStringList{};
        QTest::newRow("no schema") << QByteArray() << QStringList{};
        QTest::newRow("garbage") << QByteArray("No such schema “org.gnome.shell”") << QStringList{};
        QTest::newRow("path-like id") << QByteArray("['../firefox.desktop']") << QStringList{};
    }

    void desktopFavoritesResolveToEntries()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, expected);
        const QString home = env->tempPath() + QStringLiteral("/home");
        const QString system = env->tempPath() + QStringLiteral("/system");
        touch(home + QStringLiteral("/applications/firefox.desktop"));
        touch(home + QStringLiteral("/applications/both.desktop"));
        touch(system + QStringLiteral("/applications/both.desktop"));
        touch(system + QStringLiteral("/applications/org.gnome.Nautilus.desktop"));
        touch(system + QStringLiteral("/applications/kde/editor.desktop"));
        touch(system + QStringLiteral("/applications/it's.desktop"));
        qputenv("XDG_DATA_HOME", home.toUtf8());
        qputenv("XDG_DATA_DIRS", system.toUtf8());
        auto runner = std::make_unique<platform::FakeProcessRunner>();
        // Kept because ownership moves to the registry below, while the recorded calls are read at
        // the end.
        auto* calls = runner.get();
        runner->setOutput(output);
        platform::installService<platform::ProcessRunner>(std::move(runner));

        const auto apps = platform::FavoriteApps::createDefault()->favorites();
        // Unset before the comparisons, since a failing QCOMPARE returns at once and would leave
        // the variables set for later rows.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DATA_DIRS");
        QStringList got;
        for (const auto& app : apps)
            got.append(QDir(env->tempPath()).relativeFilePath(app.path).remove(QStringLiteral("applications/")));
        QCOMPARE(got, expected);
        // Holds for every row, so empty or unreadable output must not cause a second attempt.
        QCOMPARE(calls->calls().size(), 1);
        QCOMPARE(calls->calls().first().arguments,
                 (QStringList{QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("favorite-apps")}));
    }
};

QTEST_MAIN(StarterPageTest)
#include "tst_starterpage.moc"
