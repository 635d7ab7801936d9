#pragma once

namespace platform {

// Turns SIGINT and SIGTERM into an orderly QCoreApplication::quit(), so that work that
// waits for aboutToQuit (a pending save) still runs when the session ends the process.
void quitOnTerminationSignals();

// For a child between fork and exec: the signals above take their default action again, so
// that they end it rather than reach our handler. Async-signal-safe.
void restoreTerminationSignalsInChild();

}  // namespace platform
