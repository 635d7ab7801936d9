#pragma once

#include <QObject>
#include <memory>

namespace platform {

// Left and right button presses that go to another application's window or the desktop, not
// to a window of this process. Watching never keeps a click from where it goes. Main thread;
// without a window system `watch` answers false and nothing is reported.
class OutsidePresses : public QObject {
    Q_OBJECT

public:
    ~OutsidePresses() override = default;

    // Starts or ends the reports; false when presses elsewhere cannot be seen.
    virtual bool watch(bool on) = 0;
    // Sets up what watching needs (a connection to the window system) ahead of the first
    // watch, so that a surface's first open does not wait for it.
    virtual void prepare() {}

    static std::unique_ptr<OutsidePresses> createDefault();

signals:
    // 0 for the left button, 1 for the right.
    void pressed(int button);
};

}  // namespace platform
