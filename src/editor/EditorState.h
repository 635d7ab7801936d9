#pragma once

#include "actions/AudioOutput.h"
#include "actions/BluetoothConnector.h"
#include "actions/MusicBridge.h"
#include "model/Tile.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <optional>

// The action kinds of the "Type" picker, in picker order (not TileAction's order).
enum class ActionKind {
    empty,
    app,
    file,
    url,
    playlist,
    album,
    nowPlaying,
    system,
    bluetooth,
    audioOutput,
    snippet,
    shortcut,
    script,
    scene,
    folder,
};

namespace ActionKinds {
const QList<ActionKind>& all();
// The picker title, which is also the kind's stored name.
QString title(ActionKind kind);
std::optional<ActionKind> fromTitle(const QString& title);
}  // namespace ActionKinds

// The icon styles of the "Icon Style" picker, in picker order.
enum class IconKind { auto_, builder, symbol, custom };

namespace IconKinds {
const QList<IconKind>& all();
QString title(IconKind kind);
std::optional<IconKind> fromTitle(const QString& title);
}  // namespace IconKinds

// The scene step whose sheet is open: a fresh id per opening; no index for a new step.
struct SceneStepEditing {
    QUuid id;
    std::optional<int> index;
};

// A ready-made tile of the tile library.
struct TilePreset {
    QString id;
    QString name;
    QString blurb;
    QString category;
    TileAction action;
    TileIcon icon;
    QString label;
    std::optional<QString> permissionNote;
};

// One item of a picker whose list is loaded from outside: what it shows, and the value it sets.
struct PickerItem {
    QString title;
    QString value;
    friend bool operator==(const PickerItem&, const PickerItem&) = default;
};

// What Save found in the deck, decided before anything is written.
struct SaveDecision {
    enum class Outcome {
        write,          // store `tile` at `target`, then close
        askFolder,      // the target is a folder with `folderChildren` tiles that the edit removes
        tileGone,       // the edited tile (or its page) is no longer in the deck
        folderChanged,  // the folder for the tile is gone, nested, no folder, or full, or refuses it
    };
    Outcome outcome = Outcome::write;
    TileAddress target;
    Tile tile;
    int folderChildren = 0;
};

// The editable copy of one tile that the editor window shows. Nothing reaches the deck before
// `decideSave` is carried out by the window. Main thread; the loaders answer on it.
class EditorState : public QObject {
    Q_OBJECT

public:
    static constexpr int maxAlbumMatches = 12;
    static const QColor& systemBlue();
    static QColor defaultBuilderColor();

    // Reads the tile at `address` from the shared deck.
    explicit EditorState(const TileAddress& address, QObject* parent = nullptr);
    // The same from the given pages (tests, and the shared deck's pages above).
    EditorState(const TileAddress& address, const Pages& pages, QObject* parent = nullptr);

    // Fixed at opening.
    TileAddress address;
    std::optional<QUuid> tileID;
    std::optional<QUuid> folderID;

    // The fields of every kind coexist; only the kind chosen at save time is read.
    QString label;
    ActionKind kind = ActionKind::empty;
    QString appPath;
    QString filePath;
    QString urlString = QStringLiteral("https://");
    QString playlistName;
    QString albumKey;
    QString shortcutName;
    QString scriptSource;
    bool scriptIsAppleScript = false;
    SystemAction systemAction = SystemAction::volumeUp;
    QString bluetoothAddress;
    QString bluetoothName;
    QList<BluetoothConnector::Device> pairedDevices;
    QString outputUID;
    QString outputName;
    QList<AudioOutput::Device> outputDevices;
    QString snippetText;
    IconKind iconKind = IconKind::auto_;
    QString symbolName;
    QColor symbolColor = Qt::white;
    std::optional<QString> customIconFileName;
    QColor builderColor = defaultBuilderColor();
    QString builderIconName;
    QList<TileAction> sceneSteps;
    QList<Tile> folderTiles;
    std::optional<SceneStepEditing> editingStep;
    QStringList playlists;
    QList<AlbumEntry> albums;
    // Whether an album answer came at all (an empty library reads differently from loading).
    bool albumsAnswered = false;
    QString albumSearch;
    QStringList shortcuts;
    int previewRefresh = 0;

    QList<ActionKind> kinds() const;
    std::optional<TileAction> builtAction() const;
    // The icon Save stores for the current style.
    TileIcon builtIcon() const;
    QList<AlbumEntry> albumMatches() const;

    // What Save would do against `pages` with a folder capacity of `capacity`; after the folder
    // question was answered "Change", with `folderConfirmed`.
    SaveDecision decideSave(const Pages& pages, int capacity, bool folderConfirmed = false) const;

    void applyPreset(const TilePreset& preset);

    // The step sheet: `stepSheetInitial` is the step under edit, absent for a new one;
    // `finishStep` replaces it, or appends when its index is gone.
    void beginStepEditing(std::optional<int> index);
    std::optional<TileAction> stepSheetInitial() const;
    void finishStep(const TileAction& action);

    // A choice in a device picker: copies the device's name when the identifier changed and a
    // loaded device has it.
    void chooseBluetooth(const QString& address);
    void chooseOutput(const QString& uid);

    // Loaders: each answer replaces its list on the main thread, unless the editor has closed.
    void loadPlaylists();
    void loadAlbums();
    void loadShortcuts();
    void loadPairedDevices();
    void loadOutputDevices();
    // After this, answers still on their way change nothing.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

    // Answers as the loaders deliver them (tests call them directly).
    void receivePlaylists(const QStringList& names);
    void receiveAlbums(const QList<AlbumEntry>& albums);
    void receiveShortcuts(const QStringList& names);
    void receivePairedDevices(const QList<BluetoothConnector::Device>& devices);
    void receiveOutputDevices(const QList<AudioOutput::Device>& devices);

    // Pure helpers of the form.
    // The extra-first-item rule of loaded pickers: the placeholder when nothing is stored, the
    // stored value (shown as `missingTitle`) when the list lacks it, then the loaded items.
    static QList<PickerItem> pickerItems(const QString& stored, const QList<PickerItem>& loaded,
                                         const QString& placeholder, const QString& missingTitle);
    QList<PickerItem> playlistItems() const;
    QList<PickerItem> shortcutItems() const;
    QList<PickerItem> bluetoothItems() const;
    QList<PickerItem> outputItems() const;
    static QString folderText(int childCount);
    // The line under the album field: loading, an empty library, no match, or nothing.
    QString albumHint() const;
    // The window title of a slot: "Page 1 · Work · Tile 5".
    static QString title(const TileAddress& address, const PageNames& names, const Tile& slotTile);

signals:
    void playlistsChanged();
    void albumsChanged();
    void shortcutsChanged();
    void pairedDevicesChanged();
    void outputDevicesChanged();

private:
    void openFrom(const Pages& pages);
    void takeAction(const TileAction& action);

    bool closed_ = false;
};
