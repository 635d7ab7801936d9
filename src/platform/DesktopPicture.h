#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// The picture the desktop shows behind the windows.
class DesktopPicture : public QObject {
    Q_OBJECT

public:
    ~DesktopPicture() override = default;

    // The local file of the desktop picture now (the dark-scheme one while the dark scheme is
    // on); empty when the desktop does not say. Blocks: call off the main thread.
    virtual QString currentPicturePath() = 0;
    // From the first call on, `desktopSwitched` tells of every switch to another virtual
    // desktop. Main thread.
    virtual void watchDesktopSwitches() = 0;

    static std::unique_ptr<DesktopPicture> createDefault();

signals:
    // Delivered on the main thread.
    void desktopSwitched();
};

}  // namespace platform
