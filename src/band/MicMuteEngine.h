#pragma once

#include <QObject>
#include <QThreadPool>

namespace platform {
class Microphone;
}

// The mute rules over the default input device. A device without a mute control is muted by
// turning its volume down, and unmuted by bringing back the volume it had.
struct MicMuteLogic {
    bool isMuted = false;
    // The volume an unmute brings back on a device without a mute control.
    float savedVolume = 0.75f;

    // Each returns whether `isMuted` was assigned (a read or a change that worked).
    bool refresh(platform::Microphone& mic);
    bool toggle(platform::Microphone& mic);
};

// The microphone switch of the band. The sound server is asked on a worker of its own, one
// request at a time in the order they were made; the flag is published on the main thread.
class MicMuteEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)

public:
    static MicMuteEngine& shared();
    // The run uses shared(); tests make their own.
    explicit MicMuteEngine(QObject* parent = nullptr);
    ~MicMuteEngine() override;

    bool isMuted() const { return isMuted_; }
    // Reads the default input's state again.
    void refresh();
    // Mutes an unmuted input, unmutes a muted one.
    void toggle();

signals:
    // On every assignment, also of an unchanged value.
    void isMutedChanged();

private:
    void run(bool (MicMuteLogic::*operation)(platform::Microphone&));

    bool isMuted_ = false;
    // Touched on the worker only.
    MicMuteLogic logic_;
    QThreadPool worker_;
};
