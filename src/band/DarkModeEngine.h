#pragma once

#include <QObject>
#include <QThreadPool>

// The dark-mode switch of the band. The desktop's appearance is read and changed on a worker
// (in the order asked); the flag is published on the main thread.
class DarkModeEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)

public:
    static DarkModeEngine& shared();
    // Reads the appearance at once (the answer comes a moment later).
    explicit DarkModeEngine(QObject* parent = nullptr);
    ~DarkModeEngine() override;

    bool isDark() const { return isDark_; }
    void refresh();
    // Switches the desktop between light and dark: the flag flips at once and is read back from
    // the desktop `recheckDelayMs` later, which corrects a switch that did not take.
    void toggle();
    // The desktop's appearance changed: a change notice of the system connects here.
    void appearanceChanged() { refresh(); }

    static constexpr int recheckDelayMs = 600;

signals:
    void isDarkChanged();

private:
    void setDark(bool dark);

    bool isDark_ = false;
    QThreadPool worker_;
};
