#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running deck per user: the first start listens on a per-user local socket; a later start
// finds it there and asks it to come forward instead of starting a second deck. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process is the deck.
        primary,
        // Another process is the deck and was asked to come forward: exit.
        secondary,
        // No socket could be set up: run, but assume another copy may run as well.
        unguarded,
    };

    // `name` is the socket's name; the run uses defaultName().
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for this user (the user's runtime folder keeps it private).
    static QString defaultName();

    // Asks a running deck to come forward, else takes the socket. Waits up to `timeoutMs` for an
    // answer from a deck that is starting or busy.
    Role claim(int timeoutMs = 3000);
    Role role() const { return role_; }

    // Whether another copy of the deck runs now, as far as this one can tell; any doubt says yes.
    bool otherInstanceRuns();

signals:
    // Another start asked this deck to come forward.
    void reopenRequested();

private:
    void accept();

    QString name_;
    QLocalServer* server_ = nullptr;
    Role role_ = Role::unguarded;
};
