// The editor's sheets offscreen: picks call back and then close, Cancel and Escape call nothing,
// late list answers do nothing, and pixel probes of cells, plates and step icons.
#include "deck/DeckColor.h"
#include "deck/PhosphorFont.h"
#include "editor/GlyphPicker.h"
#include "editor/SceneStepEditor.h"
#include "editor/SymbolCatalog.h"
#include "editor/SymbolPicker.h"
#include "editor/TileLibraryView.h"
#include "platform/Services.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeShortcuts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Makes the optional step usable as a QTest data column; an empty value stands for a new step.
Q_DECLARE_METATYPE(std::optional<TileAction>)

namespace {

// Renders with DrawChildren alone onto white, so the widget's own window background is left out.
// The image has one pixel per unit of size(), which lets rectangles from visualRect() index it
// directly.
QImage picture(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Adds up the differences of the three channels and ignores alpha, so the result runs from 0 to
// 765. For example #2C2C2E against black gives 44 + 44 + 46 = 134.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// visualRect() answers in viewport coordinates, so the click goes to the viewport and not to the
// list view around it. A failed check returns from this helper alone; the calling test runs on.
void clickCell(NamePickerSheet* sheet, int row)
{
    QListView* grid = sheet->grid();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal is
// sent by hand after the index is set. A title the picker lacks gives -1 and fails with that title
// as the message.
void choose(QComboBox* picker, const QString& title)
{
    const int index = picker->findText(title);
    QVERIFY2(index >= 0, qPrintable(title));
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

}  // namespace

// The services are installed once for the whole run, while the host window is rebuilt around each
// test and each data row. QTest runs the slots in the order they are declared, each with its _data
// slot first.
class TestSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // The window the sheets are opened on. Deleting it in cleanup() also deletes whatever child
    // widgets it still has, so a test may return with its sheet open.
    std::unique_ptr<QWidget> host_;
    // Borrowed from the service that owns the player; playlistAnswerChoosesTheFirst() uses it to
    // set what the player reports.
    platform::FakeMusicPlayer* music_ = nullptr;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto music = std::make_unique<platform::FakeMusicPlayer>();
        // The plain pointer has to be taken before the move below, which leaves the local
        // unique_ptr null.
        music_ = music.get();
        platform::installService<platform::MusicPlayer>(std::move(music));
        platform::installService<platform::Shortcuts>(std::make_unique<platform::FakeShortcuts>());
        SymbolCatalog::installSymbols();
    }
    void init()
    {
        host_ = std::make_unique<QWidget>();
        host_->resize(500, 600);
        host_->show();
    }
    // QTest calls this after a failed test too, so what is undone here is undone even when a check
    // returns early.
    void cleanup()
    {
        host_.reset();
        // An empty optional takes back the replacement made by glyphPickerWithoutTableIsEmpty().
        // Without it glyphCellDrawsItsGlyph(), which runs later, would search an empty table.
        PhosphorFont::replaceTableForTests(std::nullopt);
    }

    void pickersOpenEmptyAtTheirSize()
    {
        // The casts give both elements one type, which the braced list needs. Both sheets are
        // therefore open before the first round of the loop starts.
        for (NamePickerSheet* sheet : {static_cast<NamePickerSheet*>(SymbolPickerView::open(host_.get(), "gear", {})),
                                       static_cast<NamePickerSheet*>(GlyphPickerView::open(host_.get(), "x", {}))}) {
            QCOMPARE(sheet->size(), QSize(420, 500));
            QCOMPARE(sheet->windowModality(), Qt::WindowModal);
            // Each sheet was opened with a current name, and that name must not turn up as search
            // text.
            QVERIFY(sheet->searchField()->text().isEmpty());
            QVERIFY(sheet->noMatchLine()->isHidden());
            sheet->reject();
        }
    }

    void symbolSearchUpdatesGridAndTexts_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("noMatch");
        // A search of blanks lists everything on offer, so the count comes from the catalogue
        // instead of a number that would have to be kept in step.
        QTest::newRow("blank") << "   " << int(SymbolCatalog::available().size()) << QString();
        QTest::newRow("wifi") << " Wifi " << 3 << QString();
        // The inner space is matched as typed. Symbol names join their parts with dots, so "wifi
        // slash" does not find wifi.slash.
        QTest::newRow("two words") << "wifi slash" << 0 << QStringLiteral("No symbols match “wifi slash”");
        // Matching uses the trimmed text, but the message quotes the field as typed, with both
        // blanks around zz.
        QTest::newRow("raw text kept") << " zz " << 0 << QStringLiteral("No symbols match “ zz ”");
    }
    // An empty noMatch column means that the line must be hidden. Nothing waits between the typing
    // and the checks, so the rows, the count and the message must be up to date when the last key
    // has been handled.
    void symbolSearchUpdatesGridAndTexts()
    {
        QFETCH(QString, search);
        QFETCH(int, count);
        QFETCH(QString, noMatch);
        auto* sheet = SymbolPickerView::open(host_.get(), QString(), {});
        QTest::keyClicks(sheet->searchField(), search);
        QCOMPARE(sheet->model()->rowCount(), count);
        QCOMPARE(sheet->countText()->text(), QStringLiteral("%1 symbols").arg(count));
        QCOMPARE(sheet->noMatchLine()->isVisible(), !noMatch.isEmpty());
        if (!noMatch.isEmpty())
            QCOMPARE(sheet->noMatchLine()->text(), noMatch);
    }

    void glyphPickerWithoutTableIsEmpty()
    {
        // An empty table inside the optional is not the same as the empty optional in cleanup():
        // this one replaces the font's names with none. It has to be in place before the sheet
        // opens.
        PhosphorFont::replaceTableForTests(QHash<QString, int>());
        auto* sheet = GlyphPickerView::open(host_.get(), QString(), {});
        QCOMPARE(sheet->model()->rowCount(), 0);
        QCOMPARE(sheet->countText()->text(), QStringLiteral("0 icons"));
        QVERIFY(sheet->noMatchLine()->isVisible());
        // With no table even an empty search counts as a miss, so the message shows with nothing
        // between its quotes.
        QCOMPARE(sheet->noMatchLine()->text(), QStringLiteral("No icons match “”"));
    }

    // The pick reaches the callback while the sheet is still up; then it closes.
    void aPickCallsBackThenCloses()
    {
        QStringList picked;
        // Declared ahead of open() so that the callback can capture it. It turns null when the
        // sheet is deleted, which the last check waits for.
        QPointer<SymbolPickerView> sheet;
        sheet = SymbolPickerView::open(host_.get(), QString(), [&](const QString& name) {
            // A failure here returns from the callback before the name is recorded, so the
            // comparison after the click fails as well.
            QVERIFY(sheet && sheet->isVisible());
            picked.append(name);
        });
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClicks(sheet->searchField(), QStringLiteral("wifi"));
        // The search leaves wifi, wifi.slash and wifi.circle in that order, so row 1 is
        // wifi.slash.
        clickCell(sheet, 1);
        QCOMPARE(picked, QStringList{QStringLiteral("wifi.slash")});
        // The sheet is deleted some time after the click, so the test runs the event loop for up
        // to five seconds until the pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 5000);
    }

    // Four sheets with two ways out give eight rows; the number picks the branch in the test
    // below.
    void cancelAndEscapeCallNothing_data()
    {
        QTest::addColumn<int>("sheetKind");
        QTest::addColumn<bool>("escape");
        for (int kind = 0; kind < 4; ++kind) {
            QTest::addRow("sheet %d, Cancel", kind) << kind << false;
            QTest::addRow("sheet %d, Escape", kind) << kind << true;
        }
    }
    // Each branch opens one kind of sheet with a callback that counts, and fills the two variables
    // the common part works with. The callbacks hold calls by reference, so the test waits for the
    // sheet to be gone before it returns.
    void cancelAndEscapeCallNothing()
    {
        QFETCH(int, sheetKind);
        QFETCH(bool, escape);
        int calls = 0;
        EditorSheet* sheet = nullptr;
        QPushButton* cancel = nullptr;
        if (sheetKind == 0) {
            auto* s = SymbolPickerView::open(host_.get(), "gear", [&](const QString&) { ++calls; });
            sheet = s;
            cancel = s->cancelButton();
        } else if (sheetKind == 1) {
            auto* s = GlyphPickerView::open(host_.get(), "gear", [&](const QString&) { ++calls; });
            sheet = s;
            cancel = s->cancelButton();
        } else if (sheetKind == 2) {
            auto* s = TileLibraryView::open(host_.get(), [&](const TilePreset&) { ++calls; });
            sheet = s;
            cancel = s->cancelButton();
        } else {
            auto* s = SceneStepEditorView::open(host_.get(), TileAction::systemAction(SystemAction::sleep),
                                                [&](const TileAction&) { ++calls; });
            sheet = s;
            cancel = s->cancelButton();
        }
        QPointer<EditorSheet> alive(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Escape goes to the child that has the focus, as a real key press would, so that child
        // has to let the key through. The sheet itself gets it when nothing has the focus.
        if (escape)
            QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        // Read through the plain pointer straight after the key or click: the sheet has to count
        // as closed at once, while its deletion follows from the event loop.
        QVERIFY(sheet->isClosed());
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 5000);
        // Compared after the deletion, so a callback made during the closing would be counted too.
        QCOMPARE(calls, 0);
    }

    // A name not shown lights nothing; the chosen one is washed in the accent.
    void selectedCellIsLit()
    {
        // The catalogue starts with gear, so the selected cell is row 0, the one the probe looks
        // at.
        auto* lit = SymbolPickerView::open(host_.get(), QStringLiteral("gear"), {});
        auto* unlit = SymbolPickerView::open(host_.get(), QStringLiteral("no.such.symbol"), {});
        for (auto* sheet : {lit, unlit})
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Reads one pixel of row 0. The cell is cut down to a centred square of 56: a cell 76 wide
        // and 80 high loses 10 on the left and right and 12 at the top and bottom.
        const auto probe = [](SymbolPickerView* sheet) {
            const QRect cell = sheet->grid()->visualRect(sheet->model()->index(0, 0));
            const QImage image = picture(sheet->grid()->viewport());
            // Inside the rounded square, clear of the glyph.
            const QRectF square = QRectF(cell).adjusted((cell.width() - 56) / 2.0, (cell.height() - 56) / 2.0,
                                                        -(cell.width() - 56) / 2.0, -(cell.height() - 56) / 2.0);
            // 28 is half of 56, so the point lies on the square's vertical middle line, 4 pixels
            // below its top edge.
            return image.pixelColor(square.toRect().topLeft() + QPoint(28, 4));
        };
        const QColor highlight = lit->palette().color(QPalette::Highlight);
        const QColor litColour = probe(lit);
        const QColor unlitColour = probe(unlit);
        // The wash is not the plain highlight colour, so the test asks which cell is nearer to it
        // instead of asking for equality.
        QVERIFY2(distance(litColour, highlight) < distance(unlitColour, highlight),
                 qPrintable(litColour.name() + " " + unlitColour.name()));
        // The two cells must also differ by more than 20 of the possible 765, which a rounding
        // difference would not reach.
        QVERIFY(distance(litColour, unlitColour) > 20);
    }

    void glyphCellDrawsItsGlyph()
    {
        auto* sheet = GlyphPickerView::open(host_.get(), QString(), {});
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClicks(sheet->searchField(), QStringLiteral("square-half"));
        // Other names may contain the search text too, so at least one row is asked for, not
        // exactly one.
        QVERIFY(sheet->model()->rowCount() >= 1);
        const QRect cell = sheet->grid()->visualRect(sheet->model()->index(0, 0));
        const QImage image = picture(sheet->grid()->viewport());
        // Counts the pixels close to the text colour. The picture starts out white, so the count
        // means ink as long as the palette's text colour is far from white.
        int ink = 0;
        const QColor text = sheet->palette().color(QPalette::Text);
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // in both loops.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (distance(image.pixelColor(x, y), text) < 60)
                    ++ink;
        QVERIFY2(ink > 80, qPrintable(QString::number(ink)));
    }

    // The library lists the desktop's presets under the three headings; a row's plate has its
    // colour; a pick hands the whole preset over.
    void libraryRowsPlatesAndPick()
    {
        std::optional<TilePreset> picked;
        QPointer<TileLibraryView> sheet = TileLibraryView::open(host_.get(), [&](const TilePreset& p) { picked = p; });
        QCOMPARE(sheet->size(), QSize(460, 520));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->rows().size(), TileLibrary::presets().size());
        PresetRow* lock = sheet->findChild<PresetRow*>(QStringLiteral("preset-lock-screen"));
        QVERIFY(lock);
        auto* plate = lock->findChild<QWidget*>(QStringLiteral("presetIcon"));
        QVERIFY(plate);
        const QImage image = picture(plate);
        // The icon plate is compared with a tolerance of 60 out of 765, not for an exact match.
        QVERIFY2(distance(image.pixelColor(8, 18), *DeckColor::fromHex("#2C2C2E")) < 60,
                 qPrintable(image.pixelColor(8, 18).name()));
        QVERIFY(!lock->findChild<QLabel*>(QStringLiteral("permissionNote")));
        QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(lock->width() / 2, lock->height() / 2));
        // Checked right after the click, so the callback has to run within it; it also guards the
        // access to picked below.
        QVERIFY(picked);
        QCOMPARE(picked->action, TileAction::systemAction(SystemAction::lockScreen));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 5000);
    }

    void toolLibraryShowsItsNotes()
    {
        // Built with the constructor, which lets the test name the tool side, and not shown: the
        // rows and their notes must exist without a visible window.
        auto* sheet = new TileLibraryView({}, host_.get(), TileLibrary::Side::tool);
        QStringList noted;
        for (PresetRow* row : sheet->rows())
            if (row->findChild<QLabel*>(QStringLiteral("permissionNote")))
                noted.append(row->preset().id);
        noted.sort();
        // The ids were sorted, so the order of the rows does not matter. The extra brackets keep
        // the macro from splitting the list at its commas.
        QCOMPARE(noted, (QStringList{"eject-disks", "empty-trash", "safari-window", "screenshot"}));
    }

    void stepSheetOpening_data()
    {
        QTest::addColumn<std::optional<TileAction>>("initial");
        QTest::addColumn<QString>("does");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << std::optional<TileAction>() << "Open App" << "Add Step" << false;
        // This step opens on Open App with the button off, just like a new one. The button still
        // says Save Step, because its text depends on whether a step was passed in.
        QTest::newRow("bluetooth") << std::optional(TileAction::connectBluetooth("AA", "Speaker")) << "Open App"
                                   << "Save Step" << false;
        QTest::newRow("script") << std::optional(TileAction::runScript("say hi", true)) << "Run Script"
                                << "Save Step" << true;
        QTest::newRow("url") << std::optional(TileAction::openURL("https://example.com")) << "Open URL"
                             << "Save Step" << true;
    }
    void stepSheetOpening()
    {
        QFETCH(std::optional<TileAction>, initial);
        QFETCH(QString, does);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        auto* sheet = SceneStepEditorView::open(host_.get(), initial, {});
        QCOMPARE(sheet->size(), QSize(400, 320));
        QCOMPARE(sheet->findChild<QComboBox*>(QStringLiteral("doesPicker"))->currentText(), does);
        QCOMPARE(sheet->confirmButton()->text(), button);
        QCOMPARE(sheet->confirmButton()->isEnabled(), enabled);
        // Being the default button is what lets Return confirm the sheet; the next test relies on
        // it.
        QVERIFY(sheet->confirmButton()->isDefault());
    }

    void newStepEnablesAtSystemActionAndAddsOnReturn()
    {
        QList<TileAction> saved;
        QPointer<SceneStepEditorView> sheet =
            SceneStepEditorView::open(host_.get(), std::nullopt, [&](const TileAction& a) { saved.append(a); });
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Return must do nothing while the default button is disabled. The same key adds the step
        // further down, once an action has been chosen.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(saved.isEmpty());
        // System Action comes with a value already chosen, volumeUp, so the button is enabled
        // without a further choice.
        choose(sheet->findChild<QComboBox*>(QStringLiteral("doesPicker")), QStringLiteral("System Action"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(saved, QList<TileAction>{TileAction::systemAction(SystemAction::volumeUp)});
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 5000);
    }

    void urlFieldGuardsTheButton()
    {
        auto* sheet = SceneStepEditorView::open(host_.get(), std::nullopt, {});
        choose(sheet->findChild<QComboBox*>(QStringLiteral("doesPicker")), QStringLiteral("Open URL"));
        auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("urlField"));
        // The prefilled scheme alone is not taken as an address, so the button stays off.
        QCOMPARE(field->text(), QStringLiteral("https://"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("   "));
        QVERIFY(sheet->confirmButton()->isEnabled());
    }

    // The playlist list arrives from the player: the first name is chosen when none was.
    void playlistAnswerChoosesTheFirst()
    {
        // The player's state is set before the sheet asks, so the answer holds both names.
        music_->setRunning(true);
        music_->setPlaylists({QStringLiteral("Focus"), QStringLiteral("Run")});
        auto* sheet = SceneStepEditorView::open(host_.get(), std::nullopt, {});
        choose(sheet->findChild<QComboBox*>(QStringLiteral("doesPicker")), QStringLiteral("Play Music Playlist"));
        auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("playlistPicker"));
        // The answer comes in through the event loop, so the picker is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(picker->currentText(), QStringLiteral("Focus"), 5000);
        // The choice has to reach the draft as well as the picker, since the draft is what the
        // button's state and the saved step depend on.
        QCOMPARE(sheet->draft().playlistName, QStringLiteral("Focus"));
        QVERIFY(sheet->confirmButton()->isEnabled());
    }

    void lateListAnswerDoesNothing()
    {
        auto* sheet = SceneStepEditorView::open(host_.get(), std::nullopt, {});
        choose(sheet->findChild<QComboBox*>(QStringLiteral("doesPicker")), QStringLiteral("Run Shortcut"));
        // Nothing runs the event loop after this, so the sheet still exists when the two answers
        // are handed to it.
        sheet->reject();
        sheet->receiveShortcuts({QStringLiteral("Late")});
        sheet->receivePlaylists({QStringLiteral("Late")});
        // An open sheet takes the first name of a list when none was chosen, as the playlist test
        // shows, so an empty name means that the answer was ignored.
        QVERIFY(sheet->draft().shortcutName.isEmpty());
        QVERIFY(sheet->draft().playlists.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Declared before the test object and so destroyed after it, which keeps the application alive
    // while the test's widgets go. The exit code is the number of failed tests.
    QApplication app(argc, argv);
    TestSheets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sheets.moc"
