/*
 * Lists, reads and switches the sound outputs by asking the platform's audio service afresh on
 * each call, keeping no state of its own. The UID ties the functions together: it identifies a
 * listed device and selects the one to switch to.
 */
#include "actions/AudioOutput.h"

#include "actions/DeviceNameOrder.h"
#include "platform/AudioDevices.h"
#include "platform/Services.h"

#include <QHashFunctions>

namespace AudioOutput {

QList<Device> outputDevices()
{
    QList<Device> result;
    for (const auto& device : platform::service<platform::AudioDevices>().devices()) {
        if (device.outputChannels <= 0 || device.uid.isEmpty())
            continue;
        result.append({device.uid, device.name.isEmpty() ? device.uid : device.name});
    }
    sortByName(result);
    return result;
}

std::optional<QString> currentDefaultUID()
{
    auto uid = platform::service<platform::AudioDevices>().defaultOutputUid();
    if (uid && uid->isEmpty())
        return std::nullopt;
    return uid;
}

void setDefaultOutput(const QString& uid)
{
    auto& audio = platform::service<platform::AudioDevices>();
    // The UID must belong to a present device, so one whose device is gone leaves the current
    // default alone.
    for (const auto& device : audio.devices()) {
        if (!device.uid.isEmpty() && device.uid == uid) {
            audio.setDefaultOutput(device.uid);
            return;
        }
    }
}

// Hashes the two fields that equality compares, so equal devices hash alike.
size_t qHash(const Device& device, size_t seed) noexcept
{
    return qHashMulti(seed, device.uid, device.name);
}

}  // namespace AudioOutput
