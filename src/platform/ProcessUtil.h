#pragma once

#include <QString>
#include <QStringList>

// Runs command-line tools by absolute path with an argument list.
namespace ProcessUtil {

// Blocks until the tool has exited and returns its standard output as UTF-8 text
// ("" when it cannot be started or the output is not UTF-8). Call off the main thread.
QString capture(const QString& executable, const QStringList& arguments);
// Starts the tool on its own and returns at once; it is never waited for, and its output
// goes nowhere. A failure to start is logged.
void fireAndForget(const QString& executable, const QStringList& arguments);

}  // namespace ProcessUtil
