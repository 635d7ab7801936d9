/*
 * Holds the edit of one tile as plain fields and turns them back into a tile on save. The
 * constructor copies the addressed tile out of the pages through openFrom() and takeAction();
 * builtAction() and builtIcon() go the other way. decideSave() takes the pages as they are at save
 * time and looks the tile up by its ID, because the deck may have changed since opening; it only
 * decides and writes nothing. Choices for the pickers load asynchronously: each load call ends in
 * a receive method that stores the list and emits a signal, and the item methods merge it with the
 * stored choice.
 */
#include "editor/EditorState.h"

#include "actions/ShortcutsBridge.h"
#include "deck/DeckColor.h"
#include "model/FolderOps.h"
#include "model/TileStore.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace {

// Joins album name and artist into one key in takeAction(); builtAction() splits it with
// AlbumEntry::fromKey(), so both sides must agree on this character.
const QChar kAlbumSeparator(0x1F);

struct KindTitle {
    ActionKind kind;
    const char* title;
};

// The order here is the order of ActionKinds::all(). Titles are also looked up in reverse by
// fromTitle(), so they must stay unique, and a kind without an entry gets an empty title and is
// not listed.
constexpr KindTitle kKindTitles[] = {
    {ActionKind::empty, "Empty"},
    {ActionKind::app, "Open App"},
    {ActionKind::file, "Open File or Folder"},
    {ActionKind::url, "Open URL"},
    {ActionKind::playlist, "Play Music Playlist"},
    {ActionKind::album, "Play Music Album"},
    {ActionKind::nowPlaying, "Now Playing (Music)"},
    {ActionKind::system, "System Action"},
    {ActionKind::bluetooth, "Connect Bluetooth"},
    {ActionKind::audioOutput, "Audio Output"},
    {ActionKind::snippet, "Copy Snippet"},
    {ActionKind::shortcut, "Run Shortcut"},
    {ActionKind::script, "Run Script"},
    {ActionKind::scene, "Scene (Multiple Actions)"},
    {ActionKind::folder, "Folder"},
};

struct IconTitle {
    IconKind kind;
    const char* title;
};

// Gives titles only; IconKinds::all() keeps its own list, so a new icon kind belongs in both.
constexpr IconTitle kIconTitles[] = {
    {IconKind::auto_, "Automatic"},
    {IconKind::builder, "Tile Builder"},
    {IconKind::symbol, "SF Symbol"},
    {IconKind::custom, "Custom Image"},
};

// Spaces count as content; nothing is trimmed here.
bool filled(const QString& text)
{
    return !text.isEmpty();
}

// The deck's reading of a slot: the top-level tile, a folder's child, or a fresh empty tile.
Tile tileAt(const Pages& pages, const TileAddress& address)
{
    if (address.page < 0 || address.page >= pages.size())
        return Tile();
    const Page& page = pages.at(address.page);
    if (address.index < 0 || address.index >= page.size())
        return Tile();
    const Tile& top = page.at(address.index);
    if (!address.child)
        return top;
    if (!top.isFolder())
        return Tile();
    const QList<Tile>& children = top.action->tiles;
    const int child = *address.child;
    // An index equal to the number of children also gives a fresh tile. decideSave() relies on
    // that when it adds a child at the end.
    return child >= 0 && child < children.size() ? children.at(child) : Tile();
}

bool slotExists(const Pages& pages, int page, int index)
{
    return page >= 0 && page < pages.size() && index >= 0 && index < pages.at(page).size();
}

// Whether the deck takes `tile` at `target` (the store's rules for a write that lands).
bool deckTakes(const Pages& pages, const Tile& tile, const TileAddress& target, int capacity)
{
    if (!slotExists(pages, target.page, target.index))
        return false;
    if (!target.child)
        return true;
    const Tile& folder = pages.at(target.page).at(target.index);
    // Folders do not nest: the target must be a folder and the tile must not be one.
    if (!folder.isFolder() || tile.isFolder())
        return false;
    const int count = int(folder.action->tiles.size());
    const int child = *target.child;
    // Replacing an existing child needs no room, so a full folder still takes the edit. With a
    // capacity of 9 and 9 children, index 4 is accepted, while a new tile with an action at index
    // 9 is refused.
    if (child >= 0 && child < count)
        return true;
    // A new child without an action is nothing to store; a new one with an action needs room.
    return tile.isEmpty() || count < capacity;
}

// Orders names by the rules of the user's locale, without regard to case.
QCollator localeCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Runs `work` on the thread pool and hands its result to `deliver` on the main thread, unless
// `state` is gone or closed by then.
template <class Work, class Deliver>
void loadInBackground(EditorState* state, Work work, Deliver deliver)
{
    // The worker only carries this pointer along and never looks through it. It is tested on the
    // main thread, where the state can be used without racing its destruction.
    QPointer<EditorState> guard(state);
    QThreadPool::globalInstance()->start([guard, work, deliver] {
        auto result = work();
        // The application object is the context, so the result arrives through the main thread's
        // event loop even when the editor has already gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, deliver, result] {
                if (guard && !guard->isClosed())
                    deliver(guard.data(), result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

// Derived from the title table once, on first use, so the list and the titles cannot drift apart.
const QList<ActionKind>& ActionKinds::all()
{
    static const QList<ActionKind> kinds = [] {
        QList<ActionKind> out;
        for (const KindTitle& entry : kKindTitles)
            out.append(entry.kind);
        return out;
    }();
    return kinds;
}

QString ActionKinds::title(ActionKind kind)
{
    for (const KindTitle& entry : kKindTitles)
        if (entry.kind == kind)
            return QString::fromUtf8(entry.title);
    return {};
}

// The match is exact, including case; an unknown title gives nullopt rather than a default kind.
std::optional<ActionKind> ActionKinds::fromTitle(const QString& title)
{
    for (const KindTitle& entry : kKindTitles)
        if (title == QLatin1String(entry.title))
            return entry.kind;
    return std::nullopt;
}

const QList<IconKind>& IconKinds::all()
{
    static const QList<IconKind> kinds = {IconKind::auto_, IconKind::builder, IconKind::symbol, IconKind::custom};
    return kinds;
}

QString IconKinds::title(IconKind kind)
{
    for (const IconTitle& entry : kIconTitles)
        if (entry.kind == kind)
            return QString::fromUtf8(entry.title);
    return {};
}

std::optional<IconKind> IconKinds::fromTitle(const QString& title)
{
    for (const IconTitle& entry : kIconTitles)
        if (title == QLatin1String(entry.title))
            return entry.kind;
    return std::nullopt;
}

const QColor& EditorState::systemBlue()
{
    static const QColor blue(0, 122, 255);
    return blue;
}

QColor EditorState::defaultBuilderColor()
{
    // The fallback applies only if the text cannot be parsed as a colour.
    return DeckColor::fromHex(QStringLiteral("#025BFF")).value_or(systemBlue());
}

// Works from the shared store's pages as they are at this moment.
EditorState::EditorState(const TileAddress& address, QObject* parent)
    : EditorState(address, TileStore::shared().pages(), parent)
{
}

// The pages are read during construction and not kept; decideSave() is given current ones later.
EditorState::EditorState(const TileAddress& address, const Pages& pages, QObject* parent)
    : QObject(parent), address(address)
{
    openFrom(pages);
}

void EditorState::openFrom(const Pages& pages)
{
    const Tile tile = tileAt(pages, address);
    // A missing slot yields a fresh tile whose ID is not in the pages. tileID then stays empty,
    // which tells decideSave() that there is no existing tile to follow.
    if (FolderOps::address(tile.id, pages))
        tileID = tile.id;
    // The folder is remembered by ID as well, so a new child can still find it after it has moved.
    if (address.child)
        folderID = tileAt(pages, TileAddress{address.page, address.index, std::nullopt}).id;
    label = tile.label;
    if (tile.action)
        takeAction(*tile.action);
    else
        kind = ActionKind::empty;

    // Only the fields of the stored icon kind are filled; the others keep their defaults. An
    // unreadable colour becomes white for a symbol and the system blue for a builder icon.
    switch (tile.icon.kind) {
    case TileIcon::Kind::auto_:
        iconKind = IconKind::auto_;
        break;
    case TileIcon::Kind::symbol:
        iconKind = IconKind::symbol;
        symbolName = tile.icon.name;
        symbolColor = DeckColor::fromHex(tile.icon.hexColor).value_or(QColor(Qt::white));
        break;
    case TileIcon::Kind::custom:
        iconKind = IconKind::custom;
        customIconFileName = tile.icon.fileName;
        break;
    case TileIcon::Kind::builder:
        iconKind = IconKind::builder;
        builderColor = DeckColor::fromHex(tile.icon.bgHex).value_or(systemBlue());
        builderIconName = tile.icon.iconName;
        break;
    }
}

// Writes only the kind and the fields that belong to it. Values entered for other kinds survive,
// so switching back to one shows them again. Both opening a tile and applying a preset come
// through here.
void EditorState::takeAction(const TileAction& action)
{
    switch (action.kind) {
    case TileAction::Kind::launchApp:
        kind = ActionKind::app;
        appPath = action.path;
        break;
    case TileAction::Kind::openFile:
        kind = ActionKind::file;
        filePath = action.path;
        break;
    case TileAction::Kind::openURL:
        kind = ActionKind::url;
        urlString = action.urlString;
        break;
    case TileAction::Kind::playPlaylist:
        kind = ActionKind::playlist;
        playlistName = action.name;
        break;
    case TileAction::Kind::playAlbum:
        kind = ActionKind::album;
        // An album "Night" by "Band" is held as "Night", the separator, then "Band".
        albumKey = action.name + kAlbumSeparator + action.artist;
        break;
    case TileAction::Kind::nowPlaying:
        kind = ActionKind::nowPlaying;
        break;
    case TileAction::Kind::systemAction:
        kind = ActionKind::system;
        systemAction = action.action;
        break;
    case TileAction::Kind::runShortcut:
        kind = ActionKind::shortcut;
        shortcutName = action.name;
        break;
    case TileAction::Kind::runScript:
        kind = ActionKind::script;
        scriptSource = action.source;
        scriptIsAppleScript = action.isAppleScript;
        break;
    case TileAction::Kind::sequence:
        kind = ActionKind::scene;
        sceneSteps = action.steps;
        break;
    case TileAction::Kind::connectBluetooth:
        kind = ActionKind::bluetooth;
        bluetoothAddress = action.address;
        bluetoothName = action.name;
        break;
    case TileAction::Kind::audioOutput:
        kind = ActionKind::audioOutput;
        outputUID = action.deviceUID;
        outputName = action.name;
        break;
    case TileAction::Kind::snippet:
        kind = ActionKind::snippet;
        snippetText = action.text;
        break;
    case TileAction::Kind::folder:
        kind = ActionKind::folder;
        // A copy from the time of loading. If the stored tile is still a folder on save,
        // decideSave() keeps the stored children instead of these.
        folderTiles = action.tiles;
        break;
    }
}

// A tile inside a folder is not offered the folder kind, matching the rule in deckTakes().
QList<ActionKind> EditorState::kinds() const
{
    QList<ActionKind> out = ActionKinds::all();
    if (address.child)
        out.removeAll(ActionKind::folder);
    return out;
}

// Gives nullopt when the field the kind depends on is blank, and the tile is then saved without an
// action. Only the chosen kind is looked at; leftovers in the fields of other kinds are ignored.
std::optional<TileAction> EditorState::builtAction() const
{
    switch (kind) {
    case ActionKind::empty:
        return std::nullopt;
    case ActionKind::app:
        return filled(appPath) ? std::optional(TileAction::launchApp(appPath)) : std::nullopt;
    case ActionKind::file:
        return filled(filePath) ? std::optional(TileAction::openFile(filePath)) : std::nullopt;
    case ActionKind::url:
        // A bare scheme with no address after it counts as blank.
        if (!filled(urlString) || urlString == QLatin1String("https://"))
            return std::nullopt;
        return TileAction::openURL(urlString);
    case ActionKind::playlist:
        return filled(playlistName) ? std::optional(TileAction::playPlaylist(playlistName)) : std::nullopt;
    case ActionKind::album: {
        if (!filled(albumKey))
            return std::nullopt;
        const AlbumEntry entry = AlbumEntry::fromKey(albumKey);
        // The artist may be missing, but an album without a name is no action.
        if (!filled(entry.name))
            return std::nullopt;
        return TileAction::playAlbum(entry.name, entry.artist);
    }
    case ActionKind::nowPlaying:
        return TileAction::nowPlaying();
    case ActionKind::system:
        return TileAction::systemAction(systemAction);
    case ActionKind::bluetooth:
        if (!filled(bluetoothAddress))
            return std::nullopt;
        return TileAction::connectBluetooth(bluetoothAddress, bluetoothName);
    case ActionKind::audioOutput:
        // Only the UID is required; the name goes along for display.
        return filled(outputUID) ? std::optional(TileAction::audioOutput(outputUID, outputName)) : std::nullopt;
    case ActionKind::snippet:
        return filled(snippetText) ? std::optional(TileAction::snippet(snippetText)) : std::nullopt;
    case ActionKind::shortcut:
        return filled(shortcutName) ? std::optional(TileAction::runShortcut(shortcutName)) : std::nullopt;
    case ActionKind::script:
        if (!filled(scriptSource))
            return std::nullopt;
        return TileAction::runScript(scriptSource, scriptIsAppleScript);
    case ActionKind::scene:
        return sceneSteps.isEmpty() ? std::nullopt : std::optional(TileAction::sequence(sceneSteps));
    case ActionKind::folder:
        // An empty folder is a valid action, unlike an empty scene.
        return TileAction::folder(folderTiles);
    }
    return std::nullopt;
}

// An icon kind that lacks its symbol, image or glyph falls back to the automatic icon, so an
// unfinished choice never blocks a save.
TileIcon EditorState::builtIcon() const
{
    switch (iconKind) {
    case IconKind::auto_:
        break;
    case IconKind::symbol:
        if (filled(symbolName))
            return TileIcon::symbol(symbolName, DeckColor::hexString(symbolColor));
        break;
    case IconKind::custom:
        if (customIconFileName)
            return TileIcon::custom(*customIconFileName);
        break;
    case IconKind::builder:
        if (filled(builderIconName))
            return TileIcon::builder(DeckColor::hexString(builderColor), builderIconName);
        break;
    }
    return TileIcon::automatic();
}

// Finds the target first, then builds the tile, then checks whether the deck takes it, and last
// whether the user must be asked. An outcome is set only when something stands in the way;
// otherwise the default one is returned with the target and tile filled in.
SaveDecision EditorState::decideSave(const Pages& pages, int capacity, bool folderConfirmed) const
{
    SaveDecision decision;
    // An existing tile is followed to wherever it is now, even into or out of a folder. The opened
    // address is not used for it.
    if (tileID) {
        const std::optional<TileAddress> found = FolderOps::address(*tileID, pages);
        if (!found) {
            decision.outcome = SaveDecision::Outcome::tileGone;
            return decision;
        }
        decision.target = *found;
    } else if (!address.child) {
        // With no known tile at the top level, the position itself is the target.
        decision.target = address;
    } else {
        const std::optional<TileAddress> folderAt = folderID ? FolderOps::address(*folderID, pages) : std::nullopt;
        // The folder must still exist, sit at the top level and be a folder; otherwise there is no
        // place for the new child.
        if (!folderAt || folderAt->child || !tileAt(pages, *folderAt).isFolder()) {
            decision.outcome = SaveDecision::Outcome::folderChanged;
            return decision;
        }
        const Tile folder = tileAt(pages, *folderAt);
        // A new child goes after the current last one, whatever index was opened: a folder holding
        // 3 tiles gives child index 3.
        decision.target = TileAddress{folderAt->page, folderAt->index, int(folder.action->tiles.size())};
    }

    // Starts from the tile stored now rather than the one seen on opening, so whatever the editor
    // does not change is carried over.
    Tile tile = tileAt(pages, decision.target);
    const std::optional<TileAction> built = builtAction();
    tile.label = label;
    // Read before the action is replaced below, since afterwards the tile no longer shows what it
    // held.
    const bool storedIsFolder = tile.isFolder();
    const int children = storedIsFolder ? int(tile.action->tiles.size()) : 0;
    // When the tile was a folder and stays one, its stored action is left alone, so children added
    // or removed while the editor was open are not overwritten by the older copy.
    if (!built)
        tile.action.reset();
    else if (!(built->isFolder() && storedIsFolder))
        tile.action = built;
    tile.icon = builtIcon();
    decision.tile = tile;

    // Comes before the question, so the user is not asked to confirm a change that could not be
    // stored.
    if (!deckTakes(pages, tile, decision.target, capacity)) {
        decision.outcome =
            decision.target.child ? SaveDecision::Outcome::folderChanged : SaveDecision::Outcome::tileGone;
        return decision;
    }
    // Asks only when children would be lost. A folder of 3 tiles turned into a URL returns
    // askFolder with 3; calling again with folderConfirmed set lets the same change through. An
    // empty folder changes without a question.
    if (storedIsFolder && children > 0 && kind != ActionKind::folder && !folderConfirmed) {
        decision.outcome = SaveDecision::Outcome::askFolder;
        decision.folderChildren = children;
    }
    return decision;
}

// The label is always replaced, but the icon only when the preset brings a builder icon; otherwise
// the current icon choice stays.
void EditorState::applyPreset(const TilePreset& preset)
{
    takeAction(preset.action);
    label = preset.label;
    if (preset.icon.kind == TileIcon::Kind::builder) {
        iconKind = IconKind::builder;
        builderColor = DeckColor::fromHex(preset.icon.bgHex).value_or(systemBlue());
        builderIconName = preset.icon.iconName;
    }
}

void EditorState::beginStepEditing(std::optional<int> index)
{
    // A fresh ID tells one request from the next, even when the same step is opened twice. Without
    // an index the finished step is appended.
    editingStep = SceneStepEditing{QUuid::createUuid(), index};
}

// A new step and an index that no longer exists both give nullopt, so the sheet starts blank.
std::optional<TileAction> EditorState::stepSheetInitial() const
{
    if (!editingStep || !editingStep->index)
        return std::nullopt;
    const int index = *editingStep->index;
    if (index < 0 || index >= sceneSteps.size())
        return std::nullopt;
    return sceneSteps.at(index);
}

void EditorState::finishStep(const TileAction& action)
{
    const std::optional<int> index = editingStep ? editingStep->index : std::nullopt;
    // Replaces the step at the index while it still exists. If the list has become shorter than
    // that, the action is appended rather than lost.
    if (index && *index >= 0 && *index < sceneSteps.size())
        sceneSteps[*index] = action;
    else
        sceneSteps.append(action);
    editingStep.reset();
}

QList<AlbumEntry> EditorState::albumMatches() const
{
    const QString query = TileText::trimSpacesAndTabs(albumSearch);
    // Searching for nothing, or only spaces and tabs, lists nothing instead of the whole library.
    if (query.isEmpty())
        return {};
    const QLocale locale;
    const QString lowerQuery = locale.toLower(query);
    QList<AlbumEntry> remaining;
    for (const AlbumEntry& album : albums)
        if (album.name.contains(query, Qt::CaseInsensitive) || album.artist.contains(query, Qt::CaseInsensitive))
            remaining.append(album);
    const QCollator collator = localeCollator();
    // Albums whose name starts with the query come first, then the rest, each group in name order.
    // For "blu", "Blue Hour" precedes "A Blue Sky", and an album found only by its artist falls in
    // the second group. Being stable, the sort leaves equal names in library order.
    std::stable_sort(remaining.begin(), remaining.end(), [&](const AlbumEntry& a, const AlbumEntry& b) {
        const bool aPrefix = locale.toLower(a.name).startsWith(lowerQuery);
        const bool bPrefix = locale.toLower(b.name).startsWith(lowerQuery);
        if (aPrefix != bPrefix)
            return aPrefix;
        return collator.compare(a.name, b.name) < 0;
    });
    // Cut after sorting, so the best matches are the ones that remain.
    if (remaining.size() > maxAlbumMatches)
        remaining.resize(maxAlbumMatches);
    return remaining;
}

void EditorState::chooseBluetooth(const QString& newAddress)
{
    if (newAddress == bluetoothAddress)
        return;
    // The name is stored beside the address so that bluetoothItems() can still show the device
    // when it is not among the loaded ones.
    bluetoothAddress = newAddress;
    for (const BluetoothConnector::Device& device : pairedDevices)
        if (device.address == newAddress) {
            bluetoothName = device.name;
            break;
        }
}

// Choosing the current device again changes nothing, so its stored name is kept. For another one
// the name is taken from the loaded list.
void EditorState::chooseOutput(const QString& uid)
{
    if (uid == outputUID)
        return;
    outputUID = uid;
    for (const AudioOutput::Device& device : outputDevices)
        if (device.uid == uid) {
            outputName = device.name;
            break;
        }
}

void EditorState::loadPlaylists()
{
    // The answer can arrive after the editor has closed or been deleted; the guard drops it then.
    // Albums and shortcuts load the same way.
    QPointer<EditorState> guard(this);
    MusicBridge::fetchPlaylists([guard](QStringList names) {
        if (guard && !guard->isClosed())
            guard->receivePlaylists(names);
    });
}

void EditorState::loadAlbums()
{
    QPointer<EditorState> guard(this);
    MusicBridge::fetchAlbums([guard](QList<AlbumEntry> list) {
        if (guard && !guard->isClosed())
            guard->receiveAlbums(list);
    });
}

void EditorState::loadShortcuts()
{
    QPointer<EditorState> guard(this);
    ShortcutsBridge::fetchShortcuts([guard](QStringList names) {
        if (guard && !guard->isClosed())
            guard->receiveShortcuts(names);
    });
}

void EditorState::loadPairedDevices()
{
    // The bus round trip blocks: never on the main thread.
    loadInBackground(
        this, [] { return BluetoothConnector::pairedDevices(); },
        [](EditorState* state, const QList<BluetoothConnector::Device>& devices) {
            state->receivePairedDevices(devices);
        });
}

// Takes the same route as the paired devices: the query runs on the pool and the answer returns to
// the main thread.
void EditorState::loadOutputDevices()
{
    loadInBackground(
        this, [] { return AudioOutput::outputDevices(); },
        [](EditorState* state, const QList<AudioOutput::Device>& devices) { state->receiveOutputDevices(devices); });
}

void EditorState::receivePlaylists(const QStringList& names)
{
    playlists = names;
    // The first playlist is preselected only when none is stored. A stored name missing from the
    // list is kept, and the picker shows it as an extra entry.
    if (playlistName.isEmpty() && !names.isEmpty())
        playlistName = names.first();
    emit playlistsChanged();
}

void EditorState::receiveAlbums(const QList<AlbumEntry>& list)
{
    albums = list;
    // Tells an empty library from one that is still loading, which albumHint() words differently.
    albumsAnswered = true;
    emit albumsChanged();
}

void EditorState::receiveShortcuts(const QStringList& names)
{
    shortcuts = names;
    // Preselects the first shortcut under the same condition as for playlists.
    if (shortcutName.isEmpty() && !names.isEmpty())
        shortcutName = names.first();
    emit shortcutsChanged();
}

void EditorState::receivePairedDevices(const QList<BluetoothConnector::Device>& devices)
{
    // Nothing is preselected for devices; the picker shows its placeholder until one is chosen.
    pairedDevices = devices;
    emit pairedDevicesChanged();
}

void EditorState::receiveOutputDevices(const QList<AudioOutput::Device>& devices)
{
    outputDevices = devices;
    emit outputDevicesChanged();
}

// Makes sure the stored value has an entry, so the picker can show it before the list loads or
// when it is missing there. With A and C loaded, a stored B gives B, A, C; a stored A gives A, C;
// an empty value puts the placeholder, which has an empty value, first.
QList<PickerItem> EditorState::pickerItems(const QString& stored, const QList<PickerItem>& loaded,
                                           const QString& placeholder, const QString& missingTitle)
{
    QList<PickerItem> out;
    if (stored.isEmpty())
        out.append({placeholder, QString()});
    else if (std::none_of(loaded.begin(), loaded.end(), [&](const PickerItem& item) { return item.value == stored; }))
        out.append({missingTitle, stored});
    out.append(loaded);
    return out;
}

namespace {
// Playlists and shortcuts are identified by name, so title and value are the same.
QList<PickerItem> nameItems(const QStringList& names)
{
    QList<PickerItem> out;
    for (const QString& name : names)
        out.append({name, name});
    return out;
}
}  // namespace

QList<PickerItem> EditorState::playlistItems() const
{
    return pickerItems(playlistName, nameItems(playlists), QStringLiteral("Choose a playlist"), playlistName);
}

QList<PickerItem> EditorState::shortcutItems() const
{
    return pickerItems(shortcutName, nameItems(shortcuts), QStringLiteral("Choose a shortcut"), shortcutName);
}

// Entries show the name but carry the address. A stored device missing from the list appears under
// its saved name, or its address if it has none.
QList<PickerItem> EditorState::bluetoothItems() const
{
    QList<PickerItem> loaded;
    for (const BluetoothConnector::Device& device : pairedDevices)
        loaded.append({device.name, device.address});
    return pickerItems(bluetoothAddress, loaded, QStringLiteral("Choose a device"),
                       bluetoothName.isEmpty() ? bluetoothAddress : bluetoothName);
}

// Works like the Bluetooth list, but a missing output without a saved name is shown as
// "Unavailable" instead of its UID.
QList<PickerItem> EditorState::outputItems() const
{
    QList<PickerItem> loaded;
    for (const AudioOutput::Device& device : outputDevices)
        loaded.append({device.name, device.uid});
    return pickerItems(outputUID, loaded, QStringLiteral("Choose a device"),
                       outputName.isEmpty() ? QStringLiteral("Unavailable") : outputName);
}

// Zero and negative counts both read as empty; one tile has its own singular text.
QString EditorState::folderText(int childCount)
{
    if (childCount <= 0)
        return QStringLiteral("Empty for now. Drop tiles on it in Edit Layout.");
    if (childCount == 1)
        return QStringLiteral("Holds 1 tile. Drop more on it in Edit Layout.");
    return QStringLiteral("Holds %1 tiles. Drop more on it in Edit Layout.").arg(childCount);
}

QString EditorState::albumHint() const
{
    // An empty library is settled first, so a search typed while albums load reports the loading
    // rather than a lack of matches.
    if (albums.isEmpty())
        return albumsAnswered ? QStringLiteral("No albums in your library.")
                              : QStringLiteral("Loading your album library…");
    if (albumSearch.isEmpty() || !albumMatches().isEmpty())
        return {};
    return QStringLiteral("No albums match “") + albumSearch + QStringLiteral("”");
}

// Positions count from 0 in the address and from 1 in the text. Page 0 named "Work" with index 2
// gives "Page 1 · Work · Tile 3". The first child of a folder "Tools" there gives "Page 1 · Work ·
// Tools · Tile 1", with the folder's name in place of its own position.
QString EditorState::title(const TileAddress& address, const PageNames& names, const Tile& slotTile)
{
    QStringList parts{QStringLiteral("Page %1").arg(address.page + 1)};
    // A page without a name, or beyond the end of the names, is shown by number alone.
    if (address.page >= 0 && address.page < names.size() && names.at(address.page))
        parts.append(*names.at(address.page));
    if (!address.child) {
        parts.append(QStringLiteral("Tile %1").arg(address.index + 1));
    } else {
        // `slotTile` is the top-level tile, here the folder. Without a label it goes by its
        // action's default label, and without an action by "Add".
        QString folderName = slotTile.label;
        if (folderName.isEmpty())
            folderName = slotTile.action ? slotTile.action->defaultLabel() : QStringLiteral("Add");
        parts.append(folderName);
        parts.append(QStringLiteral("Tile %1").arg(*address.child + 1));
    }
    return parts.join(QStringLiteral(" · "));
}
