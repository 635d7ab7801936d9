#pragma once

#include "model/DeckOptions.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <utility>
#include <optional>

#include <QScreen>

// What the settings tabs drive in other parts of the application that reach them through
// these members: the desktop panel, the deal-in, the wallpaper tint, the band's customisation
// window, the style coordinator and the display identity. The application installs them at
// start or tests install; an empty member takes the default, the shared object named beside it.
namespace SettingsHooks {

// The desktop panel as the "Reset" button needs it; frames are y-up (bottom-left origin).
// Without `hasWindow` installed the shared desktop panel is used.
struct Panel {
    std::function<bool()> hasWindow;
    std::function<QSizeF()> expandedSize;
    std::function<QRectF()> frame;
    // Sets the window frame (animated), then stores the expanded frame for the next start.
    std::function<void(const QRectF&)> setFrame;
    std::function<void()> saveExpandedFrame;
};

struct Hooks {
    Panel panel;
    std::function<void()> previewDeal;        // default: the deal-in's preview
    std::function<void(bool)> setChameleon;  // start (true) or stop the wallpaper tint
    std::function<void()> customizeBand;      // default: nothing yet (the band's window)
    // The styles the coordinator can show, and switching the style on screen. Empty: the
    // shared style coordinator.
    std::function<QList<DeckStyle>()> availableStyles;
    std::function<void(DeckStyle)> applyStyle;
    // The identity of a display; empty: the surfaces' own.
    std::function<std::optional<QString>(const QScreen*)> displayIdentity;
    // The displays the Style tab lists as (identity, name), the primary first; empty: the
    // application's screens.
    std::function<QList<std::pair<QString, QString>>()> displays;
    // The folder chooser of the synced-folder row; empty: the standard folder panel.
    std::function<QString(const QString& current)> chooseFolder;
};

Hooks& hooks();

// Each calls the installed member, or the default described above.
QList<DeckStyle> availableStyles();
void applyStyle(DeckStyle style);
std::optional<QString> displayIdentity(const QScreen* screen);
void previewDeal();
void setChameleon(bool on);
void customizeBand();
// The installed panel hooks, or the desktop panel's own.
Panel panel();
QList<std::pair<QString, QString>> displays();

}  // namespace SettingsHooks

// The place the "Reset" button gives the panel, in y-up points: the expanded panel 32 in from
// the right and bottom edges of the main screen's visible frame (1440 × 900 at the origin
// without a screen), keeping the window's current size and putting its top-left corner at the
// top-left corner of that place.
QRectF resetPanelFrame(const QSizeF& expanded, const QSizeF& current, const std::optional<QRectF>& mainVisible);
// Runs the reset on the panel hooks: nothing without a window.
void resetDeckPosition(const std::optional<QRectF>& mainVisible);
// The main screen's visible frame in y-up points, measured from the primary screen's bottom.
std::optional<QRectF> mainVisibleFrame();
