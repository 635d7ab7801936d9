#pragma once

#include "platform/Location.h"
#include "platform/Services.h"

namespace platform {

// A scripted permission; records requests and delivers what the test says. Main thread.
class FakeLocation final : public Location {
public:
    static FakeLocation* install()
    {
        auto fake = std::make_unique<FakeLocation>();
        auto* raw = fake.get();
        installService<Location>(std::move(fake));
        return raw;
    }

    Authorization authorization() override { return authorization_; }
    void requestAuthorization() override { ++authorizationRequests_; }
    void requestLocation() override { ++locationRequests_; }

    // Sets the permission and tells, as the system does after the user answers.
    void answer(Authorization authorization)
    {
        authorization_ = authorization;
        emit authorizationChanged();
    }
    void setAuthorization(Authorization authorization) { authorization_ = authorization; }
    void deliver(const QList<Coordinate>& locations) { emit locationsUpdated(locations); }
    int authorizationRequests() const { return authorizationRequests_; }
    int locationRequests() const { return locationRequests_; }

private:
    Authorization authorization_ = Authorization::authorized;
    int authorizationRequests_ = 0;
    int locationRequests_ = 0;
};

}  // namespace platform
