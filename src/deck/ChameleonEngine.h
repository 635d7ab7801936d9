#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

// A tint taken from the desktop picture, so the deck's glass matches the wallpaper. Reading the
// picture and its colours happens on a worker thread; `tint` changes on the main thread only.
class ChameleonEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QColor> tint READ tint NOTIFY tintChanged)

public:
    static constexpr int sampleIntervalMs = 15000;
    static constexpr int sampleSide = 48;

    static ChameleonEngine& shared();
    // The run uses shared(); tests make their own.
    explicit ChameleonEngine(QObject* parent = nullptr);

    // Absent while stopped, before the first result, or when the picture has too little colour.
    std::optional<QColor> tint() const { return tint_; }
    bool isRunning() const { return timer_.isActive(); }
    QString lastPath() const { return lastPath_; }

    void start();
    void stop();

    // The picture reduced to 48 x 48, weighted by saturation squared; none for a grey picture.
    static std::optional<QColor> extractTint(const QImage& picture);
    static std::optional<QColor> extractTint(const QString& path);

    // Number of samples begun; tests wait on it.
    int samplesStarted() const { return samplesStarted_; }

signals:
    void tintChanged();
    // A sample has finished, whether or not the tint changed.
    void sampled();

private:
    void sample(bool force);
    void publish(const std::optional<QColor>& tint);

    std::optional<QColor> tint_;
    QString lastPath_;
    QTimer timer_;
    bool watching_ = false;
    // Results of a sample begun before the last stop() are dropped.
    int epoch_ = 0;
    int samplesStarted_ = 0;
};
