/*
 * Runs sync as a cycle: check() has inspect() read the file on the one-thread worker, reconcile()
 * decides on the main thread, and send() or apply() does the work and posts its result back. Each
 * path ends in `done`, which clears `running_` and starts another cycle if `again_` was set
 * meanwhile. The decision rests on two stored fingerprints, which move only when a write succeeds,
 * a deck is taken over, both sides are found equal, or turnOn() seeds them. Deck and settings are
 * touched on the main thread only, so the worker gets copies.
 */
#include "sync/CloudDeck.h"

#include "deck/EditModeState.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SyncedFolder.h"
#include "platform/UserDefaults.h"
#include "sync/DateText.h"
#include "sync/DeckCommands.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString onKey = QStringLiteral("cloudDeck");
const QString deviceKey = QStringLiteral("cloudDeckDevice");
const QString editKey = QStringLiteral("cloudDeckLayoutEdit");
// Fingerprint of the file when the two sides last agreed. A different one read later means that
// the file side changed.
const QString fileFingerprintKey = QStringLiteral("cloudDeckFileFingerprint");
// Fingerprint of the local deck at that same moment. It is kept apart from the file's so that
// reconcile() can tell which side moved.
const QString fingerprintKey = QStringLiteral("cloudDeckFingerprint");
// Counts writes across machines. reconcile() chooses by fingerprints and edit dates; this number
// is only carried along and kept from falling behind the file's.
const QString revisionKey = QStringLiteral("cloudDeckRevision");

platform::UserDefaults& defaults()
{
    return platform::userDefaults();
}

// A value of another type reads as empty text, the same as a missing key.
QString storedText(const QString& key)
{
    const QVariant value = defaults().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A missing value gives 0, and so does text: a stored "12" would convert, but is refused by its
// type.
qint64 storedRevision()
{
    const QVariant value = defaults().value(revisionKey);
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok && value.typeId() != QMetaType::QString ? n : 0;
}

// The settings store has no date type: UTC ISO 8601 text with milliseconds.
void storeDate(const QString& key, const QDateTime& date)
{
    defaults().setValue(key, date.toUTC().toString(Qt::ISODateWithMs));
}

QString senderName(const DeckTransfer::DeckFile& file, const QString& fallback)
{
    return file.sourceName && !file.sourceName->isEmpty() ? *file.sourceName : fallback;
}

}  // namespace

CloudDeck& CloudDeck::shared()
{
    // Nothing here deletes this instance, so the destructor's wait does not run for it.
    static CloudDeck* deck = new CloudDeck;
    return *deck;
}

CloudDeck::CloudDeck(Config config, QObject* parent) : QObject(parent), config_(std::move(config))
{
    localIsReal_ = config_.localIsReal;
    // One thread makes reads and writes run in the order they were queued, and lets `file_` keep
    // its state between reads without a lock.
    queue_.setMaxThreadCount(1);
    queue_.setObjectName(QStringLiteral("org.pallavoro.Pallavoro.cloud"));
    // Only a stored boolean turns sync on; text such as "true" leaves it off.
    isOn_ = defaults().value(onKey).typeId() == QMetaType::Bool && defaults().value(onKey).toBool();
    // The four signals below cover the four inputs of localFingerprint(). Direct delivery drops
    // the cache inside the change itself, so code that asks right afterwards can't get the old
    // fingerprint.
    auto forget = [this] { fingerprintCache_.reset(); };
    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    connect(&store, &TileStore::pagesChanged, this, forget, Qt::DirectConnection);
    connect(&store, &TileStore::pageNamesChanged, this, forget, Qt::DirectConnection);
    connect(&settings, &DeckSettings::gridColumnsChanged, this, forget, Qt::DirectConnection);
    connect(&settings, &DeckSettings::gridRowsChanged, this, forget, Qt::DirectConnection);
}

CloudDeck::~CloudDeck()
{
    // Worker jobs use `this` and `file_`, so they must end before the members go.
    queue_.waitForDone();
}

void CloudDeck::waitForWorker()
{
    // This drains the worker only. Results already posted back still need the main event loop to
    // run.
    queue_.waitForDone();
}

// `passing` marks a text that settleIfPassing() may later replace with "Up to date".
void CloudDeck::setStatus(const QString& text, bool passing)
{
    status_ = text;
    statusIsPassing_ = passing;
    emit statusChanged();
}

void CloudDeck::setOn(bool on)
{
    isOn_ = on;
    defaults().setValue(onKey, on);
    emit isOnChanged();
}

QString CloudDeck::timeText() const
{
    return DateText::shortTime(config_.now());
}

// Tells a deck of the user's own from a starter deck that may be overwritten without asking. The
// store is asked once and the answer kept; a later user edit or a deck taken over sets it to true.
bool CloudDeck::localIsReal()
{
    if (!localIsReal_)
        localIsReal_ = TileStore::shared().loadedFromDisk();
    return *localIsReal_;
}

QString CloudDeck::deviceID()
{
    // Made when first needed, then stored, so later sends carry the same identifier.
    QString id = storedText(deviceKey);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults().setValue(deviceKey, id);
    }
    return id;
}

QString CloudDeck::localFingerprint()
{
    if (!fingerprintCache_) {
        const TileStore& store = TileStore::shared();
        const DeckSettings& settings = DeckSettings::shared();
        fingerprintCache_ = DeckFormat::fingerprint(store.pages(), settings.gridColumns(), settings.gridRows(), store.pageNames());
    }
    return *fingerprintCache_;
}

// Absent and unreadable both give none, and the callers fill that in differently: reconcile()
// takes a time in the far past, so the local side loses, while send() takes the present.
std::optional<QDateTime> CloudDeck::layoutEditedAt() const
{
    const QVariant value = defaults().value(editKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

void CloudDeck::startIfOn()
{
    if (!isOn_)
        return;
    startWatching();
    // check() tests `isOn_` again, so turning sync off during the delay makes this call do
    // nothing.
    QTimer::singleShot(config_.startDelayMs, this, &CloudDeck::check);
}

void CloudDeck::startWatching()
{
    // The timer doubles as the "watching" mark. Without this test a second call would connect the
    // edit signals twice.
    if (timer_)
        return;
    // Direct: the store delivers inside its change, so `applying_` is still set for our own.
    TileStore& store = TileStore::shared();
    edits_.append(connect(&store, &TileStore::pagesChanged, this, &CloudDeck::localEdit, Qt::DirectConnection));
    edits_.append(connect(&store, &TileStore::pageNamesChanged, this, &CloudDeck::localEdit, Qt::DirectConnection));

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::VeryCoarseTimer);
    timer_->setInterval(config_.periodMs);
    connect(timer_, &QTimer::timeout, this, &CloudDeck::check);
    timer_->start();

    wake_ = connect(&platform::service<platform::WakeNotifier>(), &platform::WakeNotifier::woke, this, &CloudDeck::check);
}

// Runs inside the store's change, for edits of pages and page names.
void CloudDeck::localEdit()
{
    if (applying_)
        return;
    // An automatic change still leads to a check, but gets no edit date: it must not beat a real
    // edit from the other machine.
    if (!TileStore::shared().changeIsAutomatic()) {
        storeDate(editKey, config_.now());
        localIsReal_ = true;
    }
    if (!pendingSend_) {
        pendingSend_ = new QTimer(this);
        pendingSend_->setSingleShot(true);
        connect(pendingSend_, &QTimer::timeout, this, &CloudDeck::check);
    }
    // Each edit restarts the wait. With the default 2 s, edits at 0 s, 1 s and 1.5 s lead to one
    // check at 3.5 s.
    pendingSend_->start(config_.editDelayMs);
}

void CloudDeck::check()
{
    if (!isOn_)
        return;
    // Cycles never overlap. However many calls arrive during one, they add up to a single further
    // cycle.
    if (running_) {
        again_ = true;
        return;
    }
    running_ = true;
    inspect([this](const Remote& remote) {
        reconcile(remote, [this] {
            // This must be cleared before the repeat below, or check() would see a running cycle
            // and only set `again_`.
            running_ = false;
            emit reconciled();
            if (again_) {
                again_ = false;
                check();
            }
        });
    });
}

void CloudDeck::inspect(std::function<void(const Remote&)> completion)
{
    // The folder is looked up here on the caller's thread, and the worker gets just the path. The
    // completion comes back through this object's event loop, so it runs on the main thread.
    // `isOn_` is not tested: the file can be inspected before sync is turned on.
    const QString root = platform::service<platform::SyncedFolder>().root();
    (void)QtConcurrent::run(&queue_, [this, root, completion = std::move(completion)] {
        Remote remote = file_.readRemote(root);
        QMetaObject::invokeMethod(
            this, [completion, remote = std::move(remote)] { completion(remote); }, Qt::QueuedConnection);
    });
}

void CloudDeck::reconcile(const Remote& remote, std::function<void()> done)
{
    using Kind = Remote::Kind;
    // Sync may have been turned off while the worker was reading.
    if (!isOn_) {
        done();
        return;
    }
    // send() hands this to the write, which is refused if the file has changed since this read.
    cycleStamp_ = remote.stamp;
    switch (remote.kind) {
    // This case and the next three touch neither deck nor the stored fingerprints, so a later
    // check starts from the same state.
    case Kind::unavailable:
        setStatus(QStringLiteral("No synced folder is chosen. Choose a synced folder in Settings → Layout to keep syncing."), true);
        done();
        return;
    case Kind::pending:
        setStatus(QStringLiteral("Waiting for the synced folder…"), true);
        done();
        return;
    case Kind::failed:
        setStatus(QStringLiteral("Couldn't reach the synced folder. Trying again shortly."), true);
        done();
        return;
    case Kind::newer:
        setStatus(QStringLiteral("Your other computer has a newer Pallavoro. Update this one to keep syncing."), true);
        done();
        return;
    case Kind::missing:
        // The stamp is empty here, so the write goes ahead only while there is still no file.
        send(std::move(done), false);
        return;
    case Kind::damaged:
        // Only a deck of the user's own may replace the unreadable file, and `true` has that file
        // copied first.
        if (localIsReal()) {
            send(std::move(done), true);
        } else {
            setStatus(QStringLiteral("The deck in the synced folder can't be read. Edit your deck to replace it."), true);
            done();
        }
        return;
    case Kind::deck:
        break;
    }

    const QString local = localFingerprint();
    const qint64 fileRevision = remote.file.revision.value_or(0);
    // Also covers the same change made on both machines. The revision takes the higher number:
    // stored 4 and file 7 give 7.
    if (remote.fingerprint == local) {
        defaults().setValue(fileFingerprintKey, remote.fingerprint);
        defaults().setValue(fingerprintKey, local);
        defaults().setValue(revisionKey, std::max(storedRevision(), fileRevision));
        settleIfPassing();
        done();
        return;
    }
    // A starter deck gives way to the file without any comparison of dates.
    if (!localIsReal()) {
        apply(remote.file, remote.fingerprint, std::move(done));
        return;
    }
    // Say both sides agreed on A. File A and local B: send. File B and local A: apply. File B and
    // local C: both changed, so the dates decide. The fourth case, neither changed although the
    // two differ, arises when a deck taken over has another fingerprint than its file; nothing is
    // done then, or the two would be exchanged for ever.
    const bool fileUnchanged = remote.fingerprint == storedText(fileFingerprintKey);
    const bool localUnchanged = local == storedText(fingerprintKey);
    if (fileUnchanged && localUnchanged) {
        settleIfPassing();
        done();
    } else if (fileUnchanged) {
        send(std::move(done), false);
    } else if (localUnchanged) {
        apply(remote.file, remote.fingerprint, std::move(done));
    } else {
        const QDateTime edited = layoutEditedAt().value_or(QDateTime::fromMSecsSinceEpoch(LLONG_MIN / 2, Qt::UTC));
        // `exportedAt` holds the sender's edit time, so edit is compared with edit. A local edit
        // at 10:05 beats a file of 10:00; on a tie the file wins.
        if (edited > remote.file.exportedAt)
            send(std::move(done), false);
        else
            apply(remote.file, remote.fingerprint, std::move(done));
    }
}

void CloudDeck::send(std::function<void()> done, bool keepDamagedCopy)
{
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    // Copies made on the main thread, together with the fingerprint below, so that all describe
    // the same moment. An edit during the write leaves the deck different from `local`, and the
    // next cycle sends it.
    const Pages pages = store.pages();
    const PageNames names = store.pageNames();
    const int columns = settings.gridColumns();
    const int rows = settings.gridRows();
    const QString local = localFingerprint();
    // Stored only after a successful write: from 4, a failed attempt at 5 is followed by another
    // attempt at 5.
    const qint64 revision = storedRevision() + 1;
    // The file carries the time of the last edit, not of this write; otherwise a late write of an
    // old edit would win over a newer one.
    const QDateTime edited = layoutEditedAt().value_or(config_.now());
    const QString device = deviceID();
    CloudDeckFile::WriteRequest request;
    request.root = platform::service<platform::SyncedFolder>().root();
    request.expectedStamp = cycleStamp_;
    request.keepDamagedCopy = keepDamagedCopy;
    request.backupsDir = TileStore::backupsDir();

    (void)QtConcurrent::run(&queue_, [=, this, done = std::move(done)] {
        DeckTransfer::DeckFile file = DeckTransfer::snapshot(pages, names, columns, rows);
        file.exportedAt = edited;
        file.revision = revision;
        file.sourceDevice = device;
        const QString name = platform::computerName();
        if (!name.isEmpty())
            file.sourceName = name;
        QString failure;
        const auto result = CloudDeckFile::write(file, request, &failure);
        QMetaObject::invokeMethod(
            this,
            [this, result, failure, revision, local, done] {
                using R = CloudDeckFile::WriteResult;
                if (result == R::changedSinceRead) {
                    // The file moved on since this cycle read it: look again before writing.
                    again_ = true;
                    done();
                    return;
                }
                // One line for a failure that goes on cycle after cycle, until a write succeeds.
                if (result == R::failed && failure != loggedWriteFailure_)
                    logLine(QStringLiteral("could not write the deck file in the synced folder (") + failure + u')');
                // Emptied by a success, so the same failure is logged again if it comes back
                // later.
                loggedWriteFailure_ = result == R::failed ? failure : QString();
                if (result == R::written) {
                    // Recorded even if sync was turned off meanwhile, because the file does now
                    // hold this deck.
                    defaults().setValue(revisionKey, revision);
                    defaults().setValue(fileFingerprintKey, local);
                    defaults().setValue(fingerprintKey, local);
                }
                // turnOff() cleared the status, and a write finishing late must not bring one
                // back.
                if (isOn_) {
                    if (result == R::written)
                        setStatus(QStringLiteral("Last synced at ") + timeText(), false);
                    else
                        setStatus(QStringLiteral("Couldn't save to the synced folder. Trying again shortly."), true);
                }
                done();
            },
            Qt::QueuedConnection);
    });
}

// True while a takeover would change tiles the user is working on. With no `editorShowing`
// installed, only edit mode and dragging count.
bool CloudDeck::heldBack() const
{
    const EditModeState& edit = EditModeState::shared();
    return edit.isEditing() || edit.dragSourceIndex().has_value() || (config_.editorShowing && config_.editorShowing());
}

void CloudDeck::apply(const DeckTransfer::DeckFile& file, const QString& fingerprint, std::function<void()> done)
{
    // Asked here to spare the worker and again when it returns, since editing may begin in
    // between. No stored value changes, so a later check meets the same update again.
    if (heldBack()) {
        setStatus(QStringLiteral("Update waiting until you finish editing…"), true);
        done();
        return;
    }
    // Vetting and storing the icons is file work: on the worker, then the deck changes here.
    const QString before = localFingerprint();
    (void)QtConcurrent::run(&queue_, [this, file, fingerprint, before, done = std::move(done)] {
        Pages pages = DeckTransfer::storeIcons(file);
        QMetaObject::invokeMethod(
            this,
            [this, file, fingerprint, before, done, pages = std::move(pages)] {
                if (!isOn_) {
                    done();
                    return;
                }
                if (heldBack()) {
                    setStatus(QStringLiteral("Update waiting until you finish editing…"), true);
                    done();
                    return;
                }
                if (localFingerprint() != before) {
                    // The user edited meanwhile: decide again with that edit.
                    again_ = true;
                    done();
                    return;
                }
                replaceWith(file, pages, fingerprint);
                done();
            },
            Qt::QueuedConnection);
    });
}

void CloudDeck::replaceWith(const DeckTransfer::DeckFile& file, const Pages& pages, const QString& fingerprint)
{
    TileStore& store = TileStore::shared();
    // Edits made since the two sides last agreed may not be in any backup yet (the store backs
    // up at most once a second, and only what it saved): keep them before they are replaced.
    if (localFingerprint() != storedText(fingerprintKey))
        TileStore::saveBackup(store.pages(), store.pageNames());
    // Read before the pages are replaced and asked for again afterwards.
    const int page = store.currentPage();
    // Makes localEdit() ignore the signals of this change. Without it the takeover would be dated
    // as a user edit and lead to another check.
    applying_ = true;
    const bool gridChanged = DeckTransfer::applyStored(file, pages);
    applying_ = false;
    store.goToPage(page);
    StarterHint::dismiss();
    if (gridChanged)
        DeckCommands::rebuildPanel();
    // The local fingerprint is computed afresh, not copied from the file's. Should the two differ,
    // the next cycle still finds both sides unchanged and rests.
    defaults().setValue(fileFingerprintKey, fingerprint);
    defaults().setValue(fingerprintKey, localFingerprint());
    defaults().setValue(revisionKey, std::max(storedRevision(), file.revision.value_or(0)));
    // The deck keeps its sender's edit time. If a file of 10:00 is applied at 10:30 and an
    // automatic change follows, another machine's edit of 10:20 still counts as later.
    storeDate(editKey, file.exportedAt);
    localIsReal_ = true;
    setStatus(QStringLiteral("Updated from ") + senderName(file, QStringLiteral("your other computer")) + QStringLiteral(" at ")
                  + timeText(),
              false);
}

// Leaves texts such as "Last synced at" in place; otherwise the next quiet cycle would wipe them.
void CloudDeck::settleIfPassing()
{
    if (status_.isEmpty() || statusIsPassing_)
        setStatus(QStringLiteral("Up to date"), false);
}

// Seeds the stored fingerprints so that the first reconcile() goes the way the user chose; `from`
// is what an earlier inspect() found.
void CloudDeck::turnOn(Side keeping, const Remote& from)
{
    if (keeping == Side::local) {
        if (from.kind == Remote::Kind::deck) {
            // The file now counts as unchanged and, with the local fingerprint cleared below, the
            // local deck as changed: that leads to a send.
            defaults().setValue(fileFingerprintKey, from.fingerprint);
            // The file's deck is about to be overwritten, so it goes into the backups first,
            // unless it equals the local one.
            if (from.fingerprint != localFingerprint()) {
                const Pages pages = DeckTransfer::storeIcons(from.file);
                TileStore::saveBackup(pages, from.file.pageNames.value_or(PageNames()));
            }
        } else {
            defaults().setValue(fileFingerprintKey, QString());
        }
        defaults().setValue(fingerprintKey, QString());
        // If the file changes after `from` was read, both sides look changed; this date then lets
        // the local deck beat an earlier edit.
        storeDate(editKey, config_.now());
        localIsReal_ = true;
    } else {
        // The reverse: the file counts as changed and the local deck as unchanged, which leads to
        // an apply.
        defaults().setValue(fileFingerprintKey, QString());
        defaults().setValue(fingerprintKey, localFingerprint());
    }
    setOn(true);
    setStatus(QStringLiteral("Checking the synced folder…"), true);
    startWatching();
    check();
}

void CloudDeck::turnOff()
{
    // Comes first, so a cycle under way stops at its next test of `isOn_`. A write already queued
    // still runs.
    setOn(false);
    status_.clear();
    emit statusChanged();
    // Only the edit connections go. Those made in the constructor stay, so the cached fingerprint
    // remains right while sync is off.
    for (const auto& connection : edits_)
        disconnect(connection);
    edits_.clear();
    delete timer_;
    // Null again, so that startWatching() can start afresh.
    timer_ = nullptr;
    if (pendingSend_)
        pendingSend_->stop();
    disconnect(wake_);
}
