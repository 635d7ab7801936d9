#pragma once

#include <memory>

namespace platform {

// Short sounds of the deck: the click of a tile and the refusal beep.
class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays the deck's own click sound at `volume` (0 silent ... 1 full). Returns at once; does
    // nothing when there is no sound server.
    virtual void playClick(double volume) = 0;
    // The desktop's alert beep (a refused drop or drag).
    virtual void beep() = 0;

    static std::unique_ptr<Sounds> createDefault();
};

}  // namespace platform
