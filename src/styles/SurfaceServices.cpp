/*
 * Decides when a surface should react to the world around it: a press elsewhere, the Escape key, a
 * pending delay, or which screen it belongs on. Press watchers share a process-wide count, so the
 * platform layer is switched on by the first and off by the last. Escape handlers share one list
 * whose empty and non-empty transitions drive the hot key. The screen functions keep no state:
 * they turn screens into identities or frames and let index functions choose, with the main screen
 * as the fallback.
 */
#include "styles/SurfaceServices.h"

#include "actions/HotKeyCenter.h"
#include "deck/ScreenSpace.h"
#include "platform/OutsidePresses.h"
#include "platform/Services.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// ---- OutsideClick

namespace {

// How many watchers want presses elsewhere: the layer is watched while any does.
int& elsewhereWatchers()
{
    static int count = 0;
    return count;
}

}  // namespace

// A press with a window is outside unless that window is the watched one or a pop-up, even when
// the watched window is gone. A press without a window counts only while the watched window
// exists.
bool OutsideClick::isOutside(bool hasEventWindow, bool inWatchedWindow, bool watchedExists, bool inPopUp)
{
    if (hasEventWindow && (inWatchedWindow || inPopUp))
        return false;
    if (!hasEventWindow && !watchedExists)
        return false;
    return true;
}

OutsideClick::OutsideClick(QWidget* window, std::function<void()> onOutside)
    : window_(window), onOutside_(std::move(onOutside))
{
    if (qApp) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    platform::OutsidePresses& presses = platform::service<platform::OutsidePresses>();
    // The platform watch is requested only when the count is 0; later watchers join it. If the
    // request is refused the count stays untouched, so stop() has nothing to give back and only
    // presses within the application are reported.
    if (elsewhereWatchers() > 0 || presses.watch(true)) {
        ++elsewhereWatchers();
        watchingElsewhere_ = true;
        connect(&presses, &platform::OutsidePresses::pressed, this, [this] {
            if (onOutside_)
                onOutside_();
        });
    }
}

void OutsideClick::prepare()
{
    platform::service<platform::OutsidePresses>().prepare();
}

OutsideClick::~OutsideClick()
{
    stop();
}

// Can be called repeatedly, as the destructor does after an explicit stop: each flag is cleared
// with its watcher, so the shared count drops once per watcher.
void OutsideClick::stop()
{
    if (filtering_ && qApp)
        qApp->removeEventFilter(this);
    filtering_ = false;
    if (watchingElsewhere_) {
        platform::OutsidePresses& presses = platform::service<platform::OutsidePresses>();
        disconnect(&presses, nullptr, this, nullptr);
        if (--elsewhereWatchers() == 0)
            presses.watch(false);
        watchingElsewhere_ = false;
    }
}

bool OutsideClick::eventFilter(QObject* watched, QEvent* event)
{
    // A press reaches the window first and then its widgets: count it at the window only.
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
        return false;
    const QWidget* target = window_.data();
    const bool inWatched = target && target->windowHandle() == window;
    const bool inPopUp = window->type() == Qt::Popup;
    if (isOutside(true, inWatched, target != nullptr, inPopUp) && onOutside_) {
        // The callback may stop this watcher; the press goes on either way.
        const auto onOutside = onOutside_;
        onOutside();
    }
    return false;
}

// ---- EscapeKey

namespace EscapeKey {
namespace {

struct Entry {
    const QObject* owner;
    std::function<void()> onEscape;
};

QList<Entry>& handlers()
{
    static QList<Entry> list;
    return list;
}

void pressed()
{
    // The list is used by reference, and disarming erases from it, which would destroy the
    // function while it runs.
    const QList<Entry>& list = handlers();
    if (list.isEmpty())
        return;
    // Copied: the handler may disarm its owner.
    const auto onEscape = list.last().onEscape;
    if (onEscape)
        onEscape();
}

}  // namespace

void arm(const QObject* owner, std::function<void()> onEscape)
{
    QList<Entry>& list = handlers();
    // Read before the owner's old entry is removed, so a sole owner arming again does not register
    // the key twice. Arming A, B, then A leaves B, A.
    const bool wasEmpty = list.isEmpty();
    list.removeIf([owner](const Entry& e) { return e.owner == owner; });
    list.append({owner, std::move(onEscape)});
    if (wasEmpty)
        HotKeyCenter::shared().register_(hotKeyId, keyCode, 0, [] { pressed(); });
}

void disarm(const QObject* owner)
{
    QList<Entry>& list = handlers();
    list.removeIf([owner](const Entry& e) { return e.owner == owner; });
    if (list.isEmpty())
        HotKeyCenter::shared().unregister(hotKeyId);
}

QList<const QObject*> owners()
{
    QList<const QObject*> result;
    for (const Entry& e : handlers())
        result.append(e.owner);
    return result;
}

}  // namespace EscapeKey

// ---- SurfaceScreens

namespace SurfaceScreens {

std::optional<QString> identity(const QString& manufacturer, const QString& model, const QString& serial,
                                const QString& name)
{
    // The serial decides, and one of blanks only counts as missing. Maker "M", model "X" and
    // serial " 7 " give "M/X/7"; an empty maker still leaves its slash.
    if (!serial.trimmed().isEmpty())
        return QStringList{manufacturer.trimmed(), model.trimmed(), serial.trimmed()}.join(u'/');
    if (!name.isEmpty())
        return name;
    return std::nullopt;
}

std::optional<QString> identity(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    return identity(screen->manufacturer(), screen->model(), screen->serialNumber(), screen->name());
}

// With identities A, B, a stored B gives 1, while an unknown C falls back to A and gives 0. Two
// screens with equal identities resolve to the earlier one.
std::optional<int> surfaceScreenIndex(const QList<std::optional<QString>>& identities,
                                      const std::optional<QString>& stored)
{
    if (identities.isEmpty())
        return std::nullopt;
    const bool storedConnected = stored && identities.contains(stored);
    const std::optional<QString> target = storedConnected ? stored : identities.first().value_or(QString());
    for (int i = 0; i < identities.size(); ++i) {
        if (identities[i] && identities[i] == target)
            return i;
    }
    return 0;
}

QList<QScreen*> screensInOrder()
{
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && screens.removeOne(primary))
        screens.prepend(primary);
    return screens;
}

QScreen* surfaceScreen(const std::optional<QString>& stored)
{
    const QList<QScreen*> screens = screensInOrder();
    QList<std::optional<QString>> identities;
    for (const QScreen* screen : screens)
        identities.append(identity(screen));
    const std::optional<int> index = surfaceScreenIndex(identities, stored);
    // The index fits because the identities were built in the order of this same list.
    return index ? screens.at(*index) : nullptr;
}

QPointF pointer()
{
    return ScreenSpace::fromQt(QRect(QCursor::pos(), QSize(1, 1))).topLeft();
}

// Counts in Qt's own order, not that of screensInOrder(), where the primary comes first; frames
// passed along with this index must follow Qt's order.
int primaryIndex()
{
    return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
}

std::optional<int> screenUnder(const QPointF& point, const QList<QRectF>& frames, int mainIndex)
{
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF& f = frames[i];
        // Half-open on both axes, so neighbours never both claim a point: with frames spanning x
        // 0–100 and 100–200, x = 100 belongs to the second.
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom())
            return i;
    }
    if (mainIndex >= 0 && mainIndex < frames.size())
        return mainIndex;
    return std::nullopt;
}

}  // namespace SurfaceScreens

SurfaceTimers::Scheduler SurfaceTimers::mainThread()
{
    // Both closures share this map and counter, which keeps them alive after the function returns.
    // Each call makes a new set, so a handle means something only to the scheduler that issued it.
    auto timers = std::make_shared<QHash<int, QPointer<QTimer>>>();
    auto next = std::make_shared<int>(0);
    Scheduler scheduler;
    scheduler.schedule = [timers, next](int ms, std::function<void()> work) {
        const int handle = ++*next;
        auto* timer = new QTimer(qApp);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timers, handle, timer, work = std::move(work)] {
            // Forgotten before the work runs, so cancelling its own handle from inside the work
            // finds nothing. Deletion is deferred because this closure, and the work in it, belong
            // to the timer's connection.
            timers->remove(handle);
            timer->deleteLater();
            work();
        });
        timers->insert(handle, timer);
        timer->start(ms);
        return handle;
    };
    scheduler.cancel = [timers](int handle) {
        // An unknown or already fired handle yields a null pointer and is ignored.
        if (QPointer<QTimer> timer = timers->take(handle))
            timer->deleteLater();
    };
    return scheduler;
}
