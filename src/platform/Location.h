#pragma once

#include <QList>
#include <QObject>
#include <memory>

namespace platform {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// Where this computer is, to about a kilometre. Main thread; answers come as signals.
class Location : public QObject {
    Q_OBJECT

public:
    enum class Authorization { notDetermined, denied, authorized };

    ~Location() override = default;

    virtual Authorization authorization() = 0;
    // Asks for permission; `authorizationChanged` follows with the answer.
    virtual void requestAuthorization() = 0;
    // One location, not a stream: `locationsUpdated` or `failed` follows.
    virtual void requestLocation() = 0;

    static std::unique_ptr<Location> createDefault();

signals:
    void authorizationChanged();
    void locationsUpdated(const QList<platform::Coordinate>& locations);
    void failed();
};

}  // namespace platform
