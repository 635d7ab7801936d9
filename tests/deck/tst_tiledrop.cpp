// Files dropped on tile slots: what each kind of slot makes of them, the first-item rule, the
// application rule, the full folder's beep, and a shortcut run with every dropped file.
#include "support/DeckFixtures.h"
#include "deck/EditModeState.h"
#include "deck/TileDrop.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeShortcuts.h"
#include "platform/fake/FakeSounds.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

Q_DECLARE_METATYPE(TileAddress)

namespace {

// Nine names fill a folder, so that the next drop finds no room.
const QStringList nine{"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// "_" empty, "folder(n) last" for a folder and its last child, else "kind:file name".
QString describe(const Tile& tile)
{
    if (!tile.action)
        return QStringLiteral("_");
    const TileAction& action = *tile.action;
    switch (action.kind) {
    case TileAction::Kind::folder:
        // The last child is described by the same function, so an appended file shows up behind
        // the count: two children and doc.txt give "folder(3) openFile:doc.txt".
        return QStringLiteral("folder(%1) %2")
            .arg(action.tiles.size())
            .arg(action.tiles.isEmpty() ? QString() : describe(action.tiles.last()));
    case TileAction::Kind::launchApp: return QStringLiteral("launchApp:") + QFileInfo(action.path).fileName();
    case TileAction::Kind::openFile: return QStringLiteral("openFile:") + QFileInfo(action.path).fileName();
    case TileAction::Kind::runShortcut: return QStringLiteral("runShortcut:") + action.name;
    default: return QStringLiteral("other");
    }
}

}  // namespace

class TestTileDrop : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Renewed in init() like the runner, so beeps, clicks and process calls start at zero in every
    // row.
    platform::FakeSounds* sounds_ = nullptr;
    platform::FakeProcessRunner* runner_ = nullptr;
    QString files_;

    QUrl file(const QString& name) const { return QUrl::fromLocalFile(files_ + QLatin1Char('/') + name); }
    // Names with "://" are kept as web addresses and the rest become files under files_, so a row
    // can mix both in one drop.
    QList<QUrl> urls(const QStringList& names) const
    {
        QList<QUrl> out;
        for (const QString& name : names)
            out.append(name.contains(QLatin1String("://")) ? QUrl(name) : file(name));
        return out;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::Shortcuts>(std::make_unique<platform::FakeShortcuts>());
        files_ = env_->tempPath() + QStringLiteral("/files");
        // mkpath creates files_ itself on the way to its subfolder, so the files below have a
        // place to go.
        QDir().mkpath(files_ + QStringLiteral("/dir"));
        for (const QString& name : QStringList{"doc.txt", "Mail.desktop", "Mail.DESKTOP", "tool", "notes.md"}) {
            QFile f(files_ + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // The executable bit is what sets tool apart from the plain files: with it a drop makes
        // launchApp, without it openFile.
        QFile(files_ + QStringLiteral("/tool")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void init()
    {
        auto sounds = std::make_unique<platform::FakeSounds>();
        sounds_ = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        runner_ = platform::FakeProcessRunner::install();
        auto& settings = DeckSettings::shared();
        settings.setGridColumns(3);
        settings.setGridRows(3);
        settings.setClickSoundEnabled(true);
        TileStore& store = TileStore::shared();
        store.setPageNames({std::nullopt});
        // Slot 0 is an app, 1 a shortcut, 2 a folder with two children, 3 a full folder, 4 is
        // empty and 5 opens a website. The rows below address the slots by these numbers.
        store.setPages({page({app("A"), Tile("S", TileIcon::automatic(), TileAction::runShortcut("Sc")),
                              folderOfApps("F", {"a", "b"}), folderOfApps("Full", nine), Tile(),
                              Tile("W", TileIcon::symbol("globe", "#FFFFFF"), TileAction::openURL("https://e.org"))})});
        store.setCurrentPage(0);
        EditModeState::shared().setIsEditing(false);
        // What the store's first use may have started is not the drop's doing.
        QTest::qWait(0);
        runner_->clear();
    }
    void cleanupTestCase()
    {
        EditModeState::shared().setIsEditing(false);
        TileStore::shared().flushPendingSave();
    }

    void dropOutcome_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");

        const TileAddress empty{0, 4, {}};
        QTest::newRow("empty slot, a file") << empty << false << QStringList{"doc.txt"} << true << "openFile:doc.txt" << 0;
        QTest::newRow("desktop entry starts an app") << empty << false << QStringList{"Mail.desktop"} << true
                                                     << "launchApp:Mail.desktop" << 0;
        // Both Mail files hold the same byte, so the suffix decides: .desktop makes an app and
        // .DESKTOP a plain file.
        QTest::newRow("entry suffix is case-sensitive") << empty << false << QStringList{"Mail.DESKTOP"} << true
                                                        << "openFile:Mail.DESKTOP" << 0;
        QTest::newRow("executable starts an app") << empty << false << QStringList{"tool"} << true << "launchApp:tool" << 0;
        QTest::newRow("a folder opens") << empty << false << QStringList{"dir"} << true << "openFile:dir" << 0;
        // Two items for one slot: the first, doc.txt, is used and tool is ignored.
        QTest::newRow("tile takes the first item only") << TileAddress{0, 0, {}} << false
                                                        << QStringList{"doc.txt", "tool"} << true << "openFile:doc.txt" << 0;
        QTest::newRow("folder on the page appends") << TileAddress{0, 2, {}} << false << QStringList{"doc.txt"} << true
                                                    << "folder(3) openFile:doc.txt" << 0;
        // The drop counts as accepted although the folder stays at nine children; the beep tells
        // that nothing was added.
        QTest::newRow("full folder beeps") << TileAddress{0, 3, {}} << false << QStringList{"doc.txt"} << true
                                           << "folder(9) launchApp:9.desktop" << 1;
        // Child 0 is replaced in place, so the same address finds the new tile.
        QTest::newRow("tile inside a folder is replaced") << TileAddress{0, 2, 0} << false << QStringList{"notes.md"}
                                                          << true << "openFile:notes.md" << 0;
        // Out of edit mode the same drop runs the shortcut, as shortcutRun() checks; in edit mode
        // the tile is replaced like an ordinary one.
        QTest::newRow("shortcut while editing is replaced") << TileAddress{0, 1, {}} << true << QStringList{"doc.txt"}
                                                            << true << "openFile:doc.txt" << 0;
        QTest::newRow("no items is refused") << empty << false << QStringList{} << false << "_" << 0;
        // An empty list is refused, but a list with no file in it is accepted and then changes
        // nothing.
        QTest::newRow("no file accepted, nothing changes") << TileAddress{0, 0, {}} << false
                                                           << QStringList{"https://example.org/a"} << true
                                                           << "launchApp:A.desktop" << 0;
    }
    void dropOutcome()
    {
        QFETCH(TileAddress, address);
        QFETCH(bool, editing);
        QFETCH(QStringList, items);
        QFETCH(bool, accepted);
        QFETCH(QString, after);
        QFETCH(int, beeps);

        EditModeState::shared().setIsEditing(editing);
        TileStore& store = TileStore::shared();
        const Tile before = store.tile(address);
        QCOMPARE(TileDrop::handle(urls(items), address), accepted);
        // handle() answers at once, while the tile may change on a later turn of the event loop,
        // so the result is waited for.
        QTRY_COMPARE(describe(store.tile(address)), after);
        QTRY_COMPARE(sounds_->beeps(), beeps);
        const Tile now = store.tile(address);
        // Folders are left out because an append changes the action without replacing the tile,
        // and so are tiles that stayed the same.
        if (!now.isFolder() && now.action != before.action) {
            // A replaced tile keeps its id and loses its label and picture.
            QCOMPARE(now.id, before.id);
            QCOMPARE(now.label, QString());
            QCOMPARE(now.icon.kind, TileIcon::Kind::auto_);
        }
        // No drop here starts a process, not even that of the executable: it makes a tile that can
        // launch it later.
        QVERIFY(runner_->calls().isEmpty());
    }

    void mimeData()
    {
        QMimeData data;
        // Data without addresses is refused both by the question and by the drop; with one file
        // both say yes.
        QVERIFY(!TileDrop::accepts(&data));
        QVERIFY(!TileDrop::handle(&data, TileAddress{0, 4, {}}));
        data.setUrls({file("doc.txt")});
        QVERIFY(TileDrop::accepts(&data));
        QVERIFY(TileDrop::handle(&data, TileAddress{0, 4, {}}));
        QTRY_COMPARE(describe(TileStore::shared().tile(0, 4)), QStringLiteral("openFile:doc.txt"));
    }

    void shortcutRun_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("run");

        // The web address is left out and the rest keep the order of the drag, not that of the
        // alphabet. Each %1 becomes the files folder, since arg() replaces all places with the
        // same number.
        QTest::newRow("every file, in drag order") << QStringList{"tool", "doc.txt", "https://e.org", "notes.md"} << true
                                                   << "/fake/shortcuts/Sc|%1/tool|%1/doc.txt|%1/notes.md";
        QTest::newRow("no file: nothing runs") << QStringList{"https://e.org"} << true << "";
        QTest::newRow("no items: refused") << QStringList{} << false << "";
    }
    void shortcutRun()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, accepted);
        QFETCH(QString, run);

        const TileAddress shortcut{0, 1, {}};
        QCOMPARE(TileDrop::handle(urls(items), shortcut), accepted);
        // An absence gives no condition to wait for, so in that case the loop runs for a fixed
        // time.
        if (run.isEmpty()) {
            // The run would be queued on the next turns of the loop.
            QTest::qWait(100);
            QVERIFY(runner_->calls().isEmpty());
            QVERIFY(sounds_->clicks().isEmpty());
        } else {
            // One list entry means one run that gets the three files together, not three runs.
            QTRY_COMPARE(runner_->describedCalls(), QStringList{run.arg(files_)});
            // The run clicks once, however many files it gets.
            QCOMPARE(sounds_->clicks(), QList<double>{0.4});
        }
        // Whether it ran or not, the shortcut stays in its slot.
        QCOMPARE(describe(TileStore::shared().tile(shortcut)), QStringLiteral("runShortcut:Sc"));
    }
};

QTEST_MAIN(TestTileDrop)
#include "tst_tiledrop.moc"
