#pragma once

#include "editor/EditorState.h"

#include <QList>
#include <QStringList>

// The ready-made tiles of the library sheet, in three fixed categories.
//
// The catalogue is kept in two forms. The tool form is the library as it reads where the
// original platform's tools exist (its scripts drive them). The desktop form is what this
// system offers: the same presets doing their job by the Linux desktop's own means, without the
// ones that have no counterpart here and without the notes of prompts that never come here.
namespace TileLibrary {

enum class Side { tool, desktop };

// "Essentials", "Quick Actions", "Utilities": the sheet's sections, in order.
const QStringList& categories();
// Every preset of a side, in table order. Built once per run; home-folder paths are read then.
const QList<TilePreset>& presets(Side side = Side::desktop);
// The presets whose category equals `category` exactly, in table order.
QList<TilePreset> presets(const QString& category, Side side = Side::desktop);

}  // namespace TileLibrary
