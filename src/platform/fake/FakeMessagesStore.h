/*
 * Supplies a messages database path chosen by the test and counts requests to open the
 * application. install() registers the instance as the service and returns a pointer for scripting
 * it. The path is only stored and handed back; no file is opened or checked here.
 */
#pragma once

#include "platform/MessagesStore.h"
#include "platform/Services.h"

#include <QMutex>

namespace platform {

// A scripted database path; counts the times the application was asked for. Thread-safe.
class FakeMessagesStore final : public MessagesStore {
public:
    static FakeMessagesStore* install()
    {
        auto store = std::make_unique<FakeMessagesStore>();
        auto* raw = store.get();
        installService<MessagesStore>(std::move(store));
        return raw;
    }

    QString databasePath() override
    {
        QMutexLocker lock(&mutex_);
        return path_;
    }
    bool openApplication() override
    {
        QMutexLocker lock(&mutex_);
        ++opened_;
        return true;
    }

    void setDatabasePath(const QString& path)
    {
        QMutexLocker lock(&mutex_);
        path_ = path;
    }
    int openedCount() const
    {
        QMutexLocker lock(&mutex_);
        return opened_;
    }

private:
    mutable QMutex mutex_;
    // Null until setDatabasePath() is called.
    QString path_;
    int opened_ = 0;
};

}  // namespace platform
