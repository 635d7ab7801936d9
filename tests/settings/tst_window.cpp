/*
 * Drives the settings window and its tabs against fake platform services, checking that widgets
 * show the state they are given and that clicks reach DeckSettings, the login item or the settings
 * hooks. Pure helpers for sizes, frames and grid presets are checked from data tables, while
 * widget tests build a fresh tab or use the one shared window. The fakes are installed once, and
 * tests steer them by setting their fields before a tab is constructed. Settings, tile store,
 * hooks and window are shared by the whole run, so several tests put back what they change. Slots
 * run in declaration order, and the first one creates the window that later ones fetch.
 */
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeWindowSystem.h"
#include "settings/AppearanceTab.h"
#include "settings/GeneralTab.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "settings/SettingsWindowController.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"
#include "sync/DeckCommands.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

using namespace SettingsForm;

// QFETCH and addColumn carry values by meta type, so the optional column types have to be declared
// before the data functions use them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// Borrowed pointer into the installed service, which owns the object. It is set in initTestCase,
// so nothing may use it earlier.
platform::FakeLoginItem* login = nullptr;
// Borrowed in the same way as the login item; tests set its trusted flag directly.
platform::FakeWindowSystem* windows = nullptr;

// Finds a descendant by object name and type. A missing child ends the whole run through qFatal,
// so callers can use the result without a null check; renaming a widget therefore stops the run
// rather than failing one test.
template <class T>
T* child(QWidget* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// The rows' label texts of the widget tree, in order, and whether their rows are shown.
QStringList visibleTexts(QWidget* root)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if root were shown. Plain isVisible would
        // be false throughout here, because the tabs built by the tests are never shown
        // themselves.
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;
    // Raised by the first panel action installed in initTestCase. It keeps counting across tests,
    // so a test that reads it sets it to zero first.
    int rebuilds = 0;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto loginItem = std::make_unique<platform::FakeLoginItem>();
        // The raw pointer has to be taken before the move, since loginItem is null afterwards.
        login = loginItem.get();
        platform::installService<platform::LoginItem>(std::move(loginItem));
        auto windowSystem = std::make_unique<platform::FakeWindowSystem>();
        windows = windowSystem.get();
        platform::installService<platform::WindowSystem>(std::move(windowSystem));
        TileStore::shared();
        // The first callback counts rebuilds instead of rebuilding a panel. It captures this,
        // which is fine for the run because the test object outlives its slots.
        DeckCommands::setPanelActions({[this] { ++rebuilds; }, [] {}});
        // The wallpaper tint is not started from these tests.
        SettingsHooks::hooks().setChameleon = [](bool) {};
    }

    // Has to stay the first test: it starts by requiring that no window exists yet, and the window
    // it makes is reused by the tests below.
    void showMakesOneWindowAndKeepsItsTab()
    {
        QVERIFY(!SettingsWindowController::window());
        SettingsWindowController::show();
        SettingsWindow* first = SettingsWindowController::window();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        SettingsWindowController::show();
        QCOMPARE(SettingsWindowController::window(), first);
        QCOMPARE(first->currentTab(), int(SettingsWindow::generalTab));

        const Qt::WindowFlags flags = first->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        // Equal minimum and maximum sizes are what make the window impossible to resize by hand.
        QCOMPARE(first->minimumSize(), first->maximumSize());

        QStringList labels;
        for (QAction* action : first->toolBar()->actions())
            labels.append(action->text());
        // The order matters as well as the texts, because the tab enum is used below as an index
        // into these same actions.
        QCOMPARE(labels, QStringList({"General", "Style", "Appearance", "Layout", "Feedback"}));

        first->select(SettingsWindow::appearanceTab);
        // Closing must hide the window and not delete it: the same pointer is read on the next
        // line and compared after the second show, and the chosen tab has to survive.
        first->close();
        QTRY_VERIFY(!first->isVisible());
        SettingsWindowController::show();
        QCOMPARE(SettingsWindowController::window(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->currentTab(), int(SettingsWindow::appearanceTab));
        QVERIFY(first->toolBar()->actions().at(SettingsWindow::appearanceTab)->isChecked());
    }

    // Uses the window left by the first test. Since the window's minimum and maximum are equal,
    // its size reaching the minimum means that the resize to the new tab has settled.
    void switchingTabsFitsTheWindowToTheTab()
    {
        SettingsWindow* window = SettingsWindowController::window();
        window->select(SettingsWindow::generalTab);
        QTRY_COMPARE(window->size(), window->minimumSize());
        // Read after the size has settled, so that it can be compared again once the window comes
        // back from the Appearance tab.
        const int generalHeight = window->height();
        window->select(SettingsWindow::appearanceTab);
        QTRY_COMPARE(window->size(), window->minimumSize());
        QVERIFY(window->height() > generalHeight);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        window->select(SettingsWindow::generalTab);
        QTRY_COMPARE(window->height(), generalHeight);
    }

    // In these rows the width is kept and the height is the smallest of the ideal height, the
    // maximum and the proposal, if there is one. With ideal 2000 and maximum 780, no proposal
    // gives 780 and a proposal of 300 gives 300; a proposal of 900 leaves an ideal of 500 alone.
    void fitsScreenHeight_data()
    {
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<QSizeF>("ideal");
        QTest::addColumn<std::optional<double>>("proposed");
        QTest::addColumn<QSizeF>("expected");
        // Test data checks each value's type against its column, so a missing proposal is spelled
        // as an empty optional of the full type and the heights are written as doubles.
        QTest::newRow("short content") << 780.0 << QSizeF(460, 500) << std::optional<double>() << QSizeF(460, 500);
        QTest::newRow("capped") << 780.0 << QSizeF(460, 2000) << std::optional<double>() << QSizeF(460, 780);
        QTest::newRow("shorter proposal wins") << 780.0 << QSizeF(460, 2000) << std::optional<double>(300) << QSizeF(460, 300);
        QTest::newRow("taller proposal ignored") << 780.0 << QSizeF(460, 500) << std::optional<double>(900) << QSizeF(460, 500);
    }

    void fitsScreenHeight()
    {
        QFETCH(double, maxHeight);
        QFETCH(QSizeF, ideal);
        QFETCH(std::optional<double>, proposed);
        QFETCH(QSizeF, expected);
        // The leading :: is needed because this slot has the same name and would otherwise hide
        // the free function.
        QCOMPARE(::fitsScreenHeight(maxHeight, ideal, proposed), expected);
    }

    // Forty pages make the Layout tab taller than the screen cap, so its scroll area must stop at
    // the cap and leave a range to scroll.
    void manyPagesCapTheLayoutTabAndScroll()
    {
        TileStore::shared().setPages(Pages(40, page({})));
        SettingsWindow* window = SettingsWindowController::window();
        window->select(SettingsWindow::layoutTab);
        // A QScrollArea parents its widget to the viewport, so the area itself is two parents up
        // from the page. The cast gives null if that nesting changes, which the next check
        // catches.
        auto* scroll = qobject_cast<QScrollArea*>(window->page(SettingsWindow::layoutTab)->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const int cap = int(screenCappedHeight());
        QTRY_COMPARE(scroll->height(), cap);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Puts back a single page and the General tab, so that later tests do not inherit the tall
        // layout.
        TileStore::shared().setPages(Pages(1, page({})));
        window->select(SettingsWindow::generalTab);
    }

    // In the first row x is 1920 - 32 - 300 = 1588 and y is 40 + 32 = 72. The collapsed chip hangs
    // from the top of that same place: 72 + 200 - 60 = 212. Without a screen, 1108 + 300 + 32 =
    // 1440, so the result is that of an area 1440 wide starting at the origin.
    void resetFrame_data()
    {
        QTest::addColumn<QSizeF>("expanded");
        QTest::addColumn<QSizeF>("current");
        QTest::addColumn<std::optional<QRectF>>("screen");
        QTest::addColumn<QRectF>("expected");
        // y-up: the place's bottom is 32 above the visible bottom, its right 32 in from the right.
        QTest::newRow("expanded") << QSizeF(300, 200) << QSizeF(300, 200)
                                  << std::optional<QRectF>(QRectF(0, 40, 1920, 1040)) << QRectF(1588, 72, 300, 200);
        QTest::newRow("collapsed chip keeps its size, top-left at the place's")
            << QSizeF(300, 200) << QSizeF(60, 60) << std::optional<QRectF>(QRectF(0, 40, 1920, 1040))
            << QRectF(1588, 212, 60, 60);
        QTest::newRow("no screen") << QSizeF(300, 200) << QSizeF(300, 200) << std::optional<QRectF>()
                                   << QRectF(1108, 32, 300, 200);
    }

    void resetFrame()
    {
        QFETCH(QSizeF, expanded);
        QFETCH(QSizeF, current);
        QFETCH(std::optional<QRectF>, screen);
        QFETCH(QRectF, expected);
        // The calculation is checked alone first; then the same expectation is checked through the
        // panel hooks.
        QCOMPARE(resetPanelFrame(expanded, current, screen), expected);

        QList<QRectF> frames;
        int saves = 0;
        SettingsHooks::Panel& panel = SettingsHooks::hooks().panel;
        panel.hasWindow = [] { return true; };
        panel.expandedSize = [expanded] { return expanded; };
        // The position (5, 5) is arbitrary: the expected frames depend on the current size, not on
        // where the panel was.
        panel.frame = [current] { return QRectF(QPointF(5, 5), current); };
        panel.setFrame = [&](const QRectF& frame) { frames.append(frame); };
        panel.saveExpandedFrame = [&] { ++saves; };
        resetDeckPosition(screen);
        // Exactly one move and one save are expected, so a reset that sets the frame twice would
        // fail here.
        QCOMPARE(frames, QList<QRectF>{expected});
        QCOMPARE(saves, 1);

        // Without a panel window a reset must neither move nor save, so both counts stay at one.
        panel.hasWindow = [] { return false; };
        resetDeckPosition(screen);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(saves, 1);
        // The hooks outlive this function while the lambdas refer to its locals frames and saves,
        // so they have to be dropped before it returns.
        panel = {};
    }

    // The switch is on for enabled alone, and the footer shows for requiresApproval alone. An item
    // waiting for approval therefore reads as off, with the footer giving the reason.
    void loginStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("footer");
        using S = platform::LoginItem::Status;
        QTest::newRow("not registered") << int(S::notRegistered) << false << false;
        QTest::newRow("enabled") << int(S::enabled) << true << false;
        QTest::newRow("requires approval") << int(S::requiresApproval) << false << true;
        QTest::newRow("not found") << int(S::notFound) << false << false;
    }

    void loginStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, on);
        QFETCH(bool, footer);
        // Set before the tab is built, because the first checks look at what the constructor made
        // of the status.
        login->current = platform::LoginItem::Status(status);
        GeneralTab tab;
        QCOMPARE(child<Switch>(&tab, "launchAtLogin")->isChecked(), on);
        const QString approval = QStringLiteral("Approve Pallavoro in Settings, under startup applications.");
        QCOMPARE(visibleTexts(&tab).contains(approval), footer);

        // Approved elsewhere, then the application comes back: the switch and footer follow.
        login->current = platform::LoginItem::Status::enabled;
        // The fake's status changes without any signal here, so the tab is told to read it again.
        tab.refresh();
        QVERIFY(child<Switch>(&tab, "launchAtLogin")->isChecked());
        QVERIFY(!visibleTexts(&tab).contains(approval));
    }

    // A failed registration must leave the switch off, and a later attempt must still work.
    void launchToggleSpringsBackOnFailure()
    {
        login->current = platform::LoginItem::Status::notRegistered;
        login->requests.clear();
        GeneralTab tab;
        auto* toggle = child<Switch>(&tab, "launchAtLogin");
        login->failure = QStringLiteral("no autostart folder");
        toggle->click();
        // One recorded request shows two things: the click did reach the login item, and setting
        // the switch back did not send a second request to turn it off.
        QCOMPARE(login->requests, QList<bool>{true});
        QVERIFY(!toggle->isChecked());
        login->failure.clear();
        toggle->click();
        QVERIFY(toggle->isChecked());
    }

    // The note depends on both inputs: it shows when badges are on and trust is missing. The "On"
    // label and the "Turn on" button depend on trust alone and swap places.
    void trust_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("badges");
        QTest::addColumn<bool>("note");
        QTest::newRow("trusted, badges on") << true << true << false;
        QTest::newRow("trusted, badges off") << true << false << false;
        QTest::newRow("untrusted, badges on") << false << true << true;
        QTest::newRow("untrusted, badges off") << false << false << false;
    }

    void trust()
    {
        QFETCH(bool, trusted);
        QFETCH(bool, badges);
        QFETCH(bool, note);
        windows->trusted = trusted;
        // Both inputs are set before the tabs are built, so the first checks cover construction
        // and the later ones cover refreshing.
        DeckSettings::shared().setShowUnreadBadges(badges);
        GeneralTab general;
        QCOMPARE(child<QLabel>(&general, "restoreOn")->isVisibleTo(&general), trusted);
        QCOMPARE(child<QPushButton>(&general, "restoreTurnOn")->isVisibleTo(&general), !trusted);
        AppearanceTab appearance;
        QCOMPARE(child<QWidget>(&appearance, "badgesNote")->isVisibleTo(&appearance), note);
        // Trust granted and the application active again: the note goes, "On" shows.
        windows->trusted = true;
        general.refresh();
        appearance.refreshTrust();
        QVERIFY(child<QLabel>(&general, "restoreOn")->isVisibleTo(&general));
        QVERIFY(!child<QWidget>(&appearance, "badgesNote")->isVisibleTo(&appearance));
        windows->trusted = true;
    }

    // The picker needs some index for every grid, so 5 x 2, which matches no preset, falls back to
    // 0, the same index as 3 x 3.
    void gridIndex_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("index");
        QTest::newRow("3 x 3") << 3 << 3 << 0;
        QTest::newRow("4 x 3") << 4 << 3 << 1;
        QTest::newRow("3 x 4") << 3 << 4 << 2;
        QTest::newRow("5 x 2 is no preset") << 5 << 2 << 0;
    }

    void gridIndex()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, index);
        QCOMPARE(::gridIndex(columns, rows), index);
    }

    void gridPickerAppliesEveryClick()
    {
        DeckSettings& settings = DeckSettings::shared();
        // Starts from a grid that is no preset, so segment 0 is shown as current without being the
        // grid in use.
        settings.setGrid(5, 2);
        AppearanceTab tab;
        auto* grid = child<SegmentedPicker>(&tab, "grid");
        QCOMPARE(grid->button(0)->text(), QStringLiteral("3 \u00D7 3"));
        QCOMPARE(grid->current(), 0);
        // 3 x 3 shows as chosen for a grid that is no preset; clicking it still applies it.
        rebuilds = 0;
        grid->button(0)->click();
        QCOMPARE(settings.gridColumns(), 3);
        QCOMPARE(settings.gridRows(), 3);
        // Both columns (5 to 3) and rows (2 to 3) changed, yet one click may cause just one
        // rebuild.
        QCOMPARE(rebuilds, 1);
        // Created after the first click, so it counts only the change from 3 to 4 columns.
        QSignalSpy columns(&settings, &DeckSettings::gridColumnsChanged);
        grid->button(1)->click();
        QCOMPARE(settings.gridColumns(), 4);
        QCOMPARE(settings.gridRows(), 3);
        QCOMPARE(columns.size(), 1);
        QCOMPARE(rebuilds, 2);
        QCOMPARE(grid->current(), 1);
        settings.setGrid(3, 3);
    }

    // Each row names a control, how to operate it, and the key and value that must end up in the
    // stored defaults. For a switch the stored value is also used to derive the starting state.
    void controlsWriteTheirSetting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("choice");  // segment or menu index; -1 for a switch
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("click sound") << "clickSoundEnabled" << -1 << "clickSoundEnabled" << QVariant(false);
        QTest::newRow("dock icon") << "showDockIcon" << -1 << "showDockIcon" << QVariant(false);
        QTest::newRow("tile size") << "tileSize" << 1 << "tileSize" << QVariant("large");
        QTest::newRow("badges") << "showUnreadBadges" << -1 << "showUnreadBadges" << QVariant(false);
        QTest::newRow("deal") << "dealAnimation" << -1 << "dealAnimation" << QVariant(false);
        QTest::newRow("page change") << "pageTransition" << 2 << "pageTransition" << QVariant("crossfade");
        QTest::newRow("band") << "showBand" << -1 << "showBand" << QVariant(false);
        QTest::newRow("compact") << "isCompact" << -1 << "isCompact" << QVariant(true);
        QTest::newRow("chip style") << "chipStyle" << 3 << "chipStyle" << QVariant("clear");
        QTest::newRow("chameleon") << "chameleonGlass" << -1 << "chameleonGlass" << QVariant(true);
    }

    void controlsWriteTheirSetting()
    {
        QFETCH(QString, control);
        QFETCH(int, choice);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        // A switch can only flip, so its setting is first put to the opposite of the expected
        // value; one click then gives the expected one. This has to happen before the tabs are
        // built.
        if (choice < 0)
            DeckSettings::shared().setProperty(qPrintable(key), !stored.toBool());
        GeneralTab general;
        AppearanceTab appearance;
        // Rows do not say which tab holds the control, so General is searched first and Appearance
        // is the fallback.
        QWidget* root = general.findChild<QWidget*>(control) ? static_cast<QWidget*>(&general) : &appearance;
        // Removed after the preparation above, so that a value found at the end was written by the
        // control and not by setProperty.
        env->defaults().remove(key);
        if (auto* toggle = root->findChild<Switch*>(control)) {
            toggle->click();
        } else if (auto* segments = root->findChild<SegmentedPicker*>(control)) {
            segments->button(choice)->click();
        } else if (auto* menu = root->findChild<MenuPicker*>(control)) {
            // Calls activated directly with the index instead of opening the menu and picking an
            // entry.
            menu->activated(choice);
        } else {
            QFAIL("no control");
        }
        QCOMPARE(env->defaults().value(key), stored);
    }

    void chameleonStartsAndStopsTheEngine()
    {
        QList<bool> engine;
        SettingsHooks::hooks().setChameleon = [&](bool on) { engine.append(on); };
        // Starting from off makes the two clicks read as on, then off, in the recorded list.
        DeckSettings::shared().setChameleonGlass(false);
        AppearanceTab tab;
        auto* toggle = child<Switch>(&tab, "chameleonGlass");
        toggle->click();
        toggle->click();
        QCOMPARE(engine, QList<bool>({true, false}));
        QVERIFY(!DeckSettings::shared().chameleonGlass());
        // The recording hook refers to the local list, so it is replaced by the empty one before
        // the list goes away.
        SettingsHooks::hooks().setChameleon = [](bool) {};
    }

    // The slider works in whole steps: 250 stands for 0.25, so one step is 0.001. Both ends must
    // give exactly 0 and 1.
    void opacitySliderEnds()
    {
        AppearanceTab tab;
        auto* slider = child<QSlider>(&tab, "backgroundOpacity");
        QCOMPARE(slider->width(), 200);
        slider->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(DeckSettings::shared().backgroundOpacity(), 0.0);
        slider->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(DeckSettings::shared().backgroundOpacity(), 1.0);
        slider->setValue(250);
        QCOMPARE(DeckSettings::shared().backgroundOpacity(), 0.25);
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SettingsWindowTest)
#include "tst_window.moc"
