#include "platform/MessagesStore.h"

namespace platform {
namespace {

// A Linux desktop keeps no such database: the reader reports it cannot be opened.
class LinuxMessagesStore final : public MessagesStore {
public:
    QString databasePath() override { return {}; }
    bool openApplication() override { return false; }
};

}  // namespace

std::unique_ptr<MessagesStore> MessagesStore::createDefault()
{
    return std::make_unique<LinuxMessagesStore>();
}

}  // namespace platform
