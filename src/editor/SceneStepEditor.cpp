/*
 * Edits a single scene step through a draft that holds the fields of every kind at once. The
 * form's rows write user input into the draft, and edited then asks built whether the fields make
 * a step, which decides if the confirm button is enabled. Changing the kind drops the old rows and
 * builds new ones from the same draft. Playlist and shortcut names are requested when their row is
 * built and come back through the receive methods, which may complete the draft by themselves. On
 * confirm the step is built once more, handed to the callback, and the sheet is accepted.
 */
#include "editor/SceneStepEditor.h"

#include "actions/MusicBridge.h"
#include "actions/ShortcutsBridge.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorPreviews.h"
#include "editor/EditorState.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace StepKinds {

// The order here is the order of the "Does" picker. The list is a function-local static, so the
// returned reference stays valid between calls.
const QList<StepKind>& all()
{
    static const QList<StepKind> kinds{StepKind::app,    StepKind::file,     StepKind::url,   StepKind::playlist,
                                       StepKind::system, StepKind::shortcut, StepKind::script};
    return kinds;
}

namespace {
// Bridges to the tile editor's kinds so that the titles come from one place. The switch has no
// default label, which lets a compiler warn when a new StepKind is not mapped; the return after it
// serves only values outside the enum.
ActionKind actionKind(StepKind kind)
{
    switch (kind) {
    case StepKind::app: return ActionKind::app;
    case StepKind::file: return ActionKind::file;
    case StepKind::url: return ActionKind::url;
    case StepKind::playlist: return ActionKind::playlist;
    case StepKind::system: return ActionKind::system;
    case StepKind::shortcut: return ActionKind::shortcut;
    case StepKind::script: return ActionKind::script;
    }
    return ActionKind::app;
}
}  // namespace

QString title(StepKind kind)
{
    return ActionKinds::title(actionKind(kind));
}

// Inverts title by trying each kind in turn. The match is exact, including case, and text that
// fits no title gives nullopt.
std::optional<StepKind> fromTitle(const QString& text)
{
    for (StepKind kind : all())
        if (title(kind) == text)
            return kind;
    return std::nullopt;
}

}  // namespace StepKinds

// Fills only the fields that belong to the action's kind and leaves the rest at their defaults. An
// openFile action, for example, sets kind and filePath, while appPath stays empty and the script
// language stays shell.
SceneStepDraft SceneStepDraft::from(const std::optional<TileAction>& initial)
{
    SceneStepDraft draft;
    if (!initial)
        return draft;
    const TileAction& action = *initial;
    switch (action.kind) {
    case TileAction::Kind::launchApp:
        draft.kind = StepKind::app;
        draft.appPath = action.path;
        break;
    case TileAction::Kind::openFile:
        draft.kind = StepKind::file;
        draft.filePath = action.path;
        break;
    case TileAction::Kind::openURL:
        draft.kind = StepKind::url;
        draft.urlString = action.urlString;
        break;
    case TileAction::Kind::playPlaylist:
        draft.kind = StepKind::playlist;
        draft.playlistName = action.name;
        break;
    case TileAction::Kind::systemAction:
        draft.kind = StepKind::system;
        draft.systemAction = action.action;
        break;
    case TileAction::Kind::runShortcut:
        draft.kind = StepKind::shortcut;
        draft.shortcutName = action.name;
        break;
    case TileAction::Kind::runScript:
        draft.kind = StepKind::script;
        draft.scriptSource = action.source;
        draft.scriptIsAppleScript = action.isAppleScript;
        break;
    // Kinds without a StepKind counterpart, such as sequence, end here with the draft untouched.
    // SceneStepOps::canEdit disables the pencil button for such steps in the list.
    default:
        break;
    }
    return draft;
}

// Serves both as the test for enabling the confirm button and as the source of the saved step, so
// the two follow the same rules.
std::optional<TileAction> SceneStepDraft::built() const
{
    switch (kind) {
    case StepKind::app:
        return appPath.isEmpty() ? std::nullopt : std::optional(TileAction::launchApp(appPath));
    case StepKind::file:
        return filePath.isEmpty() ? std::nullopt : std::optional(TileAction::openFile(filePath));
    case StepKind::url:
        // The prefix the draft starts with counts as nothing typed. One more character after it is
        // enough for a step, as the form of the URL is not checked here.
        if (urlString.isEmpty() || urlString == QLatin1String("https://"))
            return std::nullopt;
        return TileAction::openURL(urlString);
    case StepKind::playlist:
        return playlistName.isEmpty() ? std::nullopt : std::optional(TileAction::playPlaylist(playlistName));
    // An enum field has a value from the start, so this kind is complete as soon as it is chosen.
    case StepKind::system:
        return TileAction::systemAction(systemAction);
    case StepKind::shortcut:
        return shortcutName.isEmpty() ? std::nullopt : std::optional(TileAction::runShortcut(shortcutName));
    case StepKind::script:
        if (scriptSource.isEmpty())
            return std::nullopt;
        return TileAction::runScript(scriptSource, scriptIsAppleScript);
    }
    return std::nullopt;
}

void SceneStepDraft::receivePlaylists(const QStringList& names)
{
    playlists = names;
    // With no choice yet, an answer of A, B selects A. A name already chosen stays even if the new
    // list lacks it, so editing an old step does not redirect it to another playlist. An empty
    // answer leaves the draft incomplete.
    if (playlistName.isEmpty() && !names.isEmpty())
        playlistName = names.first();
}

// Follows the same rule as receivePlaylists, on the shortcut fields.
void SceneStepDraft::receiveShortcuts(const QStringList& names)
{
    shortcuts = names;
    if (shortcutName.isEmpty() && !names.isEmpty())
        shortcutName = names.first();
}

namespace {

// Gives the short name shown for a path. QFileInfo::fileName is empty for a path that ends in a
// slash, so "/Apps/Foo.app/" is first cut to "/Apps/Foo.app" and yields "Foo.app".
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    // The size test keeps the root path "/" from being cut to nothing; its file name is empty, so
    // the path itself is returned below.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString name = QFileInfo(trimmed).fileName();
    return name.isEmpty() ? trimmed : name;
}

// Each loaded name serves as both title and value, which lets fillPicker find the selection by the
// name itself.
QList<PickerItem> nameItems(const QString& stored, const QStringList& loaded, const QString& placeholder)
{
    QList<PickerItem> items;
    for (const QString& name : loaded)
        items.append({name, name});
    return EditorState::pickerItems(stored, items, placeholder, stored);
}

void fillPicker(QComboBox* picker, const QList<PickerItem>& items, const QString& selected)
{
    // Clearing and refilling moves the current index several times; the blocker keeps these
    // changes from being signalled until it goes out of scope.
    const QSignalBlocker blocker(picker);
    picker->clear();
    for (const PickerItem& item : items)
        picker->addItem(item.title, item.value);
    // findData gives -1 for a value that is not in the list; the first row is shown then instead
    // of a blank picker.
    picker->setCurrentIndex(std::max(0, picker->findData(selected)));
}

}  // namespace

SceneStepEditorView::SceneStepEditorView(const std::optional<TileAction>& initial,
                                         std::function<void(const TileAction&)> onSave, QWidget* parent)
    : EditorSheet(width, height, parent), onSave_(std::move(onSave)), draft_(SceneStepDraft::from(initial))
{
    // Whether a step was passed in decides only the wording here and on the confirm button; its
    // values reach the form through the draft.
    setWindowTitle(initial ? QStringLiteral("Edit Step") : QStringLiteral("New Step"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows fit without the horizontal bar that is
    // switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 12, 16, 12);
    auto* section = new QGroupBox(QStringLiteral("Step"), content);
    form_ = new QFormLayout(section);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* does = new QComboBox(section);
    does->setObjectName(QStringLiteral("doesPicker"));
    // The enum value travels as item data, so the handler does not depend on row positions or
    // titles.
    for (StepKind kind : StepKinds::all())
        does->addItem(StepKinds::title(kind), int(kind));
    does->setCurrentIndex(does->findData(int(draft_.kind)));
    // activated fires for user choices only, so the setCurrentIndex call in setKind does not lead
    // back here.
    connect(does, &QComboBox::activated, this,
            [this, does](int index) { setKind(StepKind(does->itemData(index).toInt())); });
    form_->addRow(QStringLiteral("Does"), does);
    sections->addWidget(section);
    sections->addStretch(1);
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    stack->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Return for the confirm button, which is the default one.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(initial ? QStringLiteral("Save Step") : QStringLiteral("Add Step"), this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &SceneStepEditorView::confirm);
    buttons->addWidget(confirm_);
    stack->addLayout(buttons);

    // Must come last: it keeps the "Does" row already in form_ and ends in edited, which uses
    // confirm_.
    rebuildRows();
}

SceneStepEditorView* SceneStepEditorView::open(QWidget* parent, const std::optional<TileAction>& initial,
                                               std::function<void(const TileAction&)> onSave)
{
    auto* sheet = new SceneStepEditorView(initial, std::move(onSave), parent);
    sheet->present();
    return sheet;
}

void SceneStepEditorView::setKind(StepKind kind)
{
    // Choosing the same kind again would otherwise recreate the rows, losing cursor and focus, and
    // ask for the names anew.
    if (kind == draft_.kind)
        return;
    draft_.kind = kind;
    // Brings the picker in line when the kind is set from code. After a user's choice it already
    // shows this row.
    if (auto* does = findChild<QComboBox*>(QStringLiteral("doesPicker")))
        does->setCurrentIndex(does->findData(int(kind)));
    rebuildRows();
}

// The step is rebuilt from the draft here, so a call from code is held to the same rule as the
// button's enabled state.
void SceneStepEditorView::confirm()
{
    const std::optional<TileAction> step = draft_.built();
    // The closed test keeps a repeated click from saving the step twice.
    if (isClosed() || !step)
        return;
    if (onSave_)
        onSave_(*step);
    accept();
}

void SceneStepEditorView::receivePlaylists(const QStringList& names)
{
    if (isClosed())
        return;
    // The draft takes the names whatever kind is showing, so they are there if the user returns to
    // playlists.
    draft_.receivePlaylists(names);
    // refreshPicker_ belongs to whichever name picker is on screen. If the user has moved on to
    // shortcuts before the playlists arrive, that picker needs no refill.
    if (refreshPicker_ && draft_.kind == StepKind::playlist)
        refreshPicker_();
    // The first name may just have been chosen automatically, which turns an incomplete step into
    // a complete one.
    edited();
}

void SceneStepEditorView::receiveShortcuts(const QStringList& names)
{
    if (isClosed())
        return;
    draft_.receiveShortcuts(names);
    if (refreshPicker_ && draft_.kind == StepKind::shortcut)
        refreshPicker_();
    edited();
}

void SceneStepEditorView::edited()
{
    confirm_->setEnabled(draft_.built().has_value());
}

// Replaces everything below the "Does" row with the rows of the current kind, taking their
// starting values from the draft.
void SceneStepEditorView::rebuildRows()
{
    // The stored function holds a plain pointer to a picker that removeRow is about to delete, so
    // it has to be dropped first.
    refreshPicker_ = nullptr;
    // Removes from the end so the remaining indexes stay valid, and stops at row 0, whose picker
    // may be the sender of the signal being handled. After the script kind there are three rows:
    // row 2 goes, then row 1. removeRow also deletes the widgets.
    while (form_->rowCount() > 1)
        form_->removeRow(form_->rowCount() - 1);
    QWidget* host = form_->parentWidget();
    switch (draft_.kind) {
    case StepKind::app:
        addPathRow(QStringLiteral("App"), true);
        break;
    case StepKind::file:
        addPathRow(QStringLiteral("File or Folder"), false);
        break;
    case StepKind::url: {
        auto* field = new QLineEdit(draft_.urlString, host);
        field->setObjectName(QStringLiteral("urlField"));
        // textEdited reports typing only, not text set from code.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            draft_.urlString = text;
            edited();
        });
        form_->addRow(QStringLiteral("URL"), field);
        break;
    }
    case StepKind::playlist:
        addNamePicker(QStringLiteral("Playlist"), true);
        break;
    case StepKind::system: {
        auto* picker = new QComboBox(host);
        picker->setObjectName(QStringLiteral("systemActionPicker"));
        for (SystemAction action : SystemActions::allCases())
            picker->addItem(SystemActions::title(action), int(action));
        picker->setCurrentIndex(picker->findData(int(draft_.systemAction)));
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            draft_.systemAction = SystemAction(picker->itemData(index).toInt());
            edited();
        });
        form_->addRow(QStringLiteral("Action"), picker);
        break;
    }
    case StepKind::shortcut:
        addNamePicker(QStringLiteral("Shortcut"), false);
        break;
    case StepKind::script:
        addScriptRows();
        break;
    }
    // The draft's completeness depends on its kind, so the button is judged again even though no
    // field changed.
    edited();
}

// The flag selects which draft path the row shows and writes, and which dialog it opens; the rest
// is shared by both kinds.
void SceneStepEditorView::addPathRow(const QString& title, bool application)
{
    QWidget* host = form_->parentWidget();
    auto* row = new QWidget(host);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* text = new QLabel(row);
    text->setObjectName(QStringLiteral("pathText"));
    // Kept so that show can start from the normal look each time, before the empty state is given
    // its secondary style.
    const QPalette plain = text->palette();
    auto show = [this, text, plain, application] {
        const QString& path = application ? draft_.appPath : draft_.filePath;
        text->setPalette(plain);
        if (path.isEmpty()) {
            text->setText(QStringLiteral("None chosen"));
            EditorText::makeSecondary(text);
        } else {
            text->setText(lastComponent(path));
        }
    };
    show();
    auto* choose = new QPushButton(QStringLiteral("Choose…"), row);
    choose->setObjectName(QStringLiteral("chooseButton"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this, application, show] {
        // The sheet may be destroyed while the dialog is open, so the pointer is tested before any
        // member is touched. A dismissed dialog gives no value and leaves the earlier path as it
        // was.
        QPointer<SceneStepEditorView> self(this);
        const std::optional<QString> chosen =
            application ? EditorDialogs::current().chooseApp(this) : EditorDialogs::current().chooseFile(this);
        if (!self || isClosed() || !chosen)
            return;
        (application ? draft_.appPath : draft_.filePath) = *chosen;
        show();
        edited();
    });
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addWidget(choose, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    form_->addRow(title, row);
}

void SceneStepEditorView::addNamePicker(const QString& title, bool playlist)
{
    auto* picker = new QComboBox(form_->parentWidget());
    picker->setObjectName(playlist ? QStringLiteral("playlistPicker") : QStringLiteral("shortcutPicker"));
    // Reads the draft at each call, so the same function serves the first fill, the user's choice
    // and a later list answer.
    refreshPicker_ = [this, picker, playlist] {
        if (playlist)
            fillPicker(picker, nameItems(draft_.playlistName, draft_.playlists, QStringLiteral("Choose a playlist")),
                       draft_.playlistName);
        else
            fillPicker(picker, nameItems(draft_.shortcutName, draft_.shortcuts, QStringLiteral("Choose a shortcut")),
                       draft_.shortcutName);
    };
    refreshPicker_();
    connect(picker, &QComboBox::activated, this, [this, picker, playlist](int index) {
        (playlist ? draft_.playlistName : draft_.shortcutName) = picker->itemData(index).toString();
        // The items depend on the stored name as well as on the loaded list, so a new choice calls
        // for a refill.
        refreshPicker_();
        edited();
    });
    form_->addRow(title, picker);

    // Asked each time the picker comes into view; a late answer finds the sheet closed.
    QPointer<SceneStepEditorView> self(this);
    // The picker is filled and refreshPicker_ is set by now, so the answer is handled alike
    // whether it comes at once or later.
    if (playlist)
        MusicBridge::fetchPlaylists([self](QStringList names) {
            // Covers a sheet that has been destroyed; one that is closed but still exists is
            // turned away in receivePlaylists.
            if (self)
                self->receivePlaylists(names);
        });
    else
        ShortcutsBridge::fetchShortcuts([self](QStringList names) {
            if (self)
                self->receiveShortcuts(names);
        });
}

void SceneStepEditorView::addScriptRows()
{
    QWidget* host = form_->parentWidget();
    auto* row = new QWidget(host);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* shell = new QPushButton(QStringLiteral("Shell (zsh)"), row);
    auto* apple = new QPushButton(QStringLiteral("AppleScript"), row);
    shell->setObjectName(QStringLiteral("shellLanguage"));
    apple->setObjectName(QStringLiteral("appleScriptLanguage"));
    // A button group is exclusive by default: checking one language unchecks the other. Being a
    // child of the row, it goes when the row is removed.
    auto* group = new QButtonGroup(row);
    for (QPushButton* button : {shell, apple}) {
        button->setCheckable(true);
        button->setAutoDefault(false);
        group->addButton(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    (draft_.scriptIsAppleScript ? apple : shell)->setChecked(true);
    connect(group, &QButtonGroup::buttonClicked, this, [this, apple](QAbstractButton* button) {
        // With two buttons, anything other than the AppleScript one means shell.
        draft_.scriptIsAppleScript = button == apple;
        edited();
    });
    form_->addRow(QStringLiteral("Language"), row);
    auto* editor = new QPlainTextEdit(draft_.scriptSource, host);
    editor->setObjectName(QStringLiteral("scriptEditor"));
    editor->setMinimumHeight(70);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // textChanged also reports text set from code, but the initial source went in through the
    // constructor before this connection and so does not echo back.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        draft_.scriptSource = editor->toPlainText();
        edited();
    });
    // A row added without a label spans both columns, giving the script the form's full width.
    form_->addRow(editor);
}
