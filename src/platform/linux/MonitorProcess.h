#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>

class QProcess;
class QTimer;

namespace platform {

// A long-lived tool that prints a line per change (`pactl subscribe`, `gsettings monitor`), run
// in the C locale and read line by line. When it ends it is started again after a back-off, so
// a tool that cannot run costs a start every few minutes, not a tight loop. The tool ends with
// the application: it is stopped when the application quits and killed when it dies. Main thread.
class MonitorProcess : public QObject {
    Q_OBJECT

public:
    static constexpr int firstDelayMs = 1000;
    static constexpr int longestDelayMs = 5 * 60 * 1000;
    // A run at least this long counts as healthy: the next restart waits the first delay again.
    static constexpr qint64 healthyRunMs = 30 * 1000;

    MonitorProcess(QString program, QStringList arguments, QObject* parent = nullptr);
    ~MonitorProcess() override;

    // Starts the tool (later calls do nothing).
    void start();
    // Ends the tool for good (also done when the application quits).
    void stop();
    // How many times the tool was started.
    int starts() const { return starts_; }
    // The wait before the next start, after a run of `ranForMs` that followed a wait of
    // `previousMs` (0 for none).
    static int nextDelayMs(int previousMs, qint64 ranForMs);
    // Tests shorten the waits.
    void setDelayScale(double scale) { scale_ = scale; }

signals:
    // The tool runs (again): what it watches may have changed unseen meanwhile.
    void started();
    void lineRead(const QString& line);

private:
    void launch();
    void ended();
    void readLines();

    QString program_;
    QStringList arguments_;
    QProcess* process_ = nullptr;
    QTimer* restart_ = nullptr;
    QElapsedTimer running_;
    QByteArray partial_;
    int delayMs_ = 0;
    int starts_ = 0;
    double scale_ = 1.0;
    bool ending_ = false;
};

// Runs a blocking read on a worker of its own, one at a time: asks that come while a read runs
// make one more read after it, however many they are. `read` runs on the worker and returns
// what to do with its result on the main thread. Main thread.
class SerialReader : public QObject {
public:
    using Read = std::function<std::function<void()>()>;
    explicit SerialReader(Read read, QObject* parent = nullptr);
    ~SerialReader() override;

    void ask();

private:
    Read read_;
    QThreadPool worker_;
    bool busy_ = false;
    bool again_ = false;
};

}  // namespace platform
