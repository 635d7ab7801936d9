// A scene's steps: the step sheet's fields and what they build, the list's moves, deletions and
// edits on an editor state, and the library's two tables.
#include "deck/IconResolver.h"
#include "deck/PhosphorFont.h"
#include "editor/EditorDialogs.h"
#include "editor/SceneStepEditor.h"
#include "editor/SceneStepList.h"
#include "editor/TileLibrary.h"
#include "model/DeckBounds.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

// Exercises scene steps at three levels: plain draft and list operations, the step list widget
// working on an editor state, and the preset library's tables. Widget tests build an EditorState,
// hand it to a SceneStepList, click buttons found by object name and symbol, then read the state
// back. The step sheet is replaced by a scripted one that keeps the save callback, so a test
// decides when a save happens and what it carries. A fresh scripted sheet is installed before each
// test row, and deferred deletions are flushed by hand because no event loop runs between clicks.
// The two metatype declarations let steps travel through the data tables.
Q_DECLARE_METATYPE(std::optional<TileAction>)
Q_DECLARE_METATYPE(TileAction)

namespace {

// Step sheets answer from a script: the callback is kept, the test saves through it.
struct ScriptedSheets final : EditorDialogs {
    std::optional<TileAction> initial;
    // Held after presentStepEditor returns, so a test can change the state between opening the
    // sheet and saving it, as the stale index row does.
    std::function<void(const TileAction&)> onSave;
    int opened = 0;
    void presentStepEditor(QWidget*, const std::optional<TileAction>& first,
                           std::function<void(const TileAction&)> save) override
    {
        // The count shows that one click opened one sheet. It starts at zero for each row because
        // init() installs a new object.
        ++opened;
        initial = first;
        onSave = std::move(save);
    }
};

// The path points at nothing on disk, so no real application is involved. The name survives as the
// file's base name: app("b") becomes /no/such/b.desktop, and the order checks read "b" back from
// it.
TileAction app(const char* name)
{
    return TileAction::launchApp(QStringLiteral("/no/such/%1.desktop").arg(QLatin1String(name)));
}

// Rows are found by the object name "step" plus their zero-based index, so the list must renumber
// its rows after a move or deletion for these lookups to hit the right one. A row that does not
// exist gives an empty list.
QList<SymbolButton*> buttonsOf(SceneStepList& list, int row)
{
    QWidget* line = list.findChild<QWidget*>(QStringLiteral("step%1").arg(row));
    return line ? line->findChildren<SymbolButton*>() : QList<SymbolButton*>{};
}

// Identifies a row's button by its symbol, since the buttons differ by glyph and not by object
// name here. Returns null when the row or the symbol is absent, so callers ask only for rows they
// expect to exist.
SymbolButton* button(SceneStepList& list, int row, const char* symbol)
{
    for (SymbolButton* b : buttonsOf(list, row))
        if (b->symbolName() == QLatin1String(symbol))
            return b;
    return nullptr;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Q_OBJECT in a .cpp file needs the moc include
// at the end of the file; without it the class does not link.
class TestSceneSteps : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Borrowed: the installed unique_ptr owns the object. init() refreshes this pointer each time,
    // so it must not be kept across tests.
    ScriptedSheets* sheets_ = nullptr;

private slots:
    void initTestCase() { env_ = std::make_unique<TestEnvironment>(); }
    // QtTest calls this before every data row, not just before each test function, so no callback
    // or count leaks from one row to the next.
    void init()
    {
        // The raw pointer has to be taken before the move, because the unique_ptr is null
        // afterwards.
        auto sheets = std::make_unique<ScriptedSheets>();
        sheets_ = sheets.get();
        EditorDialogs::install(std::move(sheets));
    }
    // Puts a plain EditorDialogs back in place of the scripted one. From here on sheets_ is no
    // longer to be used.
    void cleanupTestCase() { EditorDialogs::install(std::make_unique<EditorDialogs>()); }

    void kindTitles()
    {
        QStringList titles;
        for (StepKind kind : StepKinds::all())
            titles.append(StepKinds::title(kind));
        // Pins the order as well as the wording of the titles, because the list is built by
        // walking StepKinds::all().
        QCOMPARE(titles, (QStringList{"Open App", "Open File or Folder", "Open URL", "Play Music Playlist",
                                      "System Action", "Run Shortcut", "Run Script"}));
        QCOMPARE(StepKinds::fromTitle("Run Script"), std::optional(StepKind::script));
        // A title outside the seven gives no kind rather than a default, and the next check shows
        // that matching is case-sensitive.
        QCOMPARE(StepKinds::fromTitle("Connect Bluetooth"), std::nullopt);
        QCOMPARE(StepKinds::fromTitle("run script"), std::nullopt);
    }

    // Opening on a step and saving it unchanged gives the step back; kinds the sheet does not
    // offer open as an empty app step that builds nothing.
    void openingAndBuilding_data()
    {
        QTest::addColumn<std::optional<TileAction>>("initial");
        // The kind travels as an int, so StepKind itself needs no metatype declaration and a
        // mismatch prints as a number.
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<TileAction>>("built");
        const auto same = [](const TileAction& a) { return std::optional(a); };
        QTest::newRow("none") << std::optional<TileAction>() << int(StepKind::app) << std::optional<TileAction>();
        // One action for each kind the sheet offers, with scripts covered for both values of their
        // flag so that losing it would show. The file path is a single space: it must come back as
        // it was, neither trimmed nor treated as empty.
        for (const TileAction& a : {TileAction::launchApp("/a.desktop"), TileAction::openFile(" "),
                                    TileAction::openURL("https://x"), TileAction::playPlaylist("P"),
                                    TileAction::systemAction(SystemAction::snapLeft), TileAction::runShortcut("S"),
                                    TileAction::runScript("echo", false), TileAction::runScript("beep", true)})
            QTest::addRow("%s", qPrintable(a.defaultLabel())) << same(a) << int(SceneStepDraft::from(a).kind) << same(a);
        // For these the draft drops the original action entirely. Its app path is empty, and an
        // empty app path builds nothing, so there is no result until the user picks something.
        for (const TileAction& a : {TileAction::connectBluetooth("AA", "n"), TileAction::audioOutput("u", "n"),
                                    TileAction::snippet("t"), TileAction::folder({}), TileAction::nowPlaying(),
                                    TileAction::playAlbum("A", "B"), TileAction::sequence({})})
            QTest::addRow("other %s", qPrintable(a.defaultLabel()))
                << same(a) << int(StepKind::app) << std::optional<TileAction>();
    }
    void openingAndBuilding()
    {
        QFETCH(std::optional<TileAction>, initial);
        QFETCH(int, kind);
        QFETCH(std::optional<TileAction>, built);
        const SceneStepDraft draft = SceneStepDraft::from(initial);
        QCOMPARE(int(draft.kind), kind);
        QCOMPARE(draft.built(), built);
    }

    void built_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("builds");
        QTest::newRow("url untouched") << int(StepKind::url) << "https://" << false;
        QTest::newRow("url empty") << int(StepKind::url) << "" << false;
        QTest::newRow("url spaces") << int(StepKind::url) << "   " << true;
        QTest::newRow("url https:// plus space") << int(StepKind::url) << "https:// " << true;
        QTest::newRow("app empty") << int(StepKind::app) << "" << false;
        QTest::newRow("app space") << int(StepKind::app) << " " << true;
        QTest::newRow("script empty") << int(StepKind::script) << "" << false;
        QTest::newRow("shortcut space") << int(StepKind::shortcut) << " " << true;
        // A system step has no text field to fill; the draft's initial system action is enough to
        // build from.
        QTest::newRow("system needs nothing") << int(StepKind::system) << "" << true;
    }
    void built()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, builds);
        SceneStepDraft draft;
        draft.kind = StepKind(kind);
        // The row's text goes into several fields at once, so whichever one the kind reads holds
        // it and the table needs no column per field.
        draft.urlString = draft.appPath = draft.scriptSource = draft.shortcutName = text;
        if (kind == int(StepKind::url))
            draft.urlString = text;
        QCOMPARE(draft.built().has_value(), builds);
        // Whitespace must reach the action as typed: the row with three spaces expects a urlString
        // of exactly three spaces.
        if (builds && kind == int(StepKind::url))
            QCOMPARE(draft.built()->urlString, text);
    }

    // Switching kind keeps what was typed for the others.
    void fieldsOfEveryKindCoexist()
    {
        SceneStepDraft draft = SceneStepDraft::from(TileAction::runScript("echo", true));
        draft.kind = StepKind::url;
        draft.urlString = QStringLiteral("https://a");
        // The script source and its flag were last touched when the draft was opened, so an equal
        // action here proves that neither the kind change nor the URL edit reset them.
        draft.kind = StepKind::script;
        QCOMPARE(draft.built(), std::optional(TileAction::runScript("echo", true)));
    }

    void listAnswers_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QString>("after");
        // With nothing chosen, the first entry of the answer becomes the choice. A choice already
        // made stays even when the answer lacks it, as "Gone" does against A and B, so a step that
        // refers to a missing item is not silently redirected. An empty answer leaves an empty
        // choice empty.
        QTest::newRow("none chosen") << "" << QStringList{"A", "B"} << "A";
        QTest::newRow("kept when chosen") << "Gone" << QStringList{"A", "B"} << "Gone";
        QTest::newRow("empty answer") << "" << QStringList{} << "";
    }
    void listAnswers()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, answer);
        QFETCH(QString, after);
        SceneStepDraft draft;
        draft.playlistName = chosen;
        draft.shortcutName = chosen;
        // Playlists and shortcuts follow the same rule, so one table drives both.
        draft.receivePlaylists(answer);
        draft.receiveShortcuts(answer);
        QCOMPARE(draft.playlistName, after);
        QCOMPARE(draft.shortcutName, after);
        QCOMPARE(draft.playlists, answer);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("order");
        QTest::newRow("up from the middle") << "up" << 1 << "bac";
        QTest::newRow("up from the top") << "up" << 0 << "abc";
        QTest::newRow("down from the middle") << "down" << 1 << "acb";
        QTest::newRow("down from the bottom") << "down" << 2 << "abc";
        QTest::newRow("remove the first") << "remove" << 0 << "bc";
        QTest::newRow("remove the last") << "remove" << 2 << "ab";
        // Indexes outside the list must leave it untouched. With three steps, index 3 is one past
        // the end; "up" there would otherwise swap positions 3 and 2, and "down" at -1 would swap
        // -1 and 0.
        QTest::newRow("remove past the end") << "remove" << 3 << "abc";
        QTest::newRow("up past the end") << "up" << 3 << "abc";
        QTest::newRow("down below zero") << "down" << -1 << "abc";
    }
    void moves()
    {
        QFETCH(QString, op);
        QFETCH(int, index);
        QFETCH(QString, order);
        QList<TileAction> steps{app("a"), app("b"), app("c")};
        if (op == QLatin1String("up"))
            SceneStepOps::moveUp(steps, index);
        else if (op == QLatin1String("down"))
            SceneStepOps::moveDown(steps, index);
        else
            SceneStepOps::remove(steps, index);
        // Joins the base names into one word, so an order reads at a glance: moving index 1 up
        // turns "abc" into "bac".
        QString names;
        for (const TileAction& step : steps)
            names += QFileInfo(step.path).baseName();
        QCOMPARE(names, order);
    }

    void listEnabling_data()
    {
        QTest::addColumn<QList<TileAction>>("steps");
        // With three steps the first row reads 011 (no up, down and pencil on), the middle one 111
        // and the last 101 (no down).
        QTest::addColumn<QString>("expected");  // per row: up, down, pencil as 1/0
        QTest::newRow("one step") << QList<TileAction>{app("a")} << "001";
        QTest::newRow("three") << QList<TileAction>{app("a"), app("b"), app("c")} << "011 111 101";
        // Album, nested scene and now-playing steps have the pencil off. The last row, a snippet,
        // ends in 1: its pencil is on although the sheet opens a snippet as an empty app step.
        QTest::newRow("not editable")
            << QList<TileAction>{TileAction::playAlbum("A", "B"), TileAction::sequence({}), TileAction::nowPlaying(),
                                 TileAction::snippet("t")}
            << "010 110 110 101";
    }
    void listEnabling()
    {
        QFETCH(QList<TileAction>, steps);
        QFETCH(QString, expected);
        EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
        state.sceneSteps = steps;
        SceneStepList list(state, nullptr);
        QStringList rows;
        for (int i = 0; i < steps.size(); ++i) {
            QString flags;
            for (const char* symbol : {"chevron.up", "chevron.down", "pencil"})
                flags += button(list, i, symbol)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            // Deleting is allowed on every row, even when only one step is left, because an empty
            // scene is a state the list can show.
            QVERIFY(button(list, i, "minus.circle")->isEnabled());
            rows.append(flags);
        }
        QCOMPARE(rows.join(QLatin1Char(' ')), expected);
        // Either way of not showing the label is accepted. The check uses isHidden() because the
        // list itself is never shown here, and isVisible() would be false for any child whatever
        // the list did.
        QVERIFY(list.findChild<QLabel*>(QStringLiteral("emptyScene")) == nullptr ||
                list.findChild<QLabel*>(QStringLiteral("emptyScene"))->isHidden());
    }

    void addStopsAtTheDecksBound_data()
    {
        QTest::addColumn<int>("plain");   // plain steps
        QTest::addColumn<int>("inner");   // steps of one scene among them (-1: no scene)
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("one short") << DeckBounds::maxSceneSteps - 1 << -1 << true;
        QTest::newRow("at the bound") << DeckBounds::maxSceneSteps << -1 << false;
        // A nested scene counts as itself plus its own steps. Here maxSceneSteps - 10 plain steps,
        // 1 scene and its 9 steps add up to exactly the bound, so adding is off; the next row
        // totals 10 + 1 + 9 = 20 and leaves room.
        QTest::newRow("a scene's own steps count") << DeckBounds::maxSceneSteps - 10 << 9 << false;
        QTest::newRow("a short scene within") << 10 << 9 << true;
    }
    void addStopsAtTheDecksBound()
    {
        QFETCH(int, plain);
        QFETCH(int, inner);
        QFETCH(bool, canAdd);
        EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
        state.kind = ActionKind::scene;
        state.sceneSteps = QList<TileAction>(plain, app("a"));
        // Zero would still add a scene, an empty one; only a negative value leaves it out.
        if (inner >= 0)
            state.sceneSteps.append(TileAction::sequence(QList<TileAction>(inner, app("b"))));
        SceneStepList list(state, nullptr);
        QCOMPARE(list.findChild<QPushButton*>(QStringLiteral("addStepButton"))->isEnabled(), canAdd);
    }

    void swapsAndDeletingTheLastStep()
    {
        EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
        state.kind = ActionKind::scene;
        state.sceneSteps = {app("a"), app("b")};
        SceneStepList list(state, nullptr);
        button(list, 1, "chevron.up")->click();
        QCOMPARE(state.sceneSteps, (QList<TileAction>{app("b"), app("a")}));
        // Objects released with deleteLater() wait for an event loop, and none runs in this test.
        // Flushing after each click keeps old row widgets, which carry the same object names, from
        // being found in place of the rebuilt ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        button(list, 0, "chevron.down")->click();
        QCOMPARE(state.sceneSteps, (QList<TileAction>{app("a"), app("b")}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The last row goes first, then the one remaining at index 0, so the second click depends
        // on the list having rebuilt its rows after the first.
        button(list, 1, "minus.circle")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        button(list, 0, "minus.circle")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(state.sceneSteps.isEmpty());
        QVERIFY(list.findChild<QLabel*>(QStringLiteral("emptyScene")));
        // An empty scene builds no action at all, rather than a sequence with no steps.
        QCOMPARE(state.builtAction(), std::nullopt);
    }

    void sheetResults_data()
    {
        QTest::addColumn<int>("editIndex");   // -1: "Add Step…"
        QTest::addColumn<int>("removeFirst"); // steps removed while the sheet is open
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("hasInitial");
        QTest::newRow("add appends") << -1 << 0 << "abcN" << false;
        QTest::newRow("edit step 2 replaces it") << 1 << 0 << "aNc" << true;
        // The sheet opens on index 2, then two steps are removed from the front, leaving only "c"
        // at index 0. Index 2 no longer exists at save time, so the new step is appended and the
        // result is "cN"; nothing is overwritten or lost.
        QTest::newRow("a stale index appends") << 2 << 2 << "cN" << true;
    }
    void sheetResults()
    {
        QFETCH(int, editIndex);
        QFETCH(int, removeFirst);
        QFETCH(QString, order);
        QFETCH(bool, hasInitial);
        EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
        state.sceneSteps = {app("a"), app("b"), app("c")};
        SceneStepList list(state, nullptr);
        if (editIndex < 0)
            list.findChild<QPushButton*>(QStringLiteral("addStepButton"))->click();
        else
            button(list, editIndex, "pencil")->click();
        QCOMPARE(sheets_->opened, 1);
        QCOMPARE(sheets_->initial.has_value(), hasInitial);
        // Compared before any removal, while editIndex still points at the step the sheet was
        // opened on.
        if (hasInitial)
            QCOMPARE(*sheets_->initial, state.sceneSteps.at(editIndex));
        // Changes the state directly, behind the list's back, to imitate steps vanishing while the
        // sheet is open.
        for (int i = 0; i < removeFirst; ++i)
            state.sceneSteps.removeFirst();
        sheets_->onSave(app("N"));
        QString names;
        for (const TileAction& step : state.sceneSteps)
            names += QFileInfo(step.path).baseName();
        QCOMPARE(names, order);
        // Flushed before looking up the last row, so that the widget found is not one awaiting
        // deletion. For "abcN" the row expected is step3, for "cN" it is step1.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(list.findChild<QWidget*>(QStringLiteral("step%1").arg(order.size() - 1)));
    }

    // The desktop file does not exist, so there is no picture to load and the icon has to draw the
    // symbol IconResolver picks for that same action.
    void stepIconFallsBackToTheSymbol()
    {
        const StepIcon missing(app("gone"), nullptr);
        QVERIFY(!missing.showsPicture());
        QCOMPARE(missing.symbolName(), IconResolver::autoSymbol(app("gone")));
        QCOMPARE(missing.size(), QSize(18, 18));
        QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so without this fill leftover bytes could count
        // as ink.
        image.fill(Qt::transparent);
        // QWidget::render() is not const, hence the cast on the const icon.
        const_cast<StepIcon&>(missing).render(&image);
        int inked = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                inked += qAlpha(image.pixel(x, y)) > 40;
        QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
    }

    void libraryToolSide_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("Essentials") << "Essentials"
                                    << QStringList{"finder", "downloads", "new-email", "chrome-window",
                                                   "safari-window", "icloud-drive", "airdrop"};
        QTest::newRow("Quick Actions") << "Quick Actions"
                                       << QStringList{"screenshot", "empty-trash", "eject-disks", "lock-screen",
                                                      "screen-saver", "read-clipboard", "copy-shrug", "quick-mirror",
                                                      "clear-clipboard"};
        QTest::newRow("Utilities") << "Utilities"
                                   << QStringList{"system-settings", "bluetooth", "calculator", "fix-dock",
                                                  "fix-menubar", "restart-wifi", "wifi-settings", "sound-settings",
                                                  "storage", "activity-monitor"};
        // Category names match exactly, case included, and an unknown or empty name gives an empty
        // list rather than the whole table.
        QTest::newRow("lower case") << "essentials" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void libraryToolSide()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const TilePreset& preset : TileLibrary::presets(category, TileLibrary::Side::tool))
            got.append(preset.id);
        QCOMPARE(got, ids);
    }

    void libraryToolTableAsWritten()
    {
        const QList<TilePreset>& all = TileLibrary::presets(TileLibrary::Side::tool);
        // The total agrees with the category rows of the previous test: 7 + 9 + 10 = 26. A preset
        // added to the tool side has to be entered in both places.
        QCOMPARE(all.size(), 26);
        QSet<QString> ids;
        QStringList notes;
        for (const TilePreset& preset : all) {
            ids.insert(preset.id);
            QCOMPARE(preset.label, preset.name);
            QCOMPARE(preset.icon.kind, TileIcon::Kind::builder);
            if (preset.permissionNote)
                notes.append(preset.name);
        }
        // The set drops duplicates, so the same count as the table means that every id is unique.
        QCOMPARE(ids.size(), 26);
        QCOMPARE(notes, (QStringList{"New Safari Window", "Screenshot", "Empty Trash", "Eject All Disks"}));
        // Pass only ids that are in the table, because the search result is dereferenced directly.
        const auto byId = [&](const char* id) {
            return *std::find_if(all.begin(), all.end(), [&](const TilePreset& p) { return p.id == QLatin1String(id); });
        };
        const TilePreset safari = byId("safari-window");
        QVERIFY(safari.action.isAppleScript);
        // Three newlines and none at the end make a four-line script; the tabs are counted so its
        // indentation survives edits to the string literal.
        QCOMPARE(safari.action.source.count(QLatin1Char('\n')), 3);
        QCOMPARE(safari.action.source.count(QLatin1Char('\t')), 2);
        QVERIFY(!safari.action.source.endsWith(QLatin1Char('\n')));
        QCOMPARE(byId("lock-screen").action, TileAction::systemAction(SystemAction::lockScreen));
        QCOMPARE(byId("downloads").action, TileAction::openFile(QDir::homePath() + "/Downloads"));
        // Escaping has two layers. The C++ literal yields two backslashes, single quotes keep both
        // from the shell, and printf turns them into one, so the clipboard gets ¯\_(ツ)_/¯. The
        // blurb below is shown as it is and holds just one.
        QCOMPARE(byId("copy-shrug").action.source, QString::fromUtf8("printf '¯\\\\_(ツ)_/¯' | pbcopy"));
        QCOMPARE(byId("copy-shrug").blurb, QString::fromUtf8("Puts ¯\\_(ツ)_/¯ on your clipboard, ready to paste anywhere."));
        QCOMPARE(byId("finder").icon, TileIcon::builder("#1E7CE8", "folder"));
        QCOMPARE(byId("activity-monitor").icon, TileIcon::builder("#8E4444", "gauge"));
    }

    // The desktop's side: each kept preset does its job by the desktop's means, with no note.
    void libraryDesktopSide()
    {
        QStringList got;
        for (const QString& category : TileLibrary::categories())
            for (const TilePreset& preset : TileLibrary::presets(category))
                got.append(preset.id + QLatin1Char('=') + preset.action.source + preset.action.path +
                           preset.action.urlString + preset.action.text +
                           (preset.action.kind == TileAction::Kind::systemAction ? preset.action.defaultLabel()
                                                                                 : QString()));
        // Fails if a preset sits in a category that categories() does not list, since the loop
        // above would then miss it.
        QCOMPARE(TileLibrary::presets().size(), got.size());
        QCOMPARE(got, (QStringList{"finder=xdg-open \"$HOME\"", "downloads=" + QDir::homePath() + "/Downloads", "new-email=mailto:",
                                   "empty-trash=gio trash --empty", "lock-screen=Lock Screen",
                                   "screen-saver=xdg-screensaver activate",
                                   QString::fromUtf8("copy-shrug=¯\\_(ツ)_/¯"),
                                   "system-settings=/usr/share/applications/org.gnome.Settings.desktop",
                                   "calculator=/usr/share/applications/org.gnome.Calculator.desktop",
                                   "restart-wifi=nmcli radio wifi off; sleep 3; nmcli radio wifi on"}));
        for (const TilePreset& preset : TileLibrary::presets())
            QVERIFY(!preset.permissionNote);
    }

    // Looks up the icon names of both sides in the font's mapping and prints the absent name on
    // failure, so a mistyped glyph is caught here rather than on a tile.
    void everyPresetGlyphIsInTheFont()
    {
        for (TileLibrary::Side side : {TileLibrary::Side::tool, TileLibrary::Side::desktop})
            for (const TilePreset& preset : TileLibrary::presets(side))
                QVERIFY2(PhosphorFont::mapping().contains(preset.icon.iconName), qPrintable(preset.icon.iconName));
    }

    // What a pick does to the editor: the preset's action, label and icon; other kinds' fields stay.
    void applyingAPreset()
    {
        EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
        state.urlString = QStringLiteral("https://kept");
        // Picked by position, so reordering Quick Actions affects this test; the id check that
        // follows stops it before a different preset is applied.
        const TilePreset lock = TileLibrary::presets(QStringLiteral("Quick Actions"))
                                    .at(1);  // lock-screen on the desktop side
        QCOMPARE(lock.id, QStringLiteral("lock-screen"));
        state.applyPreset(lock);
        QCOMPARE(state.kind, ActionKind::system);
        QCOMPARE(state.systemAction, SystemAction::lockScreen);
        QCOMPARE(state.label, QStringLiteral("Lock Screen"));
        QCOMPARE(state.iconKind, IconKind::builder);
        QCOMPARE(state.builderIconName, QStringLiteral("lock"));
        // The URL was set before the pick and belongs to another kind, so it must survive even
        // though the editor has switched to a system action.
        QCOMPARE(state.urlString, QStringLiteral("https://kept"));
        QCOMPARE(state.builtIcon(), TileIcon::builder("#2C2C2E", "lock"));
    }
};

int main(int argc, char** argv)
{
    // Widgets are created in the tests, so a full QApplication has to exist before any of them and
    // outlive the run.
    QApplication app(argc, argv);
    TestSceneSteps test;
    // qExec returns the number of failed tests, which becomes the exit code: zero means that
    // everything passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scenesteps.moc"
