/*
 * Stands in for a desktop whose panels are fixed at install time: open() succeeds only for those
 * and logs each success in order, while a refused panel leaves no entry in opened().
 */
#pragma once

#include "platform/Services.h"
#include "platform/SettingsPanels.h"

#include <QList>

namespace platform {

// A desktop with the panels it is given; records what was opened.
class FakeSettingsPanels final : public SettingsPanels {
public:
    static FakeSettingsPanels* install(QList<Panel> panels)
    {
        auto fake = std::make_unique<FakeSettingsPanels>();
        // Taken before ownership moves to the service registry, so the caller can still reach
        // opened().
        auto* raw = fake.get();
        raw->panels_ = std::move(panels);
        installService<SettingsPanels>(std::move(fake));
        return raw;
    }

    bool has(Panel panel) override { return panels_.contains(panel); }
    bool open(Panel panel) override
    {
        if (!has(panel))
            return false;
        opened_.append(panel);
        return true;
    }
    QList<Panel> opened() const { return opened_; }

private:
    QList<Panel> panels_;
    QList<Panel> opened_;
};

}  // namespace platform
