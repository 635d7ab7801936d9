#pragma once

#include "model/DeckOptions.h"
#include "model/Tile.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
class SingleInstance;
class StyleCoordinator;

// The application shell: starts every long-lived service in its fixed order, owns the status
// item with its menu, and turns menu commands into calls on the deck's services. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The launch, one member per step in the order it runs; tests put recorders in.
    struct LaunchSteps {
        std::function<void()> setUpStatusItem;
        std::function<void(bool regular)> setActivationPolicy;
        std::function<void()> dealArrive;
        std::function<void()> showPanel;
        std::function<void()> registerHotKeys;
        std::function<void()> registerSurfaces;
        std::function<void()> startStyleCoordinator;
        std::function<void()> startPopOutTriggers;
        std::function<void()> startChameleon;
        std::function<void()> startNowPlaying;
        std::function<void()> startTileState;
        std::function<void()> startDockBadges;
        std::function<void()> startTrackingFrontmost;
        // Runs on a utility-priority worker.
        std::function<void()> warmSymbolCatalogue;
        // Run on the main thread two and ten seconds after launch.
        std::function<void()> fetchMissingPlaylistArtwork;
        std::function<void()> startCloudIfOn;
        std::function<void()> iconCleanup;

        // The settings the order reads.
        std::function<bool()> showDockIcon;
        std::function<bool()> chameleonGlass;
        // Where the steps after the panel's showing go, so that its first frame is painted
        // before them; empty runs them at once.
        std::function<void(std::function<void()> rest)> afterFirstFrame;
        // Where the delayed and the background steps go.
        std::function<void(int delayMs, std::function<void()> work)> onMainLater;
        std::function<void(std::function<void()> work)> onUtilityWorker;
    };
    static constexpr int artworkDelayMs = 2000;
    static constexpr int iconCleanupDelayMs = 10000;
    // The longest the steps after the panel's showing wait for its first frame.
    static constexpr int firstFrameWaitMs = 300;

    // What the restart and quit commands do; tests put recorders in.
    struct ProcessHooks {
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        std::function<void()> quit;
        std::function<QString()> executable;
        std::function<qint64()> pid;
    };

    static AppDelegate& shared();
    // The run uses shared(); tests make their own with their coordinator.
    explicit AppDelegate(StyleCoordinator& coordinator, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The real services; `instance` answers step 17's question (null: assume company).
    LaunchSteps defaultLaunchSteps(SingleInstance* instance);
    void setLaunchSteps(LaunchSteps steps) { steps_ = std::move(steps); }
    void setProcessHooks(ProcessHooks hooks) { process_ = std::move(hooks); }
    // "Share Deck as Image…" in place of the share picture (tests); empty: the share picture.
    static void setShareAction(std::function<void()> share);

    // Connects the services to each other before the launch: the panel and the band to the
    // style coordinator, the appearance notice to the dark-mode engine, the tile store's load.
    static void wireServices();

    // Steps 1 to 17, once.
    void applicationDidFinishLaunching();
    // Another start of the application: brings the deck forward.
    void applicationShouldHandleReopen();

    // Step 17 with its answer: nothing when another copy runs; else hands the plan of the icons
    // no layout uses to `onWorker`, drops those the store's pages use by then on the main
    // thread, hands the removal to `onWorker` again (the disk work stays off the main thread)
    // and logs how many went, back on the main thread.
    static void cleanUpIcons(bool otherInstanceRuns, const Pages& liveLayout,
                             const std::function<void(std::function<void()> work)>& onWorker);

    // The status item (null without a tray host) and its menu.
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QMenu* statusMenu() const { return statusMenu_; }
    // Builds the status menu (no status item); setUpStatusItem does this and more.
    QMenu* buildStatusMenu();
    // Refreshes the menu's states and rebuilds the style submenu.
    void menuWillOpen();
    // The glyph of the status item in `ink`; null when the resource is missing.
    static QIcon statusGlyph(const QColor& ink);
    // The mark in `ink` at twice its 15 x 15 size (null when the resource is missing).
    static QImage statusGlyphImage(const QColor& ink);
    // "Pallavoro " and the version, "?" without one.
    static QString versionCaption(const QString& version);
    // The host named by the "Visit" item for the maker's address; empty leaves the item out.
    static QString websiteHost(const QString& address);
    // The shell line of the restart: its program comes as "$0", the old process as "$1".
    static QString restartScript();

    // Commands.
    void chooseStyle(const QVariant& representedObject);
    void shareDeckImage();
    void openWebsite();
    void toggleCompact();
    void openSettings();
    void checkForUpdates();
    void restartApp();
    void quitApp();
    void toggleEditMode();
    void toggleSummon();
    void runTile(int tag);
    void togglePin();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Launch steps 5 to 17.
    void finishLaunching();
    void setUpStatusItem();
    void installMainMenuKeys();
    void addStatusMenuToDeckMenu(QMenu* deckMenu);
    void noteTrayMissing();

    StyleCoordinator& coordinator_;
    LaunchSteps steps_;
    ProcessHooks process_;
    bool launched_ = false;
    bool trayMissingLogged_ = false;
    bool keysInstalled_ = false;

    QPointer<QSystemTrayIcon> statusItem_;
    QPointer<QMenu> statusMenu_;
    QPointer<QAction> pinItem_;
    QPointer<QAction> editItem_;
    QPointer<QAction> compactItem_;
    QPointer<QAction> summonItem_;
    QPointer<QAction> shareItem_;
    QPointer<QMenu> styleMenu_;
};
