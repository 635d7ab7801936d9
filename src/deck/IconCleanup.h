#pragma once

#include "model/Tile.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

// Removes custom icon files that are at least a week old and that no layout which could come
// back refers to: the live deck, the tiles file and every backup. Any doubt about what those
// layouts hold means nothing is removed.
namespace IconCleanup {

struct Plan {
    // Paths in the icons folder, in listing order.
    QStringList files;
};

// "icon-cleanup-hold" in the application's folder: while it exists the clean-up never runs.
// The store makes it at start when no deck could be loaded and icons remain.
QString holdFile();
// Makes the hold when the icons folder holds anything.
void holdIfIconsRemain();

// What a run now would remove; nothing when nothing may be removed.
std::optional<Plan> plan(const Pages& liveLayout, const QDateTime& now);

// The planned files whose names `livePages` do not use: a sync or import may have taken up a
// planned icon again since the plan's pages were taken.
QStringList unusedBy(const QStringList& files, const Pages& livePages);

// Removes those of `files` not modified within a minute of `now` (an icon reused is touched
// first); the number of removals that succeeded.
int remove(const QStringList& files, const QDateTime& now);

// Plans and removes in one go; the number of removals that succeeded.
int run(const Pages& liveLayout);

}  // namespace IconCleanup
