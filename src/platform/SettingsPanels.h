#pragma once

#include <memory>

namespace platform {

// The desktop's own settings panels, opened for the user. Main thread.
class SettingsPanels {
public:
    enum class Panel { location };

    virtual ~SettingsPanels() = default;
    // Whether this desktop has a panel for it; an item that would open it is left out otherwise.
    virtual bool has(Panel panel) = 0;
    // Opens the panel; false when there is none.
    virtual bool open(Panel panel) = 0;

    static std::unique_ptr<SettingsPanels> createDefault();
};

}  // namespace platform
