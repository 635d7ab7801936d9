#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

// A helper program of the tests (tests/tools) that reports on its standard output, one line
// per event. Waiting keeps this process's event loop turning, so its own X connections are
// read meanwhile.
class ToolProcess {
public:
    ~ToolProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(3000);
        }
    }

    bool start(const QString& name, const QStringList& arguments)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + u'/' + name, arguments);
        return process_.waitForStarted(5000);
    }

    // The first line beginning with `prefix` (from the start of the output); empty when none
    // came within `milliseconds`.
    QString waitForLine(const QString& prefix, int milliseconds = 5000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (true) {
            read();
            for (const QString& line : std::as_const(lines_)) {
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired())
                return {};
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process_.waitForReadyRead(10);
        }
    }

    // Every line so far, after letting events settle for `milliseconds`.
    QStringList lines(int milliseconds = 0)
    {
        QDeadlineTimer deadline(milliseconds);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process_.waitForReadyRead(10);
            read();
        } while (!deadline.hasExpired());
        return lines_;
    }

    void clear()
    {
        read();
        lines_.clear();
    }

private:
    void read()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            lines_.append(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
};

// Runs xdotool with the arguments and waits for it.
inline bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
