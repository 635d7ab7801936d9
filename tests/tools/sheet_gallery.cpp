// Renders each tile-editor sheet into a PNG in the folder given (default: the current one), for
// looking at them: the symbol picker (a search and the lit cell), the glyph picker, the library,
// the step sheet and a scene's step list.
#include "editor/EditorState.h"
#include "editor/GlyphPicker.h"
#include "editor/SceneStepEditor.h"
#include "editor/SceneStepList.h"
#include "editor/SymbolCatalog.h"
#include "editor/SymbolPicker.h"
#include "editor/TileLibraryView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QElapsedTimer>

namespace {

// Handles events for at least 100 ms so that the sheet is laid out and painted before the grab.
// processEvents can return early when nothing is pending, hence the loop on the clock. The widget
// renders itself, so windows covering it don't matter.
void save(QWidget* widget, const QString& folder, const QString& name)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    SymbolCatalog::installSymbols();
    // Parent of all the sheets; the step list at the end stands alone.
    QWidget host;
    host.resize(520, 620);
    host.show();

    // The call returns while the sheet is still up, which lets the code below type into it and
    // picture it; reject then closes it before the next one opens.
    auto* symbols = SymbolPickerView::open(&host, QStringLiteral("gearshape"), {});
    save(symbols, folder, QStringLiteral("symbols"));
    symbols->searchField()->setText(QStringLiteral("wifi"));
    save(symbols, folder, QStringLiteral("symbols-wifi"));
    // Replaces the earlier search text in the same sheet, rather than adding to it.
    symbols->searchField()->setText(QStringLiteral("wifi slash"));
    save(symbols, folder, QStringLiteral("symbols-none"));
    symbols->reject();

    auto* glyphs = GlyphPickerView::open(&host, QStringLiteral("airplane"), {});
    save(glyphs, folder, QStringLiteral("glyphs"));
    glyphs->reject();

    auto* library = TileLibraryView::open(&host, {});
    save(library, folder, QStringLiteral("library"));
    library->reject();

    auto* step = SceneStepEditorView::open(&host, TileAction::runScript(QStringLiteral("echo hello"), false), {});
    save(step, folder, QStringLiteral("step-script"));
    step->reject();
    // Without an action the sheet starts on a new step, unlike the script step above.
    auto* fresh = SceneStepEditorView::open(&host, std::nullopt, {});
    save(fresh, folder, QStringLiteral("step-new"));
    fresh->reject();

    // Declared before the list that is built on it, so it is destroyed after it.
    EditorState state(TileAddress{0, 0, std::nullopt}, Pages{});
    state.sceneSteps = {TileAction::launchApp(QStringLiteral("/usr/share/applications/missing.desktop")),
                        TileAction::openURL(QStringLiteral("https://example.com/a/very/long/address/that/is/cut")),
                        TileAction::systemAction(SystemAction::darkModeToggle), TileAction::playAlbum("Blue", "Joni")};
    SceneStepList list(state, nullptr);
    // The width is fixed and the height follows the size hint, so the steps have to be in the
    // state before the list is built.
    list.resize(380, list.sizeHint().height());
    list.show();
    save(&list, folder, QStringLiteral("steps"));
    return 0;
}
