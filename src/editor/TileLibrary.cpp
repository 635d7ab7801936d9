/*
 * Builds the ready-made tiles a user can pick from, in two forms: one for the original platform
 * and one for the desktop. The first table is written out by hand. The second is derived from it
 * by looking up each preset's id, swapping in a desktop action and, for a few, new words, and
 * dropping presets that have no counterpart. Both are built together on the first request and then
 * kept, so ids tie the whole file together and must stay unique and in step across the tables.
 */
#include "editor/TileLibrary.h"

#include <QDir>

namespace TileLibrary {
namespace {

// These three strings are both the category stored in each preset and the names categories()
// returns. Filtering compares them for equality, so using the constants rather than retyped text
// keeps a preset from falling out of its category. They are file-scope objects, so the tables
// should not be requested from another file's static initialiser, which might run first.
const QString kEssentials = QStringLiteral("Essentials");
const QString kQuick = QStringLiteral("Quick Actions");
const QString kUtilities = QStringLiteral("Utilities");

// Fills one preset, converting the text as UTF-8 because blurbs can hold characters such as ¯ and
// ツ, while plate and glyph are plain ASCII. The label starts as a copy of the name. Without a
// note, permissionNote stays unset instead of becoming an empty string.
TilePreset make(const char* id, const char* name, const char* blurb, const QString& category,
                const TileAction& action, const char* plate, const char* glyph, const char* note = nullptr)
{
    TilePreset preset;
    preset.id = QString::fromUtf8(id);
    preset.name = QString::fromUtf8(name);
    preset.blurb = QString::fromUtf8(blurb);
    preset.category = category;
    preset.action = action;
    preset.icon = TileIcon::builder(QString::fromLatin1(plate), QString::fromLatin1(glyph));
    preset.label = preset.name;
    if (note)
        preset.permissionNote = QString::fromUtf8(note);
    return preset;
}

// The flag given to runScript picks the interpreter: false here for shell source, true in
// appleScript below. The two wrappers keep that bare bool out of the table.
TileAction shell(const char* source)
{
    return TileAction::runScript(QString::fromUtf8(source), false);
}

TileAction appleScript(const char* source)
{
    return TileAction::runScript(QString::fromUtf8(source), true);
}

// The text is appended directly, so `rest` must begin with a slash: "/home/me" and "/Downloads"
// give "/home/me/Downloads". The home folder is read when the table is built, and nothing here
// checks that the path exists.
TileAction inHome(const char* rest)
{
    return TileAction::openFile(QDir::homePath() + QString::fromUtf8(rest));
}

const char* const kControlFinder = "macOS asks once to let Pallavoro control Finder.";

// In the original platform's words: this table is shown only where its tools exist. The desktop
// form below renames what it keeps.
QList<TilePreset> toolTable()
{
    // Row order is display order within a category. Some scripts pass through several layers of
    // quoting. For copy-shrug, four backslashes in the source are two in the shell text, and
    // printf prints one. For restart-wifi, awk finds the Wi-Fi line of the hardware list, steps to
    // the next line, such as "Device: en0", and prints its second word, so `d` becomes "en0" and
    // both power commands address the right device.
    return {
        make("finder", "Finder", "Opens a fresh Finder window on your home folder.", kEssentials,
             shell("open \"$HOME\""), "#1E7CE8", "folder"),
        make("downloads", "Downloads", "Straight into your Downloads folder.", kEssentials, inHome("/Downloads"),
             "#2E7D4F", "download-simple"),
        make("new-email", "New Email", "Starts a blank message in your default mail app.", kEssentials,
             TileAction::openURL(QStringLiteral("mailto:")), "#0E8A8A", "envelope-simple"),
        make("chrome-window", "New Chrome Window", "A fresh Chrome window, even if Chrome is already open.",
             kEssentials, shell("open -na \"Google Chrome\" --args --new-window"), "#F2B705", "globe"),
        make("safari-window", "New Safari Window", "A fresh Safari window, ready to go.", kEssentials,
             appleScript("tell application \"Safari\"\n\tactivate\n\tmake new document\nend tell"), "#1B66D1",
             "compass", "macOS asks once to let Pallavoro control Safari."),
        make("icloud-drive", "iCloud Drive", "Your iCloud files in a Finder window.", kEssentials,
             inHome("/Library/Mobile Documents/com~apple~CloudDocs"), "#5C8DC9", "cloud"),
        make("airdrop", "AirDrop", "Straight to the AirDrop window to fling files to your iPhone.", kEssentials,
             TileAction::launchApp(
                 QStringLiteral("/System/Library/CoreServices/Finder.app/Contents/Applications/AirDrop.app")),
             "#2C7A7B", "share-network"),

        make("screenshot", "Screenshot", "Drag-select part of the screen; the shot lands on your clipboard.", kQuick,
             shell("screencapture -i -c"), "#5E5CE6", "camera", "macOS asks once for Screen Recording access."),
        make("empty-trash", "Empty Trash", "Takes out the garbage.", kQuick,
             appleScript("tell application \"Finder\" to empty trash"), "#8E8E93", "trash", kControlFinder),
        make("eject-disks", "Eject All Disks", "Safely ejects every external disk in one tap.", kQuick,
             appleScript("tell application \"Finder\" to eject (every disk whose ejectable is true)"), "#B8552F",
             "eject", kControlFinder),
        make("lock-screen", "Lock Screen", "Sleeps the display and locks your Mac (per your password setting).",
             kQuick, TileAction::systemAction(SystemAction::lockScreen), "#2C2C2E", "lock"),
        make("screen-saver", "Screen Saver", "Starts the screen saver right now.", kQuick,
             shell("open -a ScreenSaverEngine"), "#3A7CA5", "monitor"),
        make("read-clipboard", "Read Clipboard Aloud", "Your Mac reads whatever you last copied. Proofread hands-free.",
             kQuick, shell("pbpaste | say"), "#C05621", "megaphone"),
        make("copy-shrug", "Copy Shrug", "Puts ¯\\_(ツ)_/¯ on your clipboard, ready to paste anywhere.", kQuick,
             shell("printf '¯\\\\_(ツ)_/¯' | pbcopy"), "#B7791F", "smiley"),
        make("quick-mirror", "Quick Mirror", "Pops open the camera for a hair check before the call.", kQuick,
             TileAction::launchApp(QStringLiteral("/System/Applications/Photo Booth.app")), "#97266D", "user-focus"),
        make("clear-clipboard", "Clear Clipboard", "Wipes the clipboard after copying a password or address.", kQuick,
             shell("pbcopy < /dev/null"), "#7D6A55", "clipboard"),

        make("system-settings", "System Settings", "Jump straight into System Settings.", kUtilities,
             TileAction::launchApp(QStringLiteral("/System/Applications/System Settings.app")), "#6E6E73", "gear"),
        make("bluetooth", "Bluetooth Settings", "Right to the Bluetooth pane for pairing headphones.", kUtilities,
             TileAction::openURL(QStringLiteral("x-apple.systempreferences:com.apple.BluetoothSettings")), "#2456C8",
             "bluetooth"),
        make("calculator", "Calculator", "The classic, one tap away.", kUtilities,
             TileAction::launchApp(QStringLiteral("/System/Applications/Calculator.app")), "#D97E29", "calculator"),
        make("fix-dock", "Fix the Dock", "Restarts the Dock when it's acting weird.", kUtilities, shell("killall Dock"),
             "#4A4A4F", "wrench"),
        make("fix-menubar", "Fix the Menu Bar", "Restarts the menu bar when the clock or Wi-Fi icon freezes.",
             kUtilities, shell("killall ControlCenter SystemUIServer"), "#6C5B8E", "sliders"),
        make("restart-wifi", "Restart Wi-Fi", "Cycles Wi-Fi off and on. The classic fix for flaky internet.",
             kUtilities,
             shell("d=$(networksetup -listallhardwareports | awk '/Wi-Fi|AirPort/{getline; print $2}'); "
                   "networksetup -setairportpower \"$d\" off; sleep 3; networksetup -setairportpower \"$d\" on"),
             "#2F7D6A", "arrows-clockwise"),
        make("wifi-settings", "Wi-Fi Settings", "Straight to the Wi-Fi pane to pick a network.", kUtilities,
             TileAction::openURL(QStringLiteral("x-apple.systempreferences:com.apple.wifi-settings-extension")),
             "#4A7FA5", "wifi-high"),
        make("sound-settings", "Sound Settings", "Switch speakers, headphones, and mics without the menu hunt.",
             kUtilities,
             TileAction::openURL(QStringLiteral("x-apple.systempreferences:com.apple.Sound-Settings.extension")),
             "#7A5EA6", "speaker-high"),
        make("storage", "Check Storage", "See what's eating your disk.", kUtilities,
             TileAction::openURL(QStringLiteral("x-apple.systempreferences:com.apple.settings.Storage")), "#8A5444",
             "hard-drives"),
        make("activity-monitor", "See What's Slow", "Opens Activity Monitor to catch whatever is hogging your Mac.",
             kUtilities, TileAction::launchApp(QStringLiteral("/System/Applications/Utilities/Activity Monitor.app")),
             "#8E4444", "gauge"),
    };
}

// The desktop's own way to do each job that has one here; the others are left out.
std::optional<TileAction> desktopAction(const TilePreset& preset)
{
    // Decided by id alone, so renaming an id in the table above without changing it here silently
    // removes that preset from the desktop form.
    const QString& id = preset.id;
    if (id == QLatin1String("finder"))
        return shell("xdg-open \"$HOME\"");
    if (id == QLatin1String("empty-trash"))
        return shell("gio trash --empty");
    if (id == QLatin1String("screen-saver"))
        return shell("xdg-screensaver activate");
    // The radio switch covers Wi-Fi as a whole, so no device name has to be looked up first.
    if (id == QLatin1String("restart-wifi"))
        return shell("nmcli radio wifi off; sleep 3; nmcli radio wifi on");
    // The text does not pass through a shell or printf, so a single level of escaping is enough:
    // two backslashes in the source are one in the result.
    if (id == QLatin1String("copy-shrug"))
        return TileAction::snippet(QString::fromUtf8("¯\\_(ツ)_/¯"));
    if (id == QLatin1String("system-settings"))
        return TileAction::launchApp(QStringLiteral("/usr/share/applications/org.gnome.Settings.desktop"));
    if (id == QLatin1String("calculator"))
        return TileAction::launchApp(QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop"));
    // Already the desktop's own: a folder, a mail address, a system action.
    if (id == QLatin1String("downloads") || id == QLatin1String("new-email") || id == QLatin1String("lock-screen"))
        return preset.action;
    // Leaves the preset out of the desktop table. A new preset therefore appears there only after
    // it gets a branch above; of the 26 in the tool table, 10 have one.
    return std::nullopt;
}

// The name and blurb of a kept preset whose own words name the original platform's services.
struct DesktopWords {
    // Must equal the id of a preset that desktopAction keeps; an entry for any other id has no
    // effect.
    const char* id;
    const char* name;
    const char* blurb;
};
constexpr DesktopWords kDesktopWords[] = {
    {"finder", "File Manager", "Opens a fresh file manager window on your home folder."},
    {"lock-screen", "Lock Screen", "Locks your computer's screen right away."},
    {"system-settings", "Settings", "Jump straight into Settings."},
};

// Keeps the order of `tool`, so the desktop form lists its presets in the same sequence with gaps
// closed.
QList<TilePreset> desktopTable(const QList<TilePreset>& tool)
{
    QList<TilePreset> made;
    for (const TilePreset& preset : tool) {
        const std::optional<TileAction> action = desktopAction(preset);
        if (!action)
            continue;
        // Starts from a full copy so that id, category and icon carry over, and only what differs
        // is overwritten.
        TilePreset here = preset;
        here.action = *action;
        for (const DesktopWords& words : kDesktopWords) {
            if (preset.id == QLatin1String(words.id)) {
                here.name = QString::fromUtf8(words.name);
                here.blurb = QString::fromUtf8(words.blurb);
                // The label was copied from the old name in make, so it has to be set again;
                // otherwise the "File Manager" preset would still put "Finder" on its tile.
                here.label = here.name;
            }
        }
        // Every note warns of a prompt of the original platform.
        here.permissionNote.reset();
        made.append(here);
    }
    return made;
}

}  // namespace

const QStringList& categories()
{
    static const QStringList names{kEssentials, kQuick, kUtilities};
    return names;
}

// Returns a reference to one of two lists that live until the program ends.
const QList<TilePreset>& presets(Side side)
{
    static const QList<TilePreset> tool = toolTable();
    // Must follow `tool`, from which it is built. Both are made on the first call, whichever side
    // is asked for.
    static const QList<TilePreset> desktop = desktopTable(tool);
    return side == Side::tool ? tool : desktop;
}

// Returns copies in table order, for example system-settings, calculator and restart-wifi for
// Utilities on the desktop side. The match is exact, and an unknown category gives an empty list.
QList<TilePreset> presets(const QString& category, Side side)
{
    QList<TilePreset> matching;
    for (const TilePreset& preset : presets(side))
        if (preset.category == category)
            matching.append(preset);
    return matching;
}

}  // namespace TileLibrary
