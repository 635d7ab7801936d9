#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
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
    QString path;            // Path: the working folder
    bool noDisplay = false;  // NoDisplay
    bool hidden = false;     // Hidden

    // Exec split into the program and its arguments by the desktop entry quoting rules
    // (double quotes, inside which \" \` \$ \\ are escapes; shell-like single quotes and
    // backslashes outside them are accepted too), with the field codes expanded for a launch
    // without files: %f %F %u %U vanish, %i gives "--icon" and Icon (nothing without an icon),
    // %c the Name, %k `entryPath`, %% a percent sign; the deprecated %d %D %n %N %v %m vanish.
    // Nothing when Exec is empty, a quote is not closed or a field code is unknown.
    std::optional<QStringList> commandLine(const QString& entryPath) const;

    // Reads a desktop entry file; nothing when it cannot be read or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString& path);
    // Parses the text of a desktop entry file (escapes \s \n \t \r \\ in string values resolved).
    static std::optional<DesktopEntry> parse(const QString& text);
};

// What tells one version of a file from the next without reading it: its modification time and
// size (-1 for a file that cannot be found).
struct FileStamp {
    qint64 modified = -1;
    qint64 size = -1;
    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const QString& path);
};

// Desktop entries, each read once and read again only when its file changed (a look at its
// stamp per call, no read). Thread-safe.
class DesktopEntryCache {
public:
    // The entry at `path`, and (when asked) the stamp of the version it was read from.
    std::optional<DesktopEntry> entry(const QString& path, FileStamp* stamp = nullptr);
    // How many times a file was read so far.
    int reads() const;

private:
    struct Cached {
        FileStamp stamp;
        std::optional<DesktopEntry> entry;
    };
    mutable QMutex mutex_;
    QHash<QString, Cached> cached_;
    int reads_ = 0;
};

}  // namespace platform
