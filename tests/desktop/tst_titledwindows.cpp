// The application's titled windows under the window manager: centred on the work area with
// their frame, and never left minimised although openbox offers minimise from its own menu.
#include "DesktopWindows.h"

#include "editor/EditorWindow.h"
#include "editor/EditorWindowController.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutsWindowController.h"
#include "support/TestEnvironment.h"

#include <QEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

enum class Which { editor, settings, shortcuts };

// Each controller is driven by a static show() and then asked for its window, so the three kinds
// can share one test. The editor opens on page 0, slot 0, at the top level, as the address has no
// child position.
QWidget* open(Which which)
{
    switch (which) {
    case Which::editor:
        EditorWindowController::show(TileAddress{0, 0, std::nullopt});
        return EditorWindowController::window();
    case Which::settings:
        SettingsWindowController::show();
        return SettingsWindowController::window();
    case Which::shortcuts:
        ShortcutsWindowController::show();
        return ShortcutsWindowController::window();
    }
    // Reached only for a number outside the enum, which the cast from the int column would let
    // through; the caller's null check then fails the row.
    return nullptr;
}

// Counts the times the window became minimised.
class MinimiseCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A state change is also reported when the window is restored or maximised, so the state
        // is checked before counting. The cast holds because the filter is installed on a QWidget
        // only.
        if (event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized())
            ++count;
        // The event goes on to the window, whose own reaction is what the test waits for.
        return false;
    }
};

}  // namespace

class TestTitledWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        TileStore::shared();
    }
    void cleanupTestCase() { EditorWindowController::dismiss(); }

    void centredAndNeverMinimised_data()
    {
        // The enum travels as an int column and is cast back in the test.
        QTest::addColumn<int>("which");
        QTest::newRow("tile editor") << int(Which::editor);
        QTest::newRow("settings") << int(Which::settings);
        QTest::newRow("keyboard shortcuts") << int(Which::shortcuts);
    }
    void centredAndNeverMinimised()
    {
        QFETCH(int, which);
        QWidget* window = open(Which(which));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, 10000));
        const quint64 id = window->winId();
        const QPoint centre = window->screen()->availableGeometry().center();
        // The distance is horizontal plus vertical pixels: one pixel off both ways gives 2 and
        // passes, three pixels off one way fails. An unknown frame counts as an empty rectangle
        // near the origin.
        const auto offCentre = [&] {
            const QRect frame = DesktopWindows::windows().frameGeometry(id).value_or(QRect());
            return (frame.center() - centre).manhattanLength();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(offCentre() <= 2, qPrintable(QString::number(offCentre())), 5000);

        MinimiseCounter counter;
        // Installed before the minimise request, because the window may be restored between two
        // polls of isMinimized(); the counter still remembers that it happened.
        window->installEventFilter(&counter);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(id)});
        QTRY_VERIFY_WITH_TIMEOUT(counter.count > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isMinimized() && window->windowHandle()->isExposed(), 5000);
        window->removeEventFilter(&counter);
        window->close();
    }
};

QTEST_MAIN(TestTitledWindows)
#include "tst_titledwindows.moc"
