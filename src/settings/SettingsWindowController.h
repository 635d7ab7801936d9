#pragma once

#include <QScrollArea>
#include <QSizeF>
#include <QStackedWidget>
#include <QWidget>
#include <optional>

class QActionGroup;
class QToolBar;

// The height a capped tab takes: its ideal height, at most `maxHeight`, and a proposal that is
// shorter still wins. The width is the ideal width.
QSizeF fitsScreenHeight(double maxHeight, const QSizeF& ideal, std::optional<double> proposedHeight = std::nullopt);
// The primary screen's available height − 120, or 780 without a screen.
double screenCappedHeight();

// A stack whose size is the shown page's, so the window refits on every switch.
class TabStack : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A scroll area as tall as its content up to the screen cap; taller content scrolls inside.
class ScreenCappedScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit ScreenCappedScroll(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Tests pin the cap; absent: screenCappedHeight().
    static std::optional<double>& capOverride();
};

// The settings window: a toolbar of five exclusive tabs over their pages.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    enum Tab { generalTab, styleTab, appearanceTab, layoutTab, feedbackTab };

    explicit SettingsWindow(QWidget* parent = nullptr);
    void select(int tab);
    int currentTab() const;
    QWidget* page(int tab) const;
    QToolBar* toolBar() const { return toolBar_; }
    // Fits the window to the shown tab.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* toolBar_;
    QActionGroup* group_;
    TabStack* stack_;
};

// The one way into the settings window: made on the first show(), kept for the run (closing
// hides it), raised and activated on every show with the same tab and state.
class SettingsWindowController {
public:
    static void show();
    // The window once made, else null (tests, bench).
    static SettingsWindow* window();

private:
    static SettingsWindow*& instance();
};
