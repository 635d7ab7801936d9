#pragma once

#include <Qt>

class QWidget;

// The application's own titled windows (editor, settings, shortcuts and the band's windows):
// how they ask the window manager to treat them. Main thread.
namespace platform {

// Titled and closable only: no resize handle, no minimise or maximise button. Some window
// managers (openbox) still offer minimise from their own menu; a minimised window is
// therefore shown again at once.
void makeTitledClosable(QWidget* window);
// Centres the window's outer frame (title bar included) on the work area of its screen. The
// frame is known only once the window manager has framed the window, so a window not yet
// shown is placed by the last frame seen and placed again when it first appears.
void centreOnScreen(QWidget* window);

}  // namespace platform
