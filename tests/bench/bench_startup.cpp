// Cold start of the application to its first painted deck, for a one-page and a 100-page deck,
// and its resident memory at rest and after every style has been shown once. Each start is a
// fresh process of this program (an environment variable turns it into the starting
// application) with a fresh data folder.
#include "Bench.h"

#include "app/AppDelegate.h"
#include "app/DesktopPanelController.h"
#include "model/DeckFormat.h"
#include "platform/MemoryRelease.h"
#include "styles/StyleCoordinator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The same program plays two parts, told apart by childVariable. The parent's startOnce writes a
// deck, launches the program again and times the lines it prints; the child runs the application,
// and its FirstPaint filter prints "painted" and then the memory figures. Those lines are the
// whole protocol: "rss" or "styles" ends a run, so it must come last. startupFigures is the entry
// for both parts and turns the parent's results into report lines.
const char* childVariable = "PALLAVORO_BENCH_START_CHILD";
// The child's task: "paint" reports its first paint; "memory" then its resident memory at rest
// and after every style was shown once.
const char* taskVariable = "PALLAVORO_BENCH_START_TASK";

constexpr double kStartTargetMs[] = {100, 130};  // 1 page, 100 pages
constexpr double kRestTargetMiB = 40;
constexpr double kStylesTargetMiB = 45;
constexpr int kRestSeconds = 10;

// Finds the line "VmRSS:   41234 kB", cuts off the six characters of the label and takes the first
// word, here 41234. Returns -1 if the file or the line is missing.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs a nested event loop instead of sleeping, so timers, animations and paints go on during the
// pause.
void pauseMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Rests until ten seconds after the start, then shows every style once, each for a moment.
void measureMemory()
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Waits 10 * 1000 - 300 = 9700 ms from here; max keeps the wait from turning negative if
    // kRestSeconds is set to 0.
    pauseMs(std::max(0, kRestSeconds * 1000 - 300));
    std::printf("rest %ld\n", residentKiB());
    // Stdout is a pipe to the parent and therefore buffered. Without the flush the line would
    // arrive late, or be lost, as _Exit does not write out buffers.
    std::fflush(stdout);
    StyleCoordinator& styles = StyleCoordinator::shared();
    for (const DeckStyle style : styles.availableStyles()) {
        styles.apply(style);
        styles.handle(RouteEvent::show);
        pauseMs(1200);
        styles.handle(RouteEvent::dismiss);
        pauseMs(400);
    }
    styles.apply(DeckStyle::grid);
    pauseMs(3000);
    std::printf("styles %ld\n", residentKiB());
    std::fflush(stdout);
    // Ends the child at once, without destructors or exit handlers, so this function does not
    // return to its caller.
    std::_Exit(0);
}

class FirstPaint : public QObject {
public:
    // Installed on the application object, so it sees events before their receivers do.
    // isWidgetType must be tested before the static_cast further down. A paint of any widget
    // inside the panel counts, since window() leads to its top-level widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* panel = DesktopPanelController::shared().window();
        if (!panel || static_cast<QWidget*>(watched)->window() != panel)
            return false;
        // Set before the report is scheduled, so that later paints cannot schedule a second one.
        done_ = true;
        // After this paint has run.
        QTimer::singleShot(0, [] {
            std::printf("painted\n");
            std::fflush(stdout);
            if (qgetenv(taskVariable) == "memory") {
                measureMemory();
                return;
            }
            QTimer::singleShot(2000, [] {
                std::printf("rss %ld\n", residentKiB());
                std::fflush(stdout);
                std::_Exit(0);
            });
        });
        return false;
    }

private:
    bool done_ = false;
};

// The application's start, as main() runs it after its checks.
[[noreturn]] void runChild()
{
    platform::returnLargeBlocksAtOnce();
    // Has to be in place before the launch steps run, or the first paint could go by unseen.
    qApp->installEventFilter(new FirstPaint);
    AppDelegate::wireServices();
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchSteps(delegate.defaultLaunchSteps(nullptr));
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    // Reached only if the event loop ends before the child has reported; the parent then gets no
    // closing line and counts the start as failed.
    std::_Exit(1);
}

Page fullPage(int number)
{
    Page page;
    for (int i = 0; i < 9; ++i)
        page.append(Tile(QStringLiteral("Tile %1.%2").arg(number).arg(i), TileIcon::automatic(),
                         TileAction::openURL(QStringLiteral("https://example.org/%1/%2").arg(number).arg(i))));
    return page;
}

// Which fields are filled depends on the task: a paint run sets rssKiB, a memory run sets restKiB
// and stylesKiB, and both set ms. The others stay 0.
struct Start {
    double ms = 0;
    long rssKiB = 0;
    long restKiB = 0;
    long stylesKiB = 0;
};

std::optional<Start> startOnce(int pages, bool memory = false)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data/Pallavoro"));
    QDir().mkpath(data);
    Pages deck;
    PageNames names;
    for (int p = 0; p < pages; ++p) {
        deck.append(fullPage(p));
        names.append(std::nullopt);
    }
    QFile tiles(data + QStringLiteral("/tiles.json"));
    if (!tiles.open(QIODevice::WriteOnly))
        return std::nullopt;
    tiles.write(DeckFormat::tilesFileData(deck, names));
    // Closed before the launch, so that the child finds the complete file.
    tiles.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // The memory figure is taken on the bench's own platform (the desktop's, in its session).
    if (memory)
        env.insert(QString::fromLatin1(taskVariable), QStringLiteral("memory"));
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    // The argument is the name this bench is registered under, which leads the child back into
    // startupFigures; the two strings must stay the same.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("startup")});
    Start start;
    bool painted = false;
    // The 30 s limit applies to each silence, not to the whole run. Between "rest" and "styles"
    // the child is silent for 1.6 s per style plus 3 s, so 16 styles already take 28.6 s.
    while (child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "painted") {
                start.ms = double(timer.nsecsElapsed()) / 1e6;
                painted = true;
            } else if (line.startsWith("rest ")) {
                start.restKiB = line.mid(5).toLong();
            } else if (line.startsWith("rss ") || line.startsWith("styles ")) {
                (line.startsWith("rss ") ? start.rssKiB : start.stylesKiB) = line.mid(line.indexOf(' ') + 1).toLong();
                child.waitForFinished(5000);
                return painted ? std::optional<Start>(start) : std::nullopt;
            }
        }
    }
    // Reached when the child was silent for too long or ended without its closing line.
    child.kill();
    child.waitForFinished(3000);
    return std::nullopt;
}

QStringList startupFigures()
{
    if (qEnvironmentVariableIsSet(childVariable))
        runChild();
    QStringList lines;
    for (const int pages : {1, 100}) {
        const double target = kStartTargetMs[pages == 1 ? 0 : 1];
        std::vector<double> times;
        long rss = 0;
        for (int run = 0; run < 5; ++run) {
            if (const auto start = startOnce(pages)) {
                times.push_back(start->ms);
                // Memory is reported as the highest of the five runs, while the time is their
                // median.
                rss = std::max(rss, start->rssKiB);
            }
        }
        if (times.empty()) {
            lines.append(QStringLiteral("%1-page deck: did not start").arg(pages));
            continue;
        }
        std::sort(times.begin(), times.end());
        lines.append(QStringLiteral("cold start to first painted deck, %1-page deck: median %2")
                         .arg(pages)
                         .arg(bench::againstTarget(times[times.size() / 2], target)));
        lines.append(QStringLiteral("resident memory 2 s after the first paint, %1-page deck: %2 MiB")
                         .arg(pages)
                         .arg(double(rss) / 1024, 0, 'f', 1));
    }
    if (const auto start = startOnce(9, true)) {
        const auto mib = [](long kib, double target) {
            const double value = double(kib) / 1024;
            // The target itself counts as over: 40960 KiB is exactly 40 MiB and is marked against
            // a target of 40.
            return QStringLiteral("%1 MiB (target < %2 MiB)%3")
                .arg(value, 0, 'f', 1)
                .arg(target)
                .arg(value >= target ? QStringLiteral(" OVER TARGET") : QString());
        };
        lines.append(QStringLiteral("resident memory (%1), 9-page deck, %2 s after the start: %3")
                         .arg(QGuiApplication::platformName())
                         .arg(kRestSeconds)
                         .arg(mib(start->restKiB, kRestTargetMiB)));
        lines.append(QStringLiteral("resident memory (%1), 9-page deck, after every style was shown once: %2")
                         .arg(QGuiApplication::platformName())
                         .arg(mib(start->stylesKiB, kStylesTargetMiB)));
    } else {
        lines.append(QStringLiteral("resident memory: the application did not start"));
    }
    return lines;
}

const bench::Registrar registrar("startup", startupFigures);

}  // namespace
