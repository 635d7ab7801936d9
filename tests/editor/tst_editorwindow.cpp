// The editor window offscreen: opening and closing, keys, the kind rows, pickers filled from
// answers, the picture row, and pixel probes of the previews. Dialogs answer from a script.
#include "deck/DeckColor.h"
#include "deck/IconResolver.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorPreviews.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeShortcuts.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLayout>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the modal dialogs. Answers are fields a test sets beforehand, and questions and
// warnings are kept as lists to compare, so nothing waits for a user. An optional that is left
// unset answers with std::nullopt.
struct ScriptedDialogs final : EditorDialogs {
    bool change = false;
    // Runs inside confirmFolderChange, while save() is still waiting for the answer.
    // droppedWhileAsking uses it to open another tile at that moment.
    std::function<void()> whileAsking;
    QStringList asked;
    QStringList warnings;
    std::optional<QString> image;
    std::optional<QString> app;
    std::function<void(const TilePreset&)> libraryPick;

    // The answer is read last, after the text is recorded and the hook has run, so a hook may
    // still alter it.
    bool confirmFolderChange(QWidget*, const QString& text) override
    {
        asked.append(text);
        if (whileAsking)
            whileAsking();
        return change;
    }
    void warnNothingSaved(QWidget*, const QString& text) override { warnings.append(text); }
    std::optional<QString> chooseApp(QWidget*) override { return app; }
    std::optional<QString> chooseFile(QWidget*) override { return std::nullopt; }
    std::optional<QString> chooseImage(QWidget*) override { return image; }
    // Ignores the colour it is given and answers red; builderPreview expects that answer as
    // #FF0000.
    std::optional<QColor> chooseColor(QWidget*, const QColor&, const QString&) override { return QColor(Qt::red); }
    // Returns without picking. The kept callback does two jobs: presetFromTheLibrary calls it
    // later as the pick, and keys checks that it is still empty to show the library was not
    // opened.
    void presentLibrary(QWidget*, std::function<void(const TilePreset&)> onPick) override { libraryPick = onPick; }
};

// Address of a tile that lies directly on a page, with no child index. Indices count from zero
// while window titles count from one, so top(0, 4) is titled "Page 1 · Tile 5".
TileAddress top(int page, int index)
{
    return TileAddress{page, index, std::nullopt};
}

// Looks the widget up by object name in the controller's current window on each call, and gives
// null when there is no window or no such child. Calling it again after a change of kind or style
// avoids holding a pointer to a row that may have been replaced.
template <class T>
T* find(const QString& name)
{
    EditorWindow* window = EditorWindowController::window();
    return window ? window->findChild<T*>(name) : nullptr;
}

// The pixel at the centre of a widget's own picture.
QImage picture(QWidget* widget)
{
    // Renders the whole widget, not one pixel, at one image pixel per widget unit. The image
    // starts transparent and DrawWindowBackground is left out of the flags, so spots the widget
    // does not paint keep alpha 0 and a probe can tell a clear corner from a painted one.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Picks an entry the way a user does. QComboBox emits activated for user interaction and not for
// setCurrentIndex, so the signal is sent by hand after the index is set. The title has to match
// exactly, case included. A missing title records a failure but returns from this helper alone,
// and the calling test runs on.
void choose(QComboBox* picker, const QString& title)
{
    const int index = picker->findText(title);
    QVERIFY2(index >= 0, qPrintable(title));
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

}  // namespace

// Qt Test calls initTestCase once, then init, a test and cleanup for each test or data row, and
// cleanupTestCase at the end. The fakes and the shared TileStore live through the whole run, while
// the dialogs and the pages are set afresh in init. A test that needs other content therefore sets
// it before it shows the window.
class TestEditorWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Not owned: init hands the object to EditorDialogs::install and keeps this pointer to script
    // it. It belongs to the current test alone, and choosers, which installs other dialogs, does
    // not touch it.
    ScriptedDialogs* dialogs_ = nullptr;
    // These two also point at objects whose ownership went to installService. They are kept so
    // that tests can change the playlists, albums and devices the fakes answer with.
    platform::FakeMusicPlayer* music_ = nullptr;
    platform::FakeBluetooth* bluetooth_ = nullptr;

    TileStore& store() { return TileStore::shared(); }

private slots:
    void initTestCase()
    {
        // Created before the services and the store, and held as a member so that it outlasts
        // every test and the final flush in cleanupTestCase.
        env_ = std::make_unique<TestEnvironment>();
        auto music = std::make_unique<platform::FakeMusicPlayer>();
        music_ = music.get();
        platform::installService<platform::MusicPlayer>(std::move(music));
        platform::installService<platform::Shortcuts>(std::make_unique<platform::FakeShortcuts>());
        platform::installService<platform::AudioDevices>(std::make_unique<platform::FakeAudioDevices>());
        auto bluetooth = std::make_unique<platform::FakeBluetooth>();
        bluetooth_ = bluetooth.get();
        platform::installService<platform::Bluetooth>(std::move(bluetooth));
        // Asked for last, so that whatever its first use sets up finds the environment and the
        // fakes already in place.
        TileStore::shared();
    }
    void init()
    {
        // A new script for each test, so that answers and recorded questions do not leak from one
        // test into the next.
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs_ = dialogs.get();
        EditorDialogs::install(std::move(dialogs));
        // One page without a name, which is why titles in the tests begin with "Page 1".
        store().setPageNames({std::nullopt});
        store().setPages({page({})});
    }
    void cleanup()
    {
        EditorWindowController::dismiss();
        // Dropped windows are deleted from the event loop, not at once. Running it for a moment
        // lets the old window go before the next test opens its own.
        QTest::qWait(20);
    }
    void cleanupTestCase()
    {
        EditorDialogs::install(std::make_unique<EditorDialogs>());
        // Flushed here, while env_ still exists; it is destroyed later, together with the test
        // object.
        store().flushPendingSave();
    }

    void windowShape()
    {
        EditorWindowController::show(top(0, 4));
        EditorWindow* window = EditorWindowController::window();
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(440, 500));
        QCOMPARE(window->windowTitle(), QStringLiteral("Page 1 · Tile 5"));
        QVERIFY(EditorWindowController::isOpen());
        // The hint is two bits, minimize and maximize, so this demands that neither is set.
        QVERIFY(!(window->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(find<QLabel>("kindText")->text(), QStringLiteral("This tile does nothing yet."));
        QCOMPARE(find<QLineEdit>("labelField")->placeholderText(), QStringLiteral("Label"));
    }

    // Showing a second tile replaces the window without saving. The state is edited directly, as
    // if the user had typed, and tile 0 must still be empty afterwards.
    void secondShowDropsTheFirst()
    {
        EditorWindowController::show(top(0, 0));
        QPointer<EditorWindow> first = EditorWindowController::window();
        first->state().kind = ActionKind::snippet;
        first->state().snippetText = QStringLiteral("unsaved");
        EditorWindowController::show(top(0, 1));
        // The QPointer turns null when the window is really deleted, which needs the event loop,
        // hence the retry in place of a plain check.
        QTRY_VERIFY(!first);
        QCOMPARE(EditorWindowController::window()->windowTitle(), QStringLiteral("Page 1 · Tile 2"));
        QVERIFY(store().tile(0, 0).isEmpty());
    }

    // Return saves and Escape cancels wherever the focus is, a button included.
    void keys_data()
    {
        // Return and keypad Enter are different key codes in Qt, so each has its own row. The rows
        // on buttons and on the picker matter because those widgets could otherwise take the key
        // for themselves.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << "urlField" << false;
        QTest::newRow("Return saves") << int(Qt::Key_Return) << "urlField" << true;
        QTest::newRow("keypad Enter saves") << int(Qt::Key_Enter) << "urlField" << true;
        QTest::newRow("Return on Cancel saves") << int(Qt::Key_Return) << "cancelButton" << true;
        QTest::newRow("Return on the library button saves") << int(Qt::Key_Return) << "libraryButton" << true;
        QTest::newRow("Return on the type picker saves") << int(Qt::Key_Return) << "typePicker" << true;
        QTest::newRow("Escape on Save cancels") << int(Qt::Key_Escape) << "saveButton" << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(bool, saved);
        EditorWindowController::show(top(0, 2));
        choose(find<QComboBox>("typePicker"), QStringLiteral("Open URL"));
        QLineEdit* url = find<QLineEdit>("urlField");
        QVERIFY(url);
        url->setFocus();
        QTest::keyClicks(url, QStringLiteral("example.org"));
        QCOMPARE(find<QLineEdit>("labelField")->placeholderText(), QStringLiteral("example.org"));
        QWidget* focused = find<QWidget>(focus);
        QVERIFY(focused);
        // The event goes straight to the named widget and has to reach the window's handling from
        // there. Keypad Enter carries KeypadModifier, as it does from a real keyboard.
        QTest::keyClick(focused, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Saving and cancelling both leave the controller without a window, so the stored action
        // below is what tells the two apart.
        QVERIFY(!EditorWindowController::window());
        // Would be set if Return had pressed the focused library button instead of saving.
        QVERIFY(!dialogs_->libraryPick);
        QCOMPARE(store().tile(0, 2).action,
                 saved ? std::optional(TileAction::openURL("https://example.org")) : std::nullopt);
    }

    // The fields of both sections start at one x, whatever rows the kind and icon style add.
    void fieldColumnsLineUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("iconStyle");
        QTest::newRow("URL, automatic icon") << "Open URL" << int(IconKind::auto_);
        QTest::newRow("file, symbol icon") << "Open File or Folder" << int(IconKind::symbol);
        QTest::newRow("empty, builder icon") << "Empty" << int(IconKind::builder);
    }
    void fieldColumnsLineUp()
    {
        QFETCH(QString, kind);
        QFETCH(int, iconStyle);
        EditorWindowController::show(top(0, 0));
        choose(find<QComboBox>("typePicker"), kind);
        auto* styles = find<QComboBox>("iconStylePicker");
        // Styles are found by the IconKind value in the item data, not by title, so choose() does
        // not fit and its two steps are repeated here.
        const int index = styles->findData(iconStyle);
        QVERIFY(index >= 0);
        styles->setCurrentIndex(index);
        emit styles->activated(index);
        EditorWindow* window = EditorWindowController::window();
        // Layouts normally settle when events are handled. Activating them forces the positions
        // now, the window's first because it sizes the boxes, then the one inside each box.
        window->layout()->activate();
        for (QGroupBox* box : window->findChildren<QGroupBox*>())
            box->layout()->activate();
        // Positions are relative to a widget's own parent, so they are mapped to the window before
        // fields from different boxes are compared.
        const auto x = [window](QWidget* w) { return w->mapTo(window, QPoint()).x(); };
        QCOMPARE(x(find<QWidget>("labelField")), x(find<QWidget>("typePicker")));
        QCOMPARE(x(find<QWidget>("iconStylePicker")), x(find<QWidget>("typePicker")));
    }

    // The exception to the rule that Return saves: in a multi-line editor it adds a line, so the
    // window stays open and the snippet becomes "a\nb".
    void multiLineEditorsKeepReturn()
    {
        EditorWindowController::show(top(0, 0));
        choose(find<QComboBox>("typePicker"), QStringLiteral("Copy Snippet"));
        auto* editor = find<QPlainTextEdit>("snippetEditor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "a");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "b");
        QVERIFY(EditorWindowController::window());
        QCOMPARE(EditorWindowController::window()->state().snippetText, QStringLiteral("a\nb"));
    }

    // Closing differs from cancelling with Escape: the editor no longer counts as open, yet
    // window() still returns the same object. The changed kind is lost, as nothing was saved.
    void closingSavesNothing()
    {
        EditorWindowController::show(top(0, 3));
        EditorWindow* window = EditorWindowController::window();
        window->state().kind = ActionKind::nowPlaying;
        window->close();
        QVERIFY(!EditorWindowController::isOpen());
        QCOMPARE(EditorWindowController::window(), window);
        QVERIFY(store().tile(0, 3).isEmpty());
    }

    void childTypeHasNoFolder()
    {
        store().setPages({page({folderOfApps("Apps", {"a"})})});
        // Page 0, the folder at index 0, its child 0. The title gains the folder's name between
        // page and tile.
        EditorWindowController::show(TileAddress{0, 0, 0});
        QCOMPARE(EditorWindowController::window()->windowTitle(), QStringLiteral("Page 1 · Apps · Tile 1"));
        auto* type = find<QComboBox>("typePicker");
        // The count and the -1 from findText go together: 14 kinds are offered for a tile inside a
        // folder, and Folder is not among them.
        QCOMPARE(type->count(), 14);
        QCOMPARE(type->findText("Folder"), -1);
        QCOMPARE(type->currentText(), QStringLiteral("Open App"));
        QCOMPARE(find<QLabel>("pathText")->text(), QStringLiteral("a.desktop"));
    }

    // The values of each kind survive while another kind's rows are shown. The fields are looked
    // up again after each switch, and the built action at the end comes from the kind chosen last.
    void switchingKindsKeepsValues()
    {
        EditorWindowController::show(top(0, 0));
        auto* type = find<QComboBox>("typePicker");
        choose(type, QStringLiteral("Open URL"));
        QTest::keyClicks(find<QLineEdit>("urlField"), "kept.example");
        choose(type, QStringLiteral("Run Script"));
        QTest::keyClicks(find<QPlainTextEdit>("scriptEditor"), "ls");
        QTest::mouseClick(find<QPushButton>("appleScriptLanguage"), Qt::LeftButton);
        choose(type, QStringLiteral("Open URL"));
        // Typed as "kept.example"; by the time the kind is chosen again the scheme has been added.
        QCOMPARE(find<QLineEdit>("urlField")->text(), QStringLiteral("https://kept.example"));
        choose(type, QStringLiteral("Run Script"));
        QCOMPARE(find<QPlainTextEdit>("scriptEditor")->toPlainText(), QStringLiteral("ls"));
        QVERIFY(find<QPushButton>("appleScriptLanguage")->isChecked());
        QCOMPARE(EditorWindowController::window()->state().builtAction(), std::optional(TileAction::runScript("ls", true)));
    }

    void deviceChoiceCopiesItsName()
    {
        bluetooth_->setDevices({{"AA", "Speaker", false}, {"BB", "Headset", false}});
        // "ZZ" is not among the two devices the fake reports, so the picker has to add the stored
        // device itself, under its stored name and in first place: one plus two makes the 3 rows
        // awaited below.
        store().setPages({page({Tile("", TileIcon::automatic(), TileAction::connectBluetooth("ZZ", "Old one"))})});
        EditorWindowController::show(top(0, 0));
        auto* picker = find<QComboBox>("devicePicker");
        // The device list arrives after the window is shown, so the count is polled for up to ten
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(picker->count(), 3, 10000);
        QCOMPARE(picker->itemText(0), QStringLiteral("Old one"));
        EditorState& state = EditorWindowController::window()->state();
        QCOMPARE(state.bluetoothName, QStringLiteral("Old one"));  // filling copies nothing
        choose(picker, QStringLiteral("Headset"));
        QCOMPARE(state.bluetoothAddress, QStringLiteral("BB"));
        QCOMPARE(state.bluetoothName, QStringLiteral("Headset"));
        // The stored id chosen again leaves the name.
        state.bluetoothName = QStringLiteral("Mine");
        choose(picker, QStringLiteral("Headset"));
        QCOMPARE(state.bluetoothName, QStringLiteral("Mine"));
    }

    void playlistAnswerPicksTheFirstOnlyWhenNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("firstItem");
        // With nothing stored, the first playlist is taken. A stored name that is listed stays
        // chosen and leaves the order alone. One that is missing from the answer is kept and put
        // in front.
        QTest::newRow("none") << "" << "Run" << "Run";
        QTest::newRow("stored, listed") << "Walk" << "Walk" << "Run";
        QTest::newRow("stored, missing") << "Gone" << "Gone" << "Gone";
    }
    void playlistAnswerPicksTheFirstOnlyWhenNone()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(QString, firstItem);
        music_->setPlaylists({"Run", "Walk"});
        Tile tile;
        // A stored playlist makes the window open on the right kind by itself. The empty tile of
        // the "none" row does not, so there the kind is picked by hand further down.
        if (!stored.isEmpty())
            tile.action = TileAction::playPlaylist(stored);
        store().setPages({page({tile})});
        EditorWindowController::show(top(0, 0));
        if (stored.isEmpty())
            choose(find<QComboBox>("typePicker"), QStringLiteral("Play Music Playlist"));
        auto* picker = find<QComboBox>("playlistPicker");
        QVERIFY(picker);
        // Waits on the list in the state, since the name is worth checking only once the answer
        // has been taken in.
        QTRY_VERIFY_WITH_TIMEOUT(EditorWindowController::window()->state().playlists.size() == 2, 10000);
        QCOMPARE(EditorWindowController::window()->state().playlistName, chosen);
        QCOMPARE(picker->currentText(), chosen);
        QCOMPARE(picker->itemText(0), firstItem);
    }

    void emptyAlbumLibrary()
    {
        music_->setAlbums({});
        EditorWindowController::show(top(0, 0));
        choose(find<QComboBox>("typePicker"), QStringLiteral("Play Music Album"));
        // The macro evaluates its expression again on each try, so the label is looked up afresh
        // until the answer has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>("albumHint")->text(), QStringLiteral("No albums in your library."), 10000);
    }

    void albumRows()
    {
        music_->setAlbums({{"Blue", "Joni"}, {"Blue Train", "Coltrane"}, {"Kind of Blue", ""}});
        EditorWindowController::show(top(0, 0));
        choose(find<QComboBox>("typePicker"), QStringLiteral("Play Music Album"));
        QTRY_VERIFY_WITH_TIMEOUT(EditorWindowController::window()->state().albums.size() == 3, 10000);
        // The search ignores case and looks anywhere in the title: "blue" finds "Blue", "Blue
        // Train" and "Kind of Blue", so all three rows stay.
        QTest::keyClicks(find<QLineEdit>("albumField"), "blue");
        // findChildren also returns hidden buttons, which must not count as results, so they are
        // filtered out.
        const auto shownRows = [] {
            QList<QPushButton*> rows = EditorWindowController::window()->findChildren<QPushButton*>("albumRow");
            rows.erase(std::remove_if(rows.begin(), rows.end(), [](QPushButton* b) { return !b->isVisible(); }),
                       rows.end());
            return rows;
        };
        QTRY_COMPARE(shownRows().size(), 3);
        const QList<QPushButton*> rows = shownRows();
        QCOMPARE(rows.at(0)->findChild<QLabel*>()->text(), QStringLiteral("Blue"));
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        EditorState& state = EditorWindowController::window()->state();
        // An album's key is its title, the character U+001F and the artist. Picking a row stores
        // that key and empties the search.
        QCOMPARE(state.albumKey, QString("Blue Train") + QChar(0x1F) + "Coltrane");
        QCOMPARE(state.albumSearch, QString());
        QTRY_VERIFY(find<QLabel>("selectedAlbum"));
        QCOMPARE(find<QLabel>("selectedAlbum")->text(), QStringLiteral("Blue Train"));
        QTest::keyClicks(find<QLineEdit>("albumField"), "zzz");
        QCOMPARE(find<QLabel>("albumHint")->text(), QStringLiteral("No albums match “zzz”"));
    }

    void chosenPictureSwitchesToCustom()
    {
        const QString path = env_->tempPath() + "/pick.png";
        QImage source(64, 64, QImage::Format_ARGB32);
        source.fill(QColor(20, 160, 60));
        QVERIFY(source.save(path));
        dialogs_->image = path;
        store().setPages({page({Tile("", TileIcon::symbol("star", "#FFFFFF"), TileAction::nowPlaying())})});
        EditorWindowController::show(top(0, 0));
        QVERIFY(find<SymbolPreview>("symbolPreview"));
        // The button is absent while the tile has a symbol icon. It is found below, once the style
        // has become a custom image.
        QVERIFY(!find<QPushButton>("useAutomaticButton"));
        // Opens the scripted chooser, which answers with the picture saved above. The click alone
        // must switch the style, without a touch on the style picker.
        QTest::mouseClick(find<QPushButton>("chooseImageButton"), Qt::LeftButton);
        EditorState& state = EditorWindowController::window()->state();
        QCOMPARE(int(state.iconKind), int(IconKind::custom));
        QVERIFY(state.customIconFileName);
        QCOMPARE(find<QComboBox>("iconStylePicker")->currentText(), QStringLiteral("Custom Image"));
        QWidget* preview = find<QWidget>("imagePreview");
        QVERIFY(preview);
        QCOMPARE(preview->size(), QSize(24, 24));
        // The 24-point picture: its colour inside, the rounded corner left clear.
        const QImage shown = picture(preview);
        const QColor middle = shown.pixelColor(12, 12);
        // The source is one flat colour, so the centre must match it; the margin of 12 leaves room
        // for rounding in scaling and blending.
        QVERIFY2(qAbs(middle.green() - 160) < 12 && qAbs(middle.red() - 20) < 12, qPrintable(middle.name()));
        QVERIFY(shown.pixelColor(0, 0).alpha() < 60);
        QVERIFY(find<QPushButton>("useAutomaticButton"));
        QTest::mouseClick(find<QPushButton>("useAutomaticButton"), Qt::LeftButton);
        QCOMPARE(int(state.iconKind), int(IconKind::auto_));
        // Going back to automatic must also forget the file name, not just change the kind.
        QVERIFY(!state.customIconFileName);
    }

    void refreshImageAddsOne()
    {
        EditorWindowController::show(top(0, 0));
        // The store outlives the tests, so its tick may start at any number and is compared with
        // this value. The window's own previewRefresh counter belongs to the new window and starts
        // at zero.
        const int tick = store().iconRefreshTick();
        QSignalSpy ticked(&store(), &TileStore::iconRefreshTickChanged);
        auto* refresh = find<QPushButton>("refreshImageButton");
        QCOMPARE(refresh->toolTip(),
                 QStringLiteral("Reload this icon from disk if you've changed the source file or the app's icon."));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(store().iconRefreshTick(), tick + 1);
        QCOMPARE(ticked.count(), 1);
        QCOMPARE(EditorWindowController::window()->state().previewRefresh, 1);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(store().iconRefreshTick(), tick + 2);
        QCOMPARE(EditorWindowController::window()->state().previewRefresh, 2);
    }

    void folderQuestion_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("Change stores") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    // Saving another kind over a folder that holds tiles asks first, with the number of tiles in
    // the text. "Change" replaces the action, closes the window and keeps the tile's id. "Cancel"
    // leaves the stored tile equal to the old one and the editor open with its edits.
    void folderQuestion()
    {
        QFETCH(bool, change);
        dialogs_->change = change;
        const Tile stored = folderOfApps("F", {"a", "b", "c"});
        store().setPages({page({stored})});
        EditorWindowController::show(top(0, 0));
        choose(find<QComboBox>("typePicker"), QStringLiteral("Open URL"));
        QTest::keyClicks(find<QLineEdit>("urlField"), "x.example");
        QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
        QCOMPARE(dialogs_->asked, QStringList{"This folder holds 3 tiles. Changing it removes them."});
        if (change) {
            QVERIFY(!EditorWindowController::window());
            QCOMPARE(store().tile(0, 0).action, std::optional(TileAction::openURL("https://x.example")));
            QCOMPARE(store().tile(0, 0).id, stored.id);
        } else {
            QVERIFY(EditorWindowController::isOpen());
            QCOMPARE(store().tile(0, 0), stored);
            QCOMPARE(find<QLineEdit>("urlField")->text(), QStringLiteral("https://x.example"));
        }
    }

    // Another tile opened from the deck while the question is up drops this editor: "Change"
    // then saves nothing.
    void droppedWhileAsking()
    {
        dialogs_->change = true;
        const Tile stored = folderOfApps("F", {"a", "b"});
        store().setPages({page({stored})});
        EditorWindowController::show(top(0, 0));
        QPointer<EditorWindow> first = EditorWindowController::window();
        choose(find<QComboBox>("typePicker"), QStringLiteral("Now Playing (Music)"));
        // Called from within the question, so the first window is replaced while its own save() is
        // still running. It may be deleted only after that call has returned, which is why its end
        // is awaited below.
        dialogs_->whileAsking = [] { EditorWindowController::show(top(0, 4)); };
        first->save();
        QCOMPARE(dialogs_->asked.size(), 1);
        // The script answered "Change", yet the folder must be untouched.
        QCOMPARE(store().tile(0, 0), stored);
        QTRY_VERIFY(!first);
        QCOMPARE(EditorWindowController::window()->windowTitle(), QStringLiteral("Page 1 · Tile 5"));
    }

    // The edit has no place any more: nothing is written, the window stays with its fields.
    void nothingSaved_data()
    {
        QTest::addColumn<TileAddress>("opened");
        QTest::addColumn<QString>("warning");
        QTest::newRow("tile deleted") << top(0, 1) << "The tile was removed from the deck while you edited it.";
        // Child 3 of a folder with a single app is a free slot, so the edit would add a tile; the
        // folder is filled before it can be saved.
        QTest::newRow("folder full") << TileAddress{0, 0, 3} << "The folder is full or was changed while you edited it.";
    }
    void nothingSaved()
    {
        QFETCH(TileAddress, opened);
        QFETCH(QString, warning);
        store().setPages({page({folderOfApps("F", {"a"}), app("b")})});
        EditorWindowController::show(opened);
        choose(find<QComboBox>("typePicker"), QStringLiteral("Copy Snippet"));
        QTest::keyClicks(find<QPlainTextEdit>("snippetEditor"), "typed");
        // Changes the deck behind the open editor's back. One change serves both rows: the tile at
        // index 1 is emptied, and the folder is filled to nine tiles.
        Pages changed = store().pages();
        changed[0][1] = Tile();
        changed[0][0].action->tiles = apps(9);
        store().setPages(changed);
        QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
        QCOMPARE(dialogs_->warnings, QStringList{warning});
        // Compares the whole deck, so a write to the wrong place would show up as well.
        QCOMPARE(store().pages(), changed);
        QVERIFY(EditorWindowController::isOpen());
        QCOMPARE(find<QPlainTextEdit>("snippetEditor")->toPlainText(), QStringLiteral("typed"));
        QTest::mouseClick(find<QPushButton>("cancelButton"), Qt::LeftButton);
        QVERIFY(!EditorWindowController::window());
    }

    void presetFromTheLibrary()
    {
        EditorWindowController::show(top(0, 0));
        QTest::mouseClick(find<QPushButton>("libraryButton"), Qt::LeftButton);
        QVERIFY(dialogs_->libraryPick);
        // The pick comes after presentLibrary has returned, with the window still open. It fills
        // kind, action, label and icon in the fields, and the tile in the store stays empty until
        // a save.
        dialogs_->libraryPick({"dark", "Dark", "", "", TileAction::systemAction(SystemAction::darkModeToggle),
                               TileIcon::builder("#222222", "moon"), "Dark", std::nullopt});
        QCOMPARE(find<QComboBox>("typePicker")->currentText(), QStringLiteral("System Action"));
        QCOMPARE(find<QComboBox>("systemPicker")->currentText(), QStringLiteral("Toggle Dark Mode"));
        QCOMPARE(find<QLineEdit>("labelField")->text(), QStringLiteral("Dark"));
        QCOMPARE(find<QComboBox>("iconStylePicker")->currentText(), QStringLiteral("Tile Builder"));
        QVERIFY(store().tile(0, 0).isEmpty());
    }

    // The real choosers, driven from inside their own loops: the application chooser takes a
    // desktop entry or an executable and nothing else; the file chooser a file or a folder.
    void choosers_data()
    {
        QTest::addColumn<bool>("application");
        QTest::addColumn<QString>("pick");  // relative to the temporary folder
        QTest::addColumn<bool>("taken");
        QTest::newRow("app: desktop entry") << true << "apps/editor.desktop" << true;
        QTest::newRow("app: executable") << true << "apps/run.sh" << true;
        QTest::newRow("app: plain file") << true << "apps/notes.txt" << false;
        QTest::newRow("file: plain file") << false << "apps/notes.txt" << true;
        QTest::newRow("file: folder") << false << "apps" << true;
    }
    void choosers()
    {
        QFETCH(bool, application);
        QFETCH(QString, pick);
        QFETCH(bool, taken);
        // Puts the real dialogs in place of the scripted ones for this test; init installs a new
        // script before the next.
        EditorDialogs::install(std::make_unique<EditorDialogs>());
        const QString root = env_->tempPath();
        QDir(root).mkpath("apps");
        for (const char* name : {"apps/editor.desktop", "apps/run.sh", "apps/notes.txt"}) {
            QFile file(root + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // All three files hold the same single byte. The execute permission is what lets run.sh
        // pass as an application while notes.txt is refused.
        QFile(root + "/apps/run.sh").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = root + '/' + pick;
        QWidget host;
        // Has to be queued before the chooser is called, because that call does not return until
        // its dialog ends. The timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            QDeadlineTimer deadline(10000);
            // The dialog may not exist yet when the timer fires, so events are run in short slices
            // until it appears as a child of the host, for ten seconds at most.
            while (!dialog && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                dialog = host.findChild<QFileDialog*>();
            }
            if (!dialog)
                return;
            // Typed into the name field, as a user may.
            dialog->setDirectory(QFileInfo(path).absolutePath());
            // The object name Qt gives the name field in its own, non-native file dialog.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name)
                return;
            name->setText(QFileInfo(path).fileName());
            // QFileDialog declares accept as protected, so the slot is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
            // A refused pick leaves the dialog up. Rejecting it ends its loop, so the chooser
            // returns with no path and the comparison below sees "(none)".
            if (dialog->isVisible())
                QMetaObject::invokeMethod(dialog, "reject");
        });
        const std::optional<QString> chosen =
            application ? EditorDialogs::current().chooseApp(&host) : EditorDialogs::current().chooseFile(&host);
        QCOMPARE(chosen.value_or("(none)"), taken ? QFileInfo(path).absoluteFilePath() : QString("(none)"));
    }

    // Pixel probes: the plate's colour on the builder preview, the tint on the symbol preview.
    void builderPreview()
    {
        // No glyph is given, so nothing but the plate is there to be sampled.
        store().setPages({page({Tile("", TileIcon::builder("#E02020", ""), TileAction::nowPlaying())})});
        EditorWindowController::show(top(0, 0));
        auto* preview = find<BuilderPreview>("builderPreview");
        QVERIFY(preview);
        QCOMPARE(preview->size(), QSize(44, 44));
        QCOMPARE(preview->bgHex(), QStringLiteral("#E02020"));
        const QImage shown = picture(preview);
        // Centred across the 44-unit width and near the top edge, inside the plate. The limits are
        // wide around #E02020, that is 224, 32, 32, so that shading does not fail the test.
        const QColor plate = shown.pixelColor(22, 6);
        QVERIFY2(plate.red() > 180 && plate.green() < 110 && plate.blue() < 110, qPrintable(plate.name()));
        QTest::mouseClick(find<QPushButton>("backgroundButton"), Qt::LeftButton);
        // The scripted colour dialog answered red. The same preview widget takes the new colour,
        // so the pointer found earlier still serves.
        QCOMPARE(preview->bgHex(), QStringLiteral("#FF0000"));
        QCOMPARE(find<QPushButton>("glyphButton")->text(), QStringLiteral("Choose Icon…"));
    }

    void symbolPreviewTint()
    {
        // With an empty symbol name the preview falls back to "questionmark", the small image
        // beside the button stays hidden, and the button says "Choose" rather than "Change".
        store().setPages({page({Tile("", TileIcon::symbol("", "#20C040"), TileAction::nowPlaying())})});
        EditorWindowController::show(top(0, 0));
        auto* preview = find<SymbolPreview>("symbolPreview");
        QVERIFY(preview);
        QCOMPARE(preview->symbolName(), QStringLiteral("questionmark"));
        QVERIFY(find<SymbolPreview>("symbolImage")->isHidden());
        QCOMPARE(find<QPushButton>("symbolButton")->text(), QStringLiteral("Choose Symbol…"));
        const QImage shown = picture(preview);
        int tinted = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Counts nearly opaque pixels close to the tint #20C040, that is 32, 192, 64. The
                // alpha limit leaves out softened edges, and asking for just over 20 such pixels
                // avoids depending on the exact shape of the glyph.
                if (c.alpha() > 200 && c.green() > 150 && c.red() < 80 && c.blue() < 100)
                    ++tinted;
            }
        QVERIFY2(tinted > 20, qPrintable(QString::number(tinted)));
        // Typing a name takes effect at once, without Return: the preview, the button's text and
        // the small image all follow.
        QTest::keyClicks(find<QLineEdit>("symbolNameField"), "music.note");
        QCOMPARE(preview->symbolName(), QStringLiteral("music.note"));
        QCOMPARE(find<QPushButton>("symbolButton")->text(), QStringLiteral("Change Symbol…"));
        QVERIFY(!find<SymbolPreview>("symbolImage")->isHidden());
    }
};

// Supplies main and the application object the widgets need. The test class is declared in this
// source file, so its moc output is included after it.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
