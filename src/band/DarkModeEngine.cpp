/*
 * Reads and switches the desktop's appearance on a one-thread pool, so the main thread does not
 * wait for the system. Each reading comes back as a queued call that publishes the flag.
 */
#include "band/DarkModeEngine.h"

#include "platform/Services.h"
#include "platform/SystemControls.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

DarkModeEngine& DarkModeEngine::shared()
{
    // Kept past the end of main(): a worker may still hand back a reading.
    static auto* instance = new DarkModeEngine;
    return *instance;
}

DarkModeEngine::DarkModeEngine(QObject* parent) : QObject(parent)
{
    // One thread keeps the jobs in order: a refresh queued after a toggle cannot read before it.
    worker_.setMaxThreadCount(1);
    refresh();
}

DarkModeEngine::~DarkModeEngine()
{
    // The jobs capture `this`, so they must end before the members go.
    worker_.waitForDone();
}

void DarkModeEngine::setDark(bool dark)
{
    isDark_ = dark;
    emit isDarkChanged();
}

void DarkModeEngine::refresh()
{
    worker_.start([this] {
        const bool dark = platform::service<platform::SystemControls>().isDarkMode();
        QMetaObject::invokeMethod(this, [this, dark] { setDark(dark); }, Qt::QueuedConnection);
    });
}

void DarkModeEngine::toggle()
{
    worker_.start([] { platform::service<platform::SystemControls>().toggleDarkMode(); });
    setDark(!isDark_);
    QTimer::singleShot(recheckDelayMs, this, [this] { refresh(); });
}
