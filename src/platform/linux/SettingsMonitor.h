#pragma once

#include "platform/linux/Spawn.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace platform {

// Runs a settings tool's monitor command (it prints one line per change) for as long as it
// is begun, and reports each batch of lines. Lives on a thread of its own: one long-lived
// process instead of one per poll. The tool ends when that thread or the application does.
class SettingsMonitor final : public QObject {
    Q_OBJECT

public:
    SettingsMonitor(QString executable, QStringList arguments)
        : executable_(std::move(executable)), arguments_(std::move(arguments))
    {
    }

    void begin()
    {
        if (process_)
            return;
        process_ = new QProcess(this);
        endWithThisProcess(*process_);
        process_->setStandardErrorFile(QProcess::nullDevice());
        connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
            bool any = false;
            while (process_ && process_->canReadLine()) {
                process_->readLine();
                any = true;
            }
            if (any)
                emit lineSeen();
        });
        process_->start(executable_, arguments_);
    }
    void end()
    {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished(2000);
        delete process_;
        process_ = nullptr;
    }

signals:
    void lineSeen();

private:
    QString executable_;
    QStringList arguments_;
    QProcess* process_ = nullptr;
};

}  // namespace platform
