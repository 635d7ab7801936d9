/*
 * Keeps a scripted window list, frame table and active window in memory, and logs each request to
 * change them as a line of text. Tests set the scene with setWindows(), setFrame() and activate(),
 * run the code under test, then compare calls(). One non-recursive mutex guards the shared state,
 * so methods that both log and change something take it twice in turn, never nested.
 */
#pragma once

#include "platform/WindowSystem.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <atomic>

namespace platform {

// Scripted windows (frontmost first) and a record of what was done to them. Thread-safe.
// Un-minimising and raising behave like a window manager: the window comes to the front,
// shows and becomes active.
class FakeWindowSystem final : public WindowSystem {
public:
    bool isAvailable() override { return available; }
    bool isAccessTrusted() override { return trusted; }
    void requestAccess() override { record(QStringLiteral("requestAccess")); }

    QList<WindowInfo> windows() override
    {
        QMutexLocker lock(&mutex_);
        return windows_;
    }
    // Gives nothing when the active id matches no listed window, as before the first activation or
    // after setWindows() dropped that window.
    std::optional<WindowInfo> activeWindow() override
    {
        QMutexLocker lock(&mutex_);
        for (const WindowInfo& window : std::as_const(windows_)) {
            if (window.id == active_)
                return window;
        }
        return std::nullopt;
    }

    void unminimise(quint64 window) override
    {
        record(QStringLiteral("unminimise %1").arg(window));
        bringForward(window);
    }
    void raise(quint64 window) override
    {
        record(QStringLiteral("raise %1").arg(window));
        bringForward(window);
    }

    std::optional<QRect> frameGeometry(quint64 window) override
    {
        QMutexLocker lock(&mutex_);
        auto it = frames_.constFind(window);
        if (it == frames_.constEnd())
            return std::nullopt;
        return *it;
    }
    // Logs every request, for example "setFrame 7 10,20 300x200", but changes the table only for a
    // window that already has a frame from setFrame().
    void setFrameGeometry(quint64 window, const QRect& frame) override
    {
        const QRect r = frame;
        record(QStringLiteral("setFrame %1 %2,%3 %4x%5")
                   .arg(window)
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height()));
        QMutexLocker lock(&mutex_);
        if (frames_.contains(window))
            frames_.insert(window, frame);
    }

    // Scripting.
    void setWindows(const QList<WindowInfo>& windows)
    {
        QMutexLocker lock(&mutex_);
        windows_ = windows;
    }
    void setFrame(quint64 window, const QRect& frame)
    {
        QMutexLocker lock(&mutex_);
        frames_.insert(window, frame);
    }
    // Makes the window active and tells the listeners, as a window manager's focus change does.
    void activate(quint64 window)
    {
        {
            // The lock ends before the signal, because a directly connected slot that calls
            // activeWindow() would otherwise deadlock. The order of the list stays as it is.
            QMutexLocker lock(&mutex_);
            active_ = window;
        }
        emit activeWindowChanged();
    }
    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void clearCalls()
    {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }

    std::atomic<bool> available{true};
    std::atomic<bool> trusted{true};

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&mutex_);
        calls_.append(call);
    }
    // Moves the window to the front, so ids 1, 2, 3 become 3, 1, 2 for id 3. An unlisted id
    // changes nothing, and no signal is sent.
    void bringForward(quint64 id)
    {
        QMutexLocker lock(&mutex_);
        for (qsizetype i = 0; i < windows_.size(); ++i) {
            if (windows_[i].id != id)
                continue;
            WindowInfo window = windows_.takeAt(i);
            window.minimised = false;
            windows_.prepend(window);
            active_ = id;
            return;
        }
    }

    mutable QMutex mutex_;
    QList<WindowInfo> windows_;
    QHash<quint64, QRect> frames_;
    quint64 active_ = 0;
    QStringList calls_;
};

}  // namespace platform
