#pragma once

#include "platform/Shortcuts.h"

// Shortcuts through the system's shortcuts command-line tool, where it exists.
class ToolShortcuts final : public platform::Shortcuts {
public:
    static inline const QString tool = QStringLiteral("/usr/bin/shortcuts");

    // The argument list that runs `name`: "run", the name, then "--input-path" and each path.
    static QStringList arguments(const QString& name, const QStringList& inputPaths);
    // The names in the tool's "list" output: one per line, spaces and tabs trimmed, empty
    // lines dropped.
    static QStringList parseList(const QString& output);

    QStringList list() override;
    std::optional<Invocation> invocation(const QString& name, const QStringList& inputPaths) override;
};
