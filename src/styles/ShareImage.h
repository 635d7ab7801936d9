#pragma once

#include "model/DeckOptions.h"
#include "styles/ShareShot.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DeckScene;
class QGraphicsScene;

// "Share Deck as Image…": the style on screen drawn at up to twice its size over a blurred
// piece of the desktop picture behind it, saved as a PNG and shown in the file manager. Every
// failure ends in the beep, nothing else. Main thread unless an operation says otherwise.
class ShareImage {
public:
    static constexpr int settleMs = 300;
    static constexpr double maxSide = 6000;
    static constexpr double maxScale = 2;
    static constexpr double blurPerScale = 30;
    static constexpr double deckMargin = 48;
    static inline const QColor plainBackdrop = QColor::fromRgbF(0.16f, 0.16f, 0.16f);

    // Where pictures are saved and what time names them; tests replace them.
    struct Environment {
        // The user's download folder; none when there is none.
        std::function<std::optional<QString>()> downloadFolder;
        std::function<QString()> temporaryFolder;
        std::function<QDateTime()> now;
    };
    static Environment defaultEnvironment();
    static void setEnvironment(Environment environment);

    // Pictures the active style on the next turn of the event loop and offers the file.
    static void share();

    using Completion = std::function<void(const std::optional<QImage>& picture)>;
    // Builds the style's shot, lets its views settle and hands the composed picture (or none)
    // to `completion`. Without a shot only beeps; `completion` is not called then.
    static void render(DeckStyle style, Completion completion);
    static std::optional<ShareShot> shotFor(DeckStyle style);
    // The grid and list styles: the desktop deck hanging from the panel window's top-left corner.
    static std::optional<ShareShot> deckShot();
    // A still scene holding a fresh view of the shot at its size.
    static std::unique_ptr<DeckScene> buildScene(const ShareShot& shot);

    // Pixels per point for a canvas of `canvas` points: 2, unless the longer side would then
    // pass 6000 pixels.
    static double scaleFor(const QSizeF& canvas);
    // Pixel counts, rounded half away from zero.
    static QSize pixelsFor(const QSizeF& points, double scale);

    // What the backdrop is cut and blurred for (all known on the main thread).
    struct Backdrop {
        QRectF behind;       // the shot's frame grown by its margin (y-up points)
        QRectF screenFrame;  // its screen (y-up points); empty without one
        QSize pixels;        // the canvas
        double scale = 1;
    };
    static Backdrop backdropFor(const ShareShot& shot);
    // The piece of the picture at `picturePath` behind the canvas, scaled to exactly its pixels
    // and blurred; none when there is no readable picture. Any thread.
    static std::optional<QImage> wallpaper(const Backdrop& backdrop, const QString& picturePath);
    // The rectangle of the desktop picture (I pixels) that lies behind `behind` on a screen
    // `screen`, the picture filling the screen and centred; y-up like the screen, counted from
    // the picture's bottom row.
    static QRectF wallpaperCrop(const QRectF& behind, const QRectF& screen, const QSizeF& imageSize);
    // A y-up rectangle of a picture `imageHeight` rows high as the picture's rows (top row 0).
    static QRectF toImageRows(const QRectF& crop, double imageHeight);

    // The canvas: `backdrop` (when it has the canvas's pixels) or plain grey, with the scene
    // drawn inside the margin. None when a bitmap cannot be made.
    static std::optional<QImage> compose(const ShareShot& shot, QGraphicsScene& scene,
                                         const std::optional<QImage>& backdrop);
    // The same, reading the desktop picture here (it blocks: tests and tools).
    static std::optional<QImage> compose(const ShareShot& shot, QGraphicsScene& scene);

    // Writes `image` as a new PNG in `folder` (none: the download folder), never over an
    // existing file; the path written, or none. Any thread.
    static std::optional<QString> save(const QImage& image, const std::optional<QString>& folder);
    static QString fileName(const QDateTime& when);
    // Saves the picture (download folder, else the temporary folder) off the main thread and
    // shows it in the file manager; no picture or no file beeps.
    static void offer(const std::optional<QImage>& picture);
};
