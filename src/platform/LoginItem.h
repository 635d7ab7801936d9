#pragma once

#include <QString>
#include <memory>

namespace platform {

// Starting the application when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Empty text on success, else a description of the failure.
    virtual QString setEnabled(bool enabled) = 0;

    static std::unique_ptr<LoginItem> createDefault();
};

}  // namespace platform
