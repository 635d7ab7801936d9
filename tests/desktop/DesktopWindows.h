#pragma once

#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QString>
#include <QTest>
#include <optional>

// Other windows of the test desktop, through the platform's window list.
namespace DesktopWindows {

inline platform::WindowSystem& windows()
{
    return platform::service<platform::WindowSystem>();
}

// The window titled `title`, waiting up to 10 s for it to be mapped.
inline std::optional<platform::WindowInfo> waitFor(const QString& title)
{
    for (int i = 0; i < 200; ++i) {
        for (const platform::WindowInfo& window : windows().windows()) {
            if (window.title == title)
                return window;
        }
        QTest::qWait(50);
    }
    return std::nullopt;
}

// The window with the keyboard; 0 when none has it.
inline quint64 activeId()
{
    return windows().activeWindow().value_or(platform::WindowInfo{}).id;
}

}  // namespace DesktopWindows
