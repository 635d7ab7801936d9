/*
 * Builds a scrolling sheet of ready-made tiles and hands the chosen one to a callback. The sheet's
 * constructor makes one group box per category and fills it with rows from the catalogue, above a
 * footer with a Cancel button. A row turns a left press and release within its bounds into
 * clicked(), which the sheet routes to pick(). That runs the callback and then accepts the dialog,
 * while Cancel rejects it without running the callback.
 */
#include "editor/TileLibraryView.h"

#include "editor/EditorPreviews.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The third level of dimmed text, one size under the caption.
void makeTertiary(QWidget* widget)
{
    // The alpha is applied to the colour the widget has at this moment and stored in its own
    // palette, so the dimming is worked out once per call and does not follow a later change of
    // colours.
    QPalette dimmed = widget->palette();
    QColor text = dimmed.color(QPalette::WindowText);
    text.setAlphaF(0.38);
    dimmed.setColor(QPalette::WindowText, text);
    widget->setPalette(dimmed);
    QFont small = widget->font();
    small.setPixelSize(10);
    widget->setFont(small);
}

}  // namespace

// The preset is copied into preset_, because the sheet builds its rows from a temporary list that
// is gone once its loop ends.
PresetRow::PresetRow(const TilePreset& preset, QWidget* parent) : QWidget(parent), preset_(preset)
{
    setObjectName(QStringLiteral("preset-") + preset.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(10);
    // Only a builder icon gets a preview; for any other kind the row starts directly with its
    // texts.
    if (preset.icon.kind == TileIcon::Kind::builder) {
        auto* icon = new BuilderPreview(36, this);
        icon->setObjectName(QStringLiteral("presetIcon"));
        icon->setLook(preset.icon.bgHex, preset.icon.iconName);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(preset.name, this);
    texts->addWidget(name);
    auto* blurb = EditorText::caption(preset.blurb, this);
    texts->addWidget(blurb);
    if (preset.permissionNote) {
        auto* note = new QLabel(*preset.permissionNote, this);
        note->setObjectName(QStringLiteral("permissionNote"));
        note->setWordWrap(true);
        makeTertiary(note);
        texts->addWidget(note);
    }
    row->addLayout(texts, 1);
    auto* plus = new SymbolPreview(16, this);
    plus->setObjectName(QStringLiteral("presetPlus"));
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55);
    plus->setLook(QStringLiteral("plus.circle.fill"), secondary);
    row->addWidget(plus, 0, Qt::AlignVCenter);
    // Clicks on the icon, the labels or the plus must reach the row itself, whose handlers decide
    // what a click is. The search covers only children that exist by now, so this loop has to stay
    // after the last one is created.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PresetRow::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed while the left one is held clears the flag, so the left release that
    // follows emits nothing.
    pressed_ = event->button() == Qt::LeftButton;
    update();
}

void PresetRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive from
    // outside the row; dragging off before letting go cancels the click.
    const bool inside = rect().contains(event->position().toPoint());
    // The flag is read and cleared before the signal goes out. Emitting comes last because
    // clicked() leads to pick(), which closes the sheet, and nothing here touches the row
    // afterwards.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && inside && event->button() == Qt::LeftButton)
        emit clicked();
}

void PresetRow::paintEvent(QPaintEvent*)
{
    if (!hovered_ && !pressed_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = palette().color(QPalette::WindowText);
    // A press takes precedence over hovering and doubles the strength of the wash.
    wash.setAlphaF(pressed_ ? 0.10 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void PresetRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void PresetRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    // The press is dropped together with the hover, otherwise the darker wash could stay on a row
    // the pointer has left.
    pressed_ = false;
    update();
}

TileLibraryView::TileLibraryView(std::function<void(const TilePreset&)> onPick, QWidget* parent,
                                 TileLibrary::Side side)
    : EditorSheet(width, height, parent), onPick_(std::move(onPick))
{
    setWindowTitle(QStringLiteral("Tile Library"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("libraryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(14);
    for (const QString& category : TileLibrary::categories()) {
        auto* section = new QGroupBox(category, content);
        auto* rows = new QVBoxLayout(section);
        rows->setSpacing(2);
        for (const TilePreset& preset : TileLibrary::presets(category, side)) {
            auto* row = new PresetRow(preset, section);
            // The lambda reads the preset from the row, not from the loop variable, which refers
            // into the temporary list. With the sheet as context, the connection ends when the
            // sheet is destroyed.
            connect(row, &PresetRow::clicked, this, [this, row] { pick(row->preset()); });
            rows->addWidget(row);
        }
        sections->addWidget(section);
    }
    // Takes up spare height, so that short sections stay together at the top instead of spreading
    // out.
    sections->addStretch(1);
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);
    stack->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    auto* hint = EditorText::caption(QStringLiteral("Pick one and tweak anything before saving."), this);
    hint->setWordWrap(false);
    footer->addWidget(hint, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise; this keeps Enter from
    // triggering Cancel.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel_);
    stack->addLayout(footer);
}

// Leaves the side at its default, so a sheet opened this way lists the desktop presets.
TileLibraryView* TileLibraryView::open(QWidget* parent, std::function<void(const TilePreset&)> onPick)
{
    auto* sheet = new TileLibraryView(std::move(onPick), parent);
    sheet->present();
    return sheet;
}

// Searches the widget tree recursively, which is needed because the rows sit inside the group
// boxes and no separate list of them is kept.
QList<PresetRow*> TileLibraryView::rows() const
{
    return findChildren<PresetRow*>();
}

void TileLibraryView::pick(const TilePreset& preset)
{
    // Once the sheet is closed a further pick is ignored, so the callback is not run for it.
    if (isClosed())
        return;
    // The callback may be empty, in which case a pick just closes the sheet. It runs before
    // accept(), while the sheet still counts as open.
    if (onPick_)
        onPick_(preset);
    accept();
}
