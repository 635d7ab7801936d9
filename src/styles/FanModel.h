#pragma once

#include "model/DeckOptions.h"
#include "model/PageEntry.h"
#include "model/Tile.h"
#include "styles/FanGeometry.h"
#include "styles/SurfaceChrome.h"

#include <QObject>
#include <functional>
#include <optional>

class TileHoverState;

// What the fan draws: its phase, the items' presence and how they come and go, the layout, and
// the deck's entries with their heading. The controller changes it on the main thread; the
// views only read it and call the two pile callbacks.
class FanModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { resting, open, closing };
    Q_ENUM(Phase)
    enum class Motion { bend, fade };
    Q_ENUM(Motion)

    static QString rawValue(Phase phase);
    static std::optional<Phase> phaseFromRaw(const QString& raw);

    explicit FanModel(QObject* parent = nullptr);
    ~FanModel() override;

    Phase phase() const { return phase_; }
    bool showItems() const { return showItems_; }
    Motion motion() const { return motion_; }
    const FanLayout& layout() const { return layout_; }
    FanCorner corner() const { return corner_; }
    const QList<PageEntry>& entries() const { return entries_; }
    const PageHeading& heading() const { return heading_; }
    bool folderOpen() const { return folderOpen_; }
    const std::optional<Tile>& topTile() const { return topTile_; }

    void setPhase(Phase phase);
    // `animated` false: the items go or come at once (a placement change).
    void setShowItems(bool show, bool animated = true);
    void setMotion(Motion motion);
    void setLayout(const FanLayout& layout);
    void setCorner(FanCorner corner);
    void setEntries(const QList<PageEntry>& entries);
    void setHeading(const PageHeading& heading);
    void setFolderOpen(bool open);
    void setTopTile(const std::optional<Tile>& tile);

    // The fan's own tooltips, independent of the desktop deck's.
    TileHoverState* hover() const { return hover_; }

    std::function<void(bool hovering)> onPileHover;
    std::function<void()> onPileClick;

signals:
    void phaseChanged();
    void showItemsChanged(bool animated);
    void motionChanged();
    void layoutChanged();
    void cornerChanged();
    void entriesChanged();
    void headingChanged();
    void folderOpenChanged();
    void topTileChanged();

private:
    Phase phase_ = Phase::resting;
    bool showItems_ = false;
    Motion motion_ = Motion::bend;
    FanLayout layout_ = FanLayout::resting();
    FanCorner corner_ = FanCorner::bottomLeft;
    QList<PageEntry> entries_;
    PageHeading heading_;
    bool folderOpen_ = false;
    std::optional<Tile> topTile_;
    TileHoverState* hover_;
};
