// The unread-messages reader on databases the test writes, and the engine's handling of
// each outcome.
#include "band/MessagesEngine.h"
#include "band/MessagesReader.h"
#include "platform/Services.h"
#include "platform/fake/FakeMessagesStore.h"
#include "platform/fake/FakeWorkspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <sqlite3.h>

using MessagesReader::Outcome;
using Kind = MessagesReader::Outcome::Kind;

namespace {

struct Message {
    QString text = QStringLiteral("hello");
    int isRead = 0;
    int isFromMe = 0;
    int itemType = 0;
    int associatedType = 0;
    int error = 0;
    QString service = QStringLiteral("iMessage");
    QList<int> chats{1};
    bool nullText = false;
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database with the tables the reader joins; `schema` replaces them when given.
bool writeDatabase(const QString& path, const QList<Message>& messages, const char* schema = nullptr)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = exec(db, schema ? schema
                              : "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, is_read INTEGER,"
                                " is_from_me INTEGER, item_type INTEGER, associated_message_type INTEGER,"
                                " error INTEGER, service TEXT);"
                                "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY);"
                                "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);"
                                "INSERT INTO chat (ROWID) VALUES (1), (2);");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* join = nullptr;
    if (ok && !schema) {
        sqlite3_prepare_v2(db,
                           "INSERT INTO message (text, is_read, is_from_me, item_type, associated_message_type,"
                           " error, service) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO chat_message_join (chat_id, message_id) VALUES (?, ?)", -1, &join,
                           nullptr);
        for (const Message& m : messages) {
            const QByteArray text = m.text.toUtf8();
            const QByteArray service = m.service.toUtf8();
            if (m.nullText)
                sqlite3_bind_null(insert, 1);
            else
                sqlite3_bind_text(insert, 1, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, m.isRead);
            sqlite3_bind_int(insert, 3, m.isFromMe);
            sqlite3_bind_int(insert, 4, m.itemType);
            sqlite3_bind_int(insert, 5, m.associatedType);
            sqlite3_bind_int(insert, 6, m.error);
            sqlite3_bind_text(insert, 7, service.constData(), -1, SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            for (int chat : m.chats) {
                sqlite3_bind_int(join, 1, chat);
                sqlite3_bind_int64(join, 2, id);
                ok = ok && sqlite3_step(join) == SQLITE_DONE;
                sqlite3_reset(join);
            }
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(join);
    sqlite3_close(db);
    return ok;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

Message with(std::function<void(Message&)> change)
{
    Message m;
    change(m);
    return m;
}

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Reads still running on the pool use the database location being replaced.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void countsOnlyUnreadIncomingText_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<int>("expected");

        QTest::newRow("none") << QList<Message>{} << 0;
        QTest::newRow("one unread") << QList<Message>{Message{}} << 1;
        QTest::newRow("read") << QList<Message>{with([](Message& m) { m.isRead = 1; })} << 0;
        QTest::newRow("sms") << QList<Message>{with([](Message& m) { m.service = "SMS"; })} << 0;
        QTest::newRow("reaction") << QList<Message>{with([](Message& m) { m.associatedType = 2000; })} << 0;
        QTest::newRow("from me") << QList<Message>{with([](Message& m) { m.isFromMe = 1; })} << 0;
        QTest::newRow("system item") << QList<Message>{with([](Message& m) { m.itemType = 1; })} << 0;
        QTest::newRow("failed") << QList<Message>{with([](Message& m) { m.error = 22; })} << 0;
        QTest::newRow("empty text") << QList<Message>{with([](Message& m) { m.text = ""; })} << 0;
        QTest::newRow("no text") << QList<Message>{with([](Message& m) { m.nullText = true; })} << 0;
        QTest::newRow("in no chat") << QList<Message>{with([](Message& m) { m.chats = {}; })} << 0;
        QTest::newRow("in two chats counts twice") << QList<Message>{with([](Message& m) { m.chats = {1, 2}; })}
                                                   << 2;
        QTest::newRow("quote in text") << QList<Message>{with([](Message& m) { m.text = "it's'; DROP"; }),
                                                         Message{}}
                                       << 2;
    }
    void countsOnlyUnreadIncomingText()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        QVERIFY(writeDatabase(path, messages));
        const QByteArray before = fileHash(path);

        QCOMPARE(MessagesReader::queryUnread(path), (Outcome{Kind::count, expected}));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"chat.db"});
    }

    void failuresAreClassified_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("expected");

        QTest::newRow("missing file") << "missing" << int(Kind::noAccess);
        QTest::newRow("no path") << "none" << int(Kind::noAccess);
        QTest::newRow("folder in its place") << "folder" << int(Kind::noAccess);
        QTest::newRow("other schema") << "schema" << int(Kind::transient);
        QTest::newRow("not a database") << "garbage" << int(Kind::transient);
        QTest::newRow("a message table without end") << "endless" << int(Kind::transient);
    }
    void failuresAreClassified()
    {
        QFETCH(QString, setup);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QString path = dir.filePath("chat.db");
        if (setup == "none")
            path.clear();
        else if (setup == "folder")
            QVERIFY(QDir(dir.path()).mkdir("chat.db"));
        else if (setup == "schema")
            QVERIFY(writeDatabase(path, {}, "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, body TEXT);"));
        else if (setup == "endless")
            QVERIFY(writeDatabase(path, {},
                                  "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY);"
                                  "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);"
                                  "INSERT INTO chat VALUES (1); INSERT INTO chat_message_join VALUES (1, 1);"
                                  "CREATE VIEW message AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
                                  " SELECT n AS ROWID, 'x' AS text, 0 AS is_read, 0 AS is_from_me, 0 AS item_type,"
                                  " 0 AS associated_message_type, 0 AS error, 'iMessage' AS service FROM r;"));
        else if (setup == "garbage") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }

        QCOMPARE(int(MessagesReader::queryUnread(path).kind), expected);
        if (setup == "missing")
            QVERIFY(!QFile::exists(path));  // read-only: never created
    }

    // A writer holding the database exclusively: the reader waits its 1.5 s and gives up.
    void lockedDatabaseIsTransient()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        QVERIFY(writeDatabase(path, {Message{}}));
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
        QVERIFY(exec(writer, "BEGIN EXCLUSIVE"));

        QCOMPARE(MessagesReader::queryUnread(path).kind, Kind::transient);

        QVERIFY(exec(writer, "COMMIT"));
        sqlite3_close(writer);
        QCOMPARE(MessagesReader::queryUnread(path), (Outcome{Kind::count, 1}));
    }

    void engineAppliesOutcomes_data()
    {
        QTest::addColumn<QList<Outcome>>("outcomes");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("needsAccess");

        QTest::newRow("zero after five") << QList<Outcome>{{Kind::count, 5}, {Kind::count, 0}} << 0 << false;
        QTest::newRow("no access keeps count") << QList<Outcome>{{Kind::count, 5}, {Kind::noAccess, 0}} << 5
                                               << true;
        QTest::newRow("transient clears access") << QList<Outcome>{{Kind::count, 3}, {Kind::noAccess, 0},
                                                                   {Kind::transient, 0}}
                                                 << 3 << false;
        QTest::newRow("count clears access") << QList<Outcome>{{Kind::noAccess, 0}, {Kind::count, 2}} << 2 << false;
    }
    void engineAppliesOutcomes()
    {
        QFETCH(QList<Outcome>, outcomes);
        MessagesEngine engine;
        for (const Outcome& outcome : outcomes)
            engine.apply(outcome);
        QTEST(engine.unread(), "unread");
        QTEST(engine.needsAccess(), "needsAccess");
    }

    void engineReadsAtStartOnceAndKeepsValuesWhenStopped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        QVERIFY(writeDatabase(path, {Message{}, Message{}}));
        platform::FakeMessagesStore::install()->setDatabasePath(path);

        MessagesEngine engine;
        QSignalSpy polled(&engine, &MessagesEngine::polled);
        engine.start();
        engine.start();
        QVERIFY(engine.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(polled.count(), 1);
        QCOMPARE(engine.unread(), 2);
        QCOMPARE(engine.needsAccess(), false);

        engine.stop();
        QVERIFY(!engine.isRunning());
        QCOMPARE(engine.unread(), 2);

        // A start after a stop reads at once again; a vanished database asks for access.
        QFile::remove(path);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 2, 10000);
        QCOMPARE(engine.needsAccess(), true);
        QCOMPARE(engine.unread(), 2);
        engine.stop();
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::MessagesStore>();
    }

    void openersUseThePlatform()
    {
        auto* store = platform::FakeMessagesStore::install();
        auto workspace = std::make_unique<platform::FakeWorkspace>();
        auto* opened = workspace.get();
        platform::installService<platform::Workspace>(std::move(workspace));

        MessagesEngine::openMessages();
        QCOMPARE(store->openedCount(), 1);
        QCOMPARE(opened->openedCount(), 0);
        platform::resetService<platform::MessagesStore>();
        platform::resetService<platform::Workspace>();
    }
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
