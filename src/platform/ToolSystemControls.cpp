/*
 * Changes volume, mute, appearance and power state by running one system tool per call. The script
 * helper serves the first three; the last two methods call the power tool directly, and no outcome
 * is reported.
 */
#include "platform/ToolSystemControls.h"

#include "platform/ProcessUtil.h"

namespace {

void script(const QString& line)
{
    ProcessUtil::capture(ToolSystemControls::scriptTool, {QStringLiteral("-e"), line});
}

}  // namespace

void ToolSystemControls::outputVolumeUp()
{
    // The step is relative to the volume read in the same script: 50 becomes 60.
    script(QStringLiteral("set volume output volume ((output volume of (get volume settings)) + 10)"));
}

void ToolSystemControls::outputVolumeDown()
{
    script(QStringLiteral("set volume output volume ((output volume of (get volume settings)) - 10)"));
}

void ToolSystemControls::toggleOutputMute()
{
    script(QStringLiteral("set volume output muted (not (output muted of (get volume settings)))"));
}

void ToolSystemControls::toggleDarkMode()
{
    script(QStringLiteral("tell application \"System Events\" to tell appearance preferences to set dark mode to not dark mode"));
}

void ToolSystemControls::lockScreen()
{
    // Only the display goes to sleep here; sleep() suspends the whole machine.
    ProcessUtil::capture(powerTool, {QStringLiteral("displaysleepnow")});
}

void ToolSystemControls::sleep()
{
    ProcessUtil::capture(powerTool, {QStringLiteral("sleepnow")});
}
