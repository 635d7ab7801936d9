#pragma once

#include <QObject>
#include <QThreadPool>

// The keep-awake switch of the band: holds a lock against idle sleep while on. The power
// service is asked on a worker; the flag is published on the main thread.
class KeepAwakeEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)

public:
    static KeepAwakeEngine& shared();
    explicit KeepAwakeEngine(QObject* parent = nullptr);
    ~KeepAwakeEngine() override;

    bool isOn() const { return isOn_; }
    // The lock held while on; meaningless while off.
    quint32 assertionID() const { return assertionID_; }
    // Takes the lock when off, gives it back when on. A toggle while the lock is still being
    // taken gives it back as soon as it arrives.
    void toggle();
    // Gives the lock back when it is held (or is being taken); nothing while off.
    void releaseIfOn();

signals:
    void isOnChanged();

private:
    void setOn(bool on);

    bool isOn_ = false;
    quint32 assertionID_ = 0;
    bool pending_ = false;
    bool releaseOnArrival_ = false;
    QThreadPool worker_;
};
