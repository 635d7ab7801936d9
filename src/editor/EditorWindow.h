#pragma once

#include "editor/EditorState.h"

#include <QWidget>

class BuilderPreview;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SymbolPreview;

// The editor window of one slot: the "Action" and "Appearance" sections over Cancel and Save.
// A fixed 440 × 500 form; closing it with the title bar saves nothing.
class EditorWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 440;
    static constexpr int height = 500;

    explicit EditorWindow(const TileAddress& address, QWidget* parent = nullptr);
    ~EditorWindow() override;

    EditorState& state() { return *state_; }

    // Save: writes the tile and closes, asks about a folder's tiles first, or keeps the window
    // open with a warning when the deck no longer has a place for the edit.
    void save();
    // Cancel: closes without writing.
    void cancel();

    // Rebuild after the state changed from outside the form (a preset, a sheet's pick).
    void stateReplaced();

signals:
    // Cancel, or a finished save: the controller lets the window go.
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void rebuildActionRows();
    void rebuildIconRows();
    void rebuildImageRow();
    void alignLabelColumns();
    void edited();
    void chooseImage();
    void refreshImage();

    void addPathRow(const QString& title, QString EditorState::*field, bool application);
    void addNamePicker(const QString& title, bool playlist);
    void addDevicePicker(const QString& title, bool bluetooth);
    void addAlbumRows();
    void refreshAlbumList();
    void addScriptRows();
    void addSceneRows();

    EditorState* state_;
    QFormLayout* actionForm_ = nullptr;
    QFormLayout* appearanceForm_ = nullptr;
    int actionFixedRows_ = 0;
    int appearanceFixedRows_ = 0;
    QComboBox* typePicker_ = nullptr;
    QLineEdit* labelField_ = nullptr;
    QWidget* imageRow_ = nullptr;
    QComboBox* iconStylePicker_ = nullptr;
    BuilderPreview* builderPreview_ = nullptr;
    SymbolPreview* symbolPreview_ = nullptr;
    QWidget* symbolRow_ = nullptr;
    QWidget* albumList_ = nullptr;
    QVBoxLayout* albumListLayout_ = nullptr;
};
