// The deck's click sound on the session's sound server: each click opens a playback stream of
// its own and returns at once.
#include "platform/Services.h"
#include "platform/Sounds.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

class SoundsDesktopTest : public QObject {
    Q_OBJECT

    QProcess events_;
    QByteArray seen_;

    // Reads the server's event lines until one holds `text`.
    bool waitForEvent(const QByteArray& text, int milliseconds, const std::function<void()>& meanwhile = {})
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (meanwhile)
                meanwhile();
            events_.waitForReadyRead(100);
            seen_ += events_.readAllStandardOutput();
            const qsizetype at = seen_.indexOf(text);
            if (at >= 0) {
                seen_.remove(0, at + text.size());
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        events_.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        QVERIFY(events_.waitForStarted(5000));
        // The subscription is live once a change of our own comes back; each try is a real change.
        int percent = 50;
        QVERIFY(waitForEvent("on sink #", 10000, [&percent] {
            percent = percent == 50 ? 51 : 50;
            QProcess::execute(QStringLiteral("pactl"),
                              {"set-sink-volume", "pallavoro_sink_b", QString::number(percent) + "%"});
        }));
        seen_.clear();
    }
    void cleanupTestCase()
    {
        events_.kill();
        events_.waitForFinished(3000);
    }

    void clickOpensAPlaybackStream()
    {
        auto& sounds = platform::service<platform::Sounds>();
        sounds.playClick(0.4);
        QVERIFY(waitForEvent("'new' on sink-input", 10000));
        sounds.playClick(1.0);
        QVERIFY(waitForEvent("'new' on sink-input", 10000));
    }

    void beepIsHarmless()
    {
        platform::service<platform::Sounds>().beep();
    }
};

QTEST_MAIN(SoundsDesktopTest)
#include "tst_sounds.moc"
