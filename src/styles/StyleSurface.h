#pragma once

// A pop-up style's window (rail, fan, orbit, full screen) as the style coordinator drives it.
// Adopters are singletons that outlive the coordinator's use of them; the coordinator keeps
// plain pointers and never deletes one.
class StyleSurface {
public:
    virtual ~StyleSurface() = default;

    // Shown to the user.
    virtual bool isOpen() const = 0;
    // The style has just become the active one: set up what it shows at rest (may be nothing).
    virtual void install() = 0;
    // The style stops being the active one: tear everything down. `hide()` always comes first.
    virtual void uninstall() = 0;
    // Open the surface; also called without `install()` when the style is popped out.
    virtual void show() = 0;
    virtual void hide() = 0;
};
