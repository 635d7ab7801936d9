// The damped spring: its closed forms against a numeric integration of the oscillator, and the
// animator that drives values with it (retargeting keeps the velocity, Reduce Motion jumps).
#include "deck/Spring.h"
#include "platform/Services.h"
#include "platform/fake/FakeMotion.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// x'' = -w0² (x - to) - 2 ζ w0 x', integrated with classic Runge-Kutta in small steps.
Spring::State integrate(const Spring& spring, double t, double from, double to, double v0)
{
    // The response is the period the spring would have with no damping, so w0 is in radians per
    // second: 0.5 s gives 12.57. The closed forms must read it the same way, or the two results
    // drift apart.
    const double w0 = 2 * std::numbers::pi / spring.response;
    const double z = spring.dampingFraction;
    auto acc = [&](double x, double v) { return -w0 * w0 * (x - to) - 2 * z * w0 * v; };
    double x = from, v = v0;
    // At least one step, so that t = 0 divides by 1 and not by 0; h is then 0 and the start state
    // comes back unchanged. At t = 1 there are 20000 steps of 50 µs, fine enough for the 1e-6
    // tolerance below.
    const int steps = std::max(1, int(t * 20000));
    const double h = t / steps;
    for (int i = 0; i < steps; ++i) {
        // All four slope pairs must come from the same x and v, so both are changed after the last
        // pair is taken.
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return {x, v};
}

}  // namespace

class TestSpring : public QObject {
    Q_OBJECT

private slots:
    void closedFormsMatchIntegration_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("velocity");
        QTest::newRow("press, under-damped") << 0.22 << 0.7 << 1.0 << 0.93 << 0.0;
        QTest::newRow("hover, under-damped, moving") << 0.3 << 0.65 << 0.0 << 8.0 << -40.0;
        QTest::newRow("page, critical") << 0.26 << 1.0 << 0.0 << 1.0 << 0.0;
        QTest::newRow("critical with speed") << 0.26 << 1.0 << 3.0 << -2.0 << 25.0;
        QTest::newRow("over-damped") << 0.4 << 1.6 << 10.0 << 0.0 << 5.0;
        QTest::newRow("undamped") << 0.5 << 0.0 << 1.0 << 0.0 << 0.0;
    }
    void closedFormsMatchIntegration()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, velocity);
        const Spring spring{response, damping};
        // The tolerance grows with the size of the motion and has a floor of 1. The critical row
        // with speed gives max(5, 25 * 0.26, 1) = 6.5, so positions may differ by 6.5e-6.
        const double scale = std::max({std::abs(from - to), std::abs(velocity) * response, 1.0});
        for (double t : {0.0, 0.013, 0.05, 0.11, 0.2, 0.37, 0.6, 1.0}) {
            const Spring::State closed = spring.at(t, from, to, velocity);
            const Spring::State numeric = integrate(spring, t, from, to, velocity);
            QVERIFY2(std::abs(closed.position - numeric.position) < 1e-6 * scale,
                     qPrintable(QStringLiteral("t=%1 position %2 vs %3").arg(t).arg(closed.position).arg(numeric.position)));
            // Speeds are about w0 times as large as distances, so their tolerance is widened by
            // w0: about 24 for a response of 0.26.
            const double w0 = 2 * std::numbers::pi / response;
            QVERIFY2(std::abs(closed.velocity - numeric.velocity) < 1e-6 * scale * w0,
                     qPrintable(QStringLiteral("t=%1 velocity %2 vs %3").arg(t).arg(closed.velocity).arg(numeric.velocity)));
        }
    }

    void settlesAndOvershootsAsItsDampingSays()
    {
        // An under-damped spring passes its target, a critical one never does.
        const Spring press = Springs::press;
        // The spring moves down from 1 to 0.93, so an overshoot shows as a value below the target,
        // here by more than 0.001 on a travel of 0.07.
        double lowest = 1;
        for (double t = 0; t < 1; t += 0.005)
            lowest = std::min(lowest, press.at(t, 1, 0.93).position);
        QVERIFY(lowest < 0.93 - 0.001);
        const Spring page = Springs::page;
        for (double t = 0; t < 2; t += 0.005)
            QVERIFY(page.at(t, 0, 1).position <= 1 + 1e-9);
        const double settle = press.settlingTime(1, 0.93);
        QVERIFY(settle > 0.1 && settle < 2);
        // Settled means within a thousandth of the travel: 0.07 * 0.001 = 0.00007 from the target.
        QVERIFY(std::abs(press.at(settle, 1, 0.93).position - 0.93) <= 0.001 * 0.07 + 1e-12);
        // With nothing to travel the time is one 240th of a second and not zero.
        QCOMPARE(press.settlingTime(5, 5), 1.0 / 240);
    }

    void retargetKeepsPositionAndVelocity()
    {
        SpringAnimator animator(Springs::hover);
        animator.setReduceMotion(false);
        animator.setValue(0.0);
        animator.animateTo(8.0);
        QVERIFY(animator.isRunning());
        animator.advanceTo(0.05);
        const double there = animator.toReal();
        const double speed = Springs::hover.at(0.05, 0, 8).velocity;
        QVERIFY(there > 0 && there < 8);
        animator.animateTo(0.0);
        // The new motion starts where the old one was, still moving up.
        animator.advanceTo(0.0);
        QCOMPARE(animator.toReal(), there);
        // Time counts from the latest animateTo, so this is 1 ms into the second leg. The target 0
        // lies below, and a leg started at rest would already be falling; a rise shows that the
        // speed was kept.
        animator.advanceTo(0.001);
        QVERIFY(animator.toReal() > there);
        QVERIFY(std::abs(Springs::hover.at(0.001, there, 0, speed).position - animator.toReal()) < 1e-9);
        animator.advanceTo(100);
        QVERIFY(!animator.isRunning());
        // QCOMPARE on doubles is relative, so against 0.0 nothing but an exact 0.0 passes: the end
        // must land on the target itself.
        QCOMPARE(animator.toReal(), 0.0);
    }

    void pointsAndRectanglesSpringPerComponent()
    {
        SpringAnimator animator(Springs::page);
        animator.setReduceMotion(false);
        animator.setValue(QRectF(0, 0, 10, 10));
        animator.animateTo(QRectF(100, 50, 20, 10));
        animator.advanceTo(0.1);
        const QRectF r = animator.toRectF();
        QVERIFY(std::abs(r.x() - Springs::page.at(0.1, 0, 100).position) < 1e-9);
        QVERIFY(std::abs(r.y() - Springs::page.at(0.1, 0, 50).position) < 1e-9);
        // A component whose start and target are equal stays put while the others move.
        QCOMPARE(r.height(), 10.0);
        QSignalSpy finished(&animator, &SpringAnimator::finished);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 10000);  // the real clock ends it too
        QCOMPARE(animator.toRectF(), QRectF(100, 50, 20, 10));
    }

    void reduceMotionJumps()
    {
        auto motion = std::make_unique<platform::FakeMotion>(true);
        platform::installService<platform::Motion>(std::move(motion));
        SpringAnimator animator(Springs::press);
        animator.setValue(QPointF(1, 1));
        QSignalSpy changed(&animator, &SpringAnimator::valueChanged);
        animator.animateTo(QPointF(0.93, 0.93));
        QVERIFY(!animator.isRunning());
        QCOMPARE(animator.toPointF(), QPointF(0.93, 0.93));
        // The spy was made after setValue, so the one signal counted is the jump itself.
        QCOMPARE(changed.count(), 1);
        platform::resetService<platform::Motion>();
    }
};

QTEST_MAIN(TestSpring)
#include "tst_spring.moc"
