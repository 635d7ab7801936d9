#pragma once

#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <functional>

namespace platform {

// Records every run and answers with scripted output. Thread-safe.
class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString executable;
        QStringList arguments;
        // Started on its own rather than waited for.
        bool detached = false;
    };

    // Makes a fake the active process runner and returns it.
    static FakeProcessRunner* install()
    {
        auto runner = std::make_unique<FakeProcessRunner>();
        auto* raw = runner.get();
        installService<ProcessRunner>(std::move(runner));
        return raw;
    }

    Result run(const QString& executable, const QStringList& arguments) override
    {
        std::function<Result(const Call&)> reply;
        {
            QMutexLocker lock(&mutex_);
            calls_.append({executable, arguments, false});
            reply = reply_;
        }
        if (reply)
            return reply({executable, arguments, false});
        return {true, {}, {}};
    }

    // Never blocks: a detached process is not waited for. The reply's `started` and error
    // are kept, its output dropped.
    Result startDetached(const QString& executable, const QStringList& arguments) override
    {
        QMutexLocker lock(&mutex_);
        calls_.append({executable, arguments, true});
        return {startFails_.isEmpty(), {}, startFails_};
    }

    // Every later detached start fails with `error` (none: they succeed).
    void setStartError(const QString& error)
    {
        QMutexLocker lock(&mutex_);
        startFails_ = error;
    }
    // The answer to every later run.
    void setReply(std::function<Result(const Call&)> reply)
    {
        QMutexLocker lock(&mutex_);
        reply_ = std::move(reply);
    }
    void setOutput(const QByteArray& output)
    {
        setReply([output](const Call&) { return Result{true, output, {}}; });
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    // One line per run: the executable and its arguments joined with "|".
    QStringList describedCalls() const
    {
        QStringList lines;
        for (const Call& call : calls())
            lines.append((QStringList{call.executable} + call.arguments).join(QLatin1Char('|')));
        return lines;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }

private:
    mutable QMutex mutex_;
    QList<Call> calls_;
    std::function<Result(const Call&)> reply_;
    QString startFails_;
};

}  // namespace platform
