#pragma once

namespace platform {

// Turns SIGINT and SIGTERM into an orderly QCoreApplication::quit(), so that work that
// waits for aboutToQuit (a pending save) still runs when the session ends the process.
void quitOnTerminationSignals();

}  // namespace platform
