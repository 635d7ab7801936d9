#pragma once

#include "model/KeyCombo.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// Tells every recording recorder to stop, inside the call that starts another one.
class RecorderHub : public QObject {
    Q_OBJECT
public:
    static RecorderHub& shared();
signals:
    void recordingStarts();
};

// Sets one global shortcut: the button shows it; clicked, the next key pressed in the
// application becomes the shortcut, is refused with a reason, clears it (Delete) or cancels
// (Escape). While it records, the deck's own hot keys are off and its window holds the keyboard.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<std::optional<KeyCombo>()> read;
        std::function<void(const std::optional<KeyCombo>&)> write;
        // The sibling shortcut the recorded one must not equal.
        std::function<std::optional<KeyCombo>()> other;
    };

    enum class Verdict { clear, cancel, refuse, store };
    struct Decision {
        Verdict verdict;
        QString message;  // refuse
        std::optional<KeyCombo> combo;  // store
    };
    // What one key press (portable key code, held modifiers) does while recording.
    static Decision decide(quint32 keyCode, Qt::KeyboardModifiers modifiers, const std::optional<KeyCombo>& other,
                           const QString& otherName);

    ShortcutRecorder(Binding binding, QString otherName, quint32 hotKeyID, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    QString message() const;
    QString label() const;
    void start();
    void stop();
    // Shows the setting as it now stands (the embedding view calls it on a change).
    void refresh();
    QPushButton* button() const { return button_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handle(quint32 keyCode, Qt::KeyboardModifiers modifiers);
    void set(const std::optional<KeyCombo>& combo);
    void setMessage(const std::optional<QString>& text);

    Binding binding_;
    QString otherName_;
    quint32 hotKeyID_;
    bool recording_ = false;
    QList<QMetaObject::Connection> watches_;
    QPushButton* button_;
    QToolButton* clear_;
    QLabel* message_;
};
