#pragma once

#include "editor/EditorState.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

// What the step list does to a scene's steps. Out-of-range positions change nothing.
namespace SceneStepOps {
bool canMoveUp(int index, int count);
bool canMoveDown(int index, int count);
// Album, scene and Now Playing steps cannot be made in the step sheet, so they are not edited.
bool canEdit(const TileAction& step);
void moveUp(QList<TileAction>& steps, int index);
void moveDown(QList<TileAction>& steps, int index);
void remove(QList<TileAction>& steps, int index);
// Steps counted through the scenes among them, as the deck's bounds count them.
int count(const QList<TileAction>& steps);
}  // namespace SceneStepOps

// A borderless button that shows one symbol, dimmed while disabled.
class SymbolButton : public QToolButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbolName, QWidget* parent);
    QString symbolName() const { return symbolName_; }
    QSize sizeHint() const override { return {24, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
};

// One line of text cut in the middle to the width it gets.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    MiddleElidedLabel(const QString& text, QWidget* parent);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full_;
};

// The step's picture: the application's or file's icon when its path exists, else the action's
// symbol, dimmed.
class StepIcon : public QWidget {
    Q_OBJECT
public:
    StepIcon(const TileAction& step, QWidget* parent);
    bool showsPicture() const { return !picture_.isNull(); }
    QString symbolName() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString symbol_;
};

// The rows of a scene in the tile editor: the steps in run order with their buttons, and
// "Add Step…". It changes only the editor state's steps and the step under edit.
class SceneStepList : public QWidget {
    Q_OBJECT
public:
    SceneStepList(EditorState& state, QWidget* parent);

    // Opens the step sheet for the step at `index`, or for a new step.
    void openStep(std::optional<int> index);
    void rebuild();

signals:
    // The steps changed (the form's label placeholder follows them).
    void changed();

private:
    void apply(const std::function<void(QList<TileAction>&)>& change);

    EditorState& state_;
};
