// The editor's sheets on a real desktop, driven with real clicks and keys: a library preset and
// Save reach the tiles file; a symbol picked after typing its name sets the symbol and the
// preview; two scene steps built, swapped and saved keep that order. Screenshots of each sheet
// go to $EDITOR_SHOTS when that is set.
#include "ToolProcess.h"

#include "editor/EditorPreviews.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
#include "editor/SceneStepEditor.h"
#include "editor/SceneStepList.h"
#include "editor/SymbolPicker.h"
#include "editor/TileLibraryView.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

// The editor lives in this very process, so it can only react to the pointer and keys while events
// are processed here. The loop therefore alternates between the event loop and short waits of 10
// ms for the tool, instead of blocking until it ends.
bool runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The pause after the move lets the widget under the pointer see it arrive before the button is
// pressed.
bool clickAt(const QPoint& global)
{
    if (!runXdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}))
        return false;
    QTest::qWait(150);
    return runXdotool({"click", "1"});
}

// A null widget gives false, so a child that was not found fails the caller's QVERIFY instead of
// crashing the test.
bool click(QWidget* widget)
{
    return widget && clickAt(widget->mapToGlobal(widget->rect().center()));
}

// Gives empty data while the file cannot be opened, which lets callers poll for a text before the
// first save.
QByteArray tilesFile()
{
    QFile file(TileStore::tilesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Grabs the area of the screen the window covers, frame included, so anything lying on top of it
// is in the picture too.
void shoot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("EDITOR_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(150);
    const QRect frame = window->frameGeometry();
    window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + u'/' + name + QStringLiteral(".png"));
}

// Polls until a visible sheet of this type hangs under the editor. Closed sheets are passed over
// because one may still be a child for a while, as when the scene test opens the same type twice.
// Gives null after ten seconds or when the sheet does not get exposed.
template <class Sheet>
Sheet* openSheet(QWidget* editor)
{
    Sheet* sheet = nullptr;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        for (Sheet* found : editor->findChildren<Sheet*>())
            if (found->isVisible() && !found->isClosed())
                sheet = found;
        if (sheet)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (sheet && !QTest::qWaitForWindowExposed(sheet))
        return nullptr;
    QTest::qWait(200);
    return sheet;
}

// Opens the editor for a slot on the first page. The window belongs to the controller, so callers
// must not delete it; null means it did not appear.
EditorWindow* openEditor(int slot)
{
    EditorWindowController::show(TileAddress{0, slot, std::nullopt});
    EditorWindow* editor = EditorWindowController::window();
    if (!editor || !QTest::qWaitForWindowExposed(editor))
        return nullptr;
    QTest::qWait(200);
    return editor;
}

// Setting the index from code does not emit activated(), which Qt keeps for a choice made by the
// user, so it is emitted by hand for whatever listens to it.
void choose(QComboBox* picker, const QString& title)
{
    picker->setCurrentIndex(picker->findText(title));
    emit picker->activated(picker->currentIndex());
}

}  // namespace

// The tests share one store and one page but each edits a slot of its own (2, 3 and 4), so none
// depends on the tile another has saved.
class TestDesktopSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    static TileStore& store() { return TileStore::shared(); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::MusicPlayer>(std::make_unique<platform::FakeMusicPlayer>());
        // Three by three gives slots 0 to 8, which covers those the tests open.
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        store().setPageNames({std::nullopt});
        store().setPages({page({})});
    }
    void cleanupTestCase()
    {
        // The editor goes first, then any outstanding save is written while env_ still exists.
        EditorWindowController::dismiss();
        store().flushPendingSave();
    }

    void libraryPresetReachesTheTilesFile()
    {
        EditorWindow* editor = openEditor(2);
        QVERIFY(editor);
        QVERIFY(click(editor->findChild<QPushButton*>("libraryButton")));
        // The sheet may be deleted once it closes. The QPointer turns null then, and the wait
        // below accepts either a null pointer or a sheet that reports itself closed.
        QPointer<TileLibraryView> library = openSheet<TileLibraryView>(editor);
        QVERIFY(library);
        shoot(library, "sheet-library");
        PresetRow* lock = library->findChild<PresetRow*>("preset-lock-screen");
        // The click goes to a real position on the screen, so the row has to be scrolled into view
        // first.
        library->findChild<QScrollArea*>("libraryScroll")->ensureWidgetVisible(lock);
        QTest::qWait(100);
        QVERIFY(click(lock));
        QTRY_VERIFY_WITH_TIMEOUT(!library || library->isClosed(), 10000);
        // Picking the preset fills the editor's state; the store is checked only after Save.
        QCOMPARE(editor->state().label, QStringLiteral("Lock Screen"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->isActiveWindow(), 10000);
        QVERIFY(click(editor->findChild<QPushButton*>("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!EditorWindowController::window(), 10000);
        QCOMPARE(store().tile(0, 2).action, std::optional(TileAction::systemAction(SystemAction::lockScreen)));
        QCOMPARE(store().tile(0, 2).icon, TileIcon::builder("#2C2C2E", "lock"));
        // The store is compared directly after the editor has closed, but the file is polled
        // because it may be written later.
        QTRY_VERIFY_WITH_TIMEOUT(tilesFile().contains("lockScreen"), 10000);
    }

    void typedSymbolSetsSymbolAndPreview()
    {
        EditorWindow* editor = openEditor(3);
        QVERIFY(editor);
        choose(editor->findChild<QComboBox*>("iconStylePicker"), QStringLiteral("SF Symbol"));
        QTest::qWait(100);
        QVERIFY(click(editor->findChild<QPushButton*>("symbolButton")));
        QPointer<SymbolPickerView> picker = openSheet<SymbolPickerView>(editor);
        QVERIFY(picker);
        // xdotool types into whatever has the focus, so the keys must wait until the search field
        // has it.
        QTRY_VERIFY_WITH_TIMEOUT(picker->searchField()->hasFocus(), 10000);
        QVERIFY(runXdotool({"type", "--delay", "20", "wifi"}));
        // Waits for the filtered list, so that the click on row 0 hits a result of the search and
        // not the first entry of the full grid.
        QTRY_COMPARE_WITH_TIMEOUT(picker->model()->rowCount(), 3, 10000);
        shoot(picker, "sheet-symbols-wifi");
        QListView* grid = picker->grid();
        const QRect cell = grid->visualRect(picker->model()->index(0, 0));
        // visualRect() is in the viewport's coordinates, so the viewport does the mapping; the
        // grid itself may be offset by its frame.
        QVERIFY(clickAt(grid->viewport()->mapToGlobal(cell.center())));
        QTRY_VERIFY_WITH_TIMEOUT(!picker || picker->isClosed(), 10000);
        QCOMPARE(editor->state().symbolName, QStringLiteral("wifi"));
        auto* preview = editor->findChild<SymbolPreview*>("symbolPreview");
        QVERIFY(preview);
        QCOMPARE(preview->symbolName(), QStringLiteral("wifi"));
        shoot(editor, "sheet-editor-symbol");
        // This test does not click Save, so it closes the editor itself and the next one starts
        // with its own.
        EditorWindowController::dismiss();
    }

    // Builds the steps as system action, then URL, and moves the second one up. The expected list
    // is therefore URL first, with volumeUp being what the system step holds when only its kind is
    // chosen.
    void twoStepsSwappedKeepThatOrder()
    {
        EditorWindow* editor = openEditor(4);
        QVERIFY(editor);
        choose(editor->findChild<QComboBox*>("typePicker"), QStringLiteral("Scene (Multiple Actions)"));
        for (const QString& kind : {QStringLiteral("System Action"), QStringLiteral("Open URL")}) {
            QTest::qWait(100);
            QVERIFY(click(editor->findChild<QPushButton*>("addStepButton")));
            QPointer<SceneStepEditorView> sheet = openSheet<SceneStepEditorView>(editor);
            QVERIFY(sheet);
            choose(sheet->findChild<QComboBox*>("doesPicker"), kind);
            if (kind == QLatin1String("Open URL")) {
                auto* url = sheet->findChild<QLineEdit*>("urlField");
                url->setFocus();
                QTRY_VERIFY_WITH_TIMEOUT(url->hasFocus(), 10000);
                // The field already holds the scheme, so the cursor is put behind it before the
                // host name is typed.
                QVERIFY(runXdotool({"key", "--clearmodifiers", "End"}));
                QVERIFY(runXdotool({"type", "--delay", "15", "example.org"}));
                // All typed characters have to arrive before the sheet is confirmed, or the step
                // would hold a shortened address.
                QTRY_COMPARE_WITH_TIMEOUT(url->text(), QStringLiteral("https://example.org"), 10000);
                shoot(sheet, "sheet-step-url");
            }
            QVERIFY(click(sheet->confirmButton()));
            QTRY_VERIFY_WITH_TIMEOUT(!sheet || sheet->isClosed(), 10000);
        }
        QCOMPARE(editor->state().sceneSteps.size(), 2);
        QTest::qWait(200);
        auto* list = editor->findChild<SceneStepList*>();
        // The row names count from zero, so this is the second step.
        QWidget* second = list->findChild<QWidget*>("step1");
        QVERIFY(second);
        // Stays null when the row has no such button, and click() then reports the failure.
        SymbolButton* up = nullptr;
        for (SymbolButton* b : second->findChildren<SymbolButton*>())
            if (b->symbolName() == QLatin1String("chevron.up"))
                up = b;
        QVERIFY(click(up));
        const QList<TileAction> swapped{TileAction::openURL("https://example.org"),
                                        TileAction::systemAction(SystemAction::volumeUp)};
        QTRY_COMPARE_WITH_TIMEOUT(editor->state().sceneSteps, swapped, 10000);
        shoot(editor, "sheet-editor-steps");
        QVERIFY(click(editor->findChild<QPushButton*>("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!EditorWindowController::window(), 10000);
        QCOMPARE(store().tile(0, 4).action, std::optional(TileAction::sequence(swapped)));
        QTRY_VERIFY_WITH_TIMEOUT(tilesFile().contains("example.org"), 10000);
        const QByteArray file = tilesFile();
        // The position of the texts in the file shows the saved order. The wait above has made
        // sure that the host name is there, and a missing volumeUp would give -1 and fail the
        // comparison.
        QVERIFY(file.indexOf("example.org") < file.indexOf("volumeUp"));
    }
};

QTEST_MAIN(TestDesktopSheets)
#include "tst_sheets.moc"
