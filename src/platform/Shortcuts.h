#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// The user's named automations: listing them and the command that runs one.
class Shortcuts {
public:
    struct Invocation {
        QString executable;
        QStringList arguments;
        bool operator==(const Invocation&) const = default;
    };

    virtual ~Shortcuts() = default;
    // The names, in the order the system gives them. Blocks; call off the main thread.
    virtual QStringList list() = 0;
    // The executable and arguments that run the shortcut `name` with the input files, or
    // nothing when the name cannot stand for a shortcut.
    virtual std::optional<Invocation> invocation(const QString& name, const QStringList& inputPaths) = 0;

    static std::unique_ptr<Shortcuts> createDefault();
};

}  // namespace platform
