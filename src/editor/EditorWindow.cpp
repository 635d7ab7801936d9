/*
 * Builds and runs the form window for editing one tile: fixed widgets are made once in buildForm,
 * and the rows that depend on the action kind or icon style are torn down and rebuilt when that
 * choice changes. The widgets hold no data of their own; user input goes into the EditorState, and
 * edited() then refreshes the placeholder and previews from it. Loader answers and dialogs feed
 * the same state. The deck is written only in save(), after decideSave has checked the current
 * pages, and the state is closed before the window hides so that late answers change nothing.
 */
#include "editor/EditorWindow.h"

#include "deck/DeckColor.h"
#include "deck/IconResolver.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "deck/TileActivation.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorPreviews.h"
#include "editor/SceneStepList.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/TitledWindows.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Out of the window at once, deleted later: it may be the sender of the signal being handled.
void discard(QWidget* widget)
{
    // Hiding first takes the widget off the screen, and dropping its parent keeps findChild from
    // finding it. A rebuilt row can therefore reuse the same object name while the old widget
    // still waits for the event loop to delete it.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Takes the rows from `from` on out of the form. The widgets go later: one of them may be
// the sender of the signal that asked for the rebuild.
void clearRows(QFormLayout* form, int from)
{
    // Works from the last row upward, so the indexes of the rows still to go do not shift. With
    // `from` 2 and five rows it takes rows 4, 3 and 2 and leaves 0 and 1.
    while (form->rowCount() > from) {
        const QFormLayout::TakeRowResult row = form->takeRow(form->rowCount() - 1);
        for (QLayoutItem* item : {row.labelItem, row.fieldItem}) {
            // A row that spans the form has no label item, and a row added with an empty label
            // text has none either.
            if (!item)
                continue;
            if (QWidget* widget = item->widget())
                discard(widget);
            // takeRow hands the layout items to the caller, so they are freed here. Deleting an
            // item does not delete its widget, which is why the widget goes through discard
            // separately.
            delete item;
        }
    }
}

// A horizontal row of widgets, centre-aligned, `spacing` points apart, left-packed.
QWidget* hrow(QWidget* parent, const QList<QWidget*>& items, int spacing)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Adding a widget to the layout makes it a child of the row, whatever parent it was created
    // with. Discarding the row later therefore takes all its items along.
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// Refills a picker from scratch and selects the entry whose value equals `selected`. Signals are
// blocked meanwhile, so neither the clearing nor the new selection is reported as a change.
void fillPicker(QComboBox* picker, const QList<PickerItem>& items, const QString& selected)
{
    const QSignalBlocker blocker(picker);
    picker->clear();
    for (const PickerItem& item : items)
        picker->addItem(item.title, item.value);
    // findData returns -1 when no item carries the value, and the selection then falls to the
    // first item. With an empty list, index 0 does not exist and the picker simply shows nothing.
    picker->setCurrentIndex(std::max(0, picker->findData(selected)));
}

// One line, cut in the middle when wider than `width`; the whole text as its tooltip.
QLabel* elidedLabel(const QString& text, int width, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Measured with the label's own font before the text is set. The tooltip is added only if
    // something was cut, so a short name has none.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
    label->setText(shown);
    if (shown != text)
        label->setToolTip(text);
    return label;
}

// The last part of a path for display. Trailing slashes go first, because fileName is empty for a
// path that ends in one: "/Applications/Mail.app/" becomes "/Applications/Mail.app" and gives
// "Mail.app". The loop keeps at least one character, so "/" stays and is returned itself.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString name = QFileInfo(trimmed).fileName();
    return name.isEmpty() ? trimmed : name;
}

// A multi-line field with its text already in place. Callers connect textChanged afterwards, so
// the initial text is not reported back as an edit. Tab types a tab character here and does not
// move the focus.
QPlainTextEdit* textEditor(const QString& text, bool monospaced, QWidget* parent)
{
    auto* editor = new QPlainTextEdit(text, parent);
    editor->setMinimumHeight(100);
    editor->setTabChangesFocus(false);
    if (monospaced)
        editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return editor;
}

}  // namespace

// The state is created first, as a child of the window, because buildForm reads it for every
// widget. Closing the window does not delete it; whoever holds the window decides when it goes.
EditorWindow::EditorWindow(const TileAddress& address, QWidget* parent)
    : QWidget(parent), state_(new EditorState(address, this))
{
    platform::makeTitledClosable(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(width, height);
    buildForm();
}

// The state is a child object and outlives this body until the QObject base deletes it. Closing it
// here makes answers that arrive in between change nothing.
EditorWindow::~EditorWindow()
{
    state_->close();
}

// Creates the parts that stay for the window's lifetime: the two group boxes with their fixed
// rows, the divider and the buttons. The variable rows are left to stateReplaced at the end, which
// needs all the pickers, forms and row counts set here.
void EditorWindow::buildForm()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(14);

    auto* action = new QGroupBox(QStringLiteral("Action"), content);
    actionForm_ = new QFormLayout(action);
    actionForm_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* library = new QPushButton(QStringLiteral("Browse Tile Library…"), action);
    library->setObjectName(QStringLiteral("libraryButton"));
    connect(library, &QPushButton::clicked, this, [this] {
        // The library answers through a callback that may come after the window is gone, so it
        // holds a guarded pointer instead of a bare `this`.
        QPointer<EditorWindow> self(this);
        EditorDialogs::current().presentLibrary(this, [self](const TilePreset& preset) {
            if (!self)
                return;
            self->state_->applyPreset(preset);
            self->stateReplaced();
        });
    });
    actionForm_->addRow(QStringLiteral("Start from"), hrow(action, {library}, 8));
    typePicker_ = new QComboBox(action);
    typePicker_->setObjectName(QStringLiteral("typePicker"));
    for (ActionKind kind : state_->kinds())
        typePicker_->addItem(ActionKinds::title(kind), int(kind));
    typePicker_->setCurrentIndex(typePicker_->findData(int(state_->kind)));
    // activated is sent only for a choice by the user. The setCurrentIndex calls elsewhere
    // therefore do not come back here and start a second rebuild.
    connect(typePicker_, &QComboBox::activated, this, [this](int index) {
        const auto kind = ActionKind(typePicker_->itemData(index).toInt());
        // Picking the current kind again keeps the rows as they are, with their focus and cursor,
        // and starts no new loading.
        if (kind == state_->kind)
            return;
        state_->kind = kind;
        rebuildActionRows();
        edited();
    });
    actionForm_->addRow(QStringLiteral("Type"), typePicker_);
    // Counts the rows above the variable part, here "Start from" and "Type", so 2.
    // rebuildActionRows removes everything from that index on; a new fixed row has to be added
    // before this line or it vanishes at the first rebuild.
    actionFixedRows_ = actionForm_->rowCount();
    sections->addWidget(action);

    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), content);
    appearanceForm_ = new QFormLayout(appearance);
    appearanceForm_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    labelField_ = new QLineEdit(state_->label, appearance);
    labelField_->setObjectName(QStringLiteral("labelField"));
    // textEdited reports typing only, so setText in stateReplaced does not write back. The
    // previews do not read the label, so edited() is not needed.
    connect(labelField_, &QLineEdit::textEdited, this, [this](const QString& text) { state_->label = text; });
    appearanceForm_->addRow(QStringLiteral("Label"), labelField_);
    imageRow_ = new QWidget(appearance);
    auto* imageLayout = new QHBoxLayout(imageRow_);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->setSpacing(8);
    appearanceForm_->addRow(QStringLiteral("Image"), imageRow_);
    auto* refresh = new QPushButton(QStringLiteral("Refresh Image"), appearance);
    refresh->setObjectName(QStringLiteral("refreshImageButton"));
    refresh->setToolTip(QStringLiteral("Reload this icon from disk if you've changed the source file or the app's icon."));
    connect(refresh, &QPushButton::clicked, this, &EditorWindow::refreshImage);
    appearanceForm_->addRow(QString(), hrow(appearance, {refresh}, 8));
    iconStylePicker_ = new QComboBox(appearance);
    iconStylePicker_->setObjectName(QStringLiteral("iconStylePicker"));
    for (IconKind kind : IconKinds::all())
        iconStylePicker_->addItem(IconKinds::title(kind), int(kind));
    connect(iconStylePicker_, &QComboBox::activated, this, [this](int index) {
        const auto kind = IconKind(iconStylePicker_->itemData(index).toInt());
        if (kind == state_->iconKind)
            return;
        state_->iconKind = kind;
        // The image row depends on the style too: its thumbnail and the "Use Automatic" button
        // appear only for a custom image.
        rebuildImageRow();
        rebuildIconRows();
    });
    appearanceForm_->addRow(QStringLiteral("Icon Style"), iconStylePicker_);
    // The same boundary for the second form: Label, Image, the refresh button and Icon Style give
    // 4, and rebuildIconRows clears from row 4 on.
    appearanceFixedRows_ = appearanceForm_->rowCount();
    sections->addWidget(appearance);
    sections->addStretch(1);
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &EditorWindow::cancel);
    buttons->addWidget(cancelButton);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    // A default button answers Return by itself only inside a QDialog. This window is a plain
    // QWidget, so Return reaches save() through keyPressEvent.
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &EditorWindow::save);
    buttons->addWidget(saveButton);
    stack->addLayout(buttons);

    stateReplaced();
}

// Brings every widget in line with the state after the state was changed as a whole, at opening or
// by a preset. The pickers are set by hand because nothing else follows the state. rebuildIconRows
// comes last and ends with edited(), so placeholder and previews are right without a further call.
void EditorWindow::stateReplaced()
{
    // A kind that the picker does not offer gives -1 from findData and would leave the picker
    // blank; the first entry is shown instead, while the state keeps its kind.
    typePicker_->setCurrentIndex(std::max(0, typePicker_->findData(int(state_->kind))));
    labelField_->setText(state_->label);
    iconStylePicker_->setCurrentIndex(iconStylePicker_->findData(int(state_->iconKind)));
    rebuildActionRows();
    rebuildImageRow();
    rebuildIconRows();
}

// Everything that follows the fields as they are typed: the label's placeholder and the previews.
void EditorWindow::edited()
{
    const std::optional<TileAction> built = state_->builtAction();
    labelField_->setPlaceholderText(built ? built->defaultLabel() : QStringLiteral("Label"));
    // The preview pointers are set only while the rows of their icon style exist; rebuildIconRows
    // resets them to null before it adds rows. The null checks let edited() run under any style,
    // also while the action rows are being built.
    if (builderPreview_)
        builderPreview_->setLook(DeckColor::hexString(state_->builderColor), state_->builderIconName);
    if (symbolPreview_) {
        const QString name = state_->symbolName.isEmpty() ? QStringLiteral("questionmark") : state_->symbolName;
        symbolPreview_->setLook(name, state_->symbolColor);
    }
    if (symbolRow_) {
        // Looks the two widgets up by type, which works because hrow made them children of the
        // row. The row must keep exactly one SymbolPreview and one button, or the lookup may pick
        // the wrong one.
        auto* small = symbolRow_->findChild<SymbolPreview*>();
        auto* button = symbolRow_->findChild<QPushButton*>();
        small->setLook(state_->symbolName, palette().color(QPalette::WindowText));
        small->setVisible(!state_->symbolName.isEmpty());
        button->setText(state_->symbolName.isEmpty() ? QStringLiteral("Choose Symbol…")
                                                     : QStringLiteral("Change Symbol…"));
    }
}

// Replaces the rows below the type picker with those of the current kind, filled from the state.
// It does not refresh the previews itself, so callers follow it with edited(), directly or through
// rebuildIconRows. Values typed for another kind stay in the state and come back when that kind is
// chosen again.
void EditorWindow::rebuildActionRows()
{
    clearRows(actionForm_, actionFixedRows_);
    // The album list is about to be discarded with its row. Null tells refreshAlbumList that there
    // is nothing to fill, until addAlbumRows sets both pointers again.
    albumList_ = nullptr;
    albumListLayout_ = nullptr;
    QWidget* host = actionForm_->parentWidget();
    auto addText = [&](QLabel* label) {
        label->setObjectName(QStringLiteral("kindText"));
        actionForm_->addRow(label);
    };
    // Adds a single-line field tied to one text member of the state, named by a pointer to member.
    // The lambda keeps `field` by value, since this function's arguments are gone by the time
    // someone types.
    auto addLine = [&](const QString& title, QString EditorState::*field, const QString& name) {
        auto* line = new QLineEdit(state_->*field, host);
        line->setObjectName(name);
        connect(line, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            state_->*field = text;
            edited();
        });
        actionForm_->addRow(title, line);
    };

    switch (state_->kind) {
    case ActionKind::empty:
        addText(EditorText::secondary(QStringLiteral("This tile does nothing yet."), host));
        break;
    case ActionKind::app:
        addPathRow(QStringLiteral("App"), &EditorState::appPath, true);
        break;
    case ActionKind::file:
        addPathRow(QStringLiteral("File or Folder"), &EditorState::filePath, false);
        break;
    case ActionKind::url:
        addLine(QStringLiteral("URL"), &EditorState::urlString, QStringLiteral("urlField"));
        break;
    case ActionKind::playlist:
        addNamePicker(QStringLiteral("Playlist"), true);
        break;
    case ActionKind::album:
        addAlbumRows();
        break;
    case ActionKind::nowPlaying:
        addText(EditorText::secondary(
            QStringLiteral("Shows the current Music artwork. Click plays or pauses; right-click skips tracks."), host));
        break;
    case ActionKind::system: {
        auto* picker = new QComboBox(host);
        picker->setObjectName(QStringLiteral("systemPicker"));
        for (SystemAction action : SystemActions::allCases())
            picker->addItem(SystemActions::title(action), int(action));
        picker->setCurrentIndex(picker->findData(int(state_->systemAction)));
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            state_->systemAction = SystemAction(picker->itemData(index).toInt());
            edited();
        });
        actionForm_->addRow(QStringLiteral("Action"), picker);
        break;
    }
    case ActionKind::bluetooth:
        addDevicePicker(QStringLiteral("Device"), true);
        addText(EditorText::caption(QStringLiteral("Tap the tile to connect the device, tap again to disconnect. "
                                                   "Great for waking a Bluetooth speaker."),
                                    host));
        break;
    case ActionKind::audioOutput:
        addDevicePicker(QStringLiteral("Output"), false);
        addText(EditorText::caption(
            QStringLiteral("Sends the computer's audio to this device. The tile lights while it's the one in use."), host));
        break;
    case ActionKind::snippet: {
        auto* editor = textEditor(state_->snippetText, false, host);
        editor->setObjectName(QStringLiteral("snippetEditor"));
        // Connected after the editor has its text, so the signal stands for a change made later.
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
            state_->snippetText = editor->toPlainText();
            edited();
        });
        actionForm_->addRow(editor);
        addText(EditorText::caption(QStringLiteral("Pressing the tile puts this text on the clipboard, ready to paste."),
                                    host));
        break;
    }
    case ActionKind::shortcut:
        addNamePicker(QStringLiteral("Shortcut"), false);
        break;
    case ActionKind::script:
        addScriptRows();
        break;
    case ActionKind::scene:
        addSceneRows();
        break;
    case ActionKind::folder:
        addText(EditorText::secondary(EditorState::folderText(int(state_->folderTiles.size())), host));
        break;
    }
    // Needed after each rebuild, because the new labels may be wider or narrower than those that
    // left.
    alignLabelColumns();
}

// The two sections' fields start at one x: the label column is as wide as the widest label
// of either.
void EditorWindow::alignLabelColumns()
{
    QList<QWidget*> labels;
    for (QFormLayout* form : {actionForm_, appearanceForm_}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // Rows that span the form and rows without a label have no item in the label role and
            // do not count for the width.
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                labels.append(item->widget());
        }
    }
    int widest = 0;
    for (QWidget* label : labels) {
        // Clears the minimum left by the previous pass before measuring, so the column can shrink
        // again once a long label is gone. With labels 40 and 95 wide both get 95; if the second
        // leaves, the next pass gives 40.
        label->setMinimumWidth(0);
        widest = std::max(widest, label->sizeHint().width());
    }
    for (QWidget* label : labels)
        label->setMinimumWidth(widest);
}

// One row for a stored path, shared by the app and the file kind. `field` says where the path
// lives and `application` which dialog opens. The text shows only the last path component, while
// the state keeps the whole path.
void EditorWindow::addPathRow(const QString& title, QString EditorState::*field, bool application)
{
    QWidget* host = actionForm_->parentWidget();
    auto* text = new QLabel(host);
    text->setObjectName(QStringLiteral("pathText"));
    auto show = [this, text, field] {
        const QString& path = state_->*field;
        if (path.isEmpty()) {
            text->setText(QStringLiteral("None chosen"));
            EditorText::makeSecondary(text);
        } else {
            text->setText(lastComponent(path));
            // Puts the window's normal colours back, since the label may still have the secondary
            // look from when no path was chosen.
            text->setPalette(palette());
        }
    };
    show();
    auto* choose = new QPushButton(QStringLiteral("Choose…"), host);
    choose->setObjectName(QStringLiteral("chooseButton"));
    connect(choose, &QPushButton::clicked, this, [this, field, application, show] {
        QPointer<EditorWindow> self(this);
        const std::optional<QString> chosen =
            application ? EditorDialogs::current().chooseApp(this) : EditorDialogs::current().chooseFile(this);
        // A cancelled dialog gives no value and leaves the stored path alone. The window itself
        // may have been deleted while the dialog was up, so that is checked before any member is
        // touched.
        if (!self || !chosen)
            return;
        state_->*field = *chosen;
        show();
        edited();
    });
    actionForm_->addRow(title, hrow(host, {text, choose}, 8));
}

// A picker for playlists or shortcuts, whose names arrive later. It is filled at once from what
// the state has, then again with each answer, and selects the stored name each time. Loading
// starts last, after the connection, so an answer that comes at once is not missed.
void EditorWindow::addNamePicker(const QString& title, bool playlist)
{
    QWidget* host = actionForm_->parentWidget();
    auto* picker = new QComboBox(host);
    picker->setObjectName(playlist ? QStringLiteral("playlistPicker") : QStringLiteral("shortcutPicker"));
    auto fill = [this, picker, playlist] {
        if (playlist)
            fillPicker(picker, state_->playlistItems(), state_->playlistName);
        else
            fillPicker(picker, state_->shortcutItems(), state_->shortcutName);
        edited();
    };
    fill();
    // The picker is the context object, so the connection ends when the picker is deleted and a
    // later answer does not reach a removed row.
    connect(state_, playlist ? &EditorState::playlistsChanged : &EditorState::shortcutsChanged, picker, fill);
    connect(picker, &QComboBox::activated, this, [this, picker, playlist, fill](int index) {
        const QString value = picker->itemData(index).toString();
        (playlist ? state_->playlistName : state_->shortcutName) = value;
        // Refilled after a choice because the extra first item depends on the stored value. With
        // nothing stored the list is placeholder, A, B; after A is chosen it is A, B with A
        // selected.
        fill();
    });
    actionForm_->addRow(title, picker);
    if (playlist)
        state_->loadPlaylists();
    else
        state_->loadShortcuts();
}

// Works like addNamePicker, but goes through chooseBluetooth or chooseOutput, because a device is
// stored as an identifier plus a name. Filling does not call edited(); only a choice does, since a
// new list alone changes no stored value.
void EditorWindow::addDevicePicker(const QString& title, bool bluetooth)
{
    QWidget* host = actionForm_->parentWidget();
    auto* picker = new QComboBox(host);
    picker->setObjectName(QStringLiteral("devicePicker"));
    auto fill = [this, picker, bluetooth] {
        if (bluetooth)
            fillPicker(picker, state_->bluetoothItems(), state_->bluetoothAddress);
        else
            fillPicker(picker, state_->outputItems(), state_->outputUID);
    };
    fill();
    connect(state_, bluetooth ? &EditorState::pairedDevicesChanged : &EditorState::outputDevicesChanged, picker, fill);
    // Only the user's choice copies a name; filling the list never does.
    connect(picker, &QComboBox::activated, this, [this, picker, bluetooth, fill](int index) {
        const QString value = picker->itemData(index).toString();
        if (bluetooth)
            state_->chooseBluetooth(value);
        else
            state_->chooseOutput(value);
        fill();
        edited();
    });
    actionForm_->addRow(title, picker);
    if (bluetooth)
        state_->loadPairedDevices();
    else
        state_->loadOutputDevices();
}

void EditorWindow::addAlbumRows()
{
    QWidget* host = actionForm_->parentWidget();
    if (!state_->albumKey.isEmpty()) {
        // Name and artist come from the stored key and not from the loaded albums, so the
        // selection is shown even before the library has answered or when it lacks the album.
        const AlbumEntry chosen = AlbumEntry::fromKey(state_->albumKey);
        auto* name = elidedLabel(chosen.name, 230, host);
        name->setObjectName(QStringLiteral("selectedAlbum"));
        QList<QWidget*> items{name};
        if (!chosen.artist.isEmpty()) {
            auto* artist = EditorText::secondary(chosen.artist, host);
            artist->setWordWrap(false);
            items.append(artist);
        }
        actionForm_->addRow(QStringLiteral("Selected"), hrow(host, items, 6));
    }
    auto* search = new QLineEdit(state_->albumSearch, host);
    search->setObjectName(QStringLiteral("albumField"));
    search->setPlaceholderText(QStringLiteral("Search your library…"));
    connect(search, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_->albumSearch = text;
        refreshAlbumList();
    });
    actionForm_->addRow(QStringLiteral("Album"), search);
    albumList_ = new QWidget(host);
    albumList_->setObjectName(QStringLiteral("albumList"));
    albumListLayout_ = new QVBoxLayout(albumList_);
    albumListLayout_->setContentsMargins(0, 0, 0, 0);
    albumListLayout_->setSpacing(2);
    actionForm_->addRow(albumList_);
    // Bound to the list widget, so the connection goes with it when the rows are rebuilt and
    // repeated visits to this kind do not pile up refreshes.
    connect(state_, &EditorState::albumsChanged, albumList_, [this] { refreshAlbumList(); });
    // Fills the list from what is already known, or shows the hint, before the request goes out;
    // the answer then refreshes it through albumsChanged.
    refreshAlbumList();
    state_->loadAlbums();
}

// Rebuilds only the hint and the result rows beneath the search field. The field stays untouched,
// so typing keeps its focus and cursor while the matches change with each letter.
void EditorWindow::refreshAlbumList()
{
    if (!albumList_)
        return;
    while (QLayoutItem* item = albumListLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            discard(widget);
        delete item;
    }
    const QString hint = state_->albumHint();
    if (!hint.isEmpty()) {
        // With no albums at all, the hint is about loading or an empty library and is set as a
        // caption; otherwise it is about a search without a match.
        QLabel* line = state_->albums.isEmpty() ? EditorText::caption(hint, albumList_)
                                                : EditorText::secondary(hint, albumList_);
        line->setObjectName(QStringLiteral("albumHint"));
        albumListLayout_->addWidget(line);
    }
    // Makes sure the symbol table knows the tick before a row draws it below. The entry is added
    // only if missing, so later refreshes skip this.
    if (!SystemSymbols::glyphName(QStringLiteral("checkmark")))
        SystemSymbols::extend({{QStringLiteral("checkmark"), QStringLiteral("check")}});
    for (const AlbumEntry& album : state_->albumMatches()) {
        auto* row = new QPushButton(albumList_);
        row->setObjectName(QStringLiteral("albumRow"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        line->setSpacing(6);
        auto* name = elidedLabel(album.name, 200, row);
        // The texts and the tick lie on top of the button. Letting mouse events through makes the
        // whole row one click target.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name);
        if (!album.artist.isEmpty()) {
            auto* artist = EditorText::secondary(album.artist, row);
            artist->setWordWrap(false);
            artist->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(artist);
        }
        line->addStretch(1);
        if (album.key() == state_->albumKey) {
            auto* check = new SymbolPreview(13, row);
            check->setObjectName(QStringLiteral("albumCheck"));
            check->setLook(QStringLiteral("checkmark"), palette().color(QPalette::WindowText));
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(check);
        }
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it. This one has neither, so the height is set explicitly.
        row->setMinimumHeight(24);
        const QString key = album.key();
        // Stores the key, empties the search and rebuilds the rows, which adds the "Selected" row.
        // The rebuild discards the very button whose click is being handled, which works because
        // discard only schedules the deletion.
        connect(row, &QPushButton::clicked, this, [this, key] {
            state_->albumKey = key;
            state_->albumSearch.clear();
            rebuildActionRows();
            edited();
        });
        albumListLayout_->addWidget(row);
    }
}

void EditorWindow::addScriptRows()
{
    QWidget* host = actionForm_->parentWidget();
    auto* shell = new QPushButton(QStringLiteral("Shell (zsh)"), host);
    auto* apple = new QPushButton(QStringLiteral("AppleScript"), host);
    shell->setObjectName(QStringLiteral("shellLanguage"));
    apple->setObjectName(QStringLiteral("appleScriptLanguage"));
    // A button group is exclusive by default, so checking one language unchecks the other.
    // buttonClicked comes from user clicks only, so the setChecked below does not count as an
    // edit.
    auto* group = new QButtonGroup(host);
    for (QPushButton* button : {shell, apple}) {
        button->setCheckable(true);
        group->addButton(button);
    }
    (state_->scriptIsAppleScript ? apple : shell)->setChecked(true);
    connect(group, &QButtonGroup::buttonClicked, this, [this, apple](QAbstractButton* button) {
        state_->scriptIsAppleScript = button == apple;
        edited();
    });
    actionForm_->addRow(QStringLiteral("Language"), hrow(host, {shell, apple}, 0));
    auto* editor = textEditor(state_->scriptSource, true, host);
    editor->setObjectName(QStringLiteral("scriptEditor"));
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        state_->scriptSource = editor->toPlainText();
        edited();
    });
    actionForm_->addRow(editor);
}

// The scene's steps with the way into the step sheet.
void EditorWindow::addSceneRows()
{
    // The list works on this window's state by reference and reports through its changed signal,
    // which refreshes the placeholder like any other edit.
    auto* list = new SceneStepList(*state_, actionForm_->parentWidget());
    connect(list, &SceneStepList::changed, this, &EditorWindow::edited);
    actionForm_->addRow(list);
}

// Empties the image row and fills it again for the current style; the row widget and its layout
// stay. The cast relies on buildForm having given the row a QHBoxLayout. The trailing stretch is
// an item without a widget, so it is only deleted.
void EditorWindow::rebuildImageRow()
{
    auto* layout = static_cast<QHBoxLayout*>(imageRow_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            discard(widget);
        delete item;
    }
    if (state_->iconKind == IconKind::custom && state_->customIconFileName) {
        const QImage picture = IconResolver::customImage(*state_->customIconFileName);
        // A file that cannot be loaded gives a null image; the row then has no thumbnail but still
        // offers both buttons.
        if (!picture.isNull()) {
            auto* preview = new PicturePreview(picture, 24, 5, imageRow_);
            preview->setObjectName(QStringLiteral("imagePreview"));
            layout->addWidget(preview, 0, Qt::AlignVCenter);
        }
    }
    auto* choose = new QPushButton(QStringLiteral("Choose Image…"), imageRow_);
    choose->setObjectName(QStringLiteral("chooseImageButton"));
    connect(choose, &QPushButton::clicked, this, &EditorWindow::chooseImage);
    layout->addWidget(choose, 0, Qt::AlignVCenter);
    if (state_->iconKind == IconKind::custom) {
        auto* automatic = new QPushButton(QStringLiteral("Use Automatic"), imageRow_);
        automatic->setObjectName(QStringLiteral("useAutomaticButton"));
        connect(automatic, &QPushButton::clicked, this, [this] {
            state_->iconKind = IconKind::auto_;
            // The file name is dropped along with the style, so returning to the custom style
            // starts without a picture. The style picker has to be moved by hand, because nothing
            // ties it to the state.
            state_->customIconFileName.reset();
            iconStylePicker_->setCurrentIndex(iconStylePicker_->findData(int(IconKind::auto_)));
            rebuildImageRow();
            rebuildIconRows();
        });
        layout->addWidget(automatic, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
}

// Replaces the rows below the style picker. Builder and symbol have rows of their own; the
// automatic and custom styles add none. The new previews are created without a look and get it
// from the edited() call at the end.
void EditorWindow::rebuildIconRows()
{
    clearRows(appearanceForm_, appearanceFixedRows_);
    builderPreview_ = nullptr;
    symbolPreview_ = nullptr;
    symbolRow_ = nullptr;
    QWidget* host = appearanceForm_->parentWidget();

    if (state_->iconKind == IconKind::builder) {
        auto* background = new ColorButton(state_->builderColor, host);
        background->setObjectName(QStringLiteral("backgroundButton"));
        connect(background, &QPushButton::clicked, this, [this, background] {
            // The rows may be rebuilt or the window deleted while the colour dialog is up. The
            // button lives no longer than either, so a null pointer here means the choice has
            // nowhere to go and is dropped.
            QPointer<QWidget> alive(background);
            const auto chosen =
                EditorDialogs::current().chooseColor(this, state_->builderColor, QStringLiteral("Background"));
            if (alive && chosen) {
                state_->builderColor = *chosen;
                background->setColor(*chosen);
                edited();
            }
        });
        appearanceForm_->addRow(QStringLiteral("Background"), hrow(host, {background}, 8));

        QList<QWidget*> iconItems;
        if (!state_->builderIconName.isEmpty()) {
            // The icon font has to be registered before a QFont asks for its family, or Qt would
            // substitute another font and the glyph would not show.
            PhosphorFont::ensureLoaded();
            auto* glyph = new QLabel(PhosphorFont::glyph(state_->builderIconName), host);
            glyph->setObjectName(QStringLiteral("glyphText"));
            QFont font(PhosphorFont::family);
            font.setPixelSize(18);
            glyph->setFont(font);
            iconItems.append(glyph);
        }
        auto* change = new QPushButton(
            state_->builderIconName.isEmpty() ? QStringLiteral("Choose Icon…") : QStringLiteral("Change Icon…"), host);
        change->setObjectName(QStringLiteral("glyphButton"));
        connect(change, &QPushButton::clicked, this, [this] {
            QPointer<EditorWindow> self(this);
            EditorDialogs::current().presentGlyphPicker(this, state_->builderIconName, [self](const QString& name) {
                if (!self)
                    return;
                self->state_->builderIconName = name;
                // The glyph label and the button text are created from the name, so a new name
                // needs the rows rebuilt; edited() alone would refresh only the preview.
                self->rebuildIconRows();
            });
        });
        iconItems.append(change);
        appearanceForm_->addRow(QStringLiteral("Icon"), hrow(host, iconItems, 8));

        builderPreview_ = new BuilderPreview(44, host);
        builderPreview_->setObjectName(QStringLiteral("builderPreview"));
        appearanceForm_->addRow(QStringLiteral("Preview"), hrow(host, {builderPreview_}, 8));
    } else if (state_->iconKind == IconKind::symbol) {
        auto* small = new SymbolPreview(18, host);
        small->setObjectName(QStringLiteral("symbolImage"));
        auto* choose = new QPushButton(host);
        choose->setObjectName(QStringLiteral("symbolButton"));
        connect(choose, &QPushButton::clicked, this, [this] {
            QPointer<EditorWindow> self(this);
            EditorDialogs::current().presentSymbolPicker(this, state_->symbolName, [self](const QString& name) {
                if (!self)
                    return;
                self->state_->symbolName = name;
                // A rebuild also puts the picked name into the text field below. Typing in that
                // field calls edited() instead, since a rebuild would replace the field under the
                // cursor.
                self->rebuildIconRows();
            });
        });
        symbolRow_ = hrow(host, {small, choose}, 8);
        appearanceForm_->addRow(QStringLiteral("Symbol"), symbolRow_);

        auto* name = new QLineEdit(state_->symbolName, host);
        name->setObjectName(QStringLiteral("symbolNameField"));
        name->setPlaceholderText(QStringLiteral("e.g. music.note"));
        connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
            state_->symbolName = text;
            edited();
        });
        appearanceForm_->addRow(QStringLiteral("Or type a name"), name);

        auto* tint = new ColorButton(state_->symbolColor, host);
        tint->setObjectName(QStringLiteral("tintButton"));
        connect(tint, &QPushButton::clicked, this, [this, tint] {
            QPointer<QWidget> alive(tint);
            const auto chosen = EditorDialogs::current().chooseColor(this, state_->symbolColor, QStringLiteral("Tint"));
            if (alive && chosen) {
                state_->symbolColor = *chosen;
                tint->setColor(*chosen);
                edited();
            }
        });
        appearanceForm_->addRow(QStringLiteral("Tint"), hrow(host, {tint}, 8));

        symbolPreview_ = new SymbolPreview(22, host);
        symbolPreview_->setObjectName(QStringLiteral("symbolPreview"));
        appearanceForm_->addRow(QStringLiteral("Preview"), hrow(host, {symbolPreview_}, 8));
    }
    alignLabelColumns();
    edited();
}

void EditorWindow::chooseImage()
{
    QPointer<EditorWindow> self(this);
    const std::optional<QString> chosen = EditorDialogs::current().chooseImage(this);
    if (!self || !chosen)
        return;
    // The copy lands in the icons folder at once, saved or not.
    const std::optional<QString> fileName = IconResolver::importCustomImage(*chosen);
    // A failed import leaves the style and the earlier picture as they were.
    if (!fileName)
        return;
    state_->customIconFileName = *fileName;
    state_->iconKind = IconKind::custom;
    // Set by hand, since the change came from the image button and not from the picker. This does
    // not trigger the picker's own handler, so both rebuilds follow here.
    iconStylePicker_->setCurrentIndex(iconStylePicker_->findData(int(IconKind::custom)));
    rebuildImageRow();
    rebuildIconRows();
}

// Drops the cached images first, so that the rebuilt row reads the picture anew. The store's tick
// goes up by one, say from 4 to 5. None of this saves the edit.
void EditorWindow::refreshImage()
{
    IconResolver::clearCaches();
    TileStore& store = TileStore::shared();
    store.setIconRefreshTick(store.iconRefreshTick() + 1);
    state_->previewRefresh += 1;
    rebuildImageRow();
}

// Decides against the deck as it is now, asks if a folder would lose tiles, and writes only when
// the decision allows it. The two warnings return with the window and its state still open, so the
// user's input is kept.
void EditorWindow::save()
{
    TileStore& store = TileStore::shared();
    const int capacity = DeckSettings::shared().slotsPerPage();
    SaveDecision decision = state_->decideSave(store.pages(), capacity);
    if (decision.outcome == SaveDecision::Outcome::askFolder) {
        QPointer<EditorWindow> self(this);
        const bool change = EditorDialogs::current().confirmFolderChange(
            this, FolderCopy::removesTiles(decision.folderChildren, QStringLiteral("Changing")));
        // An editor dropped meanwhile (another tile opened) saves nothing.
        if (!self || state_->isClosed() || !change)
            return;
        // The deck may have changed while the question was up: decide again on what is there now.
        decision = state_->decideSave(store.pages(), capacity, true);
    }
    switch (decision.outcome) {
    case SaveDecision::Outcome::tileGone:
        EditorDialogs::current().warnNothingSaved(
            this, QStringLiteral("The tile was removed from the deck while you edited it."));
        return;
    case SaveDecision::Outcome::folderChanged:
        EditorDialogs::current().warnNothingSaved(
            this, QStringLiteral("The folder is full or was changed while you edited it."));
        return;
    // The first decision cannot bring askFolder this far, because the block above either returns
    // or decides again. If it arrives here, the user has already agreed to the change.
    case SaveDecision::Outcome::askFolder:
    case SaveDecision::Outcome::write:
        break;
    }
    // The tile is stored first, since the artwork request names only its place in the deck. The
    // target comes from the decision and need not be the address the editor was opened with.
    store.set(decision.tile, decision.target);
    store.fetchArtworkIfNeeded(decision.target);
    state_->close();
    hide();
    // Sent last, after the state is closed and the window hidden, so nothing here touches the
    // window once receivers have run.
    emit finished();
}

void EditorWindow::cancel()
{
    // hide() sends no close event, so the state has to be closed here as well as in closeEvent.
    state_->close();
    hide();
    emit finished();
}

void EditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused field did not take (a multi-line field keeps Return): Escape
    // cancels, Return saves, also on a focused button, which Space presses.
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape with a modifier held is not a cancel and goes on to the base class.
        if (event->modifiers() == Qt::NoModifier) {
            cancel();
            return;
        }
        break;
    // Modifiers are not checked: Enter on the number pad always carries the keypad modifier and
    // would fail a test like the one for Escape. A single-line field passes Return on, so pressing
    // it there saves too.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close button saves nothing; answers on their way are dropped.
    state_->close();
    // The base class accepts the event, and the window is hidden. It is not deleted, because
    // WA_DeleteOnClose was switched off in the constructor.
    QWidget::closeEvent(event);
}
