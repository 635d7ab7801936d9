#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <array>

class QVariantAnimation;

// A damped spring described as the deck's animations name it: `response` is the period of
// the undamped oscillation in seconds, `dampingFraction` the ratio to critical damping
// (below 1 it overshoots, 1 is critical, above 1 creeps).
struct Spring {
    double response = 0.5;
    double dampingFraction = 0.825;

    struct State {
        double position = 0;
        double velocity = 0;
    };

    // Position and velocity t seconds after leaving `from` towards `to` with `velocity`
    // (units per second). Closed forms for each damping regime.
    State at(double t, double from, double to, double velocity = 0) const;

    // Seconds until the motion stays within `epsilon` of the distance travelled (relative to
    // the larger of the distance and the start speed × response), capped at 10 s.
    double settlingTime(double from, double to, double velocity = 0, double epsilon = 0.001) const;
};

// The springs the deck views animate with.
namespace Springs {
inline constexpr Spring press{0.22, 0.7};        // tile press shrink
inline constexpr Spring hover{0.3, 0.65};        // tile hover growth
inline constexpr Spring expand{0.34, 0.66};      // compact chip ↔ deck
inline constexpr Spring page{0.26, 1.0};         // page change
inline constexpr Spring dealLanding{0.42, 0.78}; // deal-in landing
inline constexpr Spring dealFade{0.3, 1.0};      // deal-in fade
}  // namespace Springs

// Drives a number, a point or a rectangle with a spring. A new target mid-flight starts from
// where the value is, keeping its velocity. Under Reduce Motion (or `setReduceMotion`) a new
// target is a jump. Main thread.
class SpringAnimator : public QObject {
    Q_OBJECT

public:
    explicit SpringAnimator(Spring spring, QObject* parent = nullptr);
    ~SpringAnimator() override;

    void setSpring(Spring spring) { spring_ = spring; }
    Spring spring() const { return spring_; }

    // Jumps (no animation) to the value; its kind decides what `animateTo` accepts later.
    void setValue(double value);
    void setValue(const QPointF& value);
    void setValue(const QRectF& value);

    void animateTo(double target);
    void animateTo(const QPointF& target);
    void animateTo(const QRectF& target);

    double toReal() const { return current_[0]; }
    QPointF toPointF() const { return {current_[0], current_[1]}; }
    QRectF toRectF() const { return {current_[0], current_[1], current_[2], current_[3]}; }
    QVariant value() const;
    QVariant target() const;
    bool isRunning() const;

    // Overrides the desktop's setting (tests, static renders); absent follows the desktop.
    void setReduceMotion(std::optional<bool> reduce) { reduceOverride_ = reduce; }

    // Advances the running animation to `seconds` after its start; for tests and renders
    // that step time by hand.
    void advanceTo(double seconds);

signals:
    void valueChanged();
    void finished();

private:
    using Vec = std::array<double, 4>;
    enum class Kind { real, point, rect };

    void setAll(Kind kind, const Vec& value);
    void retarget(Kind kind, const Vec& target);
    void step(double seconds);
    bool reduced() const;

    Spring spring_;
    Kind kind_ = Kind::real;
    int dims_ = 1;
    Vec current_{};
    Vec velocity_{};
    Vec from_{};
    Vec startVelocity_{};
    Vec target_{};
    double duration_ = 0;
    QVariantAnimation* clock_ = nullptr;
    std::optional<bool> reduceOverride_;
};
