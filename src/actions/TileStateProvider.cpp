#include "actions/TileStateProvider.h"

#include "actions/AudioOutput.h"
#include "actions/NowPlayingModel.h"
#include "model/TileStore.h"
#include "model/TileWalk.h"
#include "platform/Applications.h"
#include "platform/AudioDevices.h"
#include "platform/Bluetooth.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

TileStateProvider& TileStateProvider::shared()
{
    static TileStateProvider provider;
    return provider;
}

TileStateProvider::TileStateProvider()
{
    worker_.setMaxThreadCount(1);
}

TileStateProvider::~TileStateProvider()
{
    worker_.waitForDone();
}

QString TileStateProvider::standardizedPath(const QString& path)
{
    return QDir::cleanPath(path);
}

std::optional<bool> TileStateProvider::isActive(const std::optional<TileAction>& action) const
{
    if (!action)
        return std::nullopt;
    switch (action->kind) {
    case TileAction::Kind::launchApp:
        return runningApps_.contains(standardizedPath(action->path));
    case TileAction::Kind::systemAction:
        if (action->action == SystemAction::muteToggle)
            return isMuted_;
        if (action->action == SystemAction::darkModeToggle)
            return isDarkMode_;
        return std::nullopt;
    case TileAction::Kind::connectBluetooth:
        return connectedBluetooth_.contains(action->address.toLower());
    case TileAction::Kind::audioOutput:
        return defaultOutputUID_ && *defaultOutputUID_ == action->deviceUID;
    case TileAction::Kind::nowPlaying:
        return isMusicPlaying_;
    case TileAction::Kind::openFile:
    case TileAction::Kind::openURL:
    case TileAction::Kind::playPlaylist:
    case TileAction::Kind::playAlbum:
    case TileAction::Kind::runShortcut:
    case TileAction::Kind::runScript:
    case TileAction::Kind::sequence:
    case TileAction::Kind::snippet:
    case TileAction::Kind::folder:
        return std::nullopt;
    }
    return std::nullopt;
}

void TileStateProvider::start()
{
    if (timer_)
        return;
    // The services are made here, on the main thread, before the worker first uses them.
    platform::WindowSystem& windows = platform::service<platform::WindowSystem>();
    platform::SystemControls& controls = platform::service<platform::SystemControls>();
    platform::AudioDevices& audio = platform::service<platform::AudioDevices>();
    connect(&TileStore::shared(), &TileStore::pagesChanged, this, [this] { launchPathsStale_ = true; });
    launchPathsStale_ = true;
    refreshRunningApps();
    poll();

    // The sound server and the desktop announce their changes: each is read again at once
    // (listening also makes the reads answer from what they announced, without a process per
    // reading).
    connect(&controls, &platform::SystemControls::outputMuteChanged, this, &TileStateProvider::poll);
    connect(&controls, &platform::SystemControls::darkModeChanged, this, &TileStateProvider::poll);
    connect(&audio, &platform::AudioDevices::defaultOutputChanged, this, &TileStateProvider::poll);

    // The desktop announces no launches or exits: a window coming, going or changing its class,
    // or the focus moving, stands for them; a new launch tile needs its answer at once. A burst
    // of changes in one turn of the event loop asks once.
    runningAppsSoon_ = new QTimer(this);
    runningAppsSoon_->setSingleShot(true);
    runningAppsSoon_->setInterval(0);
    connect(runningAppsSoon_, &QTimer::timeout, this, &TileStateProvider::refreshRunningApps);
    auto ask = [this] { runningAppsSoon_->start(); };
    connect(&windows, &platform::WindowSystem::windowListChanged, this, ask);
    connect(&windows, &platform::WindowSystem::activeWindowChanged, this, ask);
    connect(&windows, &platform::WindowSystem::windowDetailsChanged, this, ask);
    connect(&TileStore::shared(), &TileStore::pagesChanged, this, ask);

    // Every value as it is published, the current one first, each on a later turn.
    NowPlayingModel& music = NowPlayingModel::shared();
    auto deliver = [this](bool playing) {
        QMetaObject::invokeMethod(this, [this, playing] { setIsMusicPlaying(playing); }, Qt::QueuedConnection);
    };
    connect(&music, &NowPlayingModel::isPlayingChanged, this,
            [deliver] { deliver(NowPlayingModel::shared().isPlaying()); });
    deliver(music.isPlaying());

    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Also catches what no announcement told: a cheap look at what the services hold.
        refreshRunningApps();
        poll();
    });
    timer_->start();
}

void TileStateProvider::refreshSoon()
{
    QTimer::singleShot(refreshDelayMs, this, &TileStateProvider::poll);
}

void TileStateProvider::poll()
{
    // The destructor waits for the worker, so `this` outlives every job; a result still queued
    // when the provider goes is dropped with it.
    (void)QtConcurrent::run(&worker_, [this] {
        const Readings readings = read();
        QMetaObject::invokeMethod(this, [this, readings] { apply(readings); }, Qt::QueuedConnection);
    });
}

void TileStateProvider::refreshRunningApps()
{
    (void)QtConcurrent::run(&worker_, [this, paths = launchPaths()] {
        const QSet<QString> running = readRunningApps(paths);
        QMetaObject::invokeMethod(this, [this, running] { applyRunningApps(running); }, Qt::QueuedConnection);
    });
}

const QStringList& TileStateProvider::launchPaths()
{
    if (!launchPathsStale_)
        return launchPaths_;
    launchPathsStale_ = false;
    ++launchPathBuilds_;
    QStringList paths;
    QSet<QString> seen;
    for (const Tile& tile : TileWalk::allTiles(TileStore::shared().pages())) {
        if (tile.action && tile.action->kind == TileAction::Kind::launchApp) {
            const QString path = standardizedPath(tile.action->path);
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
        }
    }
    launchPaths_ = paths;
    return launchPaths_;
}

QSet<QString> TileStateProvider::readRunningApps(const QStringList& paths)
{
    return platform::service<platform::Applications>().runningAmong(paths);
}

TileStateProvider::Readings TileStateProvider::read()
{
    Readings readings;
    for (const auto& device : platform::service<platform::Bluetooth>().pairedDevices()) {
        if (device.connected && !device.address.isEmpty())
            readings.connectedBluetooth.insert(device.address.toLower());
    }
    platform::SystemControls& controls = platform::service<platform::SystemControls>();
    readings.isMuted = controls.isOutputMuted();
    readings.defaultOutputUID = AudioOutput::currentDefaultUID();
    readings.isDarkMode = controls.isDarkMode();
    return readings;
}

void TileStateProvider::apply(const Readings& readings)
{
    if (readings.connectedBluetooth != connectedBluetooth_) {
        connectedBluetooth_ = readings.connectedBluetooth;
        emit connectedBluetoothChanged();
    }
    if (readings.isMuted != isMuted_) {
        isMuted_ = readings.isMuted;
        emit isMutedChanged();
    }
    if (readings.defaultOutputUID != defaultOutputUID_) {
        defaultOutputUID_ = readings.defaultOutputUID;
        emit defaultOutputUIDChanged();
    }
    if (readings.isDarkMode != isDarkMode_) {
        isDarkMode_ = readings.isDarkMode;
        emit isDarkModeChanged();
    }
    emit readingApplied();
}

void TileStateProvider::applyRunningApps(const QSet<QString>& running)
{
    if (running != runningApps_) {
        runningApps_ = running;
        emit runningAppsChanged();
    }
    emit readingApplied();
}

void TileStateProvider::setIsMusicPlaying(bool playing)
{
    isMusicPlaying_ = playing;
    emit isMusicPlayingChanged();
}
