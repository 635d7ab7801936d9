// Cold start of the application to its first painted deck, for a one-page and a 100-page deck,
// and the resident memory once started. Each start is a fresh process of this program (an
// environment variable turns it into the starting application) with a fresh data folder.
#include "Bench.h"

#include "app/AppDelegate.h"
#include "app/DesktopPanelController.h"
#include "model/DeckFormat.h"

#include <QApplication>
#include <QDir>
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

const char* childVariable = "PALLAVORO_BENCH_START_CHILD";

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* panel = DesktopPanelController::shared().window();
        if (!panel || static_cast<QWidget*>(watched)->window() != panel)
            return false;
        done_ = true;
        // After this paint has run.
        QTimer::singleShot(0, [] {
            std::printf("painted\n");
            std::fflush(stdout);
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
    qApp->installEventFilter(new FirstPaint);
    AppDelegate::wireServices();
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchSteps(delegate.defaultLaunchSteps(nullptr));
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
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

struct Start {
    double ms = 0;
    long rssKiB = 0;
};

std::optional<Start> startOnce(int pages)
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
    tiles.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("startup")});
    Start start;
    bool painted = false;
    while (child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "painted") {
                start.ms = double(timer.nsecsElapsed()) / 1e6;
                painted = true;
            } else if (line.startsWith("rss ")) {
                start.rssKiB = line.mid(4).toLong();
                child.waitForFinished(5000);
                return painted ? std::optional<Start>(start) : std::nullopt;
            }
        }
    }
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
        std::vector<double> times;
        long rss = 0;
        for (int run = 0; run < 5; ++run) {
            if (const auto start = startOnce(pages)) {
                times.push_back(start->ms);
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
                         .arg(bench::againstTarget(times[times.size() / 2], 1000)));
        lines.append(QStringLiteral("resident memory 2 s after the first paint, %1-page deck: %2 MiB")
                         .arg(pages)
                         .arg(double(rss) / 1024, 0, 'f', 1));
    }
    return lines;
}

const bench::Registrar registrar("startup", startupFigures);

}  // namespace
