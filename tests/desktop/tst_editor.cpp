// The tile editor on a real desktop: a click on an empty slot of a deck window opens the editor
// focused above it, typed keys reach its fields, Return saves into the tiles file; a folder
// changed into another kind asks first. Screenshots of every kind's rows go to
// $EDITOR_SHOTS when that is set.
#include "ToolProcess.h"

#include "app/HookWiring.h"
#include "deck/DeckScene.h"
#include "deck/TileView.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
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
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

namespace {

// Tests the editor inside this process while xdotool sends real pointer and key input through the
// X server. Since the windows that receive the input live here too, this function goes on handling
// events while the tool runs. initTestCase fills the shared tile store and shows a small deck; the
// tests then open the editor by a click or through EditorWindowController and check the fields,
// the store and the tiles file. They share that store: the first fills slot 3, the second needs
// the folder in slot 1, and the last opens the still empty slot 5.
bool runXdotool(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    // Short turns of 10 ms alternate between this process's events and the tool, for ten seconds
    // at most. One long wait would freeze the windows under test.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Asks the X server which window is active, as a check independent of Qt's own isActiveWindow. The
// name is empty when the tool fails.
QString activeWindowName()
{
    QString name;
    runXdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &name);
    return name;
}

// Gives empty data while the file does not exist, so a polling check simply tries again.
QByteArray tilesFile()
{
    QFile file(TileStore::tilesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void shoot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("EDITOR_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(150);
    // The frame is taken from the screen instead of being rendered from the widget, so the title
    // bar is in the picture, and so is anything lying over the window.
    const QRect frame = window->frameGeometry();
    window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace

class TestDesktopEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Declared before the view that shows it, so the view is destroyed first.
    std::unique_ptr<DeckScene> scene_;
    std::unique_ptr<DeckSceneView> deck_;

    static TileStore& store() { return TileStore::shared(); }

    // Turns the middle of a slot's tile from item to scene to view to screen coordinates, which is
    // what xdotool expects. A slot without a tile gives a null point, which the caller checks for.
    QPoint slotCentre(int slot)
    {
        const QList<QGraphicsItem*> items = scene_->items();
        for (QGraphicsItem* item : items)
            if (auto* cell = dynamic_cast<TileView*>(item); cell && cell->slot() == slot)
                return deck_->mapToGlobal(deck_->mapFromScene(cell->mapToScene(cell->boundingRect().center())));
        return {};
    }

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::MusicPlayer>(std::make_unique<platform::FakeMusicPlayer>());
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        store().setPageNames({std::nullopt});
        // Slots 0 and 1 are taken, which leaves slot 3 empty for the click; the folder's three
        // apps are the "3 tiles" in the later question.
        store().setPages({page({app("A"), folderOfApps("F", {"x", "y", "z"})})});
        store().setCurrentPage(0);

        // A deck window as the desktop deck is: below other windows, never taking focus.
        scene_ = std::make_unique<DeckScene>();
        const double side = DeckSettings::shared().tileSide();
        for (int slot = 0; slot < 9; ++slot) {
            auto* cell = new TileView(TileAddress{0, slot, std::nullopt}, slot);
            // Three to a row with a margin and gaps of 10: slot 5 lands in column 2 of row 1, both
            // counted from zero.
            cell->setPos(10 + (slot % 3) * (side + 10), 10 + (slot / 3) * (side + 10));
            // The scene owns the cell from here on and deletes it.
            scene_->addItem(cell);
        }
        deck_ = std::make_unique<DeckSceneView>(scene_.get());
        deck_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                              | Qt::WindowStaysOnBottomHint);
        deck_->setAttribute(Qt::WA_ShowWithoutActivating);
        // Three tiles, two gaps and two margins of 10 each: 3 * side + 40.
        deck_->setGeometry(40, 40, int(3 * side + 40), int(3 * side + 40));
        deck_->show();
        QVERIFY(QTest::qWaitForWindowExposed(deck_.get()));
    }
    void cleanupTestCase()
    {
        // The editor closes first, then the view goes before its scene. The save still waiting is
        // written last, while the test environment is in place.
        EditorWindowController::dismiss();
        deck_.reset();
        scene_.reset();
        store().flushPendingSave();
    }

    void clickOnEmptySlotOpensTheEditor()
    {
        const QPoint centre = slotCentre(3);
        QVERIFY(!centre.isNull());
        QVERIFY(runXdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}));
        QTest::qWait(100);
        QVERIFY(runXdotool({"click", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(EditorWindowController::isOpen(), 10000);
        EditorWindow* editor = EditorWindowController::window();
        // Titles count from one while the store counts from zero, so page 0, slot 3 reads as Page
        // 1, Tile 4.
        QCOMPARE(editor->windowTitle(), QStringLiteral("Page 1 · Tile 4"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->isActiveWindow(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("Page 1 · Tile 4"), 10000);
        // Centred on the screen, above the deck.
        const QPoint screenCentre = editor->screen()->availableGeometry().center();
        QVERIFY((editor->frameGeometry().center() - screenCentre).manhattanLength() < 40);
        shoot(editor, "editor-empty");

        auto* type = editor->findChild<QComboBox*>("typePicker");
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        type->setCurrentIndex(type->findText("Open URL"));
        emit type->activated(type->currentIndex());
        auto* url = editor->findChild<QLineEdit*>("urlField");
        url->setFocus();
        QTRY_VERIFY(url->hasFocus());
        QVERIFY(runXdotool({"key", "--clearmodifiers", "End"}));
        QVERIFY(runXdotool({"type", "--delay", "15", "example.org/desk"}));
        QTRY_COMPARE_WITH_TIMEOUT(url->text(), QStringLiteral("https://example.org/desk"), 10000);
        shoot(editor, "editor-url");
        QVERIFY(runXdotool({"key", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(!EditorWindowController::window(), 10000);
        QCOMPARE(store().tile(0, 3).action, std::optional(TileAction::openURL("https://example.org/desk")));
        // The tiles file follows 400 ms after the change.
        QTRY_VERIFY_WITH_TIMEOUT(tilesFile().contains("https://example.org/desk"), 10000);
    }

    void folderChangeAsksAndCancelKeeps()
    {
        // A copy taken before the editor opens, to compare with the store after the change is
        // refused.
        const Tile stored = store().tile(0, 1);
        QVERIFY(stored.isFolder());
        // A click on a folder opens it; its editor comes from the tile's menu, which calls this.
        EditorWindowController::show(TileAddress{0, 1, std::nullopt});
        QTRY_VERIFY_WITH_TIMEOUT(EditorWindowController::isOpen(), 10000);
        EditorWindow* editor = EditorWindowController::window();
        QTRY_VERIFY_WITH_TIMEOUT(editor->isActiveWindow(), 10000);
        shoot(editor, "editor-folder");
        auto* type = editor->findChild<QComboBox*>("typePicker");
        type->setCurrentIndex(type->findText("Open URL"));
        emit type->activated(type->currentIndex());
        // setText does not emit textEdited, so the editor's state is given the same address
        // directly.
        editor->findChild<QLineEdit*>("urlField")->setText("https://example.org/x");
        editor->state().urlString = QStringLiteral("https://example.org/x");

        // The question is modal: answer it from inside its own loop.
        QString question;
        // Queued before save() is called, this runs once the question's event loop is turning. The
        // captured locals stay valid because save() does not return until the question is
        // answered.
        QTimer::singleShot(0, this, [&] {
            QMessageBox* box = nullptr;
            QDeadlineTimer deadline(10000);
            while (!box && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                box = editor->findChild<QMessageBox*>();
            }
            // On either early return the question stays empty, and the comparison after save()
            // fails.
            if (!box)
                return;
            if (!QTest::qWaitForWindowExposed(box))
                return;
            QTest::qWait(200);
            question = box->text() + u'|' + box->informativeText();
            shoot(box, "editor-folder-question");
            runXdotool({"key", "Escape"});
        });
        editor->save();
        // Title and explanation are joined with a bar so that one comparison covers both.
        QCOMPARE(question, QStringLiteral("Change this folder?|This folder holds 3 tiles. Changing it removes them."));
        // Refusing must lose nothing: the editor stays open, the stored folder is unchanged and
        // the typed address is still in its field.
        QVERIFY(EditorWindowController::isOpen());
        QCOMPARE(store().tile(0, 1), stored);
        QCOMPARE(editor->findChild<QLineEdit*>("urlField")->text(), QStringLiteral("https://example.org/x"));
        EditorWindowController::dismiss();
    }

    // Every kind's rows on screen, for the eye.
    void eachKindsRows()
    {
        if (qEnvironmentVariable("EDITOR_SHOTS").isEmpty())
            QSKIP("EDITOR_SHOTS is not set");
        EditorWindowController::show(TileAddress{0, 5, std::nullopt});
        EditorWindow* editor = EditorWindowController::window();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        auto* type = editor->findChild<QComboBox*>("typePicker");
        auto* style = editor->findChild<QComboBox*>("iconStylePicker");
        const QStringList kinds{"Open App", "Play Music Album", "Connect Bluetooth", "Copy Snippet", "Run Script",
                                "Folder", "Scene (Multiple Actions)"};
        // Paired with the kinds by position, seven of each; "Copy Snippet", for example, is shown
        // with "Automatic". A new kind needs a style at the same place.
        const QStringList styles{"Tile Builder", "SF Symbol", "Custom Image", "Automatic", "Tile Builder", "SF Symbol",
                                 "Automatic"};
        for (int i = 0; i < kinds.size(); ++i) {
            type->setCurrentIndex(type->findText(kinds.at(i)));
            emit type->activated(type->currentIndex());
            style->setCurrentIndex(style->findText(styles.at(i)));
            emit style->activated(style->currentIndex());
            QTest::qWait(300);
            QString name = kinds.at(i).toLower();
            // Each run of other characters becomes one dash, so "Scene (Multiple Actions)" is
            // saved as "scene-multiple-actions-".
            name.replace(QRegularExpression("[^a-z]+"), "-");
            shoot(editor, "editor-kind-" + name);
        }
        EditorWindowController::dismiss();
    }
};

QTEST_MAIN(TestDesktopEditor)
#include "tst_editor.moc"
