#pragma once

class QWidget;

// The single "Do Not Disturb Setup" window, made on first use and kept for the run.
namespace FocusSetupWindowController {

// Re-reads the switch's readiness, then shows the window in front and active.
void show();
// The window once made (tests); null before the first show().
QWidget* window();

}  // namespace FocusSetupWindowController
