#pragma once

#include <QObject>
#include <QSet>
#include <memory>

namespace platform {

// The extra buttons of a mouse, watched system-wide. Button numbers count from 0 (left) and
// 1 (right): 2 is the middle button, 3 the fourth button (back), 4 the fifth (forward), and so on.
class MouseButtons : public QObject {
    Q_OBJECT
public:
    ~MouseButtons() override = default;

    // Whether the program may keep button clicks from other applications.
    virtual bool canSwallow() = 0;
    // Reports presses of `buttons` and keeps every event of them (press, release, drag) from
    // all other applications. False, with nothing started, when that is refused. Main thread.
    virtual bool swallow(const QSet<qint64>& buttons) = 0;
    // Reports presses of `buttons`; the clicks still reach the application under the pointer.
    // False when the buttons cannot be watched at all. Main thread.
    virtual bool observe(const QSet<qint64>& buttons) = 0;
    // Ends swallowing and observing.
    virtual void stop() = 0;
    // Asks the user for the access that swallowing needs, where the desktop has such a thing.
    virtual void openAccessSettings() = 0;

    static std::unique_ptr<MouseButtons> createDefault();

signals:
    // A watched button went down. Main thread.
    void pressed(qint64 button);
    // The access that swallowing needs was granted or withdrawn.
    void accessChanged();
};

}  // namespace platform
