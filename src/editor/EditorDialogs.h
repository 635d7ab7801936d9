#pragma once

#include "editor/EditorState.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The editor's questions, panels and sheets. Everything modal goes through here, so tests
// install scripted answers; the real one runs Qt's dialogs window-modal on the editor.
class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;

    // "Change this folder?": true when "Change" was chosen.
    virtual bool confirmFolderChange(QWidget* window, const QString& informativeText);
    // "Nothing was saved" with the reason.
    virtual void warnNothingSaved(QWidget* window, const QString& informativeText);
    // A desktop entry or an executable file, from /usr/share/applications on.
    virtual std::optional<QString> chooseApp(QWidget* window);
    // One file or folder.
    virtual std::optional<QString> chooseFile(QWidget* window);
    // One picture file of a format the image readers know.
    virtual std::optional<QString> chooseImage(QWidget* window);
    // A colour without opacity.
    virtual std::optional<QColor> chooseColor(QWidget* window, const QColor& initial, const QString& title);

    // The sheets, window-modal over the editor; each returns at once. A pick calls the callback
    // and closes the sheet; Cancel and Escape call nothing.
    virtual void presentLibrary(QWidget* window, std::function<void(const TilePreset&)> onPick);
    virtual void presentSymbolPicker(QWidget* window, const QString& selected,
                                     std::function<void(const QString&)> onPick);
    virtual void presentGlyphPicker(QWidget* window, const QString& selected,
                                    std::function<void(const QString&)> onPick);
    virtual void presentStepEditor(QWidget* window, const std::optional<TileAction>& initial,
                                   std::function<void(const TileAction&)> onSave);

    static EditorDialogs& current();
    // Replaces the dialogs (nothing restores the real ones).
    static void install(std::unique_ptr<EditorDialogs> dialogs);

    // Whether a chosen file may stand for an application: a desktop entry or an executable.
    static bool isApplicationFile(const QString& path);
};
