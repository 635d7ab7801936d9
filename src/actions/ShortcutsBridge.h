#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The only contact with the user's shortcuts: listing them and running one.
namespace ShortcutsBridge {

// Returns at once; `completion` runs later on the main thread with the shortcut names in the
// system's order (empty when there are none or the listing fails).
void fetchShortcuts(std::function<void(QStringList)> completion);

// The argument list of the shortcuts tool that runs `name`: "run", the name, then
// "--input-path" and the file path of every input in order.
QStringList arguments(const QString& name, const QList<QUrl>& inputs = {});

// The names in the shortcuts tool's "list" output: one per line, spaces and tabs trimmed,
// empty lines dropped.
QStringList parseList(const QString& output);

// Runs the shortcut and waits until it has finished (a scene's step). Call off the main thread.
void run(const QString& name, const QList<QUrl>& inputs = {});
// Runs the shortcut on a background thread and returns at once.
void runInBackground(const QString& name, const QList<QUrl>& inputs = {});

}  // namespace ShortcutsBridge
