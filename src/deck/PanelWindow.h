#pragma once

#include <QSizeF>
#include <functional>

class QWidget;

// The desktop panel's window as the folders between the deck and the application reach it
// (sharing the deck, resetting its place): start-up installs these from the panel's controller.
// Empty: no window, a zero size, nothing saved.
namespace PanelWindow {

struct Hooks {
    std::function<QWidget*()> window;
    std::function<QSizeF()> expandedSize;
    // Stores where the expanded panel stands, for the next start.
    std::function<void()> saveExpandedFrame;
};

void install(Hooks hooks);

QWidget* window();
QSizeF expandedSize();
void saveExpandedFrame();

}  // namespace PanelWindow
