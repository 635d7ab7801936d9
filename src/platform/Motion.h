#pragma once

#include <QObject>
#include <memory>

namespace platform {

// The desktop's "reduce motion" wish. Animations become jumps while it is on. The value is
// read once in the background at start and then followed; until the first reading arrives it
// is false (animations run). Read and notified on the main thread.
class Motion : public QObject {
    Q_OBJECT

public:
    ~Motion() override = default;
    virtual bool reduceMotion() const = 0;

    static std::unique_ptr<Motion> createDefault();

signals:
    void reduceMotionChanged(bool reduce);
};

// The active service's value: the short form views use.
bool reduceMotion();

}  // namespace platform
