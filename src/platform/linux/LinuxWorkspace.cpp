#include "platform/Workspace.h"

#include <QDesktopServices>

namespace platform {
namespace {

class LinuxWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

std::unique_ptr<Workspace> Workspace::createDefault()
{
    return std::make_unique<LinuxWorkspace>();
}

}  // namespace platform
