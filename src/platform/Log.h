#pragma once

#include <QString>

// Log lines the user need not see. Every line starts with "Pallavoro: " unless the
// caller names another prefix (window snapping writes "Pallavoro snap: ").
void logLine(const QString& message);
void logLine(const QString& prefix, const QString& message);
