#pragma once

#include "platform/UserDefaults.h"

#include <QVariantMap>

namespace platform {

// In-memory user defaults for tests; `writes` records every key assigned, in order.
class FakeUserDefaults final : public UserDefaults {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    void setValue(const QString& key, const QVariant& value) override
    {
        values.insert(key, value);
        writes.append(key);
    }
    void remove(const QString& key) override { values.remove(key); }
    void sync() override {}

    QVariantMap values;
    QStringList writes;
};

}  // namespace platform
