#include "editor/EditorDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

namespace {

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

// The file chooser: a folder is taken with the choose button, a file too (the folder mode of
// the dialog would refuse it).
class FileOrFolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QString chosen;

    void accept() override
    {
        const QString path = selectedFiles().value(0);
        const QFileInfo info(path);
        if (info.isFile()) {
            chosen = info.absoluteFilePath();
            QDialog::accept();
            return;
        }
        if (info.isDir())
            chosen = info.absoluteFilePath();
        QFileDialog::accept();
    }
};

}  // namespace

EditorDialogs& EditorDialogs::current()
{
    return *slot();
}

void EditorDialogs::install(std::unique_ptr<EditorDialogs> dialogs)
{
    slot() = std::move(dialogs);
}

bool EditorDialogs::isApplicationFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    return info.suffix() == QLatin1String("desktop") || info.isExecutable();
}

bool EditorDialogs::confirmFolderChange(QWidget* window, const QString& informativeText)
{
    // The window stays where it is: no activation for this question.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Change this folder?"), QStringLiteral("Change this folder?"),
                    QMessageBox::NoButton, window);
    box.setWindowModality(Qt::WindowModal);
    box.setInformativeText(informativeText);
    QPushButton* change = box.addButton(QStringLiteral("Change"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(change);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == change;
}

void EditorDialogs::warnNothingSaved(QWidget* window, const QString& informativeText)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Nothing was saved"), QStringLiteral("Nothing was saved"),
                    QMessageBox::Ok, window);
    box.setWindowModality(Qt::WindowModal);
    box.setInformativeText(informativeText);
    box.exec();
}

std::optional<QString> EditorDialogs::chooseApp(QWidget* window)
{
    AppFileDialog dialog(window, QStringLiteral("Choose App"), QStringLiteral("/usr/share/applications"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("Executables (*)")});
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().value(0);
    if (!isApplicationFile(chosen))
        return std::nullopt;
    return QFileInfo(chosen).absoluteFilePath();
}

std::optional<QString> EditorDialogs::chooseFile(QWidget* window)
{
    FileOrFolderDialog dialog(window, QStringLiteral("Choose File or Folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty())
        return std::nullopt;
    return dialog.chosen;
}

std::optional<QString> EditorDialogs::chooseImage(QWidget* window)
{
    QFileDialog dialog(window, QStringLiteral("Choose Image"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // One filter of every picture format the readers know, so any picture shows at once.
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        for (const QString& pattern : mimes.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
            if (!patterns.contains(pattern))
                patterns.append(pattern);
    dialog.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QColor> EditorDialogs::chooseColor(QWidget* window, const QColor& initial, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(initial, window, title);
    if (!chosen.isValid())
        return std::nullopt;
    QColor opaque = chosen;
    opaque.setAlpha(255);
    return opaque;
}

void EditorDialogs::presentLibrary(QWidget*, std::function<void(const TilePreset&)>) {}

void EditorDialogs::presentSymbolPicker(QWidget*, const QString&, std::function<void(const QString&)>) {}

void EditorDialogs::presentGlyphPicker(QWidget*, const QString&, std::function<void(const QString&)>) {}

void EditorDialogs::presentStepEditor(QWidget*, const std::optional<TileAction>&,
                                      std::function<void(const TileAction&)>)
{
}
