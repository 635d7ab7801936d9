#pragma once

#include "editor/EditorSheet.h"
#include "model/Tile.h"

#include <QStringList>
#include <functional>
#include <optional>

class QFormLayout;
class QPushButton;

// The kinds of step a scene can hold; their titles are the tile editor's kind titles.
enum class StepKind { app, file, url, playlist, system, shortcut, script };

namespace StepKinds {
const QList<StepKind>& all();
QString title(StepKind kind);
std::optional<StepKind> fromTitle(const QString& title);
}  // namespace StepKinds

// The fields of the step sheet. The fields of every kind coexist, so switching kind keeps what
// was typed for the others; the lists belong to the sheet alone.
struct SceneStepDraft {
    StepKind kind = StepKind::app;
    QString appPath;
    QString filePath;
    QString urlString = QStringLiteral("https://");
    QString playlistName;
    SystemAction systemAction = SystemAction::volumeUp;
    QString shortcutName;
    QString scriptSource;
    bool scriptIsAppleScript = false;
    QStringList playlists;
    QStringList shortcuts;

    // The sheet opened on `initial`; a step of a kind it does not offer opens as an empty app step.
    static SceneStepDraft from(const std::optional<TileAction>& initial);
    // The step the fields make; absent while the chosen kind's fields are incomplete. Texts are
    // not trimmed: spaces count.
    std::optional<TileAction> built() const;
    // List answers: the list is replaced, and the first name chosen when none was.
    void receivePlaylists(const QStringList& names);
    void receiveShortcuts(const QStringList& names);
};

// The step sheet: "Does" and the chosen kind's rows, "Cancel" and "Add Step" or "Save Step".
class SceneStepEditorView : public EditorSheet {
    Q_OBJECT
public:
    static constexpr int width = 400;
    static constexpr int height = 320;

    SceneStepEditorView(const std::optional<TileAction>& initial, std::function<void(const TileAction&)> onSave,
                        QWidget* parent);
    static SceneStepEditorView* open(QWidget* parent, const std::optional<TileAction>& initial,
                                     std::function<void(const TileAction&)> onSave);

    const SceneStepDraft& draft() const { return draft_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    void setKind(StepKind kind);
    // The confirm button: hands the built step over, then closes; nothing while incomplete.
    void confirm();

    // List answers as the loaders deliver them; after the sheet closed they change nothing.
    void receivePlaylists(const QStringList& names);
    void receiveShortcuts(const QStringList& names);

private:
    void rebuildRows();
    void edited();
    void addPathRow(const QString& title, bool application);
    void addNamePicker(const QString& title, bool playlist);
    void addScriptRows();

    std::function<void(const TileAction&)> onSave_;
    SceneStepDraft draft_;
    QFormLayout* form_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::function<void()> refreshPicker_;
};
