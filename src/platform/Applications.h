#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// A running application as the desktop sees it: a process with windows.
struct RunningApplication {
    qint64 pid = 0;
    QString executable;  // canonical path; empty when unknown
    QString name;        // the name to show; empty when unknown
    QString wmClass;     // the class hint of its windows; empty when unknown

    bool operator==(const RunningApplication&) const = default;
};

// Applications as the desktop knows them: a desktop entry (".desktop") or an executable.
// The answers that need the window system come from it; without one nothing is running.
class Applications {
public:
    struct OpenResult {
        std::optional<RunningApplication> application;  // set on success
        QString error;                                   // why it failed, otherwise
    };

    virtual ~Applications() = default;

    // The application's name: a desktop entry's Name, else empty (the caller falls back to the
    // file name). Cached: cheap enough to call while painting labels.
    virtual QString displayName(const QString& path) = 0;

    // Starts the application at `path`, or brings its running instance forward. Main thread.
    virtual OpenResult open(const QString& path);
    // The running instance of the application at `path`, if any.
    virtual std::optional<RunningApplication> runningInstance(const QString& path);
    // Which of `paths` have a running instance (each as given): one look at the running
    // applications serves them all.
    virtual QSet<QString> runningAmong(const QStringList& paths);
    // Every application with a window, frontmost first.
    virtual QList<RunningApplication> runningApplications();
    // The application of the active window.
    virtual std::optional<RunningApplication> frontmostApplication();
    // Brings the application forward: its focused window comes to the front with the focus.
    virtual void activate(const RunningApplication& application);

    static std::unique_ptr<Applications> createDefault();
};

}  // namespace platform
