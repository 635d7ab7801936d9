#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The desktop's autostart entry for the application.
namespace AutostartEntry {

// "$XDG_CONFIG_HOME/autostart/pallavoro.desktop" (~/.config when the variable is unset).
QString path();
// The Exec value that runs exactly `program`, quoted and escaped as entry files require.
QString quoteExec(const QString& program);
QByteArray contents(const QString& program);
// Our own regular file, not hidden.
bool isEnabled(const QString& file);

}  // namespace AutostartEntry

}  // namespace platform
