/*
 * Runs PublicIPEngine against a scripted HTTP server on the loopback address and checks which
 * answers become an address and which become a failure. A test fills in the server's fields,
 * points the engine at its URL, calls start(), waits for the answered signal and then reads ip()
 * and failed(). The server lives on the test's own thread, so it can answer only while a QTRY
 * macro or qWait turns the event loop. The signal spy is created before start(), so that even a
 * signal sent from inside start() is counted.
 */
#include "band/PublicIPEngine.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// An HTTP server on 127.0.0.1 that answers every request with one scripted status and body, or
// never answers at all. Counts the requests it saw.
class ScriptedServer : public QObject {
public:
    ScriptedServer()
    {
        // One newConnection signal may stand for several waiting sockets, so the loop takes them
        // until none is left. Reparenting ties a socket's life to this object instead of to
        // server_.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several reads, so its bytes gather per socket until
                    // the blank line that ends the header. take() then removes the entry, and a
                    // later request on the same connection starts from nothing.
                    buffer_[socket] += socket->readAll();
                    if (!buffer_[socket].contains("\r\n\r\n"))
                        return;
                    ++requests;
                    lastRequest = buffer_.take(socket);
                    // The request is already counted at this point, so a silent server still shows
                    // that it was asked. The connection stays open, which leaves it to the client
                    // to give up.
                    if (silent)
                        return;
                    if (piece > 0) {
                        // An answer that never ends: a body promised far larger than any
                        // address, sent `piece` bytes at a time while the client reads.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                      "Content-Length: 100000000000\r\n\r\n");
                        // As a child of the socket the timer dies with it and cannot write to a
                        // deleted socket.
                        auto* more = new QTimer(socket);
                        connect(more, &QTimer::timeout, socket, [this, socket] {
                            // Skips a piece while 1 MiB or more is unsent. At 64 KiB every 5 ms
                            // the queue would otherwise grow without bound once the client stops
                            // reading.
                            if (socket->bytesToWrite() < (1 << 20))
                                socket->write(QByteArray(piece, '1'));
                        });
                        more->start(pieceEveryMs);
                        return;
                    }
                    socket->write(QStringLiteral("HTTP/1.1 %1 Status\r\nContent-Type: text/plain\r\nContent-Length: %2\r\n"
                                                 "Connection: close\r\n\r\n")
                                      .arg(status)
                                      .arg(body.size())
                                      .toLatin1() +
                                  body);
                    // The close waits until the queued bytes are written, so the body is not cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one. url() reads it back and is useful only
        // once this call has succeeded.
        QVERIFY(server_.listen(QHostAddress::LocalHost));
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }

    // The answer's fields are read when a request arrives, so a test can change them between two
    // requests.
    int status = 200;
    QByteArray body;
    bool silent = false;
    int piece = 0;  // > 0: an answer without end, in pieces of this many bytes
    int pieceEveryMs = 5;
    int requests = 0;
    QByteArray lastRequest;

private:
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffer_;
};

}  // namespace

class PublicIPTest : public QObject {
    Q_OBJECT

private slots:
    // An empty ip column means that no address is expected, because answers() turns a missing ip()
    // into an empty string before it compares.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("failed");
        QTest::newRow("address and line end") << 200 << QByteArray("1.2.3.4\n") << false << "1.2.3.4" << false;
        QTest::newRow("padded") << 200 << QByteArray("  203.0.113.7 \r\n") << false << "203.0.113.7" << false;
        QTest::newRow("IPv6") << 200 << QByteArray("2001:db8::1\n") << false << "2001:db8::1" << false;
        // The explicit length keeps the bytes after the NUL. Without it the array would end there
        // and the server would send a valid ::1.
        QTest::newRow("address, NUL and text") << 200 << QByteArray("::1\0 any text", 14) << false << "" << true;
        QTest::newRow("IPv6 with a zone") << 200 << QByteArray("fe80::1%eth0") << false << "" << true;
        QTest::newRow("message with a colon") << 200 << QByteArray("Rate limited: retry later") << false << "" << true;
        QTest::newRow("four dotted words") << 200 << QByteArray("a.b.c.d") << false << "" << true;
        QTest::newRow("empty pieces") << 200 << QByteArray("1..2.3.4") << false << "" << true;
        QTest::newRow("three numbers") << 200 << QByteArray("1.2.3") << false << "" << true;
        QTest::newRow("five numbers") << 200 << QByteArray("1.2.3.4.5") << false << "" << true;
        QTest::newRow("error page with an address") << 503 << QByteArray("1.2.3.4") << false << "" << true;
        QTest::newRow("empty body") << 200 << QByteArray() << false << "" << true;
        // These 2007 bytes would trim down to a good address, as in the padded row, so it is the
        // size that makes them fail.
        QTest::newRow("over a kilobyte") << 200 << QByteArray(2000, ' ') + "1.2.3.4" << false << "" << true;
        QTest::newRow("no answer in time") << 200 << QByteArray("1.2.3.4") << true << "" << true;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        ScriptedServer server;
        server.status = status;
        server.body = body;
        server.silent = silent;
        PublicIPEngine engine;
        engine.setEndpoint(server.url());
        // The silent row ends only through this timeout, which therefore has to expire well inside
        // the 15000 ms wait below.
        engine.setTimeout(500);
        QSignalSpy answered(&engine, &PublicIPEngine::answered);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 15000);
        QTEST(engine.ip().value_or(QString()), "ip");
        QTEST(engine.failed(), "failed");
        // Holds for the failing rows too: a bad answer or a timeout does not lead to a second
        // request.
        QCOMPARE(server.requests, 1);
        QVERIFY(server.lastRequest.startsWith("GET / HTTP/1.1\r\n"));
    }

    // An answer that keeps coming fails, whether it floods past an address's size or drips
    // slowly enough never to fall idle; before, both kept the request open without end.
    void anAnswerWithoutEndIsCut_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("everyMs");
        QTest::newRow("a flood") << 64 * 1024 << 5;
        // One byte every 100 ms keeps restarting an idle timer of 500 ms, and only a handful of
        // bytes arrive in that time, so neither idleness nor size can end this one. It takes a
        // limit on the whole request.
        QTest::newRow("a slow drip") << 1 << 100;
    }
    void anAnswerWithoutEndIsCut()
    {
        QFETCH(int, piece);
        QFETCH(int, everyMs);
        ScriptedServer server;
        server.piece = piece;
        server.pieceEveryMs = everyMs;
        PublicIPEngine engine;
        engine.setEndpoint(server.url());
        engine.setTimeout(500);
        QSignalSpy answered(&engine, &PublicIPEngine::answered);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 15000);
        QVERIFY(engine.failed());
        QVERIFY(!engine.ip());
    }

    // The second answer is a 500, yet the address from the first stays and failed() remains false.
    // A failure shows only while no address is known.
    void aKnownAddressOutlivesAFailure()
    {
        ScriptedServer server;
        server.body = "198.51.100.4\n";
        PublicIPEngine engine;
        engine.setEndpoint(server.url());
        QSignalSpy answered(&engine, &PublicIPEngine::answered);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 15000);
        // Stopping first lets the next start() ask again at once, since a start() on a running
        // engine does nothing.
        engine.stop();
        server.status = 500;
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 15000);
        QCOMPARE(engine.ip(), std::optional(QStringLiteral("198.51.100.4")));
        QVERIFY(!engine.failed());
    }

    void startingTwiceAsksOnce()
    {
        ScriptedServer server;
        server.body = "1.2.3.4";
        PublicIPEngine engine;
        engine.setEndpoint(server.url());
        QSignalSpy answered(&engine, &PublicIPEngine::answered);
        engine.start();
        engine.start();
        QVERIFY(engine.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 15000);
        // Gives a second request, had the second start() sent one, time to reach the server before
        // the counts are checked.
        QTest::qWait(200);
        QCOMPARE(server.requests, 1);
        QCOMPARE(answered.size(), 1);
        engine.stop();
        QVERIFY(!engine.isRunning());
    }

    void noServiceSetFails()
    {
        PublicIPEngine engine;
        // Set explicitly, so the result does not depend on the service chosen at build time. The
        // engine still has to emit answered, or a listener would wait for ever.
        engine.setEndpoint(QUrl());
        QSignalSpy answered(&engine, &PublicIPEngine::answered);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 15000);
        QVERIFY(engine.failed());
        QCOMPARE(engine.ip(), std::nullopt);
    }

    void theBuildSettingIsTheDefault()
    {
        // This build sets no service, so nothing leaves the machine.
        QCOMPARE(PublicIPEngine().endpoint(), QUrl());
    }
};

QTEST_GUILESS_MAIN(PublicIPTest)
#include "tst_publicip.moc"
