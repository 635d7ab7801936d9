#include "platform/Sounds.h"
#include "platform/FileAccess.h"
#include "platform/linux/Spawn.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

// The resource lives in a static library: name it so that the linker keeps it.
static void initSoundResources()
{
    Q_INIT_RESOURCE(sounds);
}

namespace platform {
namespace {

class LinuxSounds final : public Sounds {
public:
    void playClick(double volume) override
    {
        const QString player = playerPath();
        const QString file = clickFile();
        if (player.isEmpty() || file.isEmpty())
            return;
        // The sound server's volume scale is cubic; 65536 is full volume.
        const double linear = std::clamp(volume, 0.0, 1.0);
        const int serverVolume = int(std::lround(std::cbrt(linear) * 65536.0));
        // Detached: the click must not wait for the server, and a missing server only makes
        // the player exit.
        SpawnOptions options;
        options.quiet = true;
        spawnDetached(player, {QStringLiteral("--volume=%1").arg(serverVolume), file}, options);
    }

    void beep() override
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    }

private:
    QString playerPath()
    {
        QMutexLocker lock(&mutex_);
        if (!playerLooked_) {
            playerLooked_ = true;
            player_ = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        }
        return player_;
    }

    // The player reads a file: the bundled sound is copied once into the user's cache folder.
    QString clickFile()
    {
        QMutexLocker lock(&mutex_);
        if (fileLooked_)
            return file_;
        fileLooked_ = true;
        initSoundResources();
        QFile source(QStringLiteral(":/sounds/click.wav"));
        if (!source.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = source.readAll();
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (dir.isEmpty() || !QDir().mkpath(dir))
            return {};
        const QString path = dir + QStringLiteral("/click.wav");
        if (readRegularFile(path, bytes.size()).bytes != bytes && !writeFileAtomically(path, bytes))
            return {};
        file_ = path;
        return file_;
    }

    QMutex mutex_;
    bool playerLooked_ = false;
    bool fileLooked_ = false;
    QString player_;
    QString file_;
};

}  // namespace

std::unique_ptr<Sounds> Sounds::createDefault()
{
    return std::make_unique<LinuxSounds>();
}

}  // namespace platform
