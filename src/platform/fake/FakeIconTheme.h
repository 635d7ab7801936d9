#pragma once

#include "platform/IconTheme.h"

#include <QHash>
#include <QStringList>

namespace platform {

// Answers with the pictures the test gave per path (none otherwise) and records the asks.
class FakeIconTheme final : public IconTheme {
public:
    QImage applicationIcon(const QString& path) override
    {
        asked.append(path);
        return icons.value(path);
    }
    QImage fileIcon(const QString& path) override
    {
        asked.append(path);
        return icons.value(path);
    }

    QHash<QString, QImage> icons;
    QStringList asked;
};

}  // namespace platform
