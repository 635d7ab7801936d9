#pragma once

#include "platform/Shortcuts.h"

// Shortcuts through the system's shortcuts command-line tool, where it exists.
class ToolShortcuts final : public platform::Shortcuts {
public:
    static inline const QString tool = QStringLiteral("/usr/bin/shortcuts");

    QStringList list() override;
    std::optional<Invocation> invocation(const QString& name, const QStringList& inputPaths) override;
};
