#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// One gesture of the deck and the key caps that perform it.
struct ShortcutRow {
    QString action;
    QStringList keys;
};

// The fixed reference table of the deck's gestures. It reads no settings: it always shows the
// default combinations.
class ShortcutsView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsView(QWidget* parent = nullptr);
    static QList<ShortcutRow> rows();
};

// The reusable "Keyboard Shortcuts" window, made on the first `show()` and kept for the run;
// closing only hides it.
class ShortcutsWindowController {
public:
    static void show();
    // The window once shown, else null (tests look at it).
    static QWidget* window();

private:
    static QWidget*& instance();
};
