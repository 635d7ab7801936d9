#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace platform {

// The user defaults: a flat key/value store whose values keep their type across runs
// (a string "4" stays a string, a Boolean stays a Boolean, bytes stay bytes).
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // An invalid QVariant when the key is missing.
    virtual QVariant value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Writes pending changes to storage.
    virtual void sync() = 0;

    static std::unique_ptr<UserDefaults> createDefault();
};

UserDefaults& userDefaults();

}  // namespace platform
