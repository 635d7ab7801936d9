// Every text the windows, menus and alerts show speaks of this desktop: none names a service of
// the original platform or writes a key combination with its modifier glyphs.
#include "app/AppDelegate.h"
#include "band/BandCells.h"
#include "band/BandCustomizeWindow.h"
#include "band/FocusEngine.h"
#include "band/FocusSetupView.h"
#include "band/MessagesEngine.h"
#include "deck/CommandUi.h"
#include "deck/DeckControls.h"
#include "deck/DeckView.h"
#include "deck/TileContextMenu.h"
#include "editor/EditorState.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
#include "editor/TileLibraryView.h"
#include "model/BandModule.h"
#include "model/DeckSettings.h"
#include "model/KeyCombo.h"
#include "model/PageEntry.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeDoNotDisturb.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeMessagesStore.h"
#include "platform/fake/FakeMicrophone.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeShortcuts.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/FakeWindowSystem.h"
#include "settings/SettingsHooks.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsWindowController.h"
#include "styles/StyleCoordinator.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"
#include "sync/CloudDeck.h"
#include "sync/CloudDeckFile.h"
#include "sync/DeckCommands.h"
#include "sync/DeckTransfer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>
#include <QTextEdit>

using Collect = std::function<QStringList()>;
// Lets a std::function be a test data column, so that each row carries the code that gathers its
// texts.
Q_DECLARE_METATYPE(Collect)

namespace {

// The original platform's places, services and modifier glyphs.
const QRegularExpression foreign(QStringLiteral(
    "\\b(Macs?|macOS|iCloud|System Settings|System Preferences|Finder|Dock|Activity Monitor|Full Disk Access|"
    "Accessibility|Privacy & Security|Login Items|Shortcuts app)\\b|[⌃⌥⇧⌘]"));

// Declared ahead because the two functions call each other: a menu holds actions, and an action
// may open a submenu.
void addMenu(QStringList& out, QMenu* menu);

// Adds the three texts of an action, then its submenu to any depth. Blank and repeated texts do no
// harm: the test drops the blanks and only searches the rest.
void addAction(QStringList& out, QAction* action)
{
    // NativeText is the form the user reads in the menu, which is where modifier glyphs would turn
    // up.
    out << action->text() << action->toolTip() << action->shortcut().toString(QKeySequence::NativeText);
    if (action->menu())
        addMenu(out, action->menu());
}

void addMenu(QStringList& out, QMenu* menu)
{
    out << menu->title();
    for (QAction* action : menu->actions())
        addAction(out, action);
}

// The texts of `root` and of every widget shown with it: labels, buttons, fields, pickers,
// actions, tooltips and placeholders. Menus count while their owner is shown.
QStringList widgetTexts(QWidget* root)
{
    QStringList out;
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // A closed menu is itself hidden, so its parent's visibility is asked instead. A menu
        // without a parent is taken as it is.
        auto* menu = qobject_cast<QMenu*>(w);
        QWidget* owner = menu ? w->parentWidget() : w;
        // isVisibleTo tells whether a widget would show if root did, so root need not be on the
        // screen. The root itself is exempt, as a window never shown counts as hidden. Pages of a
        // tab that is not selected drop out here.
        if (owner && owner != root && !owner->isVisibleTo(root))
            continue;
        if (menu) {
            addMenu(out, menu);
            // addMenu has already read the menu's actions. A submenu whose parent menu is closed
            // is skipped above, but is still reached through that parent's actions.
            continue;
        }
        out << w->windowTitle() << w->toolTip() << w->statusTip() << w->whatsThis();
        for (QAction* action : w->actions())
            addAction(out, action);
        // The casts below are not alternatives: a push button, for example, gives its text as a
        // button and then its menu.
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        // The button's menu may have another parent or none, in which case the search through the
        // children would miss it.
        if (auto* button = qobject_cast<QPushButton*>(w); button && button->menu())
            addMenu(out, button->menu());
        if (auto* field = qobject_cast<QLineEdit*>(w))
            out << field->text() << field->placeholderText();
        // QPlainTextEdit and QTextEdit are unrelated classes, so each needs its own cast.
        if (auto* editor = qobject_cast<QPlainTextEdit*>(w))
            out << editor->toPlainText() << editor->placeholderText();
        if (auto* editor = qobject_cast<QTextEdit*>(w))
            out << editor->toPlainText() << editor->placeholderText();
        if (auto* box = qobject_cast<QGroupBox*>(w))
            out << box->title();
        if (auto* picker = qobject_cast<QComboBox*>(w)) {
            // All the choices count, not only the current one, because the user sees them when the
            // list opens.
            for (int i = 0; i < picker->count(); ++i)
                out << picker->itemText(i) << picker->itemData(i, Qt::ToolTipRole).toString();
        }
    }
    return out;
}

// Reads an alert without running it: title, texts and button labels are all set before it would
// open.
QStringList alertTexts(QMessageBox& box)
{
    QStringList out{box.windowTitle(), box.text(), box.informativeText(), box.detailedText()};
    for (QAbstractButton* button : box.buttons())
        out << button->text();
    return out;
}

}  // namespace

// Each data row holds a function that opens or builds one part of the interface and returns its
// texts; speaksOfThisDesktop() runs it and searches the result. Fakes stand in for the services,
// and the command runners record alerts and file panels in `shown` instead of opening them, so no
// row waits for a user.
class DesktopWordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // These three point to fakes installed once in initTestCase(). Rows change them to reach a
    // state, and init() sets them back.
    platform::FakeSyncedFolder* synced = nullptr;
    platform::FakeLoginItem* login = nullptr;
    platform::FakeDoNotDisturb* dnd = nullptr;
    QStringList shown;  // what the command runners were handed

    // Only a path: init() removes the folder, and the rows that need it create it again.
    QString root() const { return env->tempPath() + QStringLiteral("/synced"); }

    // Writes a deck file as another computer would have left it. A failed QVERIFY returns from
    // this helper alone, so the caller goes on, though the test is already marked as failed.
    void writeDeck(const QString& path, const Pages& pages, const QString& source)
    {
        DeckTransfer::DeckFile file = DeckTransfer::snapshot(pages, {}, 3, 3);
        file.revision = 2;
        file.sourceName = source;
        // The parent folder may not exist yet, and QSaveFile does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(DeckTransfer::encode(file));
        // QSaveFile puts the file in place only on commit; without it the target would stay
        // untouched.
        QVERIFY(out.commit());
    }

    // Turns sync on through the switch and gives the alert that answers.
    QStringList turnSyncOn()
    {
        shown.clear();
        DeckCommands::setCloudDeck(true);
        // The answer comes later: either an alert was recorded or sync is on. If sync came on
        // without an alert, the list stays empty and the row fails.
        QTest::qWaitFor([this] { return !shown.isEmpty() || CloudDeck::shared().isOn(); }, 10'000);
        // Sync is ended whatever the outcome, and the worker waited for, so that no late work
        // reaches the next row.
        CloudDeck::shared().turnOff();
        CloudDeck::shared().waitForWorker();
        return shown;
    }

    // The window is never shown. Only the selected tab passes the visibility test in widgetTexts,
    // which is why every tab has a row of its own.
    QStringList settingsTab(int tab)
    {
        SettingsWindow window;
        window.select(tab);
        return widgetTexts(&window);
    }

    // Opens the editor on the first place of a fresh page and picks the given kind as a user
    // would, since the fields shown depend on it.
    QStringList editor(ActionKind kind)
    {
        TileStore::shared().setPages({page({})});
        EditorWindowController::show(TileAddress{0, 0, std::nullopt});
        EditorWindow* window = EditorWindowController::window();
        auto* type = window->findChild<QComboBox*>(QStringLiteral("typePicker"));
        const int index = type->findText(ActionKinds::title(kind));
        type->setCurrentIndex(index);
        // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex,
        // so it is sent by hand.
        emit type->activated(index);
        // Rows added to a shown window show themselves on the next turn of the loop.
        QCoreApplication::processEvents();
        QStringList out = widgetTexts(window);
        // A kind missing from the picker would leave other fields on show. An empty list makes the
        // row fail instead of passing on the wrong texts.
        if (index < 0)
            out.clear();
        EditorWindowController::dismiss();
        return out;
    }

    // Gives the menu and tooltip of a cell for each band module. What they say depends on the
    // state of the engines when this is called.
    QStringList band()
    {
        QStringList out;
        for (BandModule module : BandModules::allCases()) {
            BandModuleView cell(module, 332, BandModules::units(module), std::nullopt, 10);
            QMenu menu;
            cell.content()->fillMenu(menu);
            addMenu(out, &menu);
            out << cell.tooltipText();
        }
        return out;
    }

private slots:
    // Installs the fakes before TileStore::shared() is first touched, so that the singletons made
    // from then on find them and not the real services.
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto loginItem = std::make_unique<platform::FakeLoginItem>();
        login = loginItem.get();
        platform::installService<platform::LoginItem>(std::move(loginItem));
        platform::installService<platform::WindowSystem>(std::make_unique<platform::FakeWindowSystem>());
        auto folder = std::make_unique<platform::FakeSyncedFolder>();
        synced = folder.get();
        platform::installService<platform::SyncedFolder>(std::move(folder));
        platform::installService<platform::WakeNotifier>(std::make_unique<platform::FakeWakeNotifier>());
        platform::installService<platform::MusicPlayer>(std::make_unique<platform::FakeMusicPlayer>());
        platform::installService<platform::Shortcuts>(std::make_unique<platform::FakeShortcuts>());
        platform::installService<platform::AudioDevices>(std::make_unique<platform::FakeAudioDevices>());
        platform::installService<platform::Bluetooth>(std::make_unique<platform::FakeBluetooth>());
        platform::installService<platform::SystemControls>(std::make_unique<platform::FakeSystemControls>());
        platform::installService<platform::Microphone>(std::make_unique<platform::FakeMicrophone>());
        dnd = platform::FakeDoNotDisturb::install();
        platform::FakeMessagesStore::install();
        TileStore::shared();
        // There is no panel in this test, so the panel actions and the hook below do nothing.
        DeckCommands::setPanelActions({[] {}, [] {}});
        SettingsHooks::hooks().setChameleon = [](bool) {};
        CommandUi::Runners runners;
        // Records the alert and returns no button, so the command goes on as if none had been
        // chosen.
        runners.alert = [this](QMessageBox& box) -> QAbstractButton* {
            shown += alertTexts(box);
            return nullptr;
        };
        // Both kinds of panel have their title recorded. An open panel is answered with the shared
        // file that the export and import row writes; a save panel gets an empty path, so the
        // export names no file.
        runners.filePanel = [this](QFileDialog& panel) {
            shown << panel.windowTitle();
            return panel.acceptMode() == QFileDialog::AcceptOpen ? env->tempPath() + QStringLiteral("/shared.pallavoro")
                                                                 : QString();
        };
        CommandUi::setRunners(runners);
    }
    void cleanupTestCase()
    {
        // The runners capture `this` and must not outlast the test object.
        CommandUi::resetRunners();
        // Writes out what the rows left pending while the environment still exists.
        TileStore::shared().flushPendingSave();
    }
    // Runs before each data row, so a row may change the fakes freely. The pages in TileStore are
    // not reset: rows that depend on them set their own.
    void init()
    {
        QDir(root()).removeRecursively();
        synced->setRoot(QString());
        login->current = platform::LoginItem::Status::notRegistered;
        dnd->setReady(false);
        dnd->setState(platform::DoNotDisturb::State::off);
        shown.clear();
    }

    // The functions are only stored here and run later, each after its own init(). Any state a row
    // needs must therefore be set inside its function; set outside, it would be undone.
    void speaksOfThisDesktop_data()
    {
        QTest::addColumn<Collect>("collect");
        QTest::newRow("settings: General") << Collect([this] { return settingsTab(SettingsWindow::generalTab); });
        QTest::newRow("settings: General, awaiting approval") << Collect([this] {
            // Set before the window is built, so that the tab is made with this status.
            login->current = platform::LoginItem::Status::requiresApproval;
            return settingsTab(SettingsWindow::generalTab);
        });
        QTest::newRow("settings: Style") << Collect([this] { return settingsTab(SettingsWindow::styleTab); });
        QTest::newRow("settings: Appearance") << Collect([this] { return settingsTab(SettingsWindow::appearanceTab); });
        QTest::newRow("settings: Layout, no synced folder")
            << Collect([this] { return settingsTab(SettingsWindow::layoutTab); });
        QTest::newRow("settings: Layout, synced folder") << Collect([this] {
            // init() has just removed the folder, so it has to exist again before the fake reports
            // it.
            QDir().mkpath(root());
            synced->setRoot(root());
            return settingsTab(SettingsWindow::layoutTab);
        });
        QTest::newRow("settings: Feedback") << Collect([this] { return settingsTab(SettingsWindow::feedbackTab); });
        QTest::newRow("shortcut recorder") << Collect([] {
            // Declared before the recorder, whose functions refer to it, so it is destroyed after
            // it.
            std::optional<KeyCombo> combo = KeyCombo{121, KeyCombo::command | KeyCombo::shift};
            ShortcutRecorder recorder({[&] { return combo; }, [](const std::optional<KeyCombo>&) {}, [&] { return combo; }},
                                      QStringLiteral("Orbit"), 0);
            QStringList out = widgetTexts(&recorder);
            // decide is static and gives its message directly, with no key events. Three different
            // combinations are tried, the last one with the stored combo passed in; a blank
            // message is dropped later.
            out << ShortcutRecorder::decide(0, Qt::ShiftModifier, std::nullopt, QString()).message
                << ShortcutRecorder::decide(49, Qt::ControlModifier | Qt::AltModifier, std::nullopt, QString()).message
                << ShortcutRecorder::decide(121, Qt::MetaModifier | Qt::ShiftModifier, combo, QStringLiteral("Orbit")).message;
            return out;
        });
        QTest::newRow("keyboard shortcuts window") << Collect([] {
            ShortcutsWindowController::show();
            return widgetTexts(ShortcutsWindowController::window());
        });
        QTest::newRow("keycaps and the starter hint") << Collect([] {
            QStringList out{StarterHintView::text};
            // An entry without a shortcut adds a blank, which is dropped before the search.
            for (const PageEntry& entry : PageEntry::entries(page(apps(9)), 0, 9))
                out << entry.shortcut.value_or(QString());
            return out;
        });
        // One row per action kind, so a failure names the kind in its tag. The kind is captured by
        // value because the function runs after this loop has ended.
        for (ActionKind kind : ActionKinds::all())
            QTest::newRow(qPrintable(QStringLiteral("editor: ") + ActionKinds::title(kind)))
                << Collect([this, kind] { return editor(kind); });
        QTest::newRow("tile library") << Collect([] {
            // The host comes first so that the library, its child, is destroyed before it. The
            // other way round, the host would delete an object that lives on the stack.
            QWidget host;
            TileLibraryView library([](const TilePreset&) {}, &host);
            return widgetTexts(&library);
        });
        QTest::newRow("status menu") << Collect([] {
            // The delegate is built on a reference to the coordinator, so the coordinator has to
            // be declared first.
            StyleCoordinator coordinator;
            AppDelegate delegate(coordinator);
            QStringList out;
            addMenu(out, delegate.buildStatusMenu());
            return out;
        });
        QTest::newRow("deck menu") << Collect([] {
            // The caller owns this menu, as it does the tile menus below.
            std::unique_ptr<QMenu> menu(DeckView::buildMenu());
            QStringList out;
            addMenu(out, menu.get());
            return out;
        });
        QTest::newRow("tile menus") << Collect([] {
            Tile playing;
            playing.action = TileAction::nowPlaying();
            // An app, a playing tile and a folder with one app. The four addresses below are these
            // three places and then the app inside the folder, {0, 2, 0}.
            TileStore::shared().setPages({page({app("Mail"), playing, folderOfApps("Apps", {"a"})})});
            QStringList out;
            for (const TileAddress& at : {TileAddress{0, 0, std::nullopt}, TileAddress{0, 1, std::nullopt},
                                          TileAddress{0, 2, std::nullopt}, TileAddress{0, 2, 0}}) {
                std::unique_ptr<QMenu> menu(TileContextMenu::build(at));
                addMenu(out, menu.get());
            }
            return out;
        });
        QTest::newRow("band cells") << Collect([this] { return band(); });
        // As on this desktop: no messages database, and a Do Not Disturb state that can't be read.
        QTest::newRow("band cells, nothing readable") << Collect([this] {
            dnd->setState(platform::DoNotDisturb::State::unreadable);
            // The engines find out about access only after they are started, so both run until
            // both report that they need it. They are then stopped, and the cells are read in that
            // state.
            FocusEngine::shared().start();
            MessagesEngine::shared().start();
            const auto unreadable = [] { return FocusEngine::shared().needsAccess() && MessagesEngine::shared().needsAccess(); };
            QTest::qWaitFor(unreadable, 10'000);
            FocusEngine::shared().stop();
            MessagesEngine::shared().stop();
            // If the state was not reached in time, an empty list fails the row; otherwise it
            // would pass on the ordinary texts.
            return unreadable() ? band() : QStringList();
        });
        QTest::newRow("band customize window") << Collect([] {
            BandCustomizeView view;
            return widgetTexts(&view);
        });
        QTest::newRow("setup: Do Not Disturb, not ready") << Collect([this] {
            // Not ready is what init() left. The engine is declared before the view, which is
            // given a reference to it.
            FocusEngine engine;
            FocusSetupView view(engine, env->tempPath());
            return widgetTexts(&view);
        });
        QTest::newRow("setup: Do Not Disturb, ready") << Collect([this] {
            dnd->setReady(true);
            FocusEngine engine;
            FocusSetupView view(engine, env->tempPath());
            // Called once the view exists, so the row reads a view that has followed the change
            // from not ready to ready. The answer is not immediate, hence the wait.
            engine.refreshShortcuts();
            QTest::qWaitFor([&] { return engine.shortcutReady(); }, 10'000);
            return engine.shortcutReady() ? widgetTexts(&view) : QStringList();
        });
        // Needs no setup, since init() has left the fake without a synced folder.
        QTest::newRow("sync alert, no synced folder") << Collect([this] { return turnSyncOn(); });
        QTest::newRow("sync alert, a deck from elsewhere") << Collect([this] {
            QDir().mkpath(root());
            synced->setRoot(root());
            // The synced deck and the local one hold different tiles, so turning sync on has to
            // ask which to keep.
            writeDeck(CloudDeckFile::file(root()), {page({app("Remote")})}, QString());
            TileStore::shared().setPages({page({app("Local")})});
            return turnSyncOn();
        });
        QTest::newRow("export and import") << Collect([this] {
            // The shared deck carries a script tile and a source name, so that the import has both
            // to speak of.
            Tile script;
            script.action = TileAction::runScript(QStringLiteral("ls"), false);
            writeDeck(env->tempPath() + QStringLiteral("/shared.pallavoro"), {page({script})}, QStringLiteral("Studio"));
            DeckCommands::exportDeck();
            DeckCommands::importDeck();
            // Holds the texts of both commands, file panel titles included; init() emptied the
            // list before this row.
            return shown;
        });
    }
    void speaksOfThisDesktop()
    {
        QFETCH(Collect, collect);
        QStringList texts = collect();
        // Many widgets have no tooltip or title. With the blanks gone, an empty list means that
        // the row gathered nothing, and that must fail, since a search through nothing would
        // always pass.
        texts.removeAll(QString());
        QVERIFY2(!texts.isEmpty(), "nothing was shown");
        QStringList offending;
        // The pattern is case sensitive and its names match as whole words: "Dock" is found,
        // "Docked" and "dock" are not. The glyphs stand outside the word boundaries, because they
        // are not word characters and would not match between them.
        for (const QString& text : std::as_const(texts))
            if (text.contains(foreign))
                offending << text;
        // All the offending texts are joined into one message, so a single run shows everything
        // there is to change in that row.
        QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(DesktopWordsTest)
#include "tst_desktopwords.moc"
