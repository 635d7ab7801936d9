/*
 * Lists the user's shortcuts by parsing the output of the command-line tool, and describes how to
 * run one. list() starts the tool itself, whereas invocation() only returns the program and its
 * arguments, leaving the start to the caller.
 */
#include "platform/ToolShortcuts.h"

#include "platform/ProcessUtil.h"

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

QStringList ToolShortcuts::arguments(const QString& name, const QStringList& inputPaths)
{
    QStringList result{QStringLiteral("run"), name};
    for (const QString& path : inputPaths)
        result << QStringLiteral("--input-path") << path;
    return result;
}

QStringList ToolShortcuts::parseList(const QString& output)
{
    QStringList names;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // On a line of only spaces and tabs, begin reaches end, so the second loop does nothing
        // and the line is dropped.
        qsizetype begin = 0, end = line.size();
        while (begin < end && isHorizontalSpace(line.at(begin)))
            ++begin;
        while (end > begin && isHorizontalSpace(line.at(end - 1)))
            --end;
        if (end > begin)
            names.append(line.mid(begin, end - begin));
    }
    return names;
}

QStringList ToolShortcuts::list()
{
    return parseList(ProcessUtil::capture(tool, {QStringLiteral("list")}));
}

std::optional<platform::Shortcuts::Invocation> ToolShortcuts::invocation(const QString& name,
                                                                         const QStringList& inputPaths)
{
    // The result is filled in even for a name that does not exist.
    return Invocation{tool, arguments(name, inputPaths)};
}
