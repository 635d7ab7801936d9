#pragma once

#include "sync/DeckTransfer.h"

#include <QList>
#include <QString>
#include <optional>

// What the deck file in the synced folder looks like.
struct CloudRemote {
    enum class Kind { deck, unavailable, pending, failed, newer, missing, damaged };
    Kind kind = Kind::missing;
    DeckTransfer::DeckFile file;  // deck only
    QString fingerprint;          // deck only
    // The stamp of the file this came from; empty when there was no file.
    QList<qint64> stamp;
};

// The file side of sync: where the deck file lives under the synced folder, reading it into a
// CloudRemote and writing it. One instance, used only on the sync worker thread.
class CloudDeckFile {
public:
    static QString folderName() { return QStringLiteral("Pallavoro"); }
    static QString fileName() { return QStringLiteral("Deck.pallavoro"); }
    static QString folder(const QString& root) { return root + u'/' + folderName(); }
    static QString file(const QString& root) { return folder(root) + u'/' + fileName(); }
    static QString placeholder(const QString& root) { return folder(root) + QStringLiteral("/.") + fileName() + QStringLiteral(".icloud"); }
    static QString lockFile(const QString& root) { return file(root) + QStringLiteral(".lock"); }

    // The lock guards a read or write against another instance using the same folder.
    static constexpr int lockStaleMs = 10'000;
    static constexpr int lockWaitMs = 1'000;

    // `root` is the synced folder (empty: none).
    CloudRemote readRemote(const QString& root);

    enum class WriteResult { written, failed, changedSinceRead };
    struct WriteRequest {
        QString root;
        // Write only while the file still has this stamp (empty: while there is no file).
        QList<qint64> expectedStamp;
        // The file there cannot be read: copy its bytes into `backupsDir` first.
        bool keepDamagedCopy = false;
        QString backupsDir;
    };
    // On failure `error` says why, in words for the log.
    static WriteResult write(const DeckTransfer::DeckFile& file, const WriteRequest& request, QString* error = nullptr);

    int stalePasses() const { return stalePasses_; }

private:
    static bool keepDamagedCopy(const QString& path, const QString& backupsDir, QString* error);

    struct LastRead {
        QList<qint64> stamp;
        CloudRemote remote;
    };
    std::optional<LastRead> lastRead_;
    int stalePasses_ = 0;
};
