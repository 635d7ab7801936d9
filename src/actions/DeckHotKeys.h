#pragma once

#include "model/Tile.h"

#include <QSet>
#include <functional>

enum class DeckStyle;

// Which global keys and mouse buttons the deck has, and what they do: control-option-Space
// toggles the deck, control-option-1…9 run the first nine slots of the current page, and two
// optional shortcuts (and two optional mouse buttons) pop out the orbit and full-screen styles.
// All of it main thread.
class DeckHotKeys {
public:
    static constexpr quint32 toggleId = 100;
    static constexpr quint32 escapeId = 200;  // registered by the pop-up surfaces
    static constexpr quint32 orbitId = 300;
    static constexpr quint32 fullScreenId = 301;
    static constexpr quint32 toggleKeyCode = 49;  // Space
    static constexpr quint32 controlOption = 0x1800;

    // Where the keys and buttons lead: by default the style coordinator and the action runner;
    // tests put their own in. Empty members do nothing.
    struct Actions {
        std::function<void()> toggle;                        // the deck's toggle
        std::function<void(DeckStyle)> popOut;               // pop a style out over the active one
        std::function<void(const TileAddress&)> openFolder;  // open a folder tile in the active style
        std::function<void(const TileAction&)> run;          // run a tile's action
    };
    static void setActions(Actions actions);

    // Registers the toggle (id 100) and the tile keys (ids 1 to 9). A key another program holds
    // is left out silently.
    static void registerAll();
    // Applies the pop-out shortcuts and mouse buttons, and keeps them in step with the settings.
    static void startPopOutTriggers();
    // (Re)registers ids 300 and 301 from the settings; a refused one lands in `unavailable()`.
    static void applyPopOutShortcuts();
    // Hands the settings' mouse buttons to the mouse trigger.
    static void applyMouseButtons();
    // Runs the slot at `index` of the current page; an empty or missing slot does nothing.
    static void fireTile(int index);
    // Frees every deck key (not the Escape key of an open surface) while a shortcut is recorded.
    static void suspendForRecording();
    // The pop-out ids whose last registration failed.
    static const QSet<quint32>& unavailable();

private:
    DeckHotKeys() = delete;
};
