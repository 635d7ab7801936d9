#pragma once

#include "actions/StyleRouter.h"
#include "band/BandEngines.h"
#include "deck/FolderState.h"
#include "model/BandModule.h"
#include "model/DeckOptions.h"
#include "model/Tile.h"
#include "styles/StyleSurface.h"

#include <QList>
#include <QObject>
#include <functional>
#include <map>
#include <optional>

// The desktop panel (grid and list styles) as the coordinator drives it. Every member may be
// left empty: an empty action does nothing, an empty question answers false.
struct DeckPanelHooks {
    std::function<void()> toggleSummon;
    std::function<void(bool deal)> beginSummon;
    std::function<void()> endSummon;
    std::function<void(bool hidden)> setHiddenForStyle;
    std::function<bool()> hasWindow;
    // Orders the panel's window front without activating the application.
    std::function<void()> orderFront;
    std::function<void()> orderOut;
    // The window exists, is visible and is not fully covered.
    std::function<bool()> isWindowShowingTiles;
};

// The layout editing state; by default the shared edit mode. `observe` connects the callback to
// every later change of the edit flag (delivered synchronously); the coordinator adds the
// current value itself and drops repeated values.
struct EditModeHooks {
    std::function<bool()> isEditing;
    std::function<void(bool editing)> setEditing;
    std::function<void()> cancelDrag;
    std::function<void(std::function<void(bool editing)>)> observe;
};

// The one open folder; by default the shared folder state.
struct FolderHooks {
    std::function<void(const TileAddress& address, FolderHost host)> open;
    std::function<void()> close;
};

// Decides how the deck is on screen: the desktop panel for grid and list, or one of the
// registered pop-up surfaces. Main thread only.
class StyleCoordinator : public StyleRouter {
    Q_OBJECT
    Q_PROPERTY(bool showsTiles READ showsTiles)

public:
    // Made on first use, and from then on the shared style router too.
    static StyleCoordinator& shared();
    // The surface that shows a folder opened while `style` is active.
    static FolderHost folderHost(DeckStyle style);

    // The run uses shared(); tests make their own.
    explicit StyleCoordinator(QObject* parent = nullptr);
    ~StyleCoordinator() override;

    // The style on screen; grid while a surface style waits for layout editing to end.
    DeckStyle active() const override { return active_; }
    QList<DeckStyle> availableStyles() const { return availableStyles_; }
    const std::map<DeckStyle, StyleSurface*>& surfaces() const { return surfaces_; }

    // At launch, before start(): stores the surface under its style and makes the style
    // available. The surface is not owned.
    void register_(StyleSurface* surface, DeckStyle style);
    // Makes a style available that has no surface of its own (the list).
    void appendAvailableStyle(DeckStyle style);

    // Once at launch, right after registration: follows the edit mode and the band settings
    // and applies the stored style.
    void start();
    void handle(RouteEvent event) override;
    void apply(DeckStyle style);
    void popOut(DeckStyle style) override;
    // `address` names a folder tile on the current page.
    void openFolder(const TileAddress& address) override;
    bool showsTiles() const;
    void toggleEditLayout();
    // A surface closed itself (Escape, a click outside, a tile that ran). Its compact band's
    // engines are given back when it was popped out over another style.
    void surfaceClosed(StyleSurface* surface);

    // How many button modules the compact band of a style shows; 0 for a style without one.
    static int compactBandButtons(DeckStyle style);
    // `first` followed by the modules of `second` that `first` lacks.
    static QList<BandModule> unionOf(const QList<BandModule>& first, const QList<BandModule>& second);

    void setDeckPanelHooks(DeckPanelHooks hooks) { panel_ = std::move(hooks); }
    void setEditModeHooks(EditModeHooks hooks) { editMode_ = std::move(hooks); }
    void setFolderHooks(FolderHooks hooks) { folders_ = std::move(hooks); }
    void setBandHooks(BandHooks hooks) { band_ = std::move(hooks); }

private:
    void setActive(DeckStyle style);
    StyleSurface* surfaceFor(DeckStyle style) const;
    DeckStyle resolved(DeckStyle style) const;
    void closePopOuts();
    void leaveCurrent();
    void showGridForEditing();
    void editingChanged(bool editing);
    void syncBandEngines(const QList<BandModule>& modules, bool showBand);
    QList<BandModule> activeBandSet(const QList<BandModule>& modules, bool showBand) const;
    void popOutHidden(DeckStyle style);
    bool isEditing() const;

    DeckStyle active_ = DeckStyle::grid;
    QList<DeckStyle> availableStyles_{DeckStyle::grid};
    std::map<DeckStyle, StyleSurface*> surfaces_;
    std::optional<DeckStyle> editingFrom_;
    // Where the face pictures made while a surface style is the active one begin.
    std::optional<quint64> surfaceFaces_;
    std::optional<bool> lastEditing_;
    // The popped-out surface whose compact band runs engines beside the active style's.
    std::optional<DeckStyle> bandPopOut_;
    bool started_ = false;

    DeckPanelHooks panel_;
    EditModeHooks editMode_;
    FolderHooks folders_;
    BandHooks band_;
};
