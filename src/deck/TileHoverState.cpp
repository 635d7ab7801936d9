/*
 * Keeps one shown tip and at most one waiting for a single-shot timer. A new request replaces the
 * waiting one, and changes to the shown tip go through setTip(), which emits tipChanged().
 */
#include "deck/TileHoverState.h"

#include <QTimer>

TileHoverState& TileHoverState::shared()
{
    // Created on first use and never deleted, so it does not depend on the order of static
    // destruction.
    static TileHoverState* state = new TileHoverState;
    return *state;
}

TileHoverState::TileHoverState(QObject* parent) : QObject(parent), pending_(new QTimer(this))
{
    pending_->setSingleShot(true);
    pending_->setInterval(delayMs);
    // The timer is a child: it dies with the state, so a late firing never reaches a dead one.
    connect(pending_, &QTimer::timeout, this, [this] {
        if (pendingTip_) {
            const Tip tip = *pendingTip_;
            // Emptied before publishing, so a request made by a listener is not wiped out
            // afterwards.
            pendingTip_.reset();
            setTip(tip);
        }
    });
}

bool TileHoverState::hasPending() const
{
    return pending_->isActive();
}

void TileHoverState::schedule(const QString& text, const Anchor& anchor, bool immediately)
{
    pending_->stop();
    pendingTip_.reset();
    if (text.isEmpty())
        return;
    if (immediately) {
        setTip(Tip{text, anchor});
        return;
    }
    pendingTip_ = Tip{text, anchor};
    pending_->start();
}

void TileHoverState::clear()
{
    pending_->stop();
    pendingTip_.reset();
    if (tip_)
        setTip(std::nullopt);
}

void TileHoverState::setTip(const std::optional<Tip>& tip)
{
    tip_ = tip;
    emit tipChanged();
}
