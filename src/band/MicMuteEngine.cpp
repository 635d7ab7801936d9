#include "band/MicMuteEngine.h"

#include "platform/Microphone.h"
#include "platform/Services.h"

#include <QMetaObject>
#include <algorithm>

namespace {
constexpr float kSilent = 0.01f;
}

bool MicMuteLogic::refresh(platform::Microphone& mic)
{
    const auto device = mic.defaultInput();
    if (!device)
        return false;
    if (const auto muted = mic.readMute(*device)) {
        isMuted = *muted;
        return true;
    }
    if (!mic.hasVolume(*device))
        return false;
    const auto volume = mic.readVolume(*device);
    if (!volume)
        return false;
    isMuted = *volume < kSilent;
    return true;
}

bool MicMuteLogic::toggle(platform::Microphone& mic)
{
    const auto device = mic.defaultInput();
    if (!device)
        return false;
    const bool wasMuted = isMuted;
    if (mic.writeMute(*device, !wasMuted)) {
        isMuted = !wasMuted;
        return true;
    }
    if (!mic.hasVolume(*device))
        return false;
    float target = 0;
    if (isMuted) {
        target = savedVolume;
    } else {
        savedVolume = std::max(0.2f, mic.readVolume(*device).value_or(0.75f));
        target = 0;
    }
    if (!mic.writeVolume(*device, target))
        return false;
    isMuted = target < kSilent;
    return true;
}

MicMuteEngine& MicMuteEngine::shared()
{
    // Kept past the end of main(): a worker may still hand back a result.
    static auto* instance = new MicMuteEngine;
    return *instance;
}

MicMuteEngine::MicMuteEngine(QObject* parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
}

MicMuteEngine::~MicMuteEngine()
{
    worker_.waitForDone();
}

void MicMuteEngine::refresh()
{
    run(&MicMuteLogic::refresh);
}

void MicMuteEngine::toggle()
{
    run(&MicMuteLogic::toggle);
}

void MicMuteEngine::run(bool (MicMuteLogic::*operation)(platform::Microphone&))
{
    worker_.start([this, operation] {
        if (!(logic_.*operation)(platform::service<platform::Microphone>()))
            return;
        const bool muted = logic_.isMuted;
        QMetaObject::invokeMethod(this, [this, muted] {
            isMuted_ = muted;
            emit isMutedChanged();
        }, Qt::QueuedConnection);
    });
}
