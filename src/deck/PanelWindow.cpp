/*
 * Keeps one set of callbacks for the whole process and forwards each call to it; install replaces
 * the entire set, and an unset callback is skipped.
 */
#include "deck/PanelWindow.h"

namespace PanelWindow {
namespace {

Hooks& installed()
{
    static Hooks hooks;
    return hooks;
}

}  // namespace

void install(Hooks hooks)
{
    installed() = std::move(hooks);
}

QWidget* window()
{
    return installed().window ? installed().window() : nullptr;
}

QSizeF expandedSize()
{
    return installed().expandedSize ? installed().expandedSize() : QSizeF();
}

void saveExpandedFrame()
{
    if (installed().saveExpandedFrame)
        installed().saveExpandedFrame();
}

}  // namespace PanelWindow
