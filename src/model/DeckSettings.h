#pragma once

#include "model/BandModule.h"
#include "model/DeckOptions.h"
#include "model/KeyCombo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The user's preferences. Each one lives in the user defaults under its own name; a key is
// written only when its property is assigned (at once, on every assignment, also of an equal
// value), so a missing key always means the default. A stored value of the wrong type reads
// as the default and stays in the store until the property is next assigned.
class DeckSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity WRITE setBackgroundOpacity NOTIFY backgroundOpacityChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setIsPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(int gridColumns READ gridColumns WRITE setGridColumns NOTIFY gridColumnsChanged)
    Q_PROPERTY(int gridRows READ gridRows WRITE setGridRows NOTIFY gridRowsChanged)
    Q_PROPERTY(bool clickSoundEnabled READ clickSoundEnabled WRITE setClickSoundEnabled NOTIFY clickSoundEnabledChanged)
    Q_PROPERTY(bool isCompact READ isCompact WRITE setIsCompact NOTIFY isCompactChanged)
    Q_PROPERTY(bool showDockIcon READ showDockIcon WRITE setShowDockIcon NOTIFY showDockIconChanged)
    Q_PROPERTY(ChipStyleOption chipStyle READ chipStyle WRITE setChipStyle NOTIFY chipStyleChanged)
    Q_PROPERTY(TileSizeOption tileSize READ tileSize WRITE setTileSize NOTIFY tileSizeChanged)
    Q_PROPERTY(bool showBand READ showBand WRITE setShowBand NOTIFY showBandChanged)
    Q_PROPERTY(QList<BandModule> bandModules READ bandModules WRITE setBandModules NOTIFY bandModulesChanged)
    Q_PROPERTY(QStringList meetingCalendars READ meetingCalendars WRITE setMeetingCalendars NOTIFY meetingCalendarsChanged)
    Q_PROPERTY(PageTransitionOption pageTransition READ pageTransition WRITE setPageTransition NOTIFY pageTransitionChanged)
    Q_PROPERTY(bool dealAnimation READ dealAnimation WRITE setDealAnimation NOTIFY dealAnimationChanged)
    Q_PROPERTY(bool chameleonGlass READ chameleonGlass WRITE setChameleonGlass NOTIFY chameleonGlassChanged)
    Q_PROPERTY(QString worldClockTimeZone READ worldClockTimeZone WRITE setWorldClockTimeZone NOTIFY worldClockTimeZoneChanged)
    Q_PROPERTY(QString worldClockLabel READ worldClockLabel WRITE setWorldClockLabel NOTIFY worldClockLabelChanged)
    Q_PROPERTY(double countdownDate READ countdownDate WRITE setCountdownDate NOTIFY countdownDateChanged)
    Q_PROPERTY(QString countdownLabel READ countdownLabel WRITE setCountdownLabel NOTIFY countdownLabelChanged)
    Q_PROPERTY(DeckStyle deckStyle READ deckStyle WRITE setDeckStyle NOTIFY deckStyleChanged)
    Q_PROPERTY(RailEdge railEdge READ railEdge WRITE setRailEdge NOTIFY railEdgeChanged)
    Q_PROPERTY(bool railAutoHide READ railAutoHide WRITE setRailAutoHide NOTIFY railAutoHideChanged)
    Q_PROPERTY(std::optional<QString> railDisplay READ railDisplay WRITE setRailDisplay NOTIFY railDisplayChanged)
    Q_PROPERTY(FanCorner fanCorner READ fanCorner WRITE setFanCorner NOTIFY fanCornerChanged)
    Q_PROPERTY(std::optional<QString> fanDisplay READ fanDisplay WRITE setFanDisplay NOTIFY fanDisplayChanged)
    Q_PROPERTY(OrbitSize orbitSize READ orbitSize WRITE setOrbitSize NOTIFY orbitSizeChanged)
    Q_PROPERTY(bool showUnreadBadges READ showUnreadBadges WRITE setShowUnreadBadges NOTIFY showUnreadBadgesChanged)
    Q_PROPERTY(std::optional<KeyCombo> orbitShortcut READ orbitShortcut WRITE setOrbitShortcut NOTIFY orbitShortcutChanged)
    Q_PROPERTY(std::optional<KeyCombo> fullScreenShortcut READ fullScreenShortcut WRITE setFullScreenShortcut NOTIFY fullScreenShortcutChanged)
    Q_PROPERTY(int orbitMouseButton READ orbitMouseButton WRITE setOrbitMouseButton NOTIFY orbitMouseButtonChanged)
    Q_PROPERTY(int summonMouseButton READ summonMouseButton WRITE setSummonMouseButton NOTIFY summonMouseButtonChanged)
    Q_PROPERTY(double tilePadding READ tilePadding NOTIFY metricsChanged)
    Q_PROPERTY(double tileGap READ tileGap NOTIFY metricsChanged)
    Q_PROPERTY(double tileSide READ tileSide NOTIFY metricsChanged)

public:
    static DeckSettings& shared();

    // Reads every preference from the user defaults and writes nothing. The run uses
    // shared(); tests make their own to read a store they have prepared.
    explicit DeckSettings(QObject* parent = nullptr);

    static const QList<BandModule>& defaultBandModules();

    // The largest stored column or row count that is read as it stands; a larger one reads as
    // the default, as a count below 1 does.
    static constexpr int maxGridCount = 12;

    double backgroundOpacity() const { return backgroundOpacity_; }
    bool isPinned() const { return isPinned_; }
    int gridColumns() const { return gridColumns_; }
    int gridRows() const { return gridRows_; }
    // Columns times rows, each taken between 0 and maxGridCount, so an assigned count can
    // neither overflow nor ask for billions of slots.
    int slotsPerPage() const;
    bool clickSoundEnabled() const { return clickSoundEnabled_; }
    bool isCompact() const { return isCompact_; }
    bool showDockIcon() const { return showDockIcon_; }
    ChipStyleOption chipStyle() const { return chipStyle_; }
    TileSizeOption tileSize() const { return tileSize_; }
    bool showBand() const { return showBand_; }
    QList<BandModule> bandModules() const { return bandModules_; }
    QStringList meetingCalendars() const { return meetingCalendars_; }
    PageTransitionOption pageTransition() const { return pageTransition_; }
    bool dealAnimation() const { return dealAnimation_; }
    bool chameleonGlass() const { return chameleonGlass_; }
    QString worldClockTimeZone() const { return worldClockTimeZone_; }
    QString worldClockLabel() const { return worldClockLabel_; }
    // Seconds since 1970 of the countdown target; 0 when none is set.
    double countdownDate() const { return countdownDate_; }
    QString countdownLabel() const { return countdownLabel_; }
    DeckStyle deckStyle() const { return deckStyle_; }
    RailEdge railEdge() const { return railEdge_; }
    bool railAutoHide() const { return railAutoHide_; }
    // Display identity of the rail's screen; absent: the default screen.
    std::optional<QString> railDisplay() const { return railDisplay_; }
    FanCorner fanCorner() const { return fanCorner_; }
    std::optional<QString> fanDisplay() const { return fanDisplay_; }
    OrbitSize orbitSize() const { return orbitSize_; }
    bool showUnreadBadges() const { return showUnreadBadges_; }
    std::optional<KeyCombo> orbitShortcut() const { return orbitShortcut_; }
    std::optional<KeyCombo> fullScreenShortcut() const { return fullScreenShortcut_; }
    // Mouse button numbers; 0 for none.
    int orbitMouseButton() const { return orbitMouseButton_; }
    int summonMouseButton() const { return summonMouseButton_; }

    // Each writes its key at once (an absent value removes it) and then notifies, also
    // when the value is the one already held.
    void setBackgroundOpacity(double value);
    void setIsPinned(bool value);
    void setGridColumns(int value);
    void setGridRows(int value);
    // Both grid keys written before anyone hears of either, so no observer sees a grid made of
    // one new and one old value.
    void setGrid(int columns, int rows);
    void setClickSoundEnabled(bool value);
    void setIsCompact(bool value);
    void setShowDockIcon(bool value);
    void setChipStyle(ChipStyleOption value);
    void setTileSize(TileSizeOption value);
    void setShowBand(bool value);
    void setBandModules(const QList<BandModule>& value);
    void setMeetingCalendars(const QStringList& value);
    void setPageTransition(PageTransitionOption value);
    void setDealAnimation(bool value);
    void setChameleonGlass(bool value);
    void setWorldClockTimeZone(const QString& value);
    void setWorldClockLabel(const QString& value);
    void setCountdownDate(double value);
    void setCountdownLabel(const QString& value);
    void setDeckStyle(DeckStyle value);
    void setRailEdge(RailEdge value);
    void setRailAutoHide(bool value);
    void setRailDisplay(const std::optional<QString>& value);
    void setFanCorner(FanCorner value);
    void setFanDisplay(const std::optional<QString>& value);
    void setOrbitSize(OrbitSize value);
    void setShowUnreadBadges(bool value);
    void setOrbitShortcut(const std::optional<KeyCombo>& value);
    void setFullScreenShortcut(const std::optional<KeyCombo>& value);
    void setOrbitMouseButton(int value);
    void setSummonMouseButton(int value);

    // Tile metrics in points, from the tile size and the column count.
    double tilePadding() const;
    double tileGap() const;
    double tileSide() const;

signals:
    void backgroundOpacityChanged();
    void isPinnedChanged();
    void gridColumnsChanged();
    void gridRowsChanged();
    void clickSoundEnabledChanged();
    void isCompactChanged();
    void showDockIconChanged();
    void chipStyleChanged();
    void tileSizeChanged();
    void showBandChanged();
    void bandModulesChanged();
    void meetingCalendarsChanged();
    void pageTransitionChanged();
    void dealAnimationChanged();
    void chameleonGlassChanged();
    void worldClockTimeZoneChanged();
    void worldClockLabelChanged();
    void countdownDateChanged();
    void countdownLabelChanged();
    void deckStyleChanged();
    void railEdgeChanged();
    void railAutoHideChanged();
    void railDisplayChanged();
    void fanCornerChanged();
    void fanDisplayChanged();
    void orbitSizeChanged();
    void showUnreadBadgesChanged();
    void orbitShortcutChanged();
    void fullScreenShortcutChanged();
    void orbitMouseButtonChanged();
    void summonMouseButtonChanged();
    // After an assignment of gridColumns or tileSize.
    void metricsChanged();

private:
    double backgroundOpacity_;
    bool isPinned_;
    int gridColumns_;
    int gridRows_;
    bool clickSoundEnabled_;
    bool isCompact_;
    bool showDockIcon_;
    ChipStyleOption chipStyle_;
    TileSizeOption tileSize_;
    bool showBand_;
    QList<BandModule> bandModules_;
    QStringList meetingCalendars_;
    PageTransitionOption pageTransition_;
    bool dealAnimation_;
    bool chameleonGlass_;
    QString worldClockTimeZone_;
    QString worldClockLabel_;
    double countdownDate_;
    QString countdownLabel_;
    DeckStyle deckStyle_;
    RailEdge railEdge_;
    bool railAutoHide_;
    std::optional<QString> railDisplay_;
    FanCorner fanCorner_;
    std::optional<QString> fanDisplay_;
    OrbitSize orbitSize_;
    bool showUnreadBadges_;
    std::optional<KeyCombo> orbitShortcut_;
    std::optional<KeyCombo> fullScreenShortcut_;
    int orbitMouseButton_;
    int summonMouseButton_;
};
