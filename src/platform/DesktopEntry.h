#pragma once

#include <QString>
#include <optional>

namespace platform {

// The keys of a desktop entry file's [Desktop Entry] group that the deck uses.
struct DesktopEntry {
    QString name;            // Name (unlocalised)
    QString exec;            // Exec, still with its field codes
    QString tryExec;         // TryExec
    QString icon;            // Icon
    QString startupWMClass;  // StartupWMClass
    QString type;            // Type
    bool noDisplay = false;  // NoDisplay
    bool hidden = false;     // Hidden

    // Reads a desktop entry file; nothing when it cannot be read or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString& path);
    // Parses the text of a desktop entry file (escapes \s \n \t \r \\ in string values resolved).
    static std::optional<DesktopEntry> parse(const QString& text);
};

}  // namespace platform
