#pragma once

#include "model/DeckOptions.h"

#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;
class StyleCoordinator;

// The context menu of a surface (the fan's pile, the rail's strip, the orbit's disc and hub):
// "Edit Layout", the "Style" choice among the available styles, and "Settings…".
namespace StyleSurfaceMenu {

// The label of a style in menus.
QString label(DeckStyle style);
// The styles the "Style" choice offers: every style in declaration order that is available.
QList<DeckStyle> offered(const QList<DeckStyle>& available);

// What "Settings…" opens; the settings window installs it. Without one the item is disabled.
void setOpenSettings(std::function<void()> open);

// A new menu (deleted when closed) over `coordinator` (the shared one when null).
QMenu* build(QWidget* parent = nullptr, StyleCoordinator* coordinator = nullptr);

// What choosing a style does: stores the choice, then applies it.
void choose(DeckStyle style, StyleCoordinator& coordinator);

}  // namespace StyleSurfaceMenu
