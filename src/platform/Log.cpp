/*
 * Each line goes out through Qt's info messages, unquoted, prefix first.
 */
#include "platform/Log.h"

#include <QDebug>

void logLine(const QString& message)
{
    logLine(QStringLiteral("Pallavoro: "), message);
}

void logLine(const QString& prefix, const QString& message)
{
    qInfo().noquote() << prefix + message;
}
