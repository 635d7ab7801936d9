#include "band/MessagesEngine.h"

#include "platform/MessagesStore.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

MessagesEngine& MessagesEngine::shared()
{
    static MessagesEngine engine;
    return engine;
}

void MessagesEngine::start()
{
    if (timer_)
        return;
    poll();
    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &MessagesEngine::poll);
    timer_->start();
}

void MessagesEngine::stop()
{
    delete timer_;
    timer_ = nullptr;
}

void MessagesEngine::poll()
{
    QPointer<MessagesEngine> self(this);
    QThreadPool::globalInstance()->start([self] {
        const QString path = platform::service<platform::MessagesStore>().databasePath();
        const MessagesReader::Outcome outcome = MessagesReader::queryUnread(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome] {
                if (self)
                    self->apply(outcome);
            },
            Qt::QueuedConnection);
    });
}

void MessagesEngine::apply(const MessagesReader::Outcome& outcome)
{
    switch (outcome.kind) {
    case MessagesReader::Outcome::Kind::count:
        unread_ = outcome.count;
        emit unreadChanged();
        needsAccess_ = false;
        emit needsAccessChanged();
        break;
    case MessagesReader::Outcome::Kind::noAccess:
        needsAccess_ = true;
        emit needsAccessChanged();
        break;
    case MessagesReader::Outcome::Kind::transient:
        needsAccess_ = false;
        emit needsAccessChanged();
        break;
    }
    emit polled();
}

void MessagesEngine::openMessages()
{
    platform::service<platform::MessagesStore>().openApplication();
}
