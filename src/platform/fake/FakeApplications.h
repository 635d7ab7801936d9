#pragma once

#include "platform/Applications.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace platform {

// Names scripted per path; every other path has no name. Records the paths asked for.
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

private:
    mutable QMutex mutex_;
    QHash<QString, QString> names_;
    QStringList asked_;
};

}  // namespace platform
