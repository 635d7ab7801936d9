/*
 * Tests the countdown timer and the band's clock. The countdown is mostly driven by scripted steps
 * that call tick() directly, so 25 minutes pass in an instant. The script does not return to the
 * event loop, so the engine's own timer cannot add ticks to the count. One countdown test and the
 * clock test do run on real time, with waits long enough for a slow machine.
 */
#include "band/BandClock.h"
#include "band/PomodoroEngine.h"
#include "platform/Services.h"
#include "platform/fake/FakeSounds.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the steps on the engine: "tap", "reset", "tick", "tick*N", "len<minutes>".
void play(PomodoroEngine& engine, const QString& steps)
{
    // Skipping empty parts lets the empty script of the "fresh" row run no step at all.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("tap")) {
            engine.tap();
        } else if (step == QLatin1String("reset")) {
            engine.reset();
        } else if (step.startsWith(QLatin1String("len"))) {
            engine.setDuration(step.mid(3).toInt());
        } else if (step.startsWith(QLatin1String("tick"))) {
            // The count is the text after the star: "tick*1499" gives 1499, and a bare "tick" runs
            // once.
            const int times = step.contains(QLatin1Char('*')) ? step.section(QLatin1Char('*'), 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                engine.tick();
        }
    }
}

// The switch has no default, so a compiler can warn when a phase is added without a name here. The
// "?" covers a value outside the enum.
const char* phaseName(PomodoroEngine::Phase phase)
{
    switch (phase) {
    case PomodoroEngine::Phase::idle: return "idle";
    case PomodoroEngine::Phase::running: return "running";
    case PomodoroEngine::Phase::paused: return "paused";
    }
    return "?";
}

}  // namespace

class TimersTest : public QObject {
    Q_OBJECT

private slots:
    void pomodoro_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<int>("beeps");
        QTest::newRow("fresh") << "" << "idle" << "25:00" << false << 0;
        QTest::newRow("tap runs") << "tap tick" << "running" << "24:59" << true << 0;
        QTest::newRow("tap again pauses") << "tap tick*3 tap" << "paused" << "24:57" << false << 0;
        QTest::newRow("resume keeps the time") << "tap tick*3 tap tap tick" << "running" << "24:56" << true << 0;
        QTest::newRow("last second") << "tap tick*1499" << "running" << "0:01" << true << 0;
        // After 1499 ticks one second is left. The 1500th beeps once and goes straight back to
        // idle at the full length, so 0:00 is not shown.
        QTest::newRow("runs out, never 0:00") << "tap tick*1500" << "idle" << "25:00" << false << 1;
        QTest::newRow("reset") << "tap tick*10 reset" << "idle" << "25:00" << false << 0;
        QTest::newRow("length while running waits") << "tap tick len50" << "running" << "24:59" << true << 0;
        // The new length waits for the old run to end: 1 + 1499 ticks use up the 1500 seconds of
        // 25:00, and only then does 5:00 appear.
        QTest::newRow("that length after expiry") << "tap tick len5 tick*1499" << "idle" << "5:00" << false << 1;
        QTest::newRow("that length after reset") << "tap len50 reset" << "idle" << "50:00" << false << 0;
        // A paused countdown is not kept for later. Its remaining time is dropped and the engine
        // is idle at the new length.
        QTest::newRow("length while paused drops the time") << "tap tick*9 tap len15" << "idle" << "15:00" << false << 0;
        QTest::newRow("short length runs out") << "len5 tap tick*300" << "idle" << "5:00" << false << 1;
    }
    void pomodoro()
    {
        QFETCH(QString, steps);
        auto sounds = std::make_unique<platform::FakeSounds>();
        auto* fake = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        PomodoroEngine engine;
        play(engine, steps);
        QTEST(QString::fromLatin1(phaseName(engine.phase())), "phase");
        QTEST(PomodoroEngine::format(engine.remaining()), "shown");
        QTEST(engine.hasTimer(), "timer");
        QTEST(fake->beeps(), "beeps");
    }

    void pomodoroFormat_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0 << "0:00";
        QTest::newRow("negative") << -5 << "0:00";
        QTest::newRow("59") << 59 << "0:59";
        QTest::newRow("fifty minutes") << 3000 << "50:00";
        // Minutes are not split into hours: 3725 = 62 * 60 + 5, shown as 62:05. Seconds have two
        // digits, and a negative value counts as zero.
        QTest::newRow("over an hour stays minutes") << 3725 << "62:05";
    }
    void pomodoroFormat()
    {
        QFETCH(int, seconds);
        QTEST(PomodoroEngine::format(seconds), "shown");
    }

    // The test makes no call to tick(), so a drop below 1500 seconds proves that tap() started a
    // real timer.
    void pomodoroTicksOnItsOwn()
    {
        PomodoroEngine engine;
        engine.tap();
        QTRY_VERIFY_WITH_TIMEOUT(engine.remaining() < 1500, 10000);
        QCOMPARE(engine.phase(), PomodoroEngine::Phase::running);
    }

    void clockStartsOnceAndStops()
    {
        BandClock clock;
        QSignalSpy ticks(&clock, &BandClock::nowChanged);
        const QDateTime before = clock.now();
        clock.start();
        clock.start();
        QVERIFY(clock.isRunning());
        // Starting does not announce a time by itself; the first nowChanged comes with the first
        // tick.
        QCOMPARE(ticks.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 1, 10000);
        QVERIFY(clock.now() >= before);
        ticks.clear();
        QTest::qWait(1500);
        // One timer gives at most two ticks in 1.5 s; a doubled one would give about three.
        QVERIFY2(ticks.size() <= 2, qPrintable(QString::number(ticks.size())));

        clock.stop();
        QVERIFY(!clock.isRunning());
        const QDateTime kept = clock.now();
        ticks.clear();
        // Longer than one tick, so a timer still running would show. The time must stay at its
        // last value after stop().
        QTest::qWait(1200);
        QCOMPARE(ticks.size(), 0);
        QCOMPARE(clock.now(), kept);
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 1, 10000);
    }
};

QTEST_GUILESS_MAIN(TimersTest)
#include "tst_timers.moc"
