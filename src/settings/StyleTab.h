#pragma once

#include "model/DeckOptions.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class DeckSettings;
class ShortcutRecorder;
namespace SettingsForm {
class Form;
class MenuPicker;
class Section;
}

// One deck style to choose: its symbol and title on a rounded card.
class StyleCard : public QAbstractButton {
    Q_OBJECT
public:
    StyleCard(DeckStyle style, QWidget* parent = nullptr);
    DeckStyle style() const { return style_; }
    void setState(bool selected, bool available);
    bool isSelected() const { return isChecked(); }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override { return {130, 80}; }
    QSize minimumSizeHint() const override { return {60, 80}; }

    static QString symbol(DeckStyle style);
    static QString title(DeckStyle style);
    // Fill and border opacities of the primary colour (a selected border is the accent's).
    static double fillOpacity(bool selected, bool hovering, bool available);
    static double borderOpacity(bool hovering, bool available);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    DeckStyle style_;
    bool hovering_ = false;
};

// The deck style, the options of the chosen pop-up style, the pop-out shortcuts and the mouse
// buttons.
class StyleTab : public QWidget {
    Q_OBJECT
public:
    explicit StyleTab(QWidget* parent = nullptr);

    QList<StyleCard*> cards() const { return cards_; }
    ShortcutRecorder* orbitRecorder() const { return orbitRecorder_; }
    ShortcutRecorder* fullScreenRecorder() const { return fullScreenRecorder_; }
    void refreshDisplays();
    void refreshTrust();
    // The headers and row labels shown now, top to bottom (tests).
    QStringList shownRows() const;

    // The write of a mouse-button picker: a button taken from the other trigger switches that
    // one "Off" first; "Off" never changes the other.
    struct ButtonSetting {
        int (DeckSettings::*get)() const;
        void (DeckSettings::*set)(int);
    };
    static void exclusive(int value, ButtonSetting own, ButtonSetting other);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    void rebuildStyleSection();
    SettingsForm::MenuPicker* displayPicker(bool rail);
    SettingsForm::MenuPicker* mouseButtonPicker(bool orbit);

    SettingsForm::Form* form_;
    QList<StyleCard*> cards_;
    SettingsForm::Section* styleSection_ = nullptr;
    DeckStyle shownStyle_{};
    bool styleSectionBuilt_ = false;
    QList<std::pair<QString, QString>> displays_;
    bool trusted_ = false;
    ShortcutRecorder* orbitRecorder_;
    ShortcutRecorder* fullScreenRecorder_;
    QWidget* orbitSizeRow_;
    QWidget* fullScreenRow_;
    QWidget* trustNote_;
    SettingsForm::MenuPicker* orbitSize_;
    SettingsForm::MenuPicker* orbitButton_;
    SettingsForm::MenuPicker* summonButton_;
    SettingsForm::Section* shortcuts_;
};
