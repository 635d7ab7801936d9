#include "platform/Log.h"
#include "platform/DataFolder.h"
#include "platform/Shortcuts.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

// Shortcuts are the user's executables in the "Shortcuts" folder of the data folder; running
// one executes it with the input paths as its arguments.
class LinuxShortcuts final : public Shortcuts {
public:
    QStringList list() override
    {
        QStringList names;
        const QDir dir(folder());
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Executable, QDir::Name))
            names.append(info.fileName());
        return names;
    }

    std::optional<Invocation> invocation(const QString& name, const QStringList& inputPaths) override
    {
        // The name must stay a plain file name inside the folder.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
            logLine(QStringLiteral("refused to run shortcut \"") + name + QStringLiteral("\": not a name in ")
                    + folder());
            return std::nullopt;
        }
        return Invocation{folder() + QLatin1Char('/') + name, inputPaths};
    }

private:
    static QString folder() { return dataFolderPath() + QStringLiteral("/Shortcuts"); }
};

}  // namespace

std::unique_ptr<Shortcuts> Shortcuts::createDefault()
{
    return std::make_unique<LinuxShortcuts>();
}

}  // namespace platform
