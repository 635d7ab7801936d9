#pragma once

#include "platform/Applications.h"

#include <QString>

// Runs an application tile: starts the application or brings it forward, then behaves like a
// click on its icon in a dock, un-minimising its minimised windows and raising its first one.
namespace AppActivator {

// User defaults key: true once the access alert has been offered by the nudge.
inline constexpr char shownAccessibilityNudgeKey[] = "shownAccessibilityNudge";
inline constexpr char accessibilitySettingsURL[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// Main thread; returns at once. `path` is a desktop entry or an executable.
void launch(const QString& path);
// Any thread. Un-minimises every minimised window of `application`, raises its first window and,
// when something was restored, activates it. Without access to other windows it nudges the user
// once, when the application was already running.
void restoreWindows(const platform::RunningApplication& application, bool wasRunning);
// Main thread; offers the access alert once per user.
void maybeNudge();
// Main thread; shows the access alert now.
void promptForAccess();

}  // namespace AppActivator
