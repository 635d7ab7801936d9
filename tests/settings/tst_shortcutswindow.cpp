/*
 * Checks that the shortcuts window is created once, reused and fixed in size, and that it lists
 * the expected rows. The controller is used through static calls and keeps the window itself, so
 * tests must not delete it.
 */
#include "settings/ShortcutsWindowController.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>

class ShortcutsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsOneReusableFixedWindow() {
        ShortcutsWindowController::show();
        QWidget* first = ShortcutsWindowController::window();
        QVERIFY(first);
        // Closing has to hide the window, not delete it, since the same pointer is compared and
        // used again below.
        first->close();
        ShortcutsWindowController::show();
        QCOMPARE(ShortcutsWindowController::window(), first);
        QVERIFY(first->isVisible());
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += w->windowTitle() == QStringLiteral("Keyboard Shortcuts");
        QCOMPARE(windows, 1);
        QCOMPARE(first->width(), 360);
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(first->minimumSize(), first->maximumSize());
    }

    void listsSixRowsWithFiveDividers() {
        ShortcutsWindowController::show();
        QWidget* window = ShortcutsWindowController::window();
        const auto rows = window->findChildren<QWidget*>(QStringLiteral("shortcutRow"));
        QCOMPARE(rows.size(), 6);
        QCOMPARE(window->findChildren<QFrame*>(QStringLiteral("shortcutDivider")).size(), 5);
        QStringList fourth;
        for (QLabel* label : rows[3]->findChildren<QLabel*>())
            fourth << label->text();
        QCOMPARE(fourth, (QStringList{QStringLiteral("Run tiles 1\u20139"), QStringLiteral("Ctrl+Alt+1\u20139")}));
    }
};

QTEST_MAIN(ShortcutsWindowTest)
#include "tst_shortcutswindow.moc"
