#pragma once

#include <QString>
#include <QStringList>

// Runs command-line tools by absolute path with an argument list.
namespace ProcessUtil {

// Blocks until the tool has exited and returns its standard output as UTF-8 text
// ("" when it cannot be started or the output is not UTF-8). Call off the main thread.
QString capture(const QString& executable, const QStringList& arguments);
// Runs `capture` on the global thread pool and drops the result.
void fireAndForget(const QString& executable, const QStringList& arguments);

}  // namespace ProcessUtil
