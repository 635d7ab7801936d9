#pragma once

#include "platform/Shortcuts.h"

#include <QMutex>

namespace platform {

// Scripted names; every shortcut runs as "/fake/shortcuts/<name>" with the inputs as arguments
// unless the name is listed as refused. Thread-safe.
class FakeShortcuts final : public Shortcuts {
public:
    QStringList list() override
    {
        QMutexLocker lock(&mutex_);
        ++listCalls_;
        return names_;
    }
    std::optional<Invocation> invocation(const QString& name, const QStringList& inputPaths) override
    {
        QMutexLocker lock(&mutex_);
        if (refused_.contains(name))
            return std::nullopt;
        return Invocation{QStringLiteral("/fake/shortcuts/") + name, inputPaths};
    }

    void setNames(const QStringList& names)
    {
        QMutexLocker lock(&mutex_);
        names_ = names;
    }
    void setRefused(const QStringList& names)
    {
        QMutexLocker lock(&mutex_);
        refused_ = names;
    }
    int listCalls() const
    {
        QMutexLocker lock(&mutex_);
        return listCalls_;
    }

private:
    mutable QMutex mutex_;
    QStringList names_;
    QStringList refused_;
    int listCalls_ = 0;
};

}  // namespace platform
