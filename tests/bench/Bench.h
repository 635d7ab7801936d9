#pragma once

// A tiny registry of benchmark figures. Each tests/bench/bench_<thing>.cpp registers itself with
//     static const bench::Registrar registrar("thing", [] { return QStringList{...}; });
// and the bench program prints the lines each one returns.

#include <QStringList>
#include <functional>

namespace bench {

using Figures = std::function<QStringList()>;

struct Registrar {
    Registrar(const char* name, Figures figures);
};

// The median wall-clock time of `runs` calls of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);

// "12.34 ms (target < 20 ms)", with " OVER TARGET" appended when the figure misses it.
QString againstTarget(double ms, double targetMs);

}  // namespace bench
