#pragma once

#include "platform/Calendars.h"

#include <memory>

namespace platform {

// Calendars kept as folders: one subfolder per calendar (its name is the calendar's id, an
// optional "displayname" file its title), one ".ics" file per item.
std::unique_ptr<Calendars> createVdirCalendars(const QString& root);

// What one read of the folders may cost; whatever lies beyond is left out and logged once.
namespace vdir {
// A larger item file is skipped unread.
constexpr qint64 maxFileBytes = qint64(4) << 20;
// Bytes parsed over all files of one read (a file costs at least 1 KiB).
constexpr qint64 maxReadBytes = qint64(256) << 20;
// Occurrences handed back by one read.
constexpr int maxOccurrences = 20000;
// Steps of repeating rules walked in one read, and by one rule: a rule's walk costs the larger
// of its periods (a period: the rule's interval times its frequency's unit) and its instances.
constexpr qint64 maxRecurrenceSteps = 1000000;
constexpr qint64 maxStepsPerRule = 100000;
// What parsing may cost, per file and over all files of one read: the sum over the file's items
// of the square of each one's count of lines. A file over the first is skipped unread; the read
// stops where the second runs out.
constexpr qint64 maxParseCostPerFile = qint64(1000) * 1000;
constexpr qint64 maxParseCostPerRead = 64 * maxParseCostPerFile;
// Item files watched for edits in place; beyond them an edit waits for the next re-read.
constexpr int maxWatchedFiles = 4096;
}  // namespace vdir

}  // namespace platform
