#pragma once

#include "platform/DataFolder.h"

#include <QDir>

namespace platform {

// A data folder at a path the test chooses (usually a QTemporaryDir).
class FakeDataFolder final : public DataFolder {
public:
    explicit FakeDataFolder(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }
    QString path() const override { return dir_; }

private:
    QString dir_;
};

}  // namespace platform
