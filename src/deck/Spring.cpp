/*
 * Evaluates a damped spring in closed form and plays it over time on one, two or four numbers. A
 * new target takes the current value and velocity as its start, asks the spring how long the
 * slowest component needs, and runs a clock of that length. Each tick recomputes value and
 * velocity from the stored start and the elapsed time, so errors do not add up from frame to
 * frame. Jumps go through setAll(), which stops the clock and zeroes the velocity.
 */
#include "deck/Spring.h"

#include "platform/Motion.h"

#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

Spring::State Spring::at(double t, double from, double to, double velocity) const
{
    // All branches solve for the offset from the target, which is added back on return. Going from
    // 0 to 100, the offset starts at -100 and tends to 0.
    const double x0 = from - to;
    const double v0 = velocity;
    // Guards the division by response below: such a spring is at rest on its target at once.
    if (response <= 0)
        return {to, 0};
    const double w0 = 2 * std::numbers::pi / response;
    const double zeta = std::max(0.0, dampingFraction);
    double x = 0;
    double v = 0;
    // Close to 1 the other two forms divide by almost zero (wd, and r2 - r1), so the critical form
    // covers that band.
    if (std::abs(zeta - 1) < 1e-9) {
        const double e = std::exp(-w0 * t);
        const double b = v0 + w0 * x0;
        x = e * (x0 + b * t);
        v = e * (b - w0 * (x0 + b * t));
    } else if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double a = zeta * w0;
        // Chosen so that the speed at t = 0, which is b * wd - a * x0, equals v0.
        const double b = (v0 + a * x0) / wd;
        const double e = std::exp(-a * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x = e * (x0 * c + b * s);
        v = e * ((b * wd - a * x0) * c - (x0 * wd + a * b) * s);
    } else {
        const double root = std::sqrt(zeta * zeta - 1);
        // Both rates are negative and r1 is the slower decay. c1 and c2 follow from c1 + c2 = x0
        // and c1 * r1 + c2 * r2 = v0.
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        const double e1 = std::exp(r1 * t);
        const double e2 = std::exp(r2 * t);
        x = c1 * e1 + c2 * e2;
        v = c1 * r1 * e1 + c2 * r2 * e2;
    }
    return {to + x, v};
}

double Spring::settlingTime(double from, double to, double velocity, double epsilon) const
{
    // From 0 to 200 at rest, an epsilon of 0.001 gives a tolerance of 0.2. The 1e-9 floor keeps
    // the tolerance above zero when there is neither distance nor speed.
    const double scale = std::max({std::abs(from - to), std::abs(velocity) * response, 1e-9});
    const double tolerance = epsilon * scale;
    constexpr double dt = 1.0 / 240;
    constexpr double cap = 10;
    // The last moment the motion is outside the tolerance, found by stepping: the closed
    // forms have no simple inverse once they oscillate.
    double last = 0;
    for (double t = 0; t <= cap; t += dt) {
        const State s = at(t, from, to, velocity);
        // Speed times response is a distance, so one tolerance serves both tests. Without the
        // speed test, a swing passing through the target would count as settled.
        if (std::abs(s.position - to) > tolerance || std::abs(s.velocity) * response > tolerance)
            last = t;
        else if (t - last > response * 2)
            break;
    }
    // One step is added because the motion is first seen inside the tolerance at the next sample.
    // A motion that never leaves it gives 1/240, which retarget() treats as nothing to animate.
    return std::min(cap, last + dt);
}

SpringAnimator::SpringAnimator(Spring spring, QObject* parent) : QObject(parent), spring_(spring)
{
}

SpringAnimator::~SpringAnimator() = default;

void SpringAnimator::setValue(double value) { setAll(Kind::real, {value, 0, 0, 0}); }
void SpringAnimator::setValue(const QPointF& value) { setAll(Kind::point, {value.x(), value.y(), 0, 0}); }
void SpringAnimator::setValue(const QRectF& value)
{
    setAll(Kind::rect, {value.x(), value.y(), value.width(), value.height()});
}

void SpringAnimator::animateTo(double target) { retarget(Kind::real, {target, 0, 0, 0}); }
void SpringAnimator::animateTo(const QPointF& target) { retarget(Kind::point, {target.x(), target.y(), 0, 0}); }
void SpringAnimator::animateTo(const QRectF& target)
{
    retarget(Kind::rect, {target.x(), target.y(), target.width(), target.height()});
}

QVariant SpringAnimator::value() const
{
    switch (kind_) {
    case Kind::real: return toReal();
    case Kind::point: return toPointF();
    case Kind::rect: return toRectF();
    }
    return {};
}

QVariant SpringAnimator::target() const
{
    switch (kind_) {
    case Kind::real: return target_[0];
    case Kind::point: return QPointF(target_[0], target_[1]);
    case Kind::rect: return QRectF(target_[0], target_[1], target_[2], target_[3]);
    }
    return {};
}

bool SpringAnimator::isRunning() const
{
    return clock_ && clock_->state() == QAbstractAnimation::Running;
}

bool SpringAnimator::reduced() const
{
    return reduceOverride_ ? *reduceOverride_ : platform::reduceMotion();
}

void SpringAnimator::setAll(Kind kind, const Vec& value)
{
    // Stopping the clock mid-run does not make it emit finished, so a jump ends a motion silently
    // unless the caller emits the signal itself.
    if (clock_)
        clock_->stop();
    kind_ = kind;
    dims_ = kind == Kind::real ? 1 : kind == Kind::point ? 2 : 4;
    current_ = value;
    target_ = value;
    velocity_ = {};
    emit valueChanged();
}

void SpringAnimator::retarget(Kind kind, const Vec& target)
{
    if (kind != kind_) {
        // Values of different kinds cannot be blended, so a change of kind is a jump.
        setAll(kind, target);
        return;
    }
    if (reduced()) {
        // Read before setAll() stops the clock: only a motion that was under way gets its
        // finished() here.
        const bool wasRunning = isRunning();
        setAll(kind, target);
        if (wasRunning)
            emit finished();
        return;
    }
    // The last frame's value and velocity are the new start, so the motion carries on.
    from_ = current_;
    startVelocity_ = velocity_;
    target_ = target;
    duration_ = 0;
    for (int i = 0; i < dims_; ++i)
        duration_ = std::max(duration_, spring_.settlingTime(from_[i], target_[i], startVelocity_[i]));
    if (duration_ <= 1.0 / 240) {
        setAll(kind, target);
        return;
    }
    if (!clock_) {
        clock_ = new QVariantAnimation(this);
        clock_->setStartValue(0.0);
        clock_->setEndValue(1.0);
        connect(clock_, &QVariantAnimation::valueChanged, this, [this] {
            if (clock_->state() == QAbstractAnimation::Running)
                step(clock_->currentTime() / 1000.0);
        });
        // The last frame is merely within the tolerance, so the end snaps to the exact target.
        // Zeroing the velocity lets the next motion start from rest.
        connect(clock_, &QVariantAnimation::finished, this, [this] {
            current_ = target_;
            velocity_ = {};
            emit valueChanged();
            emit finished();
        });
    }
    // start() does nothing on an animation that is already running, so a new target mid-flight
    // needs the stop for its time to begin at 0 again.
    clock_->stop();
    clock_->setDuration(int(std::ceil(duration_ * 1000)));
    clock_->start();
}

void SpringAnimator::advanceTo(double seconds)
{
    if (!isRunning())
        return;
    if (seconds >= duration_) {
        // Stopped short of its own end, the clock does not run its finished handler, so the same
        // landing is done here.
        clock_->stop();
        current_ = target_;
        velocity_ = {};
        emit valueChanged();
        emit finished();
        return;
    }
    step(seconds);
}

void SpringAnimator::step(double seconds)
{
    for (int i = 0; i < dims_; ++i) {
        const Spring::State s = spring_.at(seconds, from_[i], target_[i], startVelocity_[i]);
        current_[i] = s.position;
        velocity_[i] = s.velocity;
    }
    emit valueChanged();
}
