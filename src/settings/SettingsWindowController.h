#pragma once

class QWidget;

// The one settings window, made on first use and reused for the run; closing only hides it.
class SettingsWindowController {
public:
    // Brings the window to the front, key and active.
    static void show();
    // The window once shown, else null.
    static QWidget* window();

private:
    SettingsWindowController() = delete;
};
