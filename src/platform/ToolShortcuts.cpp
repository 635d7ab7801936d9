#include "platform/ToolShortcuts.h"

#include "platform/ProcessUtil.h"
#include "actions/ShortcutsBridge.h"

QStringList ToolShortcuts::list()
{
    return ShortcutsBridge::parseList(ProcessUtil::capture(tool, {QStringLiteral("list")}));
}

std::optional<platform::Shortcuts::Invocation> ToolShortcuts::invocation(const QString& name,
                                                                         const QStringList& inputPaths)
{
    QList<QUrl> inputs;
    for (const QString& path : inputPaths)
        inputs.append(QUrl::fromLocalFile(path));
    return Invocation{tool, ShortcutsBridge::arguments(name, inputs)};
}
