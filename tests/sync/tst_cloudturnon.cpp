/*
 * Drives DeckCommands::setCloudDeck against a fake synced folder inside a temporary directory and
 * checks what the user is asked, what gets stored and which deck wins. A test prepares the deck
 * file under root, sets answer to a button text, calls switchOn and then inspects alerts,
 * CloudDeck and the stored defaults. The alert runner installed in initTestCase takes the place of
 * modal boxes: it records each box in alerts and picks the button whose text equals answer.
 * CloudDeck, TileStore and DeckSettings are shared by all tests, so init has to bring them back to
 * a known state first.
 */
#include "deck/CommandUi.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "sync/CloudDeck.h"
#include "sync/DateText.h"
#include "sync/DeckCommands.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixed save time for the remote file. questionTexts_data formats this same value, so the expected
// sentence need not spell out a date.
const QDateTime exported(QDate(2026, 2, 3), QTime(14, 5), Qt::UTC);

// Copy of what a message box showed, because the box itself is only available while the runner is
// being called.
struct SeenAlert {
    QString text;
    QString informative;
    QStringList buttons;
    Qt::TextFormat informativeFormat = Qt::AutoText;
};

// The deck this computer starts each test with. Being static, it gives the local store and a
// remote file the same value, which the test for equal decks needs.
Pages localPages()
{
    static const Pages pages = {page({app("Local")})};
    return pages;
}

}  // namespace

class CloudTurnOnTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Not owned: the installed service holds the object, and this pointer lets tests change its
    // root.
    platform::FakeSyncedFolder* synced = nullptr;
    QString root;
    QList<SeenAlert> alerts;
    // Text of the button to choose. If no button has this text, the runner returns null.
    QString answer;

    QString deckPath() const { return CloudDeckFile::file(root); }

    // Puts a deck file in the folder as another computer would have left it. The 3 x 3 grid
    // matches the one init sets, and a source of nullopt gives a file without a computer name.
    // QSaveFile moves the finished file into place on commit, so a reader doesn't meet a
    // half-written deck.
    void writeRemote(const Pages& pages, std::optional<QString> source = QStringLiteral("Studio"))
    {
        DeckTransfer::DeckFile file = DeckTransfer::snapshot(pages, {}, 3, 3);
        file.exportedAt = exported;
        file.revision = 2;
        file.sourceName = source;
        QDir().mkpath(CloudDeckFile::folder(root));
        QSaveFile out(deckPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(DeckTransfer::encode(file));
        QVERIFY(out.commit());
    }

    // Snapshot of the stored sync settings, used to show that a refused or failed attempt changes
    // none of them. The cloudDeckDevice key is left out, so it neither affects that comparison nor
    // gets removed by init.
    QVariantMap syncValues() const
    {
        QVariantMap out;
        for (auto it = env->defaults().values.cbegin(); it != env->defaults().values.cend(); ++it) {
            if (it.key().startsWith(QStringLiteral("cloudDeck")) && it.key() != QStringLiteral("cloudDeckDevice"))
                out.insert(it.key(), it.value());
        }
        return out;
    }

    // Turns sync on through the switch and waits until the answer is handled.
    void switchOn()
    {
        // Alerts from earlier attempts must not end the wait: with one already recorded, only a
        // second one counts.
        const int before = int(alerts.size());
        DeckCommands::setCloudDeck(true);
        // The condition is checked between event loop passes, so code that runs straight after the
        // alert returns has finished before the test goes on.
        QTRY_VERIFY_WITH_TIMEOUT(CloudDeck::shared().isOn() || alerts.size() > before, 10'000);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto fake = std::make_unique<platform::FakeSyncedFolder>();
        // Taken before the move, since fake is null afterwards.
        synced = fake.get();
        platform::installService<platform::SyncedFolder>(std::move(fake));
        platform::installService<platform::WakeNotifier>(std::make_unique<platform::FakeWakeNotifier>());
        installLogCapture();
        TileStore::shared();
        CommandUi::Runners runners;
        runners.alert = [this](QMessageBox& box) -> QAbstractButton* {
            SeenAlert seen{box.text(), box.informativeText(), {}};
            // QMessageBox has no getter for the format of its informative text, so it is read from
            // the box's internal label.
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                seen.informativeFormat = label->textFormat();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box.buttons()) {
                seen.buttons.append(b->text());
                if (b->text() == answer)
                    chosen = b;
            }
            alerts.append(seen);
            return chosen;
        };
        CommandUi::setRunners(runners);
    }
    void cleanupTestCase()
    {
        // The runner captures this object, so it must not stay installed after the tests end.
        CommandUi::resetRunners();
        removeLogCapture();
    }

    void init()
    {
        // Order matters: stop syncing, let the worker finish, then give queued results time to
        // arrive. Otherwise work left from the previous test could touch the folder or settings
        // prepared below.
        CloudDeck::shared().turnOff();
        CloudDeck::shared().waitForWorker();
        QTest::qWait(50);
        root = env->tempPath() + QStringLiteral("/drive");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        synced->setRoot(root);
        // syncValues returns a copy, so removing entries here doesn't disturb the loop.
        for (const QString& key : syncValues().keys())
            env->defaults().values.remove(key);
        DeckSettings::shared().setGrid(3, 3);
        TileStore::shared().replace(localPages(), {});
        alerts.clear();
        answer.clear();
    }

    void explainingAlerts_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::newRow("unavailable") << "no root" << "No synced folder is chosen."
                                     << "Choose a synced folder in Settings → Layout, then try again.";
        QTest::newRow("pending") << "placeholder" << "Your deck in the synced folder is still downloading." << "Try again in a moment.";
        QTest::newRow("failed") << "lock" << "Couldn't reach the synced folder." << "Try again in a moment.";
        QTest::newRow("newer") << "newer" << "The deck in the synced folder was saved by a newer version of Pallavoro."
                               << "Update Pallavoro on this computer, then turn this on again.";
    }
    void explainingAlerts()
    {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        std::unique_ptr<QLockFile> lock;
        // Created for every row, so the placeholder, lock and deck files have a place to go.
        QDir().mkpath(CloudDeckFile::folder(root));
        if (setup == QLatin1String("no root"))
            synced->setRoot(QString());
        if (setup == QLatin1String("placeholder"))
            QFile(CloudDeckFile::placeholder(root)).open(QIODevice::WriteOnly);
        if (setup == QLatin1String("lock")) {
            writeRemote(localPages());
            // The deck file is valid, so the held lock is what makes this attempt fail. It is
            // declared outside the block to stay held until the test ends.
            lock = std::make_unique<QLockFile>(CloudDeckFile::lockFile(root));
            QVERIFY(lock->tryLock(0));
        }
        if (setup == QLatin1String("newer")) {
            QFile out(deckPath());
            out.open(QIODevice::WriteOnly);
            // Only a format number is present, yet the newer-version alert is expected, not the
            // treatment of a damaged file.
            out.write("{\"format\":5}");
        }
        const QVariantMap before = syncValues();
        switchOn();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, text);
        QCOMPARE(alerts.at(0).informative, informative);
        QVERIFY(!CloudDeck::shared().isOn());
        QCOMPARE(syncValues(), before);
    }

    void noUsableFileKeepsThisDeck_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("missing") << false;
        QTest::newRow("damaged") << true;
    }
    // With a missing or unreadable file there is no second deck to choose from, so sync turns on
    // without a question and writes this computer's deck.
    void noUsableFileKeepsThisDeck()
    {
        QFETCH(bool, damaged);
        if (damaged) {
            QDir().mkpath(CloudDeckFile::folder(root));
            QFile out(deckPath());
            out.open(QIODevice::WriteOnly);
            out.write("broken");
        }
        switchOn();
        QVERIFY(alerts.isEmpty());
        QVERIFY(CloudDeck::shared().isOn());
        QCOMPARE(env->defaults().values.value(QStringLiteral("cloudDeck")), QVariant(true));
        // The file is written after sync reports on, hence the polling. In the damaged row this
        // passes only once the broken content has been replaced.
        QTRY_VERIFY_WITH_TIMEOUT(DeckTransfer::decode([&] {
                                     QFile in(deckPath());
                                     return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
                                 }()).has_value(),
                                 10'000);
        QDir(TileStore::backupsDir()).removeRecursively();
    }

    // Only the decks decide whether to ask: the file's own revision, date and computer name raise
    // no question.
    void sameDeckTurnsOnWithoutQuestion()
    {
        writeRemote(localPages());
        switchOn();
        QVERIFY(alerts.isEmpty());
        QVERIFY(CloudDeck::shared().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(CloudDeck::shared().status(), QStringLiteral("Up to date"), 10'000);
    }

    void questionTexts_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<QString>("informative");
        const QString date = DateText::mediumDateShortTime(exported);
        const QString tail = QStringLiteral(". The deck you don't keep is backed up first, so you can get it back from Backups.");
        QTest::newRow("one tile") << Pages{page({app("R")})} << std::optional<QString>(QStringLiteral("Studio"))
                                  << "The synced folder already has a deck from Studio, with 1 tile, saved " + date + tail;
        // A folder counts as a tile along with its contents: 1 folder + 2 apps = 3 tiles.
        QTest::newRow("folder of two, no name") << Pages{page({folderOfApps("F", {"a", "b"})})} << std::optional<QString>()
                                                << "The synced folder already has a deck from another computer, with 3 tiles, saved " + date + tail;
        QTest::newRow("markup shown as text") << Pages{page({app("R")})} << std::optional<QString>(QStringLiteral("<b>Mac</b>"))
                                              << "The synced folder already has a deck from <b>Mac</b>, with 1 tile, saved " + date + tail;
    }
    void questionTexts()
    {
        QFETCH(Pages, pages);
        QFETCH(std::optional<QString>, source);
        QFETCH(QString, informative);
        writeRemote(pages, source);
        const QVariantMap before = syncValues();
        answer = QStringLiteral("Cancel");
        switchOn();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Which deck should your computers use?"));
        QCOMPARE(alerts.at(0).informative, informative);
        // The computer name comes from the file, so plain text keeps a name such as <b>Mac</b>
        // from being rendered as markup.
        QCOMPARE(alerts.at(0).informativeFormat, Qt::PlainText);
        // Compared as sets, because the order of the buttons isn't part of this check.
        QCOMPARE(QSet<QString>(alerts.at(0).buttons.cbegin(), alerts.at(0).buttons.cend()),
                 (QSet<QString>{QStringLiteral("Use the Synced Folder's Deck"), QStringLiteral("Keep This Computer's"), QStringLiteral("Cancel")}));
        QVERIFY(!CloudDeck::shared().isOn());
        QCOMPARE(syncValues(), before);
    }

    void useTheFilesDeck()
    {
        writeRemote({page({app("FromFile")})});
        answer = QStringLiteral("Use the Synced Folder's Deck");
        switchOn();
        QVERIFY(CloudDeck::shared().isOn());
        // The new deck may reach the store after sync is on, so wait for it. Only the start of the
        // status is compared below, as it ends in a time.
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("FromFile"), 10'000);
        QVERIFY(CloudDeck::shared().status().startsWith(QStringLiteral("Updated from Studio at ")));
    }

    void keepThisDeckBacksUpTheFile()
    {
        // Emptied first, so a backup found below must come from this attempt.
        QDir(TileStore::backupsDir()).removeRecursively();
        writeRemote({page({app("FromFile")})});
        answer = QStringLiteral("Keep This Computer's");
        switchOn();
        QVERIFY(CloudDeck::shared().isOn());
        QTRY_VERIFY_WITH_TIMEOUT(CloudDeck::shared().status().startsWith(QStringLiteral("Last synced at ")), 10'000);
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Local"));
        // The deck that was not kept is the file's, so one of the backups must hold its tile.
        // Backups that can't be parsed are skipped.
        bool found = false;
        for (const auto& entry : TileStore::availableBackups()) {
            QFile in(entry.path);
            in.open(QIODevice::ReadOnly);
            const auto contents = DeckFormat::readTilesFile(in.readAll());
            found = found || (contents && contents->pages.at(0).at(0).label == QStringLiteral("FromFile"));
        }
        QVERIFY(found);
    }

    void switchingOnTwiceInspectsOnce()
    {
        writeRemote({page({app("FromFile")})});
        answer = QStringLiteral("Cancel");
        DeckCommands::setCloudDeck(true);
        // Arrives while the first attempt is still waiting for its answer, so it must not lead to
        // a second question.
        DeckCommands::setCloudDeck(true);
        QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, 10'000);
        // Leaves time for an unwanted second alert to appear before counting again.
        QTest::qWait(200);
        QCOMPARE(alerts.size(), 1);
        // Answered: a new attempt asks again.
        switchOn();
        QCOMPARE(alerts.size(), 2);
    }

    // The folder is empty here, so switching on needs no answer. Switching off takes effect within
    // the call, and the setting is stored as false, not removed.
    void switchingOffStops()
    {
        switchOn();
        QVERIFY(CloudDeck::shared().isWatching());
        DeckCommands::setCloudDeck(false);
        QVERIFY(!CloudDeck::shared().isOn());
        QVERIFY(!CloudDeck::shared().isWatching());
        QCOMPARE(CloudDeck::shared().status(), QString());
        QCOMPARE(env->defaults().values.value(QStringLiteral("cloudDeck")), QVariant(false));
    }
};

QTEST_MAIN(CloudTurnOnTest)
#include "tst_cloudturnon.moc"
