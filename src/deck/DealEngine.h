#pragma once

#include <QDateTime>
#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <functional>
#include <optional>

// Deals the current page's tiles onto the grid like cards at launch and when the deck is
// summoned after a long pause. `generation` going up starts every slot's deal; while
// `gathered` is true the occupied slots are hidden. Main thread only.
class DealEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(bool gathered READ gathered NOTIFY gatheredChanged)

public:
    static constexpr int arriveDelayMs = 900;
    static constexpr int summonDelayMs = 120;
    static constexpr int releaseDelayMs = 20;
    static constexpr int gatherFadeMs = 120;
    // A summon this long after the last one deals again.
    static constexpr qint64 pauseBeforeDealSeconds = 1200;

    static DealEngine& shared();
    // The run uses shared(); tests make their own.
    explicit DealEngine(QObject* parent = nullptr);

    int generation() const { return generation_; }
    bool gathered() const { return gathered_; }
    // Whether the last change of `gathered` asked for the short ease-in (a summon) rather
    // than a jump (launch, release).
    bool gatherAnimated() const { return gatherAnimated_; }
    std::optional<QDateTime> lastSummon() const { return lastSummon_; }
    void setLastSummon(const QDateTime& when) { lastSummon_ = when; }

    void arrive();
    void summoned();
    // Raises the panel as a summon and deals at once, whatever the deal setting says.
    void preview();

    // Tests and the settings' replay: where "now", Reduce Motion, the deal setting and the
    // panel's summon come from.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setReduceMotion(std::function<bool()> reduceMotion) { reduceMotion_ = std::move(reduceMotion); }
    void setDealAllowed(std::function<bool()> dealAllowed) { dealAllowed_ = std::move(dealAllowed); }
    void setSummonPanel(std::function<void()> summonPanel) { summonPanel_ = std::move(summonPanel); }

    bool dealPending() const { return pendingDeal_.isActive(); }
    int dealDelayMs() const { return pendingDeal_.interval(); }
    bool releasePending() const { return pendingRelease_.isActive(); }

signals:
    void generationChanged();
    void gatheredChanged();

private:
    QDateTime now() const;
    bool motionAllowed() const;
    void schedule(int delayMs);
    void deal();
    void setGathered(bool value, bool animated);

    int generation_ = 0;
    bool gathered_ = false;
    bool gatherAnimated_ = false;
    std::optional<QDateTime> lastSummon_;
    QTimer pendingDeal_;
    QTimer pendingRelease_;
    std::function<QDateTime()> clock_;
    std::function<bool()> reduceMotion_;
    std::function<bool()> dealAllowed_;
    std::function<void()> summonPanel_;
};

// One slot's deal: where it starts, how it lands. The tracks are pure functions of the time
// since the deal began.
namespace DealIn {

struct Values {
    double opacity = 1;
    double x = 0;
    double y = 0;
    double turn = 0;  // degrees
    double blur = 0;  // points
    double scale = 1;
    bool operator==(const Values&) const = default;
};

constexpr double springSeconds = 0.5;
constexpr double restSeconds = 0.1;

// The slot waits max(delay, 0.001) s at its start values, springs home in 0.5 s, rests 0.1 s.
Values valuesAt(double seconds, double delay, const QSizeF& from);
// When the last keyframe of a slot with this delay ends.
double duration(double delay);

// What the page grid gives each slot (row, column) with P = tileSide + tileGap.
double slotDelay(int row, int column);
QSizeF slotFrom(int row, int column, double pitch);

// The gather drawn over the animator: hidden, shrunk and drifted while gathered.
struct Gather {
    double opacity = 1;
    double scale = 1;
    QSizeF offset;
};
Gather gather(bool isCard, bool onCurrentPage, bool gathered, const QSizeF& from);

}  // namespace DealIn
