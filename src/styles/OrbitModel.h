#pragma once
#include "model/PageEntry.h"
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TileHoverState;

// One ring position: an entry, or an empty place.
using OrbitSlot = std::optional<PageEntry>;

// The orbit's state as its views draw it and its controller fills it. Every setter publishes
// its change signal only when the value changes. Main thread.
class OrbitModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double diameter READ diameter NOTIFY diameterChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageNameChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr double initialDiameter = 440;

    // The positions of a page: position i is slot i; the first nine carry their hot key.
    static QList<OrbitSlot> pageSlots(const QList<Tile>& of, int page, int count);
    // The positions of an open folder: its filled children packed at the start.
    static QList<OrbitSlot> folderSlots(const QList<Tile>& ofFolder, const TileAddress& at, int count);

    explicit OrbitModel(QObject* parent = nullptr);

    double diameter() const { return diameter_; }
    const QList<OrbitSlot>& slotList() const { return slots_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    const QString& pageName() const { return pageName_; }
    const std::optional<QString>& folderName() const { return folderName_; }
    bool shown() const { return shown_; }
    std::optional<int> hovered() const { return hovered_; }
    // The orbit's own tooltip state, handed to its views.
    TileHoverState* hover() const { return hover_; }

    void setDiameter(double diameter);
    void setSlots(const QList<OrbitSlot>& positions);
    void setPage(int page);
    void setPageCount(int count);
    void setPageName(const QString& name);
    void setFolderName(const std::optional<QString>& name);
    void setShown(bool shown);
    void setHovered(std::optional<int> index);

    // Called with a position and whether the pointer entered its tile.
    std::function<void(int index, bool inside)> onSlotHover;
    // A click inside the panel but off the disc, the hub and the tiles.
    std::function<void()> onOffDisc;

    // What a cell reports: its entry's id, mapped to the entry's position as the slots stand
    // now, so a cell made before a refresh never names another tile.
    void reportSlotHover(qint64 entryId, bool inside);
    std::optional<int> positionOf(qint64 entryId) const;

    // A copy of what a still picture shows: shown, nothing hovered.
    void copyShownState(const OrbitModel& from);

signals:
    void diameterChanged();
    void slotsChanged();
    void pageChanged();
    void pageCountChanged();
    void pageNameChanged();
    void folderNameChanged();
    void shownChanged();
    void hoveredChanged();

private:
    double diameter_ = initialDiameter;
    QList<OrbitSlot> slots_;
    int page_ = 0;
    int pageCount_ = 1;
    QString pageName_;
    std::optional<QString> folderName_;
    bool shown_ = false;
    std::optional<int> hovered_;
    TileHoverState* hover_;
};
