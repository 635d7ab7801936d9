#pragma once

#include "platform/SystemControls.h"

#include <QString>

// System controls through the system's script and power tools, where they exist.
class ToolSystemControls final : public platform::SystemControls {
public:
    static inline const QString scriptTool = QStringLiteral("/usr/bin/osascript");
    static inline const QString powerTool = QStringLiteral("/usr/bin/pmset");

    void outputVolumeUp() override;
    void outputVolumeDown() override;
    void toggleOutputMute() override;
    void toggleDarkMode() override;
    void lockScreen() override;
    void sleep() override;
};
