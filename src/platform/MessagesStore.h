#pragma once

#include <QString>
#include <memory>

namespace platform {

// Where the user's messages database lives and how to bring up the messages application.
class MessagesStore {
public:
    virtual ~MessagesStore() = default;
    // The database file, or empty when this system has none.
    virtual QString databasePath() = 0;
    // Brings up the messages application; false (and nothing happens) when there is none.
    virtual bool openApplication() = 0;

    static std::unique_ptr<MessagesStore> createDefault();
};

}  // namespace platform
