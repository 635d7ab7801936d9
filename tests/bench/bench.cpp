// Prints the speed figures of every registered benchmark; names given as arguments pick some.
#include "Bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace bench {
namespace {

struct Entry {
    QString name;
    Figures figures;
};

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

Registrar::Registrar(const char* name, Figures figures)
{
    registry().push_back({QString::fromUtf8(name), std::move(figures)});
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    times.reserve(std::max(runs, 1));
    for (int i = 0; i < std::max(runs, 1); ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

QString againstTarget(double ms, double targetMs)
{
    QString text = QStringLiteral("%1 ms (target < %2 ms)").arg(ms, 0, 'f', 2).arg(targetMs);
    if (ms >= targetMs)
        text += QStringLiteral(" OVER TARGET");
    return text;
}

}  // namespace bench

int main(int argc, char** argv)
{
    // Figures need no screen; a benchmark that paints still gets a working GUI platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallavoro"));

    QStringList wanted = QApplication::arguments().mid(1);
    auto entries = bench::registry();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    QTextStream out(stdout);
#ifdef QT_DEBUG
    out << "note: a debug build; quote figures from a Release build\n";
#endif
    int ran = 0;
    for (const auto& entry : entries) {
        if (!wanted.isEmpty() && !wanted.contains(entry.name))
            continue;
        ++ran;
        for (const QString& line : entry.figures())
            out << entry.name << ": " << line << '\n';
        out.flush();
    }
    if (ran == 0) {
        QStringList names;
        for (const auto& entry : entries)
            names.append(entry.name);
        out << "no benchmark matched; known: " << names.join(QStringLiteral(", ")) << '\n';
        return 1;
    }
    return 0;
}
