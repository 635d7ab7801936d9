/*
 * Asks the editor's modal questions, runs its file, picture and colour choosers, and hands its
 * sheets on to their own views. Callers go through current(), which reads a single replaceable
 * instance kept in slot(). Questions and choosers block in a nested event loop inside exec(), and
 * Modal owns the dialog meanwhile. The editor, and the dialog with it, can be destroyed during
 * that loop, so an answer is read only after the dialog is known to exist still. The sheets return
 * at once and answer later through a callback.
 */
#include "editor/EditorDialogs.h"

#include "editor/GlyphPicker.h"
#include "editor/SceneStepEditor.h"
#include "editor/SymbolPicker.h"
#include "editor/TileLibraryView.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>

namespace {

// Built on first use, so it does not depend on the order of static initialisation. It returns a
// reference to the pointer itself, which is what lets install() swap the object.
std::unique_ptr<EditorDialogs>& slot()
{
    static std::unique_ptr<EditorDialogs> dialogs = std::make_unique<EditorDialogs>();
    return dialogs;
}

// The application chooser: it accepts a desktop entry or an executable file and nothing else;
// a folder is opened as usual.
class AppFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // An empty selection gives an empty path, which is neither a folder nor a file, so it ends in
    // the beep and the dialog stays open.
    void accept() override
    {
        const QString chosen = selectedFiles().value(0);
        const QFileInfo info(chosen);
        if (info.isDir() || EditorDialogs::isApplicationFile(chosen)) {
            QFileDialog::accept();
            return;
        }
        QApplication::beep();
    }
};

// The file chooser: a folder is taken with the choose button, and so is a file, typed or
// highlighted (the folder mode of the dialog would refuse it, or open its folder instead).
class FileOrFolderDialog final : public QFileDialog {
public:
    FileOrFolderDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption)
    {
        // Remembers the highlighted entry because selectedFiles() alone may not name a file while
        // the dialog is in folder mode.
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { highlighted_ = path; });
    }

    // Absolute path of the choice, empty until accept() settles on one. chooseFile() reads this
    // instead of selectedFiles().
    QString chosen;

    void accept() override
    {
        // The typed or selected path is tried first, then the highlighted one; a folder counts
        // only when neither is a file.
        for (const QString& path : {selectedFiles().value(0), highlighted_}) {
            const QFileInfo info(path);
            if (!path.isEmpty() && info.isFile()) {
                chosen = info.absoluteFilePath();
                // Goes past QFileDialog::accept(), whose folder mode would turn the file down.
                QDialog::accept();
                return;
            }
        }
        // The base class may still refuse to close here; a path already stored does no harm, since
        // it is read only after acceptance.
        const QFileInfo folder(selectedFiles().value(0));
        if (folder.isDir())
            chosen = folder.absoluteFilePath();
        QFileDialog::accept();
    }

private:
    QString highlighted_;
};

// Dialogs live on the heap as children of the editor: the editor may be dropped while one is up
// (another tile opened from the deck), which ends the dialog with it.
template <class Dialog>
struct Modal {
    // Becomes null when the parent deletes the dialog, so the destructor then deletes nothing
    // instead of deleting twice.
    QPointer<Dialog> dialog;
    explicit Modal(Dialog* made) : dialog(made) { made->setWindowModality(Qt::WindowModal); }
    ~Modal() { delete dialog.data(); }
    // Whether it ended accepted and still exists.
    bool accepted() { return dialog->exec() == QDialog::Accepted && dialog; }
};

}  // namespace

EditorDialogs& EditorDialogs::current()
{
    return *slot();
}

// The previous object is destroyed here, so a reference obtained from current() earlier must not
// be used afterwards. A null pointer must not be installed, because current() dereferences it.
void EditorDialogs::install(std::unique_ptr<EditorDialogs> dialogs)
{
    slot() = std::move(dialogs);
}

bool EditorDialogs::isApplicationFile(const QString& path)
{
    const QFileInfo info(path);
    // Folders usually carry the execute bit too, so they are ruled out before isExecutable() is
    // asked.
    if (!info.isFile())
        return false;
    // The suffix is the part after the last dot, compared case-sensitively: "org.example.desktop"
    // passes even without the execute bit.
    return info.suffix() == QLatin1String("desktop") || info.isExecutable();
}

bool EditorDialogs::confirmFolderChange(QWidget* window, const QString& informativeText)
{
    // The window stays where it is: no activation for this question.
    Modal box(new QMessageBox(QMessageBox::Warning, QStringLiteral("Change this folder?"),
                              QStringLiteral("Change this folder?"), QMessageBox::NoButton, window));
    box.dialog->setInformativeText(informativeText);
    QPushButton* change = box.dialog->addButton(QStringLiteral("Change"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return answers Change and Escape answers Cancel.
    box.dialog->setDefaultButton(change);
    box.dialog->setEscapeButton(cancel);
    box.dialog->exec();
    // The dialog is tested first: if it was destroyed during exec(), its buttons went with it and
    // the answer is no.
    return box.dialog && box.dialog->clickedButton() == change;
}

void EditorDialogs::warnNothingSaved(QWidget* window, const QString& informativeText)
{
    Modal box(new QMessageBox(QMessageBox::Warning, QStringLiteral("Nothing was saved"),
                              QStringLiteral("Nothing was saved"), QMessageBox::Ok, window));
    box.dialog->setInformativeText(informativeText);
    box.dialog->exec();
}

std::optional<QString> EditorDialogs::chooseApp(QWidget* window)
{
    Modal dialog(new AppFileDialog(window, QStringLiteral("Choose App"), QStringLiteral("/usr/share/applications")));
    // Keeps the choice in Qt's own dialog, where the overridden accept() decides before it closes.
    dialog.dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog.dialog->setFileMode(QFileDialog::ExistingFile);
    dialog.dialog->setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("Executables (*)")});
    if (!dialog.accepted())
        return std::nullopt;
    const QString chosen = dialog.dialog->selectedFiles().value(0);
    // Tested again once the dialog has closed, so a folder, or a file that changed in the
    // meantime, is never returned as an application.
    if (!isApplicationFile(chosen))
        return std::nullopt;
    return QFileInfo(chosen).absoluteFilePath();
}

std::optional<QString> EditorDialogs::chooseFile(QWidget* window)
{
    Modal dialog(new FileOrFolderDialog(window, QStringLiteral("Choose File or Folder")));
    dialog.dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Folder mode makes folders selectable; turning ShowDirsOnly off keeps files in the list
    // beside them.
    dialog.dialog->setFileMode(QFileDialog::Directory);
    dialog.dialog->setOption(QFileDialog::ShowDirsOnly, false);
    if (!dialog.accepted() || dialog.dialog->chosen.isEmpty())
        return std::nullopt;
    return dialog.dialog->chosen;
}

std::optional<QString> EditorDialogs::chooseImage(QWidget* window)
{
    Modal dialog(new QFileDialog(window, QStringLiteral("Choose Image")));
    dialog.dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog.dialog->setFileMode(QFileDialog::ExistingFile);
    // One filter of every picture format the readers know, so any picture shows at once.
    QStringList patterns;
    const QMimeDatabase mimes;
    // Different types can share a pattern, so each pattern is added once.
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        for (const QString& pattern : mimes.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
            if (!patterns.contains(pattern))
                patterns.append(pattern);
    // With the patterns *.png and *.jpg the filter reads "Images (*.png *.jpg)".
    dialog.dialog->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (!dialog.accepted())
        return std::nullopt;
    const QString chosen = dialog.dialog->selectedFiles().value(0);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QColor> EditorDialogs::chooseColor(QWidget* window, const QColor& initial, const QString& title)
{
    Modal dialog(new QColorDialog(initial, window));
    dialog.dialog->setWindowTitle(title);
    if (!dialog.accepted())
        return std::nullopt;
    QColor opaque = dialog.dialog->selectedColor();
    if (!opaque.isValid())
        return std::nullopt;
    // Whatever opacity the initial colour had, the result is fully opaque.
    opaque.setAlpha(255);
    return opaque;
}

// The callback is moved into the sheet and runs after this call has returned, so whatever it
// captures must still be valid at that time. The same holds for the other sheets below.
void EditorDialogs::presentLibrary(QWidget* window, std::function<void(const TilePreset&)> onPick)
{
    TileLibraryView::open(window, std::move(onPick));
}

void EditorDialogs::presentSymbolPicker(QWidget* window, const QString& selected,
                                        std::function<void(const QString&)> onPick)
{
    SymbolPickerView::open(window, selected, std::move(onPick));
}

void EditorDialogs::presentGlyphPicker(QWidget* window, const QString& selected,
                                       std::function<void(const QString&)> onPick)
{
    GlyphPickerView::open(window, selected, std::move(onPick));
}

void EditorDialogs::presentStepEditor(QWidget* window, const std::optional<TileAction>& initial,
                                      std::function<void(const TileAction&)> onSave)
{
    SceneStepEditorView::open(window, initial, std::move(onSave));
}
