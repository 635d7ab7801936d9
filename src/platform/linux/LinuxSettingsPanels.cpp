#include "platform/SettingsPanels.h"

#include "platform/ProcessUtil.h"

#include <QStandardPaths>
#include <QStringList>

namespace platform {
namespace {

// GNOME's control centre takes the panel's name as its argument. Looked up on every use, so
// a desktop installed while the deck runs is found.
class LinuxSettingsPanels final : public SettingsPanels {
public:
    bool has(Panel panel) override { return !command(panel).isEmpty(); }
    bool open(Panel panel) override
    {
        const QStringList line = command(panel);
        if (line.isEmpty())
            return false;
        ProcessUtil::fireAndForget(line.first(), line.mid(1));
        return true;
    }

private:
    static QStringList command(Panel panel)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        if (tool.isEmpty())
            return {};
        switch (panel) {
        case Panel::location: return {tool, QStringLiteral("location")};
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<SettingsPanels> SettingsPanels::createDefault()
{
    return std::make_unique<LinuxSettingsPanels>();
}

}  // namespace platform
