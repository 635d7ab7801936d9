#include "band/BandSymbols.h"

#include "deck/SystemSymbols.h"

namespace BandSymbols {

void ensure()
{
    static const bool done = [] {
        // The icon font has one weight: outline and filled names share a glyph, and the cells
        // tell on from off by their plate.
        const QHash<QString, QString> wanted{
            {"message", "chat-circle"},
            {"moon", "moon"},
            {"video", "video-camera"},
            {"checkmark", "check"},
            {"battery", "battery-full"},
        };
        QHash<QString, QString> missing;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!SystemSymbols::glyphName(it.key()))
                missing.insert(it.key(), it.value());
        }
        SystemSymbols::extend(missing);
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace BandSymbols
