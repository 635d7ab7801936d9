// The editor's state on a deck in a temporary folder: opening, the actions and icons it builds,
// where Save writes, the folder question, presets, the album search, titles and picker items.
#include "deck/DeckColor.h"
#include "deck/TileActivation.h"
#include "editor/EditorState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeShortcuts.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

// These declarations let the model and editor types be used as columns of the data tables and be
// read back by QFETCH.
Q_DECLARE_METATYPE(Tile)
Q_DECLARE_METATYPE(TileIcon)
Q_DECLARE_METATYPE(Pages)
Q_DECLARE_METATYPE(TileAddress)
Q_DECLARE_METATYPE(std::optional<TileAction>)
Q_DECLARE_METATYPE(ActionKind)
Q_DECLARE_METATYPE(SaveDecision::Outcome)
Q_DECLARE_METATYPE(PageNames)
Q_DECLARE_METATYPE(QList<PickerItem>)

namespace {

// Joins the album name and the artist in an album key, name first. A control character is used, so
// ordinary titles with spaces, commas or dashes do not split.
const QChar kSep(0x1F);

// Address of a slot directly on a page. Page and index count from zero, and the missing child
// position marks the top level.
TileAddress top(int page, int index)
{
    return TileAddress{page, index, std::nullopt};
}

// Address of a tile inside the folder at that page and index; the position counts from zero among
// the folder's children.
TileAddress child(int page, int index, int position)
{
    return TileAddress{page, index, position};
}

// Read from the settings at each call and handed to decideSave() together with the pages, so the
// tests follow the configured page size instead of fixing a number.
int capacity()
{
    return DeckSettings::shared().slotsPerPage();
}

}  // namespace

// Most tests follow one path: setDeck() fills the shared store, an EditorState is opened on an
// address, its fields are changed as the form would change them, and decideSave() is asked what
// Save would do with the deck as it is now. The tests then pass the decision's tile and target to
// the store themselves. The store is one instance for the whole run, so each test that needs a
// certain deck sets it first.
class TestEditorState : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned here: the service registry holds the player, and this pointer only lets loaders()
    // set its playlists.
    platform::FakeMusicPlayer* music_ = nullptr;

    TileStore& store() { return TileStore::shared(); }
    // Replaces the whole deck. The names are reset to one unnamed entry for each page first, so
    // names or extra pages from an earlier test do not carry over.
    void setDeck(const Pages& pages)
    {
        PageNames names;
        for (int i = 0; i < pages.size(); ++i)
            names.append(std::nullopt);
        store().setPageNames(names);
        store().setPages(pages);
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto music = std::make_unique<platform::FakeMusicPlayer>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        music_ = music.get();
        platform::installService<platform::MusicPlayer>(std::move(music));
        platform::installService<platform::Shortcuts>(std::make_unique<platform::FakeShortcuts>());
        platform::installService<platform::AudioDevices>(std::make_unique<platform::FakeAudioDevices>());
        platform::installService<platform::Bluetooth>(std::make_unique<platform::FakeBluetooth>());
        TileStore::shared();
    }
    // Writes a save that is still waiting while the test environment exists; env_ is destroyed
    // only later, with the test object.
    void cleanupTestCase()
    {
        store().flushPendingSave();
    }

    // Open, then save unchanged: the same tile, id included, lands where it was.
    void roundTrip_data()
    {
        QTest::addColumn<Tile>("tile");
        // No label and an automatic icon, so these rows differ in their action alone.
        const auto withAction = [](const TileAction& action) { return Tile(QString(), TileIcon::automatic(), action); };
        QTest::newRow("empty slot") << Tile();
        QTest::newRow("app") << withAction(TileAction::launchApp("/usr/share/applications/x.desktop"));
        QTest::newRow("file") << withAction(TileAction::openFile("/tmp"));
        // The space must come back as it is, neither encoded nor cut.
        QTest::newRow("url") << withAction(TileAction::openURL("https://example.org/a b"));
        QTest::newRow("playlist") << withAction(TileAction::playPlaylist("Run"));
        QTest::newRow("album") << withAction(TileAction::playAlbum("Blue", "Joni"));
        // An album may lack an artist; the key built from it must still lead back to an empty
        // artist and not to a missing album.
        QTest::newRow("album without artist") << withAction(TileAction::playAlbum("Blue", ""));
        QTest::newRow("now playing") << withAction(TileAction::nowPlaying());
        QTest::newRow("system") << withAction(TileAction::systemAction(SystemAction::snapCentre));
        QTest::newRow("shortcut") << withAction(TileAction::runShortcut("Focus"));
        // The flag tells the two kinds of script apart, so both values need a row.
        QTest::newRow("shell script") << withAction(TileAction::runScript("echo 'hi'; ls", false));
        QTest::newRow("apple script") << withAction(TileAction::runScript("beep", true));
        QTest::newRow("scene") << withAction(TileAction::sequence(
            {TileAction::openURL("https://a.example"), TileAction::systemAction(SystemAction::sleep)}));
        QTest::newRow("bluetooth") << withAction(TileAction::connectBluetooth("AA:BB", "Speaker"));
        QTest::newRow("audio output") << withAction(TileAction::audioOutput("sink.1", "Desk"));
        // Spaces at both ends and the line break belong to the snippet and must not be trimmed.
        QTest::newRow("snippet") << withAction(TileAction::snippet("  two\nlines "));
        QTest::newRow("folder") << folderOfApps("Apps", {"a", "b"});
        // A folder without children is still a folder and must not turn into an empty slot.
        QTest::newRow("empty folder") << folder("Box", {});
        QTest::newRow("label and symbol") << Tile("Mine", TileIcon::symbol("music.note", "#12ABCD"),
                                                   TileAction::snippet("x"));
        QTest::newRow("custom") << Tile("", TileIcon::custom("pic.png"), TileAction::snippet("x"));
        QTest::newRow("builder") << Tile("", TileIcon::builder("#FF8800", "rocket"), TileAction::snippet("x"));
    }
    void roundTrip()
    {
        QFETCH(Tile, tile);
        // The tile under test sits in the second slot behind another one, so a save that went to
        // the first slot would show.
        setDeck({page({app("first"), tile})});
        EditorState state(top(0, 1));
        // Even the empty slot's tile has an id, which is how the editor can find the tile again
        // later.
        QVERIFY(state.tileID);
        const SaveDecision decision = state.decideSave(store().pages(), capacity());
        QCOMPARE(decision.outcome, SaveDecision::Outcome::write);
        QCOMPARE(decision.target, top(0, 1));
        store().set(decision.tile, decision.target);
        QCOMPARE(store().tile(0, 1), tile);
    }

    // The defaults of a fresh form, seen on a slot where nothing was placed.
    void openingAnEmptySlot()
    {
        setDeck({page({})});
        EditorState state(top(0, 4));
        QCOMPARE(state.kind, ActionKind::empty);
        QCOMPARE(state.label, QString());
        QCOMPARE(int(state.iconKind), int(IconKind::auto_));
        // The address field starts with the scheme already typed. Left like that it counts as no
        // address, as the table for builtAction() shows.
        QCOMPARE(state.urlString, QStringLiteral("https://"));
        QCOMPARE(DeckColor::hexString(state.builderColor), QStringLiteral("#025BFF"));
        QCOMPARE(state.systemAction, SystemAction::volumeUp);
    }

    // An expected value without content means that the form builds no action, so Save would leave
    // the slot without one. The rows mark the line between missing and present input for each
    // kind.
    void builtAction_data()
    {
        QTest::addColumn<ActionKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TileAction>>("expected");
        QTest::newRow("empty") << ActionKind::empty << "x" << std::optional<TileAction>();
        QTest::newRow("url alone") << ActionKind::url << "https://" << std::optional<TileAction>();
        QTest::newRow("url empty") << ActionKind::url << "" << std::optional<TileAction>();
        QTest::newRow("url") << ActionKind::url << "https://a" << std::optional(TileAction::openURL("https://a"));
        // Only an empty text counts as missing. Spaces are kept and do build an action, here and
        // in the rows for files, playlists, shortcuts, scripts and snippets.
        QTest::newRow("app of spaces") << ActionKind::app << "  " << std::optional(TileAction::launchApp("  "));
        QTest::newRow("app empty") << ActionKind::app << "" << std::optional<TileAction>();
        QTest::newRow("file of spaces") << ActionKind::file << " " << std::optional(TileAction::openFile(" "));
        QTest::newRow("playlist of spaces") << ActionKind::playlist << " "
                                            << std::optional(TileAction::playPlaylist(" "));
        QTest::newRow("shortcut of spaces") << ActionKind::shortcut << "\t"
                                            << std::optional(TileAction::runShortcut("\t"));
        QTest::newRow("script of spaces") << ActionKind::script << "   "
                                          << std::optional(TileAction::runScript("   ", false));
        QTest::newRow("snippet") << ActionKind::snippet << " " << std::optional(TileAction::snippet(" "));
        // The key is split at the separator: the part before it becomes the album, the part after
        // it the artist.
        QTest::newRow("album key") << ActionKind::album << QString("Blue") + kSep + "Joni"
                                   << std::optional(TileAction::playAlbum("Blue", "Joni"));
        // With no separator the whole key is the album name and the artist is empty.
        QTest::newRow("album key without separator") << ActionKind::album << "Blue"
                                                     << std::optional(TileAction::playAlbum("Blue", ""));
        // An empty album name gives no action even when an artist is present.
        QTest::newRow("album key with leading separator") << ActionKind::album << QString(kSep) + "Joni"
                                                          << std::optional<TileAction>();
        // Pieces after the second are dropped: A, B and C give album A by artist B.
        QTest::newRow("album key extra pieces") << ActionKind::album << QString("A") + kSep + "B" + kSep + "C"
                                                << std::optional(TileAction::playAlbum("A", "B"));
        QTest::newRow("bluetooth without address") << ActionKind::bluetooth << "" << std::optional<TileAction>();
        QTest::newRow("bluetooth") << ActionKind::bluetooth << "AA"
                                   << std::optional(TileAction::connectBluetooth("AA", "name"));
        QTest::newRow("output") << ActionKind::audioOutput << "u"
                                << std::optional(TileAction::audioOutput("u", "name"));
        // A scene without steps builds nothing, whereas the empty folder in the next row is a
        // valid action, because tiles can be dropped on it later.
        QTest::newRow("empty scene") << ActionKind::scene << "" << std::optional<TileAction>();
        QTest::newRow("empty folder") << ActionKind::folder << "" << std::optional(TileAction::folder({}));
        QTest::newRow("now playing") << ActionKind::nowPlaying << "" << std::optional(TileAction::nowPlaying());
        QTest::newRow("system") << ActionKind::system << "" << std::optional(TileAction::systemAction(SystemAction::volumeUp));
    }
    void builtAction()
    {
        QFETCH(ActionKind, kind);
        QFETCH(QString, text);
        QFETCH(std::optional<TileAction>, expected);
        setDeck({page({})});
        EditorState state(top(0, 0));
        state.kind = kind;
        // One text goes into the field of every kind, so a row needs only its kind and its text,
        // whichever field that kind reads.
        state.appPath = state.filePath = state.playlistName = state.shortcutName = state.scriptSource =
            state.snippetText = state.albumKey = state.bluetoothAddress = state.outputUID = text;
        state.urlString = text;
        // Fixed and different from the texts in the table, so the device rows show that the name
        // and the identifier are not mixed up.
        state.bluetoothName = state.outputName = QStringLiteral("name");
        QCOMPARE(state.builtAction(), expected);
    }

    // Folders do not nest, so a tile inside a folder is offered one kind fewer: 15 at the top
    // level, 14 for a child.
    void kindsOfAChildHaveNoFolder()
    {
        setDeck({page({folderOfApps("F", {"a"})})});
        QVERIFY(EditorState(top(0, 0)).kinds().contains(ActionKind::folder));
        QCOMPARE(EditorState(top(0, 0)).kinds().size(), 15);
        const QList<ActionKind> kinds = EditorState(child(0, 0, 0)).kinds();
        QCOMPARE(kinds.size(), 14);
        QVERIFY(!kinds.contains(ActionKind::folder));
    }

    // Where Save writes after the deck changed under the open editor.
    void targets_data()
    {
        QTest::addColumn<Pages>("before");
        QTest::addColumn<TileAddress>("opened");
        QTest::addColumn<int>("change");  // 0 none, 1 move to page 2, 2 into a folder, 3 delete, 4 fill folder, 5 delete folder, 6 delete page
        QTest::addColumn<SaveDecision::Outcome>("outcome");
        QTest::addColumn<TileAddress>("target");
        // Page 0 holds an app in slot 0 and a folder with two children in slot 1; page 1 is empty.
        // The numbers in the rows refer to this layout.
        const Pages deck{page({app("a"), folderOfApps("F", {"x", "y"})}), page({})};
        QTest::newRow("unchanged") << deck << top(0, 0) << 0 << SaveDecision::Outcome::write << top(0, 0);
        // The save follows the tile by its id: opened at page 0 slot 0, it is written to page 1
        // slot 3, where the tile is by then.
        QTest::newRow("moved to another page") << deck << top(0, 0) << 1 << SaveDecision::Outcome::write << top(1, 3);
        // The folder had two children, so the moved tile is appended at position 2 and the target
        // becomes a child address.
        QTest::newRow("moved into a folder") << deck << top(0, 0) << 2 << SaveDecision::Outcome::write << child(0, 1, 2);
        QTest::newRow("deleted") << deck << top(0, 0) << 3 << SaveDecision::Outcome::tileGone << TileAddress{};
        // Position 5 lies past the two existing children. The new tile goes to the next free
        // position, which is 2, so no gap arises.
        QTest::newRow("new child") << deck << child(0, 1, 5) << 0 << SaveDecision::Outcome::write << child(0, 1, 2);
        // The folder holds nine tiles by the time of the save. The target names the position after
        // them, but the outcome tells that the folder changed and nothing is written.
        QTest::newRow("new child, folder filled") << deck << child(0, 1, 2) << 4
                                                  << SaveDecision::Outcome::folderChanged << child(0, 1, 9);
        // With the folder gone there is no place to name, so the target is a default address.
        QTest::newRow("new child, folder deleted") << deck << child(0, 1, 2) << 5
                                                   << SaveDecision::Outcome::folderChanged << TileAddress{};
        QTest::newRow("existing child") << deck << child(0, 1, 1) << 0 << SaveDecision::Outcome::write << child(0, 1, 1);
        // Slot 3 of page 1 was empty when opened, but its page no longer exists, so the tile
        // counts as gone.
        QTest::newRow("page deleted") << deck << top(1, 3) << 6 << SaveDecision::Outcome::tileGone << TileAddress{};
    }
    void targets()
    {
        QFETCH(Pages, before);
        QFETCH(TileAddress, opened);
        QFETCH(int, change);
        QFETCH(SaveDecision::Outcome, outcome);
        QFETCH(TileAddress, target);
        setDeck(before);
        EditorState state(opened);
        // The edit gives the saved tile an action found nowhere in the deck, so the write can be
        // recognised afterwards.
        state.kind = ActionKind::url;
        state.urlString = QStringLiteral("https://edited.example");
        // A separate copy is changed, and it keeps the tile ids; that is what lets the editor find
        // a tile that has moved.
        Pages after = before;
        switch (change) {
        case 1:
            // A swap keeps both slots filled. It needs the empty page to have at least four slots.
            std::swap(after[0][0], after[1][3]);
            break;
        case 2: {
            QList<Tile>& children = after[0][1].action->tiles;
            // The tile is copied into the folder before its old slot is cleared. In the other
            // order an empty tile would be appended.
            children.append(after[0][0]);
            after[0][0] = Tile();
            break;
        }
        case 3:
            after[0][0] = Tile();
            break;
        case 4:
            after[0][1].action->tiles = apps(9);
            break;
        case 5:
            after[0][1] = Tile();
            break;
        case 6:
            after.removeLast();
            break;
        default:
            break;
        }
        store().setPages(after);
        const SaveDecision decision = state.decideSave(store().pages(), capacity());
        QCOMPARE(decision.outcome, outcome);
        // The target has a meaning only for these two outcomes; when the tile is gone it is not
        // compared.
        if (outcome == SaveDecision::Outcome::write || outcome == SaveDecision::Outcome::folderChanged)
            QCOMPARE(decision.target, target);
        if (outcome != SaveDecision::Outcome::write)
            return;
        const Pages unchanged = store().pages();
        store().set(decision.tile, decision.target);
        // Shows that the write changed the deck, so the checks below do not pass on old content.
        QVERIFY(store().pages() != unchanged);
        QCOMPARE(store().tile(decision.target).action, std::optional(TileAction::openURL("https://edited.example")));
        // An edited tile must keep its id. A state without an id has nothing to compare, so the
        // check is skipped.
        if (state.tileID)
            QCOMPARE(store().tile(decision.target).id, *state.tileID);
    }

    // The question is needed only when children would be lost, that is, when a folder that has
    // some is saved as another kind.
    void folderQuestion_data()
    {
        QTest::addColumn<Tile>("stored");
        QTest::addColumn<ActionKind>("kind");
        QTest::addColumn<int>("asks");  // children counted by the question, 0 for none
        QTest::newRow("three children as a shortcut") << folderOfApps("F", {"a", "b", "c"}) << ActionKind::shortcut << 3;
        QTest::newRow("children as empty") << folderOfApps("F", {"a"}) << ActionKind::empty << 1;
        // Nothing would be lost with an empty folder, so it changes its kind without a question.
        QTest::newRow("empty folder as url") << folder("F", {}) << ActionKind::url << 0;
        QTest::newRow("folder kept a folder") << folderOfApps("F", {"a", "b"}) << ActionKind::folder << 0;
    }
    void folderQuestion()
    {
        QFETCH(Tile, stored);
        QFETCH(ActionKind, kind);
        QFETCH(int, asks);
        setDeck({page({stored})});
        EditorState state(top(0, 0));
        state.kind = kind;
        // Shortcut and address are both filled in, so each kind in the table that needs a text has
        // one.
        state.shortcutName = QStringLiteral("S");
        state.urlString = QStringLiteral("https://u");
        const SaveDecision first = state.decideSave(store().pages(), capacity());
        // The count doubles as the condition: any number above zero means that the question is
        // expected.
        QCOMPARE(first.outcome, asks ? SaveDecision::Outcome::askFolder : SaveDecision::Outcome::write);
        QCOMPARE(first.folderChildren, asks);
        // The last argument stands for the user's consent. With it the same state and the same
        // deck lead straight to a write.
        const SaveDecision confirmed = state.decideSave(store().pages(), capacity(), true);
        QCOMPARE(confirmed.outcome, SaveDecision::Outcome::write);
    }

    // The caller supplies the verb; the count selects "tile" and "it" for one, "tiles" and "them"
    // for more.
    void folderSentence()
    {
        QCOMPARE(FolderCopy::removesTiles(3, "Changing"),
                 QStringLiteral("This folder holds 3 tiles. Changing it removes them."));
        QCOMPARE(FolderCopy::removesTiles(1, "Changing"), QStringLiteral("This folder holds 1 tile. Changing it removes it."));
    }

    // A folder saved as a folder keeps the children the deck has now, not those seen at opening.
    void folderKeepsTheDecksChildren()
    {
        setDeck({page({folderOfApps("F", {"a", "b"})})});
        EditorState state(top(0, 0));
        state.label = QStringLiteral("Renamed");
        Pages after = store().pages();
        // Removes child a behind the open editor. The save must then contain only b, together with
        // the new label; using the children seen at opening would bring a back.
        after[0][0].action->tiles.removeFirst();
        store().setPages(after);
        const SaveDecision decision = state.decideSave(store().pages(), capacity());
        QCOMPARE(decision.tile.action->tiles.size(), 1);
        QCOMPARE(decision.tile.action->tiles.first().label, QStringLiteral("b"));
        QCOMPARE(decision.tile.label, QStringLiteral("Renamed"));
    }

    // An empty tile stored at a child address takes the child out of the folder instead of leaving
    // a hole, so two children become one. At the top level the slot would stay.
    void childSavedEmptyIsRemoved()
    {
        setDeck({page({folderOfApps("F", {"a", "b"})})});
        EditorState state(child(0, 0, 0));
        state.kind = ActionKind::empty;
        const SaveDecision decision = state.decideSave(store().pages(), capacity());
        QCOMPARE(decision.outcome, SaveDecision::Outcome::write);
        store().set(decision.tile, decision.target);
        QCOMPARE(store().tile(0, 0).action->tiles.size(), 1);
    }

    // A top-level tile dragged into a folder cannot become a folder there.
    void folderIntoAFolderIsRefused()
    {
        setDeck({page({app("a"), folder("F", {})})});
        EditorState state(top(0, 0));
        state.kind = ActionKind::folder;
        Pages after = store().pages();
        // The open tile becomes a child, and only then is its old slot cleared. Its id goes with
        // it, so the editor finds it inside the folder.
        after[0][1].action->tiles.append(after[0][0]);
        after[0][0] = Tile();
        store().setPages(after);
        // The kind was chosen while the tile was still at the top level, so the limit on nesting
        // has to be checked again when saving.
        QCOMPARE(state.decideSave(store().pages(), capacity()).outcome, SaveDecision::Outcome::folderChanged);
    }

    // Each row opens a stored icon, saves it with the given style and compares the result. The
    // symbol name is used only by the symbol rows.
    void icons_data()
    {
        QTest::addColumn<TileIcon>("stored");
        QTest::addColumn<int>("style");  // IconKind to save with
        QTest::addColumn<QString>("symbolName");
        QTest::addColumn<TileIcon>("saved");
        // A symbol style without a name has nothing to draw and falls back to the automatic icon.
        QTest::newRow("symbol without name") << TileIcon::symbol("star", "#000000") << int(IconKind::symbol) << ""
                                             << TileIcon::automatic();
        QTest::newRow("symbol hex upper-cased") << TileIcon::symbol("star", "#12abcd") << int(IconKind::symbol)
                                                << "star" << TileIcon::symbol("star", "#12ABCD");
        // A colour that cannot be read is replaced when the editor opens, so an unchanged save
        // writes white instead of the bad text.
        QTest::newRow("bad symbol colour opens white") << TileIcon::symbol("star", "blue") << int(IconKind::symbol)
                                                       << "star" << TileIcon::symbol("star", "#FFFFFF");
        // Too short to be a colour, so the plate gets its own fallback, a blue, and the glyph is
        // kept.
        QTest::newRow("bad plate colour opens blue") << TileIcon::builder("#12", "rocket") << int(IconKind::builder)
                                                     << "" << TileIcon::builder("#007AFF", "rocket");
        QTest::newRow("builder without glyph") << TileIcon::builder("#FF0000", "") << int(IconKind::builder) << ""
                                               << TileIcon::automatic();
        QTest::newRow("custom kept") << TileIcon::custom("a.png") << int(IconKind::custom) << ""
                                     << TileIcon::custom("a.png");
        // The custom style was chosen but no picture was picked, so the icon stays automatic.
        QTest::newRow("custom without picture") << TileIcon::automatic() << int(IconKind::custom) << ""
                                                << TileIcon::automatic();
        QTest::newRow("style switched away and back") << TileIcon::builder("#FF0000", "rocket") << int(IconKind::builder)
                                                      << "" << TileIcon::builder("#FF0000", "rocket");
    }
    void icons()
    {
        QFETCH(TileIcon, stored);
        QFETCH(int, style);
        QFETCH(QString, symbolName);
        QFETCH(TileIcon, saved);
        setDeck({page({Tile("", stored, TileAction::snippet("x"))})});
        EditorState state(top(0, 0));
        // Each row first goes to the automatic style and then to its own. The colours, glyph and
        // picture read at opening must survive that change, or the saved icon would lose them.
        state.iconKind = IconKind::auto_;
        state.iconKind = IconKind(style);
        if (style == int(IconKind::symbol))
            state.symbolName = symbolName;
        QCOMPARE(state.decideSave(store().pages(), capacity()).tile.icon, saved);
    }

    // A preset replaces the fields that its own action uses, and the label. What was typed for
    // other kinds stays, so switching back finds it again.
    void applyPreset()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        state.urlString = QStringLiteral("https://kept");
        state.symbolName = QStringLiteral("star");
        TilePreset preset{"a", "A", "", "", TileAction::playAlbum("Blue", "Joni"), TileIcon::builder("#FF8800", "vinyl-record"),
                          "Blue", std::nullopt};
        state.applyPreset(preset);
        QCOMPARE(state.kind, ActionKind::album);
        // The album and artist of the preset are joined into one key, the form in which the picker
        // stores its choice.
        QCOMPARE(state.albumKey, QString("Blue") + kSep + "Joni");
        QCOMPARE(state.label, QStringLiteral("Blue"));
        QCOMPARE(int(state.iconKind), int(IconKind::builder));
        QCOMPARE(DeckColor::hexString(state.builderColor), QStringLiteral("#FF8800"));
        QCOMPARE(state.builderIconName, QStringLiteral("vinyl-record"));
        // The preset plays an album, so the address typed earlier is not touched.
        QCOMPARE(state.urlString, QStringLiteral("https://kept"));

        // Any other icon leaves the icon fields alone.
        state.iconKind = IconKind::symbol;
        // This preset carries a symbol named x, yet the name star stays. Only the action and its
        // kind are taken over, and the icon fields keep what they had.
        state.applyPreset({"b", "B", "", "", TileAction::nowPlaying(), TileIcon::symbol("x", "#000000"), "NP", std::nullopt});
        QCOMPARE(state.kind, ActionKind::nowPlaying);
        QCOMPARE(int(state.iconKind), int(IconKind::symbol));
        QCOMPARE(state.symbolName, QStringLiteral("star"));
        QCOMPARE(state.builderIconName, QStringLiteral("vinyl-record"));
    }

    void albumMatches()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        QList<AlbumEntry> albums;
        // Added from z down to q, so an alphabetical result cannot come from the order of
        // insertion.
        for (int i = 0; i < 10; ++i)
            albums.append({QStringLiteral("Best of the %1").arg(QChar('z' - i)), QStringLiteral("A")});
        for (int i = 0; i < 10; ++i)
            albums.append({QStringLiteral("The %1").arg(QChar('a' + i)), QStringLiteral("B")});
        albums.append({QStringLiteral("Other"), QStringLiteral("Them")});
        state.receiveAlbums(albums);

        // A search of blanks matches nothing, although every album name would contain an empty
        // text. The hint quotes the search as typed, with its spaces.
        state.albumSearch = QStringLiteral("   ");
        QVERIFY(state.albumMatches().isEmpty());
        QCOMPARE(state.albumHint(), QStringLiteral("No albums match “   ”"));

        // Blanks around the word are ignored and case does not matter. All 21 albums contain
        // "the", as even "Other" does, but only 12 are returned.
        state.albumSearch = QStringLiteral(" the\t");
        const QList<AlbumEntry> matches = state.albumMatches();
        QCOMPARE(matches.size(), 12);
        // Names that begin with the search come first, so the ten from "The a" to "The j" stand
        // before the others.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(matches.at(i).name, QStringLiteral("The %1").arg(QChar('a' + i)));
        // The two places left go to the remaining matches in alphabetical order: q and r, although
        // z was added first.
        QCOMPARE(matches.at(10).name, QStringLiteral("Best of the q"));
        QCOMPARE(matches.at(11).name, QStringLiteral("Best of the r"));
        QCOMPARE(state.albumHint(), QString());

        // No album name contains this word; the one match comes from the artist, so artists are
        // searched too.
        state.albumSearch = QStringLiteral("them");
        QCOMPARE(state.albumMatches().size(), 1);
    }

    // Not yet loaded and loaded but empty are different states with different texts. Once albums
    // are there and nothing is searched for, there is no hint.
    void albumHint()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        QCOMPARE(state.albumHint(), QStringLiteral("Loading your album library…"));
        state.receiveAlbums({});
        QCOMPARE(state.albumHint(), QStringLiteral("No albums in your library."));
        state.receiveAlbums({{"A", "B"}});
        QCOMPARE(state.albumHint(), QString());
    }

    // Pages and tiles count from zero in the address and from one in the title, so page 0, index 4
    // reads "Page 1 · Tile 5".
    void titles_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<PageNames>("names");
        QTest::addColumn<Tile>("slot");
        QTest::addColumn<QString>("title");
        const PageNames none{std::nullopt, std::nullopt};
        QTest::newRow("unnamed") << top(0, 4) << none << Tile() << "Page 1 · Tile 5";
        QTest::newRow("named") << top(0, 4) << PageNames{QString("Work")} << Tile() << "Page 1 · Work · Tile 5";
        // Inside a folder the tile number comes from the position, here 2, shown as 3. The slot's
        // own index is not shown; the folder's label stands in its place.
        QTest::newRow("child") << child(1, 1, 2) << none << folderOfApps("Apps", {}) << "Page 2 · Apps · Tile 3";
        // The list of names may be shorter than the deck. Page index 3 has no entry in a list of
        // one and is treated as unnamed.
        QTest::newRow("page past the names") << top(3, 0) << PageNames{QString("Work")} << Tile() << "Page 4 · Tile 1";
        QTest::newRow("folder without label") << child(0, 0, 0) << none << folder("", {}) << "Page 1 · Folder · Tile 1";
        // The slot no longer holds a folder and has neither label nor action, so its title is that
        // of an empty slot.
        QTest::newRow("slot without action") << child(0, 0, 0) << none << Tile() << "Page 1 · Add · Tile 1";
    }
    void titles()
    {
        QFETCH(TileAddress, address);
        QFETCH(PageNames, names);
        QFETCH(Tile, slot);
        QFETCH(QString, title);
        QCOMPARE(EditorState::title(address, names, slot), title);
    }

    // The list must always contain the stored value, or the picker could not show the current
    // choice. If the value is missing from the loaded items, an entry for it is put in front.
    void pickerItems_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("missingTitle");
        QTest::addColumn<QList<PickerItem>>("loaded");
        QTest::addColumn<QList<PickerItem>>("items");
        const QList<PickerItem> loaded{{"One", "1"}, {"Two", "2"}};
        // With nothing stored, a prompt with an empty value leads the list.
        QTest::newRow("nothing stored") << "" << "" << loaded
                                        << QList<PickerItem>{{"Choose", ""}, {"One", "1"}, {"Two", "2"}};
        // The stored value is already listed, so the loaded items are used unchanged and the title
        // for a missing value is ignored.
        QTest::newRow("stored and listed") << "2" << "x" << loaded << loaded;
        QTest::newRow("stored missing") << "9" << "Old" << loaded
                                        << QList<PickerItem>{{"Old", "9"}, {"One", "1"}, {"Two", "2"}};
        QTest::newRow("empty list") << "" << "" << QList<PickerItem>{} << QList<PickerItem>{{"Choose", ""}};
    }
    void pickerItems()
    {
        QFETCH(QString, stored);
        QFETCH(QString, missingTitle);
        QFETCH(QList<PickerItem>, loaded);
        QFETCH(QList<PickerItem>, items);
        QCOMPARE(EditorState::pickerItems(stored, loaded, "Choose", missingTitle), items);
    }

    void deviceItems()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        state.bluetoothAddress = QStringLiteral("AA");
        // No list has arrived and no name is stored, so the address has to serve as the title as
        // well.
        QCOMPARE(state.bluetoothItems().first(), (PickerItem{"AA", "AA"}));
        state.bluetoothName = QStringLiteral("Speaker");
        QCOMPARE(state.bluetoothItems().first(), (PickerItem{"Speaker", "AA"}));
        state.outputUID = QStringLiteral("u");
        // An output without a stored name is shown as unavailable rather than by its identifier,
        // unlike the Bluetooth device above.
        QCOMPARE(state.outputItems().first(), (PickerItem{"Unavailable", "u"}));
        state.outputName = QStringLiteral("Desk");
        QCOMPARE(state.outputItems().first(), (PickerItem{"Desk", "u"}));
        state.receiveOutputDevices({{"u", "Desk Speakers"}});
        // Once the device is in the list, its current name is shown instead of the stored one, and
        // no extra entry is added.
        QCOMPARE(state.outputItems(), (QList<PickerItem>{{"Desk Speakers", "u"}}));
        QCOMPARE(state.playlistItems().first(), (PickerItem{"Choose a playlist", ""}));
        QCOMPARE(state.shortcutItems().first(), (PickerItem{"Choose a shortcut", ""}));
    }

    void deviceChoiceCopiesTheName()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        state.bluetoothAddress = QStringLiteral("AA");
        state.bluetoothName = QStringLiteral("Stored");
        state.receivePairedDevices({{"AA", "Renamed"}, {"BB", "Other"}});
        // This address is already the chosen one, so the stored name stays although the list now
        // has another name for it.
        state.chooseBluetooth(QStringLiteral("AA"));
        QCOMPARE(state.bluetoothName, QStringLiteral("Stored"));
        // A different device from the list brings its name along, because the saved action holds
        // both the address and the name.
        state.chooseBluetooth(QStringLiteral("BB"));
        QCOMPARE(state.bluetoothName, QStringLiteral("Other"));
        state.chooseBluetooth(QStringLiteral("CC"));
        QCOMPARE(state.bluetoothAddress, QStringLiteral("CC"));
        QCOMPARE(state.bluetoothName, QStringLiteral("Other"));
    }

    // None, one and several tiles each have their own wording, so all three are checked.
    void folderSentences_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Empty for now. Drop tiles on it in Edit Layout.";
        QTest::newRow("1") << 1 << "Holds 1 tile. Drop more on it in Edit Layout.";
        QTest::newRow("2") << 2 << "Holds 2 tiles. Drop more on it in Edit Layout.";
    }
    void folderSentences()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(EditorState::folderText(count), text);
    }

    // A step is edited in a separate sheet. beginStepEditing() notes which step is meant, or none
    // for a new one, and finishStep() puts the result into the scene and ends the editing.
    void stepSheet()
    {
        setDeck({page({})});
        EditorState state(top(0, 0));
        const TileAction a = TileAction::snippet("a"), b = TileAction::snippet("b"), c = TileAction::snippet("c");
        state.beginStepEditing(std::nullopt);
        // A new step has no action to start from, so the sheet opens blank.
        QVERIFY(!state.stepSheetInitial());
        state.finishStep(a);
        state.beginStepEditing(std::nullopt);
        // Kept to show that each opening of the sheet gets a new id, also when the same scene is
        // edited again.
        const QUuid firstId = state.editingStep->id;
        state.finishStep(b);
        QCOMPARE(state.sceneSteps, (QList<TileAction>{a, b}));
        state.beginStepEditing(1);
        QVERIFY(state.editingStep->id != firstId);
        QCOMPARE(state.stepSheetInitial(), std::optional(b));
        // Index 1 exists, so the result replaces b in its place and the scene stays two steps
        // long.
        state.finishStep(c);
        QCOMPARE(state.sceneSteps, (QList<TileAction>{a, c}));
        QVERIFY(!state.editingStep);
        // The steps shrank while the sheet was open: the result is appended.
        state.beginStepEditing(1);
        // The open sheet still refers to index 1, but only one step is left. There is no initial
        // action any more, and writing to that index would run past the end of the list.
        state.sceneSteps.removeLast();
        QVERIFY(!state.stepSheetInitial());
        state.finishStep(b);
        QCOMPARE(state.sceneSteps, (QList<TileAction>{a, b}));
    }

    // The lists arrive later through the event loop, so each load is followed by a wait for its
    // signal.
    void loaders()
    {
        setDeck({page({})});
        music_->setPlaylists({"Run", "Walk"});
        EditorState state(top(0, 0));
        QSignalSpy arrived(&state, &EditorState::playlistsChanged);
        state.loadPlaylists();
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, 10000);
        // No playlist was chosen before, so the first one loaded becomes the choice.
        QCOMPARE(state.playlistName, QStringLiteral("Run"));
        // A name already chosen stays, also when the new list lacks it.
        state.playlistName = QStringLiteral("Gone");
        state.loadPlaylists();
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, 10000);
        QCOMPARE(state.playlistName, QStringLiteral("Gone"));

        // Answers after the editor closed change nothing.
        EditorState closed(top(0, 0));
        QSignalSpy late(&closed, &EditorState::playlistsChanged);
        QSignalSpy lateDevices(&closed, &EditorState::outputDevicesChanged);
        closed.loadPlaylists();
        closed.loadOutputDevices();
        // Closed while both requests are still under way, and the object stays alive so that its
        // signals can be observed.
        closed.close();
        // A second, open editor shows that answers do arrive in this time. Without it, the silence
        // of the closed one could simply mean that nothing had been answered yet.
        EditorState witness(top(0, 0));
        QSignalSpy witnessed(&witness, &EditorState::outputDevicesChanged);
        witness.loadOutputDevices();
        QTRY_COMPARE_WITH_TIMEOUT(witnessed.count(), 1, 10000);
        // Leaves a little more time for a late playlist answer, since the witness waited for the
        // output devices only.
        QTest::qWait(100);
        QCOMPARE(late.count(), 0);
        QCOMPARE(lateDevices.count(), 0);
        QVERIFY(closed.playlists.isEmpty());
    }
};

// Runs with a core application and without a display, as the editor's state is tested here without
// its widgets.
QTEST_GUILESS_MAIN(TestEditorState)
#include "tst_editorstate.moc"
