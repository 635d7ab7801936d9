#pragma once

#include "platform/WindowLevels.h"

#include <QStringList>

namespace platform {

// Records each call as "accessory <level>", "level <level>", "fullScreen" or "activate" and
// answers `compositor` and `activates`; `setCompositor` also tells the windows.
class FakeWindowLevels final : public WindowLevels {
public:
    void setDeskAccessory(quint64, Level level) override
    {
        calls.append(QStringLiteral("accessory ") + name(level));
        current = level;
    }
    void setLevel(quint64, Level level) override
    {
        calls.append(QStringLiteral("level ") + name(level));
        current = level;
    }
    void setFullScreen(quint64) override { calls.append(QStringLiteral("fullScreen")); }
    bool activate(quint64) override
    {
        calls.append(QStringLiteral("activate"));
        return activates;
    }
    bool hasCompositor() override { return compositor; }
    // The compositor starts or stops.
    void setCompositor(bool present)
    {
        if (present == compositor)
            return;
        compositor = present;
        emit compositorChanged(present);
    }

    static QString name(Level level)
    {
        return level == Level::floating ? QStringLiteral("floating") : QStringLiteral("desktop");
    }

    QStringList calls;
    Level current = Level::desktop;
    bool compositor = true;
    bool activates = true;
};

}  // namespace platform
