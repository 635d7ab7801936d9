#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

// How the deck commands put their alerts, panels and the rename dialog in front of the user.
// Each command builds the real widget and hands it here to run; tests install runners that read
// the widget and answer it without showing anything. Main thread only.
namespace CommandUi {

struct Runners {
    // Runs the alert modally; gives the button the user pressed (none when dismissed).
    std::function<QAbstractButton*(QMessageBox&)> alert;
    // Runs the panel modally; gives the chosen file's path, or empty text when cancelled.
    std::function<QString(QFileDialog&)> filePanel;
    // Runs the dialog modally; gives its result code (QDialog::Accepted or Rejected).
    std::function<int(QDialog&)> dialog;
};

// The runners in use; by default the widgets' own modal loops, after the application activates.
const Runners& runners();
// Installs runners (tests); a member left empty keeps the default.
void setRunners(Runners runners);
void resetRunners();

// Brings the application to the front before a modal window runs.
void activate(QWidget& window);

}  // namespace CommandUi
