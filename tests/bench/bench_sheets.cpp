// The editor's pickers: opening each to its first painted frame, and one keystroke's refilter
// ("arrow" typed a character at a time: filtering, the grid's model update and its new layout).
#include "Bench.h"

#include "editor/GlyphPicker.h"
#include "editor/SymbolCatalog.h"
#include "editor/SymbolPicker.h"
#include "editor/TileLibraryView.h"
#include "editor/SceneStepEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// Each timing helper takes a callable that opens a sheet on a host widget, repeats open, measure
// and close kRuns times, and reduces the times to medians. sheetFigures passes the same two picker
// callables to both helpers, and the tile library and step sheet to firstFrameMs alone. The sheets
// must be closed and deleted between runs, so that every run starts with a new one. The results
// leave as lines of text set against the two targets.
constexpr int kRuns = 10;
constexpr double kOpenTargetMs = 100.0;
constexpr double kKeystrokeTargetMs = 2.0;

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Takes its own copy to sort, and needs at least one time. With ten runs it returns index 5, the
// sixth smallest, not the mean of the middle two.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <class Open>
double firstFrameMs(Open open)
{
    QWidget host;
    host.resize(500, 600);
    host.show();
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        PaintWatch watch;
        QElapsedTimer timer;
        timer.start();
        QPointer<QWidget> sheet = open(&host);
        // The filter only notes that a paint has arrived and lets it through; the clock is read
        // after processEvents returns, so the painting itself is counted. A sheet that does not
        // paint ends the wait after 5 s and enters the median with about that time.
        sheet->installEventFilter(&watch);
        while (!watch.painted && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        sheet->removeEventFilter(&watch);
        sheet->close();
        // Deferred deletions otherwise wait for a return to the event loop, so without this call
        // closed sheets could pile up on the host and weigh on later runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return median(times);
}

// The slowest of the five keystrokes of "arrow", each the median over the runs.
template <class Open>
double keystrokeMs(Open open)
{
    QWidget host;
    std::vector<std::vector<double>> perKey(5);
    for (int i = 0; i < kRuns; ++i) {
        NamePickerSheet* sheet = open(&host);
        QString typed;
        for (int k = 0; k < 5; ++k) {
            // The field receives the whole prefix each time: "a", "ar", "arr", "arro", "arrow".
            // perKey keeps one list per prefix length.
            typed += QStringLiteral("arrow").at(k);
            QElapsedTimer timer;
            timer.start();
            sheet->searchField()->setText(typed);
            // The grid lays its cells out again before the next frame; count that too.
            sheet->grid()->doItemsLayout();
            perKey[size_t(k)].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    double worst = 0;
    for (auto& key : perKey)
        worst = std::max(worst, median(key));
    return worst;
}

QStringList sheetFigures()
{
    SymbolCatalog::installSymbols();
    // The result is dropped: the call is here so that any first-use cost falls before the timed
    // runs.
    SymbolCatalog::available();
    const auto symbols = [](QWidget* host) -> NamePickerSheet* { return SymbolPickerView::open(host, "gear", {}); };
    const auto glyphs = [](QWidget* host) -> NamePickerSheet* { return GlyphPickerView::open(host, "gear", {}); };
    const double symbolOpen = firstFrameMs(symbols);
    const double glyphOpen = firstFrameMs(glyphs);
    const double libraryOpen = firstFrameMs([](QWidget* host) { return TileLibraryView::open(host, {}); });
    const double stepOpen = firstFrameMs([](QWidget* host) { return SceneStepEditorView::open(host, std::nullopt, {}); });
    const double symbolKey = keystrokeMs(symbols);
    const double glyphKey = keystrokeMs(glyphs);
    return {
        QStringLiteral("open to first painted frame, median of %1 runs").arg(kRuns),
        QStringLiteral("symbol picker %1").arg(bench::againstTarget(symbolOpen, kOpenTargetMs)),
        QStringLiteral("glyph picker %1").arg(bench::againstTarget(glyphOpen, kOpenTargetMs)),
        QStringLiteral("tile library %1").arg(bench::againstTarget(libraryOpen, kOpenTargetMs)),
        QStringLiteral("step sheet %1").arg(bench::againstTarget(stepOpen, kOpenTargetMs)),
        QStringLiteral("\"arrow\" typed, slowest keystroke's refilter (filter, model update, grid layout)"),
        QStringLiteral("symbol picker %1").arg(bench::againstTarget(symbolKey, kKeystrokeTargetMs)),
        QStringLiteral("glyph picker %1").arg(bench::againstTarget(glyphKey, kKeystrokeTargetMs)),
    };
}

const bench::Registrar registrar("sheets", sheetFigures);

}  // namespace
