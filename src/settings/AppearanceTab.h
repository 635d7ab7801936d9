#pragma once

#include <QWidget>

class QSlider;
class QWidget;
namespace SettingsForm {
class MenuPicker;
class SegmentedPicker;
class Switch;
}

// The grid index the "Grid" picker shows: the first preset equal to the stored grid, else 0.
int gridIndex(int columns, int rows);

// Grid, tile size, glass, badges, motion, band and compact mode. The Accessibility trust is
// read when the tab is made and again whenever the application becomes active.
class AppearanceTab : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceTab(QWidget* parent = nullptr);
    void refreshTrust();

private:
    void showState();

    bool trusted_ = false;
    SettingsForm::SegmentedPicker* grid_;
    SettingsForm::SegmentedPicker* tileSize_;
    QSlider* opacity_;
    SettingsForm::Switch* chameleon_;
    SettingsForm::Switch* badges_;
    QWidget* badgesNote_;
    SettingsForm::Switch* deal_;
    SettingsForm::SegmentedPicker* transition_;
    SettingsForm::Switch* band_;
    SettingsForm::Switch* compact_;
    SettingsForm::MenuPicker* chipStyle_;
};
