#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

// Reports left and right presses outside one window: in other applications (from the platform
// layer) and in this application's other windows (an application event filter). A press is
// never kept from where it goes. Main thread.
class OutsideClick : public QObject {
    Q_OBJECT

public:
    // Whether a press of this application is outside the watched window. `eventWindow` false:
    // the press has no window. Presses in pop-up menus of the application (a surface's own
    // context menu) are not outside.
    static bool isOutside(bool hasEventWindow, bool inWatchedWindow, bool watchedExists, bool inPopUp);

    OutsideClick(QWidget* window, std::function<void()> onOutside);
    ~OutsideClick() override;

    // Ahead of a surface's first open (at idle): connects what the watch of other
    // applications needs.
    static void prepare();

    // Removes both watchers; releasing the object does too.
    void stop();
    bool isActive() const { return filtering_ || watchingElsewhere_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> onOutside_;
    bool filtering_ = false;
    bool watchingElsewhere_ = false;
};

// A stack of Escape handlers behind one global hot key (id 200): the top handler runs; the key
// is held exactly while the stack is not empty (unless the grab was refused, which is not tried
// again until the stack has emptied). Main thread.
namespace EscapeKey {

inline constexpr quint32 hotKeyId = 200;
inline constexpr quint32 keyCode = 53;

// Puts the owner's handler on top (an earlier one of the same owner is dropped).
void arm(const QObject* owner, std::function<void()> onEscape);
void disarm(const QObject* owner);
// The owners from bottom to top.
QList<const QObject*> owners();

}  // namespace EscapeKey

// Screens of the surfaces, found by the identity the settings store.
// Single-shot work on the main thread by handle, as the surfaces' controllers schedule their
// delays, so that a pending one can be cancelled.
namespace SurfaceTimers {
struct Scheduler {
    std::function<int(int ms, std::function<void()> work)> schedule;
    std::function<void(int handle)> cancel;
};
Scheduler mainThread();
}  // namespace SurfaceTimers

namespace SurfaceScreens {

// The stable text of a display: manufacturer, model and serial number when it has a serial,
// else its name; none when even the name is empty.
std::optional<QString> identity(const QString& manufacturer, const QString& model, const QString& serial,
                                const QString& name);
std::optional<QString> identity(const QScreen* screen);

// Which of the screens (identities in screen order, the first being the main one) shows a
// surface whose setting is `stored`: the one with that identity, else the first; none without
// screens. Screens without an identity are never matched.
std::optional<int> surfaceScreenIndex(const QList<std::optional<QString>>& identities,
                                      const std::optional<QString>& stored);

// The connected screens, the primary one first.
QList<QScreen*> screensInOrder();
QScreen* surfaceScreen(const std::optional<QString>& stored);

// The pointer in y-up screen coordinates: its pixel's bottom-left corner.
QPointF pointer();
// The primary screen's place in QGuiApplication::screens(); -1 without one.
int primaryIndex();

// The screen under the pointer: the first whose frame holds `point`, else the main one; none
// without screens. Both are y up, the pointer being its pixel's bottom-left corner, so a frame
// holds its bottom row of pixels and not the line along its top.
std::optional<int> screenUnder(const QPointF& point, const QList<QRectF>& frames, int mainIndex);
// The same over a surface's own screens, each with its y-up `frame`.
template <typename Screen>
std::optional<Screen> screenUnder(const QPointF& point, const QList<Screen>& screens, int mainIndex)
{
    QList<QRectF> frames;
    for (const Screen& s : screens)
        frames.append(s.frame);
    const std::optional<int> index = screenUnder(point, frames, mainIndex);
    if (!index)
        return std::nullopt;
    return screens[*index];
}

}  // namespace SurfaceScreens
