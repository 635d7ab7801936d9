#pragma once

#include "sync/CloudDeckFile.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// What a sync run may change: times (tests shorten them), the clock and whether the tile editor's
// window holds an update back.
struct CloudDeckConfig {
    int startDelayMs = 3'000;
    int periodMs = 30'000;
    int editDelayMs = 2'000;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<bool()> editorShowing;
    // Whether the local deck starts as the user's own; absent: it does when it was read from disk.
    std::optional<bool> localIsReal;
};

// Keeps the deck the same on the user's machines through one deck file in the synced folder.
// It checks the file after launch, periodically, on wake and shortly after each local layout
// edit, then writes the local deck there, takes the file's deck over, or does nothing: two
// remembered fingerprints, a revision and the time of the last local edit decide, and when both
// sides changed the later edit wins. Main thread, but for the file work on its serial worker.
class CloudDeck : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    using Remote = CloudRemote;
    enum class Side { remote, local };

    using Config = CloudDeckConfig;

    static CloudDeck& shared();
    CloudDeck() : CloudDeck(Config()) {}
    explicit CloudDeck(Config config, QObject* parent = nullptr);
    ~CloudDeck() override;

    bool isOn() const { return isOn_; }
    QString status() const { return status_; }
    bool statusIsPassing() const { return statusIsPassing_; }
    bool isWatching() const { return timer_ != nullptr; }

    void startIfOn();
    void check();
    void inspect(std::function<void(const Remote&)> completion);
    void turnOn(Side keeping, const Remote& from);
    void turnOff();
    QString localFingerprint();
    QString deviceID();

    // One decision over what the file gave; `done` runs when the cycle's work is finished.
    void reconcile(const Remote& remote, std::function<void()> done);

    // The date under "cloudDeckLayoutEdit"; none when absent or unreadable.
    std::optional<QDateTime> layoutEditedAt() const;

    // Start-up installs whether the tile editor's window is shown or minimised: an update waits then.
    void setEditorShowing(std::function<bool()> showing) { config_.editorShowing = std::move(showing); }

    // Waits until the worker has nothing queued (tests, shutdown).
    void waitForWorker();

signals:
    void isOnChanged();
    void statusChanged();
    // After each reconcile (tests observe cycles).
    void reconciled();

private:
    void startWatching();
    void localEdit();
    void send(std::function<void()> done, bool keepDamagedCopy);
    void apply(const DeckTransfer::DeckFile& file, const QString& fingerprint, std::function<void()> done);
    void replaceWith(const DeckTransfer::DeckFile& file, const Pages& pages, const QString& fingerprint);
    void settleIfPassing();
    void setStatus(const QString& text, bool passing);
    void setOn(bool on);
    bool localIsReal();
    bool heldBack() const;
    QString timeText() const;

    Config config_;
    bool isOn_ = false;
    QString status_;
    bool statusIsPassing_ = false;
    bool running_ = false;
    bool again_ = false;
    bool applying_ = false;
    std::optional<bool> localIsReal_;
    std::optional<QString> fingerprintCache_;
    QList<QMetaObject::Connection> edits_;
    QTimer* timer_ = nullptr;
    QMetaObject::Connection wake_;
    QTimer* pendingSend_ = nullptr;
    QList<qint64> cycleStamp_;
    // The last write failure logged; empty after a write that succeeded.
    QString loggedWriteFailure_;

    QThreadPool queue_;
    // Worker thread only.
    CloudDeckFile file_;
};
