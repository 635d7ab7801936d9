#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// Runs an executable with an argument list (never a shell line), waiting for it or not.
class ProcessRunner {
public:
    struct Result {
        bool started = false;
        QByteArray standardOutput;
        // Why the process could not be started (when !started).
        QString errorDescription;
    };

    virtual ~ProcessRunner() = default;
    // Blocks until the process has exited. Standard error is discarded. Reentrant.
    virtual Result run(const QString& executable, const QStringList& arguments) = 0;
    // Starts the process on its own and returns once it runs (or could not be started); it
    // is never waited for and outlives the application. Its output goes nowhere. Reentrant.
    virtual Result startDetached(const QString& executable, const QStringList& arguments) = 0;

    static std::unique_ptr<ProcessRunner> createDefault();
};

}  // namespace platform
