#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QDialog>

class FocusEngine;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "Do Not Disturb Setup" window (a dialog, so that Return presses its default button): whether the switch is ready, and how to
// install the two shortcuts it runs.
class FocusSetupView : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 440;
    static constexpr int height = 260;
    static constexpr int openSpacingMs = 600;
    static constexpr int recheckAfterAddMs = 4000;

    // `resourceFolder` empty: the application's own shortcut files.
    explicit FocusSetupView(FocusEngine& engine, QString resourceFolder = {}, QWidget* parent = nullptr);

    // The shortcut files shipped with the application, "Do Not Disturb On" first; those that
    // exist in `folder`.
    static QList<QUrl> bundledShortcuts(const QString& folder);
    static QString defaultResourceFolder();

    // The three looks, for tests.
    QString statusText() const;
    bool showsInstructions() const;
    QPushButton* leadingButton() const { return leading_; }
    QPushButton* checkAgainButton() const { return checkAgain_; }

private:
    void rebuild();
    void addShortcuts();

    FocusEngine& engine_;
    QString folder_;
    QLabel* symbol_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* instructions_ = nullptr;
    QPushButton* leading_ = nullptr;
    QPushButton* checkAgain_ = nullptr;
};
