/*
 * Shows a scene's steps as rows of buttons and carries out their changes on the list held by the
 * shared EditorState. Move and remove go through apply, which runs a SceneStepOps function on that
 * list, rebuilds the rows and emits changed. Add and edit open the step dialog instead, and its
 * answer is stored by the state before the same rebuild and signal. Each row's buttons capture the
 * index they were built with, so any change to the steps must be followed by rebuild.
 */
#include "editor/SceneStepList.h"

#include "deck/FacePainters.h"
#include "deck/IconResolver.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorPreviews.h"
#include "model/DeckBounds.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SceneStepOps {

// With three steps, indexes 1 and 2 can move up; 0 and anything out of range cannot.
bool canMoveUp(int index, int count)
{
    return index > 0 && index < count;
}

// With three steps, indexes 0 and 1 can move down. An empty list gives an upper bound of -1, so
// nothing passes.
bool canMoveDown(int index, int count)
{
    return index >= 0 && index < count - 1;
}

// Rejects the kinds that have no counterpart in the step sheet, where they would open as an empty
// app step.
bool canEdit(const TileAction& step)
{
    return step.kind != TileAction::Kind::playAlbum && step.kind != TileAction::Kind::sequence &&
           step.kind != TileAction::Kind::nowPlaying;
}

// Checks the range itself, as swapItemsAt needs valid positions; an index that cannot move leaves
// the list unchanged.
void moveUp(QList<TileAction>& steps, int index)
{
    if (canMoveUp(index, int(steps.size())))
        steps.swapItemsAt(index, index - 1);
}

void moveDown(QList<TileAction>& steps, int index)
{
    if (canMoveDown(index, int(steps.size())))
        steps.swapItemsAt(index, index + 1);
}

void remove(QList<TileAction>& steps, int index)
{
    if (index >= 0 && index < steps.size())
        steps.removeAt(index);
}

// Counts nested steps too, and a sequence counts as one besides its contents: an app step followed
// by a sequence of three gives 1 + 1 + 3 = 5.
int count(const QList<TileAction>& steps)
{
    int total = 0;
    for (const TileAction& step : steps) {
        ++total;
        if (step.kind == TileAction::Kind::sequence)
            total += count(step.steps);
    }
    return total;
}

}  // namespace SceneStepOps

namespace {

QColor secondaryColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

}  // namespace

SymbolButton::SymbolButton(const QString& symbolName, QWidget* parent) : QToolButton(parent), symbolName_(symbolName)
{
    setAutoRaise(true);
    // Reachable with Tab, but a click does not take the focus away from the field being edited.
    setFocusPolicy(Qt::TabFocus);
    setObjectName(symbolName);
}

// Paints the symbol alone; the base class is not called, so no button frame or hover background
// appears. The disabled look takes precedence over the pressed one.
void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor ink = palette().color(QPalette::ButtonText);
    if (symbolName_ == QLatin1String("minus.circle") && isEnabled())
        ink = QColor(0xE5, 0x48, 0x4D);
    if (!isEnabled())
        ink.setAlphaF(0.25);
    else if (isDown())
        ink.setAlphaF(0.6);
    FacePainters::drawSymbol(&painter, QRectF(rect()).center(), symbolName_, 13, ink);
}

// full_ keeps the whole text because the label's own text is replaced by a shortened one. The
// Ignored policy stops a long title from dictating the row's width.
MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent), full_(text)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {20, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Always shortened from full_, not from the text on show, so widening the row brings the
    // missing characters back.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, width());
    // Setting an unchanged text would only ask for another layout pass.
    if (shown != text())
        setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

// Picture and symbol are looked up once here rather than on every paint; an edited step gets a new
// icon when the rows are rebuilt.
StepIcon::StepIcon(const TileAction& step, QWidget* parent)
    : QWidget(parent), picture_(IconResolver::autoImage(step)), symbol_(IconResolver::autoSymbol(step))
{
    setFixedSize(18, 18);
}

void StepIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    if (!picture_.isNull()) {
        // Fits the picture into the square without distortion: 32 by 16 becomes 18 by 9, centred
        // with 4.5 left above and below.
        const QSizeF size = QSizeF(picture_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(frame.center());
        painter.drawImage(target, picture_);
        return;
    }
    FacePainters::drawSymbol(&painter, frame.center(), symbol_, 14, secondaryColor(this));
}

SceneStepList::SceneStepList(EditorState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("sceneSteps"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rebuild();
}

void SceneStepList::rebuild()
{
    // The cast relies on the constructor having installed a QVBoxLayout before its first call to
    // rebuild.
    auto* rows = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A pressed button may be the one asking: it goes once its click is over.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which does not own its widget, so the two are
        // disposed of separately.
        delete item;
    }
    const QList<TileAction>& steps = state_.sceneSteps;
    const int count = int(steps.size());
    if (steps.isEmpty()) {
        auto* empty = EditorText::secondary(QStringLiteral("One press runs every step, in order."), this);
        empty->setObjectName(QStringLiteral("emptyScene"));
        rows->addWidget(empty);
    }
    for (int i = 0; i < count; ++i) {
        const TileAction& step = steps.at(i);
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("step%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new StepIcon(step, row), 0, Qt::AlignVCenter);
        line->addWidget(new MiddleElidedLabel(step.defaultLabel(), row), 1, Qt::AlignVCenter);
        auto* up = new SymbolButton(QStringLiteral("chevron.up"), row);
        // Uses the same test as moveUp, so an enabled button has a move to make.
        up->setEnabled(SceneStepOps::canMoveUp(i, count));
        connect(up, &QToolButton::clicked, this,
                [this, i] { apply([i](QList<TileAction>& s) { SceneStepOps::moveUp(s, i); }); });
        auto* down = new SymbolButton(QStringLiteral("chevron.down"), row);
        down->setEnabled(SceneStepOps::canMoveDown(i, count));
        connect(down, &QToolButton::clicked, this,
                [this, i] { apply([i](QList<TileAction>& s) { SceneStepOps::moveDown(s, i); }); });
        auto* edit = new SymbolButton(QStringLiteral("pencil"), row);
        edit->setEnabled(SceneStepOps::canEdit(step));
        connect(edit, &QToolButton::clicked, this, [this, i] { openStep(i); });
        auto* remove = new SymbolButton(QStringLiteral("minus.circle"), row);
        connect(remove, &QToolButton::clicked, this,
                [this, i] { apply([i](QList<TileAction>& s) { SceneStepOps::remove(s, i); }); });
        for (QWidget* button : {static_cast<QWidget*>(up), static_cast<QWidget*>(down), static_cast<QWidget*>(edit),
                                static_cast<QWidget*>(remove)})
            line->addWidget(button, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    auto* add = new QPushButton(QStringLiteral("Add Step…"), this);
    add->setObjectName(QStringLiteral("addStepButton"));
    add->setAutoDefault(false);
    // A scene past the deck's bounds could not be saved: it takes no more steps.
    add->setEnabled(SceneStepOps::count(state_.sceneSteps) < DeckBounds::maxSceneSteps);
    connect(add, &QPushButton::clicked, this, [this] { openStep(std::nullopt); });
    rows->addWidget(add, 0, Qt::AlignLeft);
}

// Rebuilds before emitting, so listeners find the rows already in step with the state.
void SceneStepList::apply(const std::function<void(QList<TileAction>&)>& change)
{
    change(state_.sceneSteps);
    rebuild();
    emit changed();
}

// An index edits that step, while nullopt adds a new one.
void SceneStepList::openStep(std::optional<int> index)
{
    state_.beginStepEditing(index);
    // Copied after beginStepEditing, which must have set editingStep for this dereference to be
    // valid.
    const SceneStepEditing opening = *state_.editingStep;
    // The answer may arrive after either object is gone. The state is required, since it receives
    // the step; the list is optional, and without it the step is still stored and only the redraw
    // and the signal are skipped.
    QPointer<EditorState> state(&state_);
    QPointer<SceneStepList> self(this);
    EditorDialogs::current().presentStepEditor(window(), state_.stepSheetInitial(),
                                               [state, self, opening](const TileAction& step) {
                                                   if (!state || state->isClosed())
                                                       return;
                                                   // The result goes where this opening pointed.
                                                   state->editingStep = opening;
                                                   state->finishStep(step);
                                                   if (self) {
                                                       self->rebuild();
                                                       emit self->changed();
                                                   }
                                               });
}
