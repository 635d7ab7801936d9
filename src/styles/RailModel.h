#pragma once
#include "model/DeckOptions.h"
#include "model/PageEntry.h"
#include "styles/RailGeometry.h"
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TileHoverState;

// The rail's state as its views draw it and its controller fills it. Every setter publishes its
// change signal only when the value changes. Main thread.
class RailModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(bool showsBand READ showsBand NOTIFY showsBandChanged)
    Q_PROPERTY(bool tucked READ tucked NOTIFY tuckedChanged)

public:
    explicit RailModel(QObject* parent = nullptr);

    RailEdge edge() const { return edge_; }
    const RailLayout& layout() const { return layout_; }
    const QList<PageEntry>& entries() const { return entries_; }
    bool showsBand() const { return showsBand_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    const std::optional<QString>& folderName() const { return folderName_; }
    bool tucked() const { return tucked_; }
    std::optional<int> hovered() const { return hovered_; }
    // The rail's own tooltip state, handed to its views.
    TileHoverState* hover() const { return hover_; }

    void setEdge(RailEdge edge);
    void setLayout(const RailLayout& layout);
    void setEntries(const QList<PageEntry>& entries);
    void setShowsBand(bool shows);
    void setPage(int page);
    void setPageCount(int count);
    void setFolderName(const std::optional<QString>& name);
    void setTucked(bool tucked);
    void setHovered(std::optional<int> index);

    // Called with an index into `entries` and whether the pointer entered.
    std::function<void(int index, bool inside)> onTileHover;
    std::function<void(bool inside)> onEmptyHover;

    // What a tile cell reports: its entry's id, mapped to the entry's index as the entries stand
    // now. A cell made for entries that have changed since can never name another tile; a report
    // for an entry that is gone does nothing.
    void reportTileHover(qint64 entryId, bool inside);
    std::optional<int> indexOf(qint64 entryId) const;

    // A copy of what a still picture shows: not tucked, nothing hovered.
    void copyShownState(const RailModel& from);

signals:
    void edgeChanged();
    void layoutChanged();
    void entriesChanged();
    void showsBandChanged();
    void pageChanged();
    void pageCountChanged();
    void folderNameChanged();
    void tuckedChanged();
    void hoveredChanged();

private:
    RailEdge edge_ = RailEdge::left;
    RailLayout layout_;
    QList<PageEntry> entries_;
    bool showsBand_ = false;
    int page_ = 0;
    int pageCount_ = 1;
    std::optional<QString> folderName_;
    bool tucked_ = false;
    std::optional<int> hovered_;
    TileHoverState* hover_;
};
