/*
 * Replaces Qt's message handler with one that appends each message to a list guarded by a mutex;
 * takeLog() hands the list over and empties it.
 */
#include "support/LogCapture.h"

#include <QMutex>
#include <QtGlobal>
#include <utility>

namespace {

QMutex logMutex;
QStringList logged;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&logMutex);
    logged.append(message);
}

}  // namespace

void installLogCapture()
{
    qInstallMessageHandler(collect);
}

void removeLogCapture()
{
    qInstallMessageHandler(nullptr);
}

QStringList takeLog()
{
    QMutexLocker lock(&logMutex);
    return std::exchange(logged, {});
}
