/*
 * Holds one replaceable set of functions through which modal windows are run. Callers fetch the
 * set with runners() and pass in a widget they built; the defaults bring it to the front, block in
 * exec() and translate the outcome.
 */
#include "deck/CommandUi.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace CommandUi {
namespace {

Runners defaults()
{
    Runners out;
    out.alert = [](QMessageBox& box) -> QAbstractButton* {
        activate(box);
        box.exec();
        return box.clickedButton();
    };
    out.filePanel = [](QFileDialog& panel) -> QString {
        activate(panel);
        if (panel.exec() != QDialog::Accepted)
            return QString();
        const QStringList files = panel.selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    };
    out.dialog = [](QDialog& dialog) {
        activate(dialog);
        return dialog.exec();
    };
    return out;
}

Runners& current()
{
    static Runners runners = defaults();
    return runners;
}

}  // namespace

const Runners& runners()
{
    return current();
}

void setRunners(Runners runners)
{
    // Built on the defaults, not on the set in use, so a runner installed earlier does not linger
    // when its member is now left empty.
    Runners base = defaults();
    if (runners.alert)
        base.alert = std::move(runners.alert);
    if (runners.filePanel)
        base.filePanel = std::move(runners.filePanel);
    if (runners.dialog)
        base.dialog = std::move(runners.dialog);
    current() = std::move(base);
}

void resetRunners()
{
    current() = defaults();
}

void activate(QWidget& window)
{
    // A window has to be visible before it can be raised or given the focus.
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace CommandUi
