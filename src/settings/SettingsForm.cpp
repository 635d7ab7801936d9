/*
 * Provides the widgets that settings pages are put together from: painted switches, pickers, and a
 * form that stacks sections of rows. A page creates a Form, adds Sections to it and hands its
 * controls to addRow() or addWidget(), which take them over as children. User input leaves through
 * clicked or chosen, while the setters for the current choice emit neither, so a page can write
 * its state back without a loop.
 */
#include "settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace SettingsForm {

namespace {

// The rounded box behind a section's rows (painted, not styled: a style sheet would restyle
// every row inside it and cost more than the rows themselves).
class SectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Midlight), 1));
        p.setBrush(palette().color(QPalette::Base));
        // The half-pixel inset keeps the 1-wide outline inside the widget: at a width of 100 the
        // path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch, but a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = track.height() / 2;
    QColor on = palette().color(QPalette::Highlight);
    QColor off = palette().color(QPalette::Mid);
    if (!isEnabled()) {
        on.setAlphaF(0.4);
        off.setAlphaF(0.4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, r, r);
    const double d = track.height() - 4;
    // At the size hint of 38 by 22 the track runs from 1 to 37 and is 20 high, so the knob is 16
    // across. Its left edge is at 3 when off and at 19 when on, 2 away from the track's end each
    // time.
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(230, 230, 230));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        // The focus ring runs in the 1-wide margin left around the track, so it does not cover the
        // track.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r + 1, r + 1);
    }
}

SegmentedPicker::SegmentedPicker(const QStringList& items, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_.setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QPushButton(items.at(i), this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        // The button's id is its index in `items`; setCurrent(), current(), button() and the
        // chosen signal all count on this.
        group_.addButton(button, i);
        row->addWidget(button);
    }
    // idClicked comes from clicks, not from setChecked(), so setCurrent() does not emit chosen.
    connect(&group_, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

// The exclusive group unchecks the former segment. An index without a button changes nothing.
void SegmentedPicker::setCurrent(int index)
{
    if (QAbstractButton* b = group_.button(index))
        b->setChecked(true);
}

int SegmentedPicker::current() const
{
    // Gives -1 while no segment is checked, as before the first setCurrent() or click.
    return group_.checkedId();
}

QAbstractButton* SegmentedPicker::button(int index) const
{
    return group_.button(index);
}

MenuPicker::MenuPicker(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is emitted for a user's pick, even of the item already shown, and not for
    // setCurrentIndex(). Receivers get the item's value, so they don't depend on the order of
    // items.
    connect(this, &QComboBox::activated, this, [this](int index) { emit chosen(itemData(index)); });
}

void MenuPicker::setCurrentValue(const QVariant& value)
{
    // findData() gives -1 for an unknown value, and setCurrentIndex(-1) clears the selection.
    setCurrentIndex(findData(value));
}

Section::Section(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    header_ = new QLabel(header, this);
    header_->setTextFormat(Qt::PlainText);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    // A hidden label takes no room in the layout, so a section without a header starts at its box.
    header_->setVisible(!header.isEmpty());
    outer->addWidget(header_);

    box_ = new SectionBox(this);
    box_->setObjectName(QStringLiteral("sectionBox"));
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(10, 6, 10, 6);
    rows_->setSpacing(6);
    outer->addWidget(box_);

    footer_ = captionLabel(QString(), this);
    footer_->setWordWrap(true);
    footer_->setVisible(false);
    outer->addWidget(footer_);
}

QWidget* Section::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(box_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("rowLabel"));
    line->addWidget(text);
    line->addStretch(1);
    // The row becomes the owner of the control, so callers may create it without a parent, and
    // deleting the returned row deletes both label and control.
    control->setParent(row);
    line->addWidget(control);
    rows_->addWidget(row);
    return row;
}

QWidget* Section::addWidget(QWidget* content)
{
    content->setParent(box_);
    rows_->addWidget(content);
    return content;
}

void Section::setFooter(const QString& text)
{
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

// The layout is empty on return, so rowCount() is 0 and new rows can be added at once, though the
// old widgets are destroyed later.
void Section::clearRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A row may hold the button whose signal is being handled, so it is deleted from the
            // event loop. It is hidden first because it stays a child of the box until then.
            w->deleteLater();
        }
        // takeAt() passes the layout item to the caller; deleting it does not delete the widget.
        delete item;
    }
}

int Section::rowCount() const
{
    return rows_->count();
}

Form::Form(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 16, 20, 16);
    layout_->setSpacing(16);
    // The stretch stays the last item and pushes the sections to the top.
    layout_->addStretch(1);
    setFixedWidth(formWidth);
}

Section* Form::addSection(const QString& header)
{
    auto* section = new Section(header, this);
    addSection(section);
    return section;
}

void Form::addSection(Section* section)
{
    // Goes in just before the closing stretch: with two sections there are 3 items, so the new one
    // gets index 2.
    insertSection(layout_->count() - 1, section);
}

// The index counts layout items from the top; the section now there and those below it move down.
void Form::insertSection(int index, Section* section)
{
    section->setParent(this);
    layout_->insertWidget(index, section);
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    QLabel* label = secondaryLabel(text, parent);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    return label;
}

}  // namespace SettingsForm
