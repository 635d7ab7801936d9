/*
 * Follows feedback from the rules for its fields to the HTTP request that carries it. The static
 * functions of Feedback are checked with plain values; after that a form is filled in through its
 * child widgets, submitted, and watched until finished() arrives. The tests that post set
 * Feedback::config(), which all forms share, before they make the form, and clear it at the end.
 * Form and server run on the same thread, so a request advances only while the test waits in the
 * event loop.
 */
#include "settings/FeedbackForm.h"
#include "support/LogCapture.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// One HTTP request as the server saw it.
struct Seen {
    QByteArray method;
    QByteArray path;
    // The names are stored in lower case, since HTTP ignores their case; look them up that way.
    QHash<QByteArray, QByteArray> headers;
    // As many bytes as Content-Length announced.
    QByteArray body;
};

// A tiny HTTP server on 127.0.0.1: records each request and answers with `status`, or never
// answers when `status` is 0.
class LocalServer : public QObject {
public:
    LocalServer()
    {
        // No port is given, so the system picks a free one and url() asks the server for it; runs
        // side by side do not collide.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so take them until none is
            // left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Counted before any data arrives: a connection that never sends a complete
                // request shows up here although it is missing from `requests`.
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/f/qomvetra").arg(server.serverPort())); }

    int status = 200;
    int connections = 0;
    QList<Seen> requests;

private:
    // TCP may deliver a request in pieces, so this can run several times for one request. The
    // pieces collect in the socket's buffer, and until the header and the whole body are there the
    // method returns and waits for the next readyRead.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Seen seen;
        // Splitting at the line feed leaves a carriage return at the end of each line; trimmed()
        // takes it off below.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen.method = first.value(0);
        seen.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                seen.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // A missing or unreadable length gives 0, and the request then counts as complete without
        // a body.
        const int length = seen.headers.value("content-length").toInt();
        // The 4 is the blank line that ends the header. With `end` at 150 and a length of 90, the
        // request is complete from 244 bytes on.
        if (buffer.size() < end + 4 + length)
            return;
        seen.body = buffer.mid(end + 4, length);
        buffer.clear();
        requests.append(seen);
        // The request is recorded, but the connection stays open without an answer, so it is up to
        // the form to give up.
        if (status == 0)
            return;
        // The length 2 matches the body "{}". disconnectFromHost() closes only after the written
        // bytes have gone out, so the answer is not cut off.
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        socket->disconnectFromHost();
    }

    QTcpServer server;
    // One buffer for each connection, so that pieces of different requests do not mix.
    QHash<QTcpSocket*, QByteArray> buffers;
};

// A form with its widgets at hand. `view` has to stay the first member: members are initialised in
// the order they are declared, and the pointers are looked up in it. The widgets belong to the
// form. A lookup whose object name no longer matches gives null, and the tests would crash on it.
struct Form {
    FeedbackForm view;
    QPlainTextEdit* message = view.findChild<QPlainTextEdit*>("message");
    QLineEdit* email = view.findChild<QLineEdit*>("email");
    QPushButton* submit = view.findChild<QPushButton*>("submit");
    QLabel* status = view.findChild<QLabel*>("status");
    QComboBox* category = view.findChild<QComboBox*>("category");
};

// True if a label with exactly this text would be seen once `root` is shown. The tests never show
// the form, so isVisible() would be false for every label; isVisibleTo() looks only at what is
// hidden below `root`.
bool showsText(QWidget& root, const QString& text)
{
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&root) && label->text() == text)
            return true;
    }
    return false;
}

// One text for each kind of failure tested here: a bad status, no answer, a refused connection and
// no address to send to.
const QString failed = QStringLiteral("Couldn't send. Check your connection and retry.");

}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

private slots:
    // Stays in place for the whole run; a test that reads the log empties it first.
    void initTestCase() { installLogCapture(); }

    void replyAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        // The address is optional, so blank counts as usable: it means that no reply is wanted.
        QTest::newRow("blank") << "   " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("smallest") << "a@b.c" << true;
        QTest::newRow("trimmed") << "  a@b.c\n" << true;
        QTest::newRow("no local part") << "@b.c" << false;
        QTest::newRow("domain without dot") << "a@bc" << false;
        QTest::newRow("leading dot") << "a@.b.c" << false;
        QTest::newRow("trailing dot") << "a@b.c." << false;
        QTest::newRow("double dot") << "a@b..c" << false;
        QTest::newRow("two @") << "a@b@c.d" << false;
        QTest::newRow("underscore in domain") << "a@b_c.d" << false;
        QTest::newRow("underscore in local part") << "a_b@c.d" << true;
        QTest::newRow("inner blank") << "a b@c.d" << false;
        QTest::newRow("comma") << "a,b@c.d" << false;
        QTest::newRow("angle bracket") << "<a@b.c>" << false;
        QTest::newRow("control") << QString("a\u0001@b.c") << false;
        // A no-break space is no ASCII blank, but it must be refused all the same.
        QTest::newRow("no-break space inside") << QString("a\u00A0b@c.d") << false;
        QTest::newRow("numeric top label") << "a@b.123" << true;
    }

    void replyAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(Feedback::isUsableReplyEmail(address), usable);
    }

    // These texts go out in the request, so a changed spelling changes what the receiver gets.
    // Reading one back is strict about case, and an unknown text gives no category instead of a
    // default.
    void categories()
    {
        QStringList raw;
        for (FeedbackCategory c : Feedback::allCategories())
            raw.append(Feedback::rawValue(c));
        QCOMPARE(raw, QStringList({"Feedback", "Bug Report", "Feature Request", "Request"}));
        QCOMPARE(Feedback::categoryFrom("Bug Report"), FeedbackCategory::bug);
        QCOMPARE(Feedback::categoryFrom("bug report"), std::nullopt);
    }

    void body_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("hasEmail");
        QTest::newRow("with address") << " me@x.io " << true;
        QTest::newRow("blank address") << "  " << false;
    }

    void body()
    {
        QFETCH(QString, email);
        QFETCH(bool, hasEmail);
        const QJsonObject body = Feedback::requestBody(FeedbackCategory::feature, "  word \n", email);
        QCOMPARE(body.value("category").toString(), QStringLiteral("Feature Request"));
        QCOMPARE(body.value("message").toString(), QStringLiteral("word"));
        QCOMPARE(body.value("app").toString(), QStringLiteral("Pallavoro"));
        QCOMPARE(body.value("_subject").toString(), QStringLiteral("Pallavoro \u2014 Feature Request"));
        QCOMPARE(body.contains("email"), hasEmail);
        if (hasEmail)
            QCOMPARE(body.value("email").toString(), QStringLiteral("me@x.io"));
        // Category, message, app and subject make 4. With a blank address the email key is left
        // out altogether, not sent empty.
        QCOMPARE(body.size(), hasEmail ? 5 : 4);
    }

    // The button needs both a message that is not just blanks and an address that is empty or
    // usable. Each is spoiled in turn while the other is fine, and the hint below the address
    // field has to follow.
    void buttonAndFooter()
    {
        Form form;
        QVERIFY(!form.submit->isEnabled());
        QVERIFY(showsText(form.view, "Tell us what's on your mind…"));
        QCOMPARE(form.email->placeholderText(), QStringLiteral("name@example.com"));
        form.message->setPlainText("   \n ");
        QVERIFY(!form.submit->isEnabled());
        form.message->setPlainText("Hello");
        QVERIFY(form.submit->isEnabled());
        QVERIFY(!showsText(form.view, "Tell us what's on your mind…"));
        QVERIFY(showsText(form.view, "Add it if you'd like a reply. It's used for nothing else."));
        form.email->setText("not an address");
        QVERIFY(!form.submit->isEnabled());
        QVERIFY(showsText(form.view, "Check the email address."));
        form.email->clear();
        QVERIFY(form.submit->isEnabled());
    }

    void post_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        // The rows sit at the edges of the accepted range: 200 and 299 are inside it, 199 and 300
        // just outside.
        QTest::newRow("200") << 200 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("199") << 199 << false;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("no answer (time-out)") << 0 << false;
    }

    void post()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        LocalServer server;
        server.status = status;
        Feedback::config() = {server.url(), 1500};
        Form form;
        // Entry 1 is the bug report: the box lists the categories in the order of allCategories(),
        // and the body compared below depends on it.
        form.category->setCurrentIndex(1);
        form.message->setPlainText("  It broke  ");
        form.email->setText("me@x.io");
        // Made before the click, so that the signal cannot be missed.
        QSignalSpy done(&form.view, &FeedbackForm::finished);
        form.submit->click();
        // A second press while the first is under way sends nothing more.
        QVERIFY(form.view.isSending());
        QCOMPARE(form.submit->text(), QStringLiteral("Sending…"));
        QVERIFY(!form.submit->isEnabled());
        // Called directly because the disabled button would swallow a click: the form itself has
        // to refuse a second send.
        form.view.submit();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        QCOMPARE(server.requests.size(), 1);
        const Seen& seen = server.requests.first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.path, QByteArray("/f/qomvetra"));
        QCOMPARE(seen.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(seen.headers.value("accept"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(seen.body).object();
        // The blanks around the message are gone from the request, though the text box still holds
        // them.
        QCOMPARE(body, Feedback::requestBody(FeedbackCategory::bug, "It broke", "me@x.io"));
        QVERIFY(!seen.body.contains('\n'));

        QCOMPARE(form.submit->text(), QStringLiteral("Submit"));
        // Success empties the message; after a failure it stays exactly as typed, outer blanks
        // included, so the user can retry without losing anything.
        if (sent) {
            QCOMPARE(form.status->text(), QStringLiteral("Sent. Thank you!"));
            QCOMPARE(form.message->toPlainText(), QString());
        } else {
            QCOMPARE(form.status->text(), failed);
            QCOMPARE(form.message->toPlainText(), QStringLiteral("  It broke  "));
        }
        // Typing again removes the status line.
        QTest::keyClicks(form.message, "x");
        QCOMPARE(form.status->text(), QString());
        Feedback::config() = {};
    }

    void messageEditedDuringThePostStays()
    {
        LocalServer server;
        Feedback::config() = {server.url(), 5000};
        Form form;
        form.message->setPlainText("first");
        QSignalSpy done(&form.view, &FeedbackForm::finished);
        form.submit->click();
        // The event loop has not run since the click, so no answer can have come in yet. The text
        // now differs from what was sent, and the success that follows must not wipe it out.
        form.message->setPlainText("first, and more");
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        QCOMPARE(form.status->text(), QStringLiteral("Sent. Thank you!"));
        QCOMPARE(form.message->toPlainText(), QStringLiteral("first, and more"));
        Feedback::config() = {};
    }

    void refusedConnectionFails()
    {
        quint16 port = 0;
        {
            // Listens just long enough to learn a free port. When the scope ends the port is
            // closed again, so a connection to it is refused.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            port = closed.serverPort();
        }
        Feedback::config() = {QUrl(QStringLiteral("http://127.0.0.1:%1/f/qomvetra").arg(port)), 5000};
        Form form;
        form.message->setPlainText("hello");
        QSignalSpy done(&form.view, &FeedbackForm::finished);
        form.submit->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        QCOMPARE(form.status->text(), failed);
        QCOMPARE(form.message->toPlainText(), QStringLiteral("hello"));
        Feedback::config() = {};
    }

    void noEndpointSendsNothing()
    {
        // Nobody is told this server's address; it is there to show that no connection is made to
        // it.
        LocalServer server;
        Feedback::config() = {QUrl(), 5000};
        takeLog();
        Form form;
        form.message->setPlainText("secret words");
        form.email->setText("me@x.io");
        form.submit->click();
        // There is no wait before this check: without an address the failure must be on screen by
        // the time click() returns.
        QCOMPARE(form.status->text(), failed);
        QCOMPARE(form.message->toPlainText(), QStringLiteral("secret words"));
        QVERIFY(!form.view.isSending());
        // A second try must fail as quietly as the first: the log may mention the missing address
        // once, not once for each click.
        form.submit->click();
        // Runs the event loop for a moment, so that a connection made after all would be counted.
        QTest::qWait(50);
        QCOMPARE(server.connections, 0);
        const QStringList lines = takeLog();
        QCOMPARE(lines.filter("no feedback address").size(), 1);
        QVERIFY(!lines.filter("no feedback address").first().contains("Pallavoro: Pallavoro:"));
        // What the user typed must not end up in the log, neither the message nor the address.
        for (const QString& line : lines) {
            QVERIFY(!line.contains("secret"));
            QVERIFY(!line.contains("me@x.io"));
        }
    }
};

QTEST_MAIN(FeedbackTest)
#include "tst_feedback.moc"
