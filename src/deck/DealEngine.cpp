/*
 * Times the dealing of the cards and computes how they look on the way. arrive(), summoned() and
 * preview() gather the cards and schedule deal(), which advances the generation and, a little
 * later, lets the cards go. The DealIn functions hold no state: from the elapsed seconds and a
 * card's slot they give its position, blur, turn, scale and opacity.
 */
#include "deck/DealEngine.h"

#include "deck/Spring.h"
#include "model/DeckSettings.h"
#include "platform/Motion.h"

#include <algorithm>
#include <cmath>

DealEngine& DealEngine::shared()
{
    static DealEngine* engine = new DealEngine;
    return *engine;
}

DealEngine::DealEngine(QObject* parent) : QObject(parent)
{
    pendingDeal_.setSingleShot(true);
    pendingRelease_.setSingleShot(true);
    pendingRelease_.setInterval(releaseDelayMs);
    connect(&pendingDeal_, &QTimer::timeout, this, &DealEngine::deal);
    connect(&pendingRelease_, &QTimer::timeout, this, [this] { setGathered(false, false); });
}

QDateTime DealEngine::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

bool DealEngine::motionAllowed() const
{
    return !(reduceMotion_ ? reduceMotion_() : platform::reduceMotion());
}

void DealEngine::arrive()
{
    lastSummon_ = now();
    const bool allowed = dealAllowed_ ? dealAllowed_() : DeckSettings::shared().dealAnimation();
    if (allowed && motionAllowed()) {
        setGathered(true, false);
        schedule(arriveDelayMs);
    }
}

void DealEngine::summoned()
{
    const QDateTime at = now();
    // The time moves forward even when no deal follows, so the pause is measured from the latest
    // summon, not the latest deal. The first summon has nothing to compare with and passes.
    if (lastSummon_ && lastSummon_->secsTo(at) < pauseBeforeDealSeconds) {
        lastSummon_ = at;
        return;
    }
    const bool allowed = dealAllowed_ ? dealAllowed_() : DeckSettings::shared().dealAnimation();
    if (allowed && motionAllowed()) {
        setGathered(true, true);
        schedule(summonDelayMs);
    }
    lastSummon_ = at;
}

void DealEngine::preview()
{
    lastSummon_ = now();
    if (summonPanel_)
        summonPanel_();
    if (motionAllowed()) {
        setGathered(true, true);
        schedule(summonDelayMs);
    }
}

void DealEngine::schedule(int delayMs)
{
    // A release left from the previous deal would otherwise let the cards go before the new one
    // starts.
    pendingDeal_.stop();
    pendingRelease_.stop();
    pendingDeal_.start(delayMs);
}

void DealEngine::deal()
{
    // The new generation is announced while the cards are still gathered; the release follows
    // after its own delay, without animation.
    ++generation_;
    emit generationChanged();
    pendingRelease_.start();
}

void DealEngine::setGathered(bool value, bool animated)
{
    gatherAnimated_ = animated;
    gathered_ = value;
    emit gatheredChanged();
}

namespace DealIn {
namespace {

double track(double start, double end, const Spring& spring, double seconds, double hold)
{
    if (seconds < hold)
        return start;
    const double t = seconds - hold;
    // Past its allotted time the spring is cut to the exact end value, leaving no residue.
    if (t >= springSeconds)
        return end;
    return spring.at(t, start, end).position;
}

}  // namespace

Values valuesAt(double seconds, double delay, const QSizeF& from)
{
    // The minimum hold means that time 0 yields the start values even for a card without delay.
    const double hold = std::max(delay, 0.001);
    Values v;
    v.opacity = track(0, 1, Springs::dealFade, seconds, hold);
    v.blur = track(3, 0, Springs::dealFade, seconds, hold);
    v.x = track(from.width(), 0, Springs::dealLanding, seconds, hold);
    v.y = track(from.height(), 0, Springs::dealLanding, seconds, hold);
    v.turn = track(-6, 0, Springs::dealLanding, seconds, hold);
    v.scale = track(0.9, 1, Springs::dealLanding, seconds, hold);
    return v;
}

double duration(double delay)
{
    return std::max(delay, 0.001) + springSeconds + restSeconds;
}

double slotDelay(int row, int column)
{
    // Cards on the same diagonal start together: row 1, column 2 waits 0.12 s, as does row 2,
    // column 1.
    return (row + column) * 0.04;
}

QSizeF slotFrom(int row, int column, double pitch)
{
    // Points from the slot towards the top left corner, further for distant slots. With a pitch of
    // 100, row 0 and column 1 give -33 across and -11 down.
    return {-(column + 0.5) * pitch * 0.22, -(row + 0.5) * pitch * 0.22};
}

Gather gather(bool isCard, bool onCurrentPage, bool gathered, const QSizeF& from)
{
    // Gathering hides cards on each page, but only those on the current page also shrink and
    // shift. Anything that is not a card stays as it is.
    const bool animate = isCard && onCurrentPage;
    Gather g;
    g.opacity = isCard && gathered ? 0 : 1;
    g.scale = animate && gathered ? 0.94 : 1;
    g.offset = animate && gathered ? from * 0.25 : QSizeF(0, 0);
    return g;
}

}  // namespace DealIn
