/*
 * Turns a deck style into a PNG by drawing a freshly built scene over a blurred piece of the
 * desktop picture. A request becomes a job in a table while a settle timer and a worker reading
 * the backdrop run side by side; whichever ends last sets off the composing on the main thread.
 * The completion then passes the picture on to be encoded and written on a pool thread and
 * revealed from the main thread. Geometry stays in y-up points until the crop is turned into image
 * rows. The job table is used from the main thread only, while the replaceable environment is
 * shared between threads behind a mutex.
 */
#include "styles/ShareImage.h"

#include "deck/DeckScene.h"
#include "deck/DeckView.h"
#include "deck/Materials.h"
#include "deck/PanelWindow.h"
#include "deck/ScreenSpace.h"
#include "platform/DesktopPicture.h"
#include "platform/FileAccess.h"
#include "platform/FileManager.h"
#include "platform/MemoryRelease.h"
#include "platform/Services.h"
#include "platform/Sounds.h"
#include "styles/FanController.h"
#include "styles/FullScreenController.h"
#include "styles/OrbitController.h"
#include "styles/RailController.h"
#include "styles/StyleCoordinator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A desktop picture is decoded at most this large on its longer side: the backdrop is blurred
// far beyond that detail, and absurd pictures must not take the memory.
constexpr int kMaxPictureSide = 8192;
// The reader refuses a picture that needs more memory than this, and the plain backdrop is used
// instead. A square picture at the side limit takes 8192 × 8192 × 4 bytes, 256 MB, and so still
// fits.
constexpr int kPictureAllocationMB = 512;

void beep()
{
    platform::service<platform::Sounds>().beep();
}

QMutex& environmentMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hands out a reference to the shared value, so the caller must hold environmentMutex() for as
// long as it uses it.
ShareImage::Environment& storedEnvironment()
{
    static ShareImage::Environment environment = ShareImage::defaultEnvironment();
    return environment;
}

// Returns a copy, so the lock is released before the environment's functions run. They may be slow
// or call setEnvironment() themselves, which would deadlock on this non-recursive mutex if it were
// still held.
ShareImage::Environment currentEnvironment()
{
    QMutexLocker lock(&environmentMutex());
    return storedEnvironment();
}

std::optional<QString> saveIn(const QImage& image, const std::optional<QString>& folder,
                              const ShareImage::Environment& env)
{
    // A folder passed in wins, even if it turns out to be unusable: the download folder is not
    // tried after it. An unset downloadFolder function counts as having no folder.
    const std::optional<QString> dir = folder ? folder : (env.downloadFolder ? env.downloadFolder() : std::nullopt);
    if (!dir || dir->isEmpty() || !QFileInfo(*dir).isDir() || image.isNull())
        return std::nullopt;
    // Encoded in memory first, so a failed encoding leaves no file behind.
    QByteArray data;
    {
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return std::nullopt;
    }
    if (data.isEmpty())
        return std::nullopt;
    const QDateTime now = env.now ? env.now() : QDateTime::currentDateTime();
    const QString path = QDir(*dir).filePath(ShareImage::fileName(now));
    // An existing name (a second picture in the same second) is never written over.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!platform::writeFileAtomically(path, data))
        return std::nullopt;
    return path;
}

// One request between its start and its composing: the views' settle delay and the backdrop,
// read on a worker meanwhile, both have to be over. Main thread only.
struct Job {
    ShareShot shot;
    std::unique_ptr<DeckScene> scene;
    ShareImage::Completion completion;
    // Stays empty when no picture could be read; backdropDone is what tells that apart from a read
    // still under way.
    std::optional<QImage> backdrop;
    bool settled = false;
    bool backdropDone = false;
};

std::map<quint64, Job>& jobs()
{
    static std::map<quint64, Job> running;
    return running;
}

// Called by both the timer and the worker's reply. The first caller finds the other flag still
// false and leaves; the second does the composing.
void finishIfReady(quint64 id)
{
    const auto it = jobs().find(id);
    if (it == jobs().end() || !it->second.settled || !it->second.backdropDone)
        return;
    // The job leaves the table before anything is composed or reported, so a completion that
    // starts another render works on a table without this entry.
    Job job = std::move(it->second);
    jobs().erase(it);
    const std::optional<QImage> picture = ShareImage::compose(job.shot, *job.scene, job.backdrop);
    // Frees the views before the completion runs, since the composed picture no longer needs them.
    job.scene.reset();
    if (job.completion)
        job.completion(picture);
}

}  // namespace

ShareImage::Environment ShareImage::defaultEnvironment()
{
    Environment env;
    env.downloadFolder = []() -> std::optional<QString> {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return std::nullopt;
        return folder;
    };
    env.temporaryFolder = [] { return QDir::tempPath(); };
    env.now = [] { return QDateTime::currentDateTime(); };
    return env;
}

void ShareImage::setEnvironment(Environment environment)
{
    QMutexLocker lock(&environmentMutex());
    storedEnvironment() = std::move(environment);
}

// The active style is read inside the queued call, so a style change made before that call runs
// decides what is pictured.
void ShareImage::share()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { render(StyleCoordinator::shared().active(), [](const std::optional<QImage>& picture) { offer(picture); }); },
        Qt::QueuedConnection);
}

std::optional<ShareShot> ShareImage::shotFor(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid:
    case DeckStyle::list: return deckShot();
    case DeckStyle::rail: return RailController::shared().shareShot();
    case DeckStyle::fan: return FanController::shared().shareShot();
    case DeckStyle::orbit: return OrbitController::shared().shareShot();
    case DeckStyle::fullScreen: return FullScreenController::shared().shareShot();
    }
    return std::nullopt;
}

// The window gives only the position and the screen; the size comes from a DeckView built just for
// measuring and destroyed at once. The scene later gets its own view through makeView.
std::optional<ShareShot> ShareImage::deckShot()
{
    const QWidget* window = PanelWindow::window();
    if (!window)
        return std::nullopt;
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    QSizeF size;
    {
        const DeckView measured;
        size = measured.size();
    }
    if (size.isEmpty())
        return std::nullopt;
    const QRectF panel = ScreenSpace::fromQt(window->geometry());
    ShareShot shot;
    shot.makeView = [] { return static_cast<QGraphicsItem*>(new DeckView); };
    shot.size = size;
    // Hanging from the panel's top-left corner (y-up: its top is y + height).
    shot.frame = QRectF(panel.x(), panel.y() + panel.height() - size.height(), size.width(), size.height());
    shot.screen = screen;
    shot.margin = deckMargin;
    return shot;
}

// The scene takes ownership of the view that makeView creates. Its rectangle is fixed to the
// shot's size, so items reaching past the edge do not enlarge it.
std::unique_ptr<DeckScene> ShareImage::buildScene(const ShareShot& shot)
{
    ViewContext context;
    context.renderingStatic = true;
    auto scene = std::make_unique<DeckScene>(context);
    scene->setSceneRect(QRectF(QPointF(0, 0), shot.size));
    if (QGraphicsItem* view = shot.makeView ? shot.makeView() : nullptr)
        scene->addItem(view);
    return scene;
}

void ShareImage::render(DeckStyle style, Completion completion)
{
    const std::optional<ShareShot> shot = shotFor(style);
    if (!shot || !shot->makeView || shot->size.isEmpty()) {
        beep();
        return;
    }
    // Ids are not reused, so a late callback finds its own job or none, never another request's.
    static quint64 nextId = 0;
    const quint64 id = ++nextId;
    // The reference stays valid while the job is filled in, as map nodes do not move. The timer
    // and the worker's reply both come through the main event loop, so neither can reach the job
    // before this method returns.
    Job& job = jobs()[id];
    job.shot = *shot;
    job.scene = buildScene(*shot);
    job.completion = std::move(completion);

    const Backdrop backdrop = backdropFor(*shot);
    // Without a screen there is nothing to cut from the desktop picture: the backdrop counts as
    // done and only the settle delay is waited for.
    if (backdrop.screenFrame.isEmpty()) {
        job.backdropDone = true;
    } else {
        // The desktop picture is asked for and decoded while the views settle.
        QThreadPool::globalInstance()->start([id, backdrop] {
            const QString path = platform::service<platform::DesktopPicture>().currentPicturePath();
            std::optional<QImage> image = wallpaper(backdrop, path);
            // The worker holds only the id and a copy of the backdrop's measurements. Its result
            // is posted to the main thread because the job table has no lock.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [id, image = std::move(image)] {
                    const auto it = jobs().find(id);
                    if (it == jobs().end())
                        return;
                    it->second.backdrop = image;
                    it->second.backdropDone = true;
                    finishIfReady(id);
                },
                Qt::QueuedConnection);
        });
    }
    QTimer::singleShot(settleMs, QCoreApplication::instance(), [id] {
        const auto it = jobs().find(id);
        if (it == jobs().end())
            return;
        it->second.settled = true;
        finishIfReady(id);
    });
}

// A 1000 × 800 canvas could take 6000 / 1000 = 6 but is held to 2; a 4000 × 1000 canvas gets 6000
// / 4000 = 1.5.
double ShareImage::scaleFor(const QSizeF& canvas)
{
    const double longer = std::max(canvas.width(), canvas.height());
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(longer > 0))
        return maxScale;
    return std::min(maxSide / longer, maxScale);
}

QSize ShareImage::pixelsFor(const QSizeF& points, double scale)
{
    return QSize(int(std::lround(points.width() * scale)), int(std::lround(points.height() * scale)));
}

// The canvas, scale and pixel count must be worked out just as compose() does it: a backdrop that
// differs by even one pixel is dropped there for the plain colour.
ShareImage::Backdrop ShareImage::backdropFor(const ShareShot& shot)
{
    const double m = std::max(0.0, shot.margin);
    const QSizeF canvas(shot.size.width() + 2 * m, shot.size.height() + 2 * m);
    Backdrop backdrop;
    backdrop.behind = shot.frame.adjusted(-m, -m, m, m);
    if (shot.screen)
        backdrop.screenFrame = ScreenSpace::fromQt(shot.screen->geometry());
    backdrop.scale = scaleFor(canvas);
    backdrop.pixels = pixelsFor(canvas, backdrop.scale);
    return backdrop;
}

QRectF ShareImage::wallpaperCrop(const QRectF& behind, const QRectF& screen, const QSizeF& imageSize)
{
    const QRectF& R = behind;
    const QRectF& S = screen;
    const QSizeF& I = imageSize;
    // The null rectangle makes wallpaper() report no picture. The check also keeps the divisions
    // below away from zero.
    if (!(R.width() > 0 && R.height() > 0 && S.width() > 0 && S.height() > 0 && I.width() > 0 && I.height() > 0))
        return {};
    // Larger than the screen: shrunk about its centre, proportions kept, until it fits.
    const double k = std::min({S.width() / R.width(), S.height() / R.height(), 1.0});
    // A 2000 × 1000 area on a 1600 × 1000 screen gives k = 0.8 and a crop of 1600 × 800. As k is
    // at most 1 and c fits the screen, the clamping below has room on both axes.
    const QSizeF c(R.width() * k, R.height() * k);
    const QPointF centre = R.center();
    double x = centre.x() - c.width() / 2;
    double y = centre.y() - c.height() / 2;
    // Then moved inside the screen.
    x = std::min(std::max(x, S.left()), S.left() + S.width() - c.width());
    y = std::min(std::max(y, S.top()), S.top() + S.height() - c.height());
    // The picture fills the screen, centred: f points per pixel, its bottom-left corner at O.
    const double f = std::max(S.width() / I.width(), S.height() / I.height());
    // Take a 1600 × 1000 screen at the origin and a 3200 × 2400 picture: f = max(0.5, 0.417) =
    // 0.5, so the picture covers 1600 × 1200 points and O is (0, -100). An area at (100, 200) of
    // 400 × 300 points then becomes (200, 600) with 800 × 600 pixels.
    const QPointF O(S.center().x() - I.width() * f / 2, S.center().y() - I.height() * f / 2);
    return QRectF((x - O.x()) / f, (y - O.y()) / f, c.width() / f, c.height() / f);
}

// In a picture 2400 rows high, a crop at y = 600 that is 600 high starts at row 2400 - 1200 =
// 1200.
QRectF ShareImage::toImageRows(const QRectF& crop, double imageHeight)
{
    return QRectF(crop.x(), imageHeight - (crop.y() + crop.height()), crop.width(), crop.height());
}

std::optional<QImage> ShareImage::wallpaper(const Backdrop& backdrop, const QString& picturePath)
{
    if (picturePath.isEmpty() || backdrop.pixels.isEmpty())
        return std::nullopt;
    QImageReader reader(picturePath);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kPictureAllocationMB);
    // This is the stored size, before any rotation from the picture's metadata. Rotation swaps the
    // sides but not the longer one's length, so the limit holds either way. A format that does not
    // report its size is read unscaled.
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > kMaxPictureSide)
        reader.setScaledSize(stored.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    // Uses the decoded size, not the stored one: scaling or rotation may have changed it, and the
    // crop has to be in the pixels actually held.
    const QRectF crop = wallpaperCrop(backdrop.behind, backdrop.screenFrame, QSizeF(picture.size()));
    if (crop.isEmpty())
        return std::nullopt;
    // The one flip: the crop counts up from the picture's bottom, its rows down from the top.
    const QRectF rows = toImageRows(crop, picture.height()).intersected(QRectF(picture.rect()));
    if (rows.isEmpty())
        return std::nullopt;
    QImage out(backdrop.pixels, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(backdrop.pixels)), picture, rows);
    }
    // The blur grows with the scale, so it looks equally strong in points: 60 at scale 2, 45 at
    // scale 1.5.
    Materials::blurImage(out, blurPerScale * backdrop.scale);
    return out;
}

// The views are drawn into a bitmap of their own, which is then laid over the backdrop, so the
// margin can be rounded to whole pixels without shifting the drawing inside the view.
std::optional<QImage> ShareImage::compose(const ShareShot& shot, QGraphicsScene& scene, const std::optional<QImage>& backdrop)
{
    const double m = std::max(0.0, shot.margin);
    const QSizeF size = shot.size;
    if (size.isEmpty())
        return std::nullopt;
    const QSizeF canvas(size.width() + 2 * m, size.height() + 2 * m);
    const double g = scaleFor(canvas);
    const QSize viewPixels = pixelsFor(size, g);
    const QSize canvasPixels = pixelsFor(canvas, g);
    if (viewPixels.isEmpty() || canvasPixels.isEmpty())
        return std::nullopt;

    QImage view(viewPixels, QImage::Format_ARGB32_Premultiplied);
    if (view.isNull())
        return std::nullopt;
    // Lets the painter work in points while the bitmap holds g pixels for each.
    view.setDevicePixelRatio(g);
    view.fill(Qt::transparent);
    {
        QPainter painter(&view);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        // The target is the rounded bitmap in points, not the exact size: 333.3 points at g = 1.5
        // become 500 pixels, or 333.33 points. Ignoring the aspect ratio stretches the scene over
        // that sliver, so no transparent edge is left.
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(viewPixels) / g), QRectF(QPointF(0, 0), size),
                     Qt::IgnoreAspectRatio);
    }

    QImage out(canvasPixels, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    const bool hasBackdrop = backdrop && backdrop->size() == canvasPixels;
    if (!hasBackdrop)
        out.fill(plainBackdrop);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (hasBackdrop) {
            // With a backdrop the new bitmap was not filled and its contents are undefined. Source
            // mode overwrites them without blending; the view then needs SourceOver to let the
            // backdrop show through.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(0, 0), *backdrop);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // On whole pixels at its own pixel size: a fraction of a pixel would resample the view.
        const int inset = int(std::lround(m * g));
        // Back to one pixel per unit, as this painter counts canvas pixels; with the ratio still
        // at g the view would be drawn g times too small.
        view.setDevicePixelRatio(1);
        painter.drawImage(QPoint(inset, inset), view);
    }
    // Its size in points is the canvas's: g pixels per point of 1/72 inch.
    const int dotsPerMeter = int(std::lround(g * 72 / 0.0254));
    // For g = 2 this is 144 / 0.0254, rounded to 5669 dots per metre.
    out.setDotsPerMeterX(dotsPerMeter);
    out.setDotsPerMeterY(dotsPerMeter);
    return out;
}

std::optional<QImage> ShareImage::compose(const ShareShot& shot, QGraphicsScene& scene)
{
    const Backdrop backdrop = backdropFor(shot);
    std::optional<QImage> image;
    if (!backdrop.screenFrame.isEmpty())
        image = wallpaper(backdrop, platform::service<platform::DesktopPicture>().currentPicturePath());
    return compose(shot, scene, image);
}

// A failure is final here; unlike offer(), it does not go on to the temporary folder.
std::optional<QString> ShareImage::save(const QImage& image, const std::optional<QString>& folder)
{
    return saveIn(image, folder, currentEnvironment());
}

// Names differ by the second at best, so two pictures within one second get the same name and
// saveIn() refuses the later one. The quotes keep "at" from being read as format letters.
QString ShareImage::fileName(const QDateTime& when)
{
    // The C locale: the same digits and separators whatever the user's language.
    return QStringLiteral("Pallavoro ")
           + QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"))
           + QStringLiteral(".png");
}

void ShareImage::offer(const std::optional<QImage>& picture)
{
    if (!picture || picture->isNull()) {
        beep();
        return;
    }
    // Copied before the worker starts, so a later setEnvironment() does not affect a save already
    // under way.
    const Environment env = currentEnvironment();
    const QImage image = *picture;
    // Encoding and writing take a while for a large picture: off the main thread.
    QThreadPool::globalInstance()->start([image, env] {
        std::optional<QString> path = saveIn(image, std::nullopt, env);
        // Any failure of the first try leads here, a name already taken as well as a missing
        // download folder.
        if (!path && env.temporaryFolder)
            path = saveIn(image, env.temporaryFolder(), env);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [path] {
                // The picture, its canvas and its encoding are gone by now.
                platform::releaseFreedMemorySoon();
                if (!path) {
                    beep();
                    return;
                }
                platform::service<platform::FileManager>().reveal(*path, [](bool shown) {
                    if (!shown)
                        beep();
                });
            },
            Qt::QueuedConnection);
    });
}
