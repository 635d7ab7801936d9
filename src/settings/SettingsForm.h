#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QFormLayout;
class QVBoxLayout;

// The pieces every settings tab is made of: a grouped form of sections 460 wide, each with an
// optional header and footer, holding labelled rows. Main thread.
namespace SettingsForm {

inline constexpr int formWidth = 460;

// An on/off switch. `clicked(bool)` is the user's change; setChecked() from a reader is silent.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of exclusive buttons. `chosen` fires on every click, also of the segment already
// shown as chosen, so a choice always reaches its writer.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QStringList& items, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const;
    QAbstractButton* button(int index) const;
    int count() const { return int(group_.buttons().size()); }

signals:
    void chosen(int index);

private:
    QButtonGroup group_;
};

// A drop-down picker over (text, value) items. `chosen` fires on the user's pick only.
class MenuPicker : public QComboBox {
    Q_OBJECT
public:
    explicit MenuPicker(QWidget* parent = nullptr);
    void addChoice(const QString& text, const QVariant& value) { addItem(text, value); }
    // Shows the item holding `value`; none shown when no item holds it.
    void setCurrentValue(const QVariant& value);
    QVariant currentValue() const { return currentData(); }

signals:
    void chosen(const QVariant& value);
};

// One grouped section. Rows are added in order; the footer can change and hide.
class Section : public QWidget {
    Q_OBJECT
public:
    explicit Section(const QString& header = QString(), QWidget* parent = nullptr);
    // A row with a label on the left and `control` on the right. Returns the row's widget.
    QWidget* addRow(const QString& label, QWidget* control);
    // A row that is `content` across the full width.
    QWidget* addWidget(QWidget* content);
    void setFooter(const QString& text);
    QLabel* footer() const { return footer_; }
    QLabel* header() const { return header_; }
    // Removes every row (a section rebuilt from its model).
    void clearRows();
    int rowCount() const;

private:
    QLabel* header_;
    QWidget* box_;
    QVBoxLayout* rows_;
    QLabel* footer_;
};

// The whole form: sections stacked, 460 wide.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    Section* addSection(const QString& header = QString());
    void addSection(Section* section);
    // A section placed at `index` (a style tab swaps its middle section).
    void insertSection(int index, Section* section);

private:
    QVBoxLayout* layout_;
};

// A secondary text (a row's value, a note).
QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);
QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);

}  // namespace SettingsForm
