#pragma once

#include <QStringList>

// Collects every message the code under test logs, from any thread, instead of printing it.
void installLogCapture();
void removeLogCapture();
// The messages logged since the last call, oldest first.
QStringList takeLog();
