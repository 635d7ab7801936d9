/*
 * Holds the state the fan draws from and announces its changes. Every setter compares first,
 * stores the new value and then emits, so a slot reads the new value and setting an equal one
 * causes no rebuild. Values are announced one by one, so a listener can meet a new layout while
 * the entries are still the old ones.
 */
#include "styles/FanModel.h"

#include "deck/TileHoverState.h"

QString FanModel::rawValue(Phase phase)
{
    switch (phase) {
    case Phase::resting: return QStringLiteral("resting");
    case Phase::open: return QStringLiteral("open");
    case Phase::closing: return QStringLiteral("closing");
    }
    return {};
}

std::optional<FanModel::Phase> FanModel::phaseFromRaw(const QString& raw)
{
    // Searches through rawValue(), so the two cannot drift apart; a new phase must join this list
    // as well. Unknown text gives nullopt.
    for (Phase phase : {Phase::resting, Phase::open, Phase::closing})
        if (rawValue(phase) == raw)
            return phase;
    return std::nullopt;
}

FanModel::FanModel(QObject* parent) : QObject(parent), hover_(new TileHoverState(this)) {}

FanModel::~FanModel() = default;

void FanModel::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged();
}

// `animated` travels with the signal and is not stored: a call that repeats the current `show`
// does nothing, whatever it says.
void FanModel::setShowItems(bool show, bool animated)
{
    if (showItems_ == show)
        return;
    showItems_ = show;
    emit showItemsChanged(animated);
}

void FanModel::setMotion(Motion motion)
{
    if (motion_ == motion)
        return;
    motion_ = motion;
    emit motionChanged();
}

void FanModel::setLayout(const FanLayout& layout)
{
    if (layout_ == layout)
        return;
    layout_ = layout;
    emit layoutChanged();
}

void FanModel::setCorner(FanCorner corner)
{
    if (corner_ == corner)
        return;
    corner_ = corner;
    emit cornerChanged();
}

void FanModel::setEntries(const QList<PageEntry>& entries)
{
    if (entries_ == entries)
        return;
    entries_ = entries;
    emit entriesChanged();
}

void FanModel::setHeading(const PageHeading& heading)
{
    if (heading_ == heading)
        return;
    heading_ = heading;
    emit headingChanged();
}

void FanModel::setFolderOpen(bool open)
{
    if (folderOpen_ == open)
        return;
    folderOpen_ = open;
    emit folderOpenChanged();
}

void FanModel::setTopTile(const std::optional<Tile>& tile)
{
    if (topTile_ == tile)
        return;
    topTile_ = tile;
    emit topTileChanged();
}
