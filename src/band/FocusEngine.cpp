/*
 * Follows the Do Not Disturb state and switches it; reads and switches run on the global thread
 * pool, and their results are applied on the main thread. start() reads once, then either
 * subscribes to change notices or sets a timer, and both lead to poll(). toggleDND() depends on an
 * earlier answer from refreshShortcuts(), publishes the wanted state at once and lets later polls
 * confirm or correct it.
 */
#include "band/FocusEngine.h"

#include "band/FocusSetupWindowController.h"
#include "platform/DoNotDisturb.h"
#include "platform/Services.h"
#include "platform/ToolDoNotDisturb.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

platform::DoNotDisturb& dnd()
{
    return platform::service<platform::DoNotDisturb>();
}

}  // namespace

FocusEngine& FocusEngine::shared()
{
    static FocusEngine engine;
    return engine;
}

std::optional<QString> FocusEngine::parseActive(const QByteArray& data)
{
    return platform::assertedFocusMode(data);
}

void FocusEngine::start()
{
    if (isRunning())
        return;
    platform::DoNotDisturb& source = dnd();  // made here, on the main thread, if first
    poll();
    refreshShortcuts();
    if (source.notifiesChanges()) {
        // Stands in for the timer, so isRunning() holds with either source and a second start()
        // does nothing.
        watching_ = true;
        changeNotice_ = connect(&source, &platform::DoNotDisturb::changed, this, &FocusEngine::poll);
        source.setWatching(true);
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &FocusEngine::poll);
    timer_->start();
}

void FocusEngine::stop()
{
    delete timer_;
    timer_ = nullptr;
    if (watching_) {
        watching_ = false;
        disconnect(changeNotice_);
        dnd().setWatching(false);
    }
}

void FocusEngine::poll()
{
    // The job can outlive the engine, so it carries a guarded pointer, tested only back on the
    // main thread. The call is posted to the application object because the engine may be gone by
    // then.
    QPointer<FocusEngine> self(this);
    platform::DoNotDisturb* source = &dnd();
    QThreadPool::globalInstance()->start([self, source] {
        const platform::DoNotDisturb::State state = source->read();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, state] {
                if (!self)
                    return;
                // An unreadable state leaves focusActive_ at its last value: unknown is not the
                // same as off.
                if (state == platform::DoNotDisturb::State::unreadable) {
                    self->needsAccess_ = true;
                    emit self->needsAccessChanged();
                } else {
                    self->needsAccess_ = false;
                    emit self->needsAccessChanged();
                    self->setFocusActive(state == platform::DoNotDisturb::State::on);
                }
                emit self->polled();
            },
            Qt::QueuedConnection);
    });
}

void FocusEngine::refreshShortcuts()
{
    QPointer<FocusEngine> self(this);
    platform::DoNotDisturb* source = &dnd();
    QThreadPool::globalInstance()->start([self, source] {
        const bool ready = source->switchReady();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ready] {
                if (!self)
                    return;
                self->shortcutReady_ = ready;
                emit self->shortcutReadyChanged();
            },
            Qt::QueuedConnection);
    });
}

void FocusEngine::toggleDND()
{
    // Also true before the first readiness answer has arrived, so such an early click opens the
    // setup too.
    if (!shortcutReady_) {
        if (setupOpener_)
            setupOpener_();
        else
            FocusSetupWindowController::show();
        return;
    }
    // Fixed before the flag flips, so the worker sets a definite state instead of inverting
    // whatever it finds.
    const bool wanted = !focusActive_;
    platform::DoNotDisturb* source = &dnd();
    QThreadPool::globalInstance()->start([source, wanted] { source->set(wanted); });
    setFocusActive(wanted);
    // set() reports nothing back here; these two reads put the flag right if the switch was slow
    // or failed.
    QTimer::singleShot(firstRecheckMs, this, &FocusEngine::poll);
    QTimer::singleShot(secondRecheckMs, this, &FocusEngine::poll);
}

void FocusEngine::setFocusActive(bool on)
{
    focusActive_ = on;
    emit focusActiveChanged();
}
