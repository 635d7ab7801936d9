#pragma once

#include <QUrl>

namespace platform {

// Hands a URL or file to the desktop's opener (xdg-open). False, with one log line, when it
// could not be handed over; an opener that starts and then reports failure is logged and
// beeped at when it ends. Main thread.
bool openOnDesktop(const QUrl& url);

// How a URL shows in the log: no user name, password, query or fragment (they may hold secrets).
QString urlForLog(const QUrl& url);

}  // namespace platform
