#pragma once

#include "platform/LoginItem.h"

#include <QWidget>

class QLabel;
class QPushButton;
namespace SettingsForm {
class Section;
class Switch;
}

// Login, dock icon, click sound, window restore, the shortcuts window and the deck's place.
// The login status and the Accessibility trust are read when the tab is made and again
// whenever the application becomes active.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(QWidget* parent = nullptr);
    // Reads the login status and trust again, then shows every control.
    void refresh();

private:
    void showState();

    platform::LoginItem::Status loginStatus_;
    bool accessibilityOn_ = false;
    SettingsForm::Section* first_;
    SettingsForm::Switch* launch_;
    SettingsForm::Switch* dockIcon_;
    SettingsForm::Switch* clickSound_;
    QLabel* restoreOn_;
    QPushButton* restoreTurnOn_;
};
