#pragma once

#include "platform/DoNotDisturb.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The Focus mode named by the first assertion record of an assertions file, or none.
std::optional<QString> assertedFocusMode(const QByteArray& data);

// Do Not Disturb where it is a Focus mode: its state read from the Focus assertions file,
// switched by the user's two shortcuts "Do Not Disturb On" and "Do Not Disturb Off".
class ToolDoNotDisturb final : public DoNotDisturb {
public:
    // `assertionsFile` empty: the one in the user's home folder.
    explicit ToolDoNotDisturb(QString assertionsFile = {});

    State read() override;
    bool switchReady() override;
    void set(bool on) override;
    bool openSetup() override { return false; }

    static const QString onShortcut;
    static const QString offShortcut;
    static const QString doNotDisturbMode;

private:
    QString file_;
};

}  // namespace platform
