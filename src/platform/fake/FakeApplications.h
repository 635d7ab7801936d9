#pragma once

#include "platform/Applications.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace platform {

// Names scripted per path; every other path has no name. Records the paths asked for.
// Opening: paths scripted as running are brought forward, every other path opens as the
// scripted launch (or fails). Frontmost and activation come from the window-system service.
class FakeApplications final : public Applications {
public:
    QString displayName(const QString& path) override
    {
        QMutexLocker lock(&mutex_);
        asked_.append(path);
        return names_.value(path);
    }

    void setName(const QString& path, const QString& name)
    {
        QMutexLocker lock(&mutex_);
        names_.insert(path, name);
    }
    QStringList asked() const
    {
        QMutexLocker lock(&mutex_);
        return asked_;
    }

    OpenResult open(const QString& path) override
    {
        QMutexLocker lock(&mutex_);
        opened_.append(path);
        if (auto it = running_.constFind(path); it != running_.constEnd())
            return {*it, {}};
        if (auto it = launches_.constFind(path); it != launches_.constEnd())
            return {*it, {}};
        return {std::nullopt, QStringLiteral("no such application")};
    }
    std::optional<RunningApplication> runningInstance(const QString& path) override
    {
        QMutexLocker lock(&mutex_);
        if (auto it = running_.constFind(path); it != running_.constEnd())
            return *it;
        return std::nullopt;
    }
    void activate(const RunningApplication& application) override
    {
        {
            QMutexLocker lock(&mutex_);
            activated_.append(application);
        }
        Applications::activate(application);
    }

    // The application at `path` runs as `application`.
    void setRunning(const QString& path, const RunningApplication& application)
    {
        QMutexLocker lock(&mutex_);
        running_.insert(path, application);
    }
    // Opening `path` starts `application`.
    void setLaunch(const QString& path, const RunningApplication& application)
    {
        QMutexLocker lock(&mutex_);
        launches_.insert(path, application);
    }
    QStringList opened() const
    {
        QMutexLocker lock(&mutex_);
        return opened_;
    }
    QList<RunningApplication> activated() const
    {
        QMutexLocker lock(&mutex_);
        return activated_;
    }

private:
    mutable QMutex mutex_;
    QHash<QString, QString> names_;
    QStringList asked_;
    QHash<QString, RunningApplication> running_;
    QHash<QString, RunningApplication> launches_;
    QStringList opened_;
    QList<RunningApplication> activated_;
};

}  // namespace platform
