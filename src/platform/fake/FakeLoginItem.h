#pragma once

#include "platform/LoginItem.h"

#include <QList>

namespace platform {

// Records every request; `failure` is the answer to give (empty: success).
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return current; }
    QString setEnabled(bool enabled) override
    {
        requests.append(enabled);
        if (failure.isEmpty())
            current = enabled ? Status::enabled : Status::notRegistered;
        return failure;
    }

    Status current = Status::notRegistered;
    QString failure;
    QList<bool> requests;
};

}  // namespace platform
