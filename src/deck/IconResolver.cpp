/*
 * Looks up tile pictures through in-memory caches and turns picked files into stored PNGs. Lookups
 * go from cache to disk or icon theme and remember what they find; failed theme lookups are held
 * back for a while. An import runs the second namespace's pipeline, which decodes, finds the
 * content box, crops or pads and encodes, and then writes the bytes under a new name. The two
 * halves share the opaque-corner test, which decides both how a stored picture is classed and
 * whether an import gets a margin.
 */
#include "deck/IconResolver.h"

#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "platform/IconTheme.h"
#include "platform/Log.h"
#include "platform/Services.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QUuid>
#include <cmath>

namespace IconResolver {
namespace {

// Custom and automatic pictures share this map, kept apart by the "custom:" and "auto:" key
// prefixes.
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> c;
    return c;
}

QHash<QString, bool>& plateFlags()
{
    static QHash<QString, bool> f;
    return f;
}

// Applications and files that gave no picture, until they may be asked about again: a face
// without one is painted on every frame of an animation, and each ask reads desktop entries
// and icon themes. A picture that turns up later (an application installed) shows after it.
constexpr int missRetryMs = 10'000;

QHash<QString, QDeadlineTimer>& misses()
{
    static QHash<QString, QDeadlineTimer> m;
    return m;
}

// An expired entry is erased here, so the caller goes on to ask again and either caches a picture
// or notes a new miss.
bool missedRecently(const QString& key)
{
    const auto it = misses().find(key);
    if (it == misses().end())
        return false;
    if (!it->hasExpired())
        return true;
    misses().erase(it);
    return false;
}

// Returns the null picture so that a caller can record the miss and leave in one statement.
QImage noteMiss(const QString& key)
{
    misses().insert(key, QDeadlineTimer(missRetryMs));
    return {};
}

// The file the name stands for, only when it lies inside the icons folder (symbolic links
// followed); empty for anything else.
QString fileInsideIconsDir(const QString& name)
{
    if (!isPlainFileName(name))
        return {};
    // Both paths are made canonical before they are compared; otherwise an icons folder reached
    // through a link would never match. A missing folder or file gives an empty path.
    const QString dir = QFileInfo(TileStore::iconsDir()).canonicalFilePath();
    if (dir.isEmpty())
        return {};
    const QString real = QFileInfo(dir + QLatin1Char('/') + name).canonicalFilePath();
    // The slash after the folder matters: without it a link into "icons2" would pass as lying
    // inside "icons".
    if (real.isEmpty() || !real.startsWith(dir + QLatin1Char('/')))
        return {};
    return real;
}

QImage readPicture(const QString& path)
{
    // The limit is global to QImageReader, so it is set again before reading and not left to
    // whoever set it last.
    QImageReader::setAllocationLimit(IconNormalizer::kAllocationLimitMB);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// A failure is not cached: the next call looks at the disk again, so a file that turns up later is
// shown without clearing anything.
QImage customImage(const QString& name)
{
    const QString key = QStringLiteral("custom:") + name;
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    const QString path = fileInsideIconsDir(name);
    if (path.isEmpty())
        return {};
    QImage image = readPicture(path);
    if (image.isNull())
        return {};
    cache().insert(key, image);
    return image;
}

// Shrinks the picture to 16 × 16 without smoothing and tests one pixel near each corner, one step
// in from the edges. In a 512-pixel square that samples about 48 pixels in, so slightly rounded
// corners still count as opaque. The picture is stretched to the probe, so its shape has no
// influence.
bool hasOpaqueCorners(const QImage& image)
{
    if (image.isNull())
        return false;
    QImage probe(16, 16, QImage::Format_RGBA8888_Premultiplied);
    if (probe.isNull())
        return false;
    probe.fill(Qt::transparent);
    {
        QPainter p(&probe);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        QImage plain = image;
        plain.setDevicePixelRatio(1);
        p.drawImage(QRect(0, 0, 16, 16), plain);
    }
    for (const QPoint at : {QPoint(1, 1), QPoint(14, 1), QPoint(1, 14), QPoint(14, 14)}) {
        // An alpha of 200 still fails and 201 passes; one failing corner is enough for a no.
        if (probe.constScanLine(at.y())[at.x() * 4 + 3] <= 200)
            return false;
    }
    return true;
}

bool isPlate(const QString& name)
{
    if (const auto it = plateFlags().constFind(name); it != plateFlags().constEnd())
        return *it;
    const QImage image = customImage(name);
    // A missing picture answers false without storing a flag, or the name would stay "no plate"
    // after its file appeared.
    if (image.isNull())
        return false;
    const bool plate = hasOpaqueCorners(image);
    plateFlags().insert(name, plate);
    return plate;
}

// The order keeps repainting cheap: first the picture cache, then the recent misses, and only then
// the disk and the icon theme. A cached picture is returned without checking the path, so it
// outlives a removed application until the caches are cleared.
QImage autoImage(const std::optional<TileAction>& action)
{
    if (!action || (action->kind != TileAction::Kind::launchApp && action->kind != TileAction::Kind::openFile))
        return {};
    const QString key = QStringLiteral("auto:") + action->path;
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    if (missedRecently(key))
        return {};
    if (action->path.isEmpty() || !QFileInfo::exists(action->path))
        return noteMiss(key);
    auto& theme = platform::service<platform::IconTheme>();
    const QImage image = action->kind == TileAction::Kind::launchApp ? theme.applicationIcon(action->path)
                                                                     : theme.fileIcon(action->path);
    if (image.isNull())
        return noteMiss(key);
    cache().insert(key, image);
    return image;
}

QString autoSymbol(const std::optional<TileAction>& action)
{
    if (!action)
        return QStringLiteral("plus");
    using K = TileAction::Kind;
    // Neither switch has a default, which lets a compiler warn about an unhandled enumerator; the
    // returns behind them catch values outside the enumerations.
    switch (action->kind) {
    case K::launchApp:
    case K::openFile: return QStringLiteral("square.dashed");
    case K::openURL: return QStringLiteral("globe");
    case K::playPlaylist: return QStringLiteral("music.note.list");
    case K::playAlbum: return QStringLiteral("opticaldisc");
    case K::nowPlaying: return QStringLiteral("play.circle");
    case K::systemAction:
        switch (action->action) {
        case SystemAction::volumeUp: return QStringLiteral("speaker.wave.3.fill");
        case SystemAction::volumeDown: return QStringLiteral("speaker.wave.1.fill");
        case SystemAction::muteToggle: return QStringLiteral("speaker.slash.fill");
        case SystemAction::darkModeToggle: return QStringLiteral("circle.lefthalf.filled");
        case SystemAction::lockScreen: return QStringLiteral("lock.fill");
        case SystemAction::sleep: return QStringLiteral("moon.fill");
        case SystemAction::snapLeft: return QStringLiteral("rectangle.lefthalf.filled");
        case SystemAction::snapRight: return QStringLiteral("rectangle.righthalf.filled");
        case SystemAction::snapFull: return QStringLiteral("rectangle.fill");
        case SystemAction::snapCentre: return QStringLiteral("rectangle.center.inset.filled");
        }
        return QStringLiteral("square.dashed");
    case K::runShortcut: return QStringLiteral("wand.and.stars");
    case K::runScript: return QStringLiteral("terminal");
    case K::sequence: return QStringLiteral("square.stack.3d.down.right");
    case K::connectBluetooth: return QStringLiteral("hifispeaker");
    case K::audioOutput: return QStringLiteral("airplayaudio");
    case K::snippet: return QStringLiteral("doc.on.clipboard");
    case K::folder: return QStringLiteral("folder");
    }
    return QStringLiteral("square.dashed");
}

// The three go together: plate flags are derived from cached pictures, and dropping the misses
// lets an application be asked about at once instead of after the retry time.
void clearCaches()
{
    cache().clear();
    plateFlags().clear();
    misses().clear();
}

// Tries the full normalisation first and falls back to a plain size cap when that gives nothing or
// cannot be written. The file is decoded anew for the second attempt.
std::optional<QString> importCustomImage(const QString& path)
{
    const QString dir = TileStore::iconsDir();
    QDir().mkpath(dir);
    auto write = [&](const QByteArray& data, QString* error) -> std::optional<QString> {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        // A fresh name: nothing is replaced, and a failed write leaves no file behind.
        if (!platform::writeFileAtomically(dir + QLatin1Char('/') + name, data, std::nullopt, error))
            return std::nullopt;
        return name;
    };
    QString error;
    const QByteArray normal = IconNormalizer::normalizedPNG(path, IconNormalizer::normalized);
    if (!normal.isEmpty()) {
        if (auto name = write(normal, &error))
            return name;
        logLine(QStringLiteral("icon normalize-write failed: ") + error);
    }
    // A blank picture ends up here: it has no content box, so normalising yields nothing, yet
    // capping can still keep it.
    const QByteArray plain = IconNormalizer::normalizedPNG(path, IconNormalizer::capped);
    if (!plain.isEmpty()) {
        if (auto name = write(plain, &error))
            return name;
        logLine(QStringLiteral("icon import failed: ") + error);
        return std::nullopt;
    }
    logLine(QStringLiteral("icon import failed: could not decode ") + QFileInfo(path).fileName());
    return std::nullopt;
}

}  // namespace IconResolver

namespace IconNormalizer {
namespace {

// This format stores the bytes as red, green, blue, alpha on every platform, which the pixel loops
// rely on when they read index 3 as alpha.
QImage premultipliedRGBA(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// The ratio is at least 1 for either orientation: 500 × 400 and 400 × 500 both give 1.25. A
// shorter side of 0 or 1 returns the longer side, which avoids dividing by zero.
double aspectOf(const QSize& size)
{
    const int longer = std::max(size.width(), size.height());
    const int shorter = std::min(size.width(), size.height());
    return shorter <= 1 ? double(longer) : double(longer) / shorter;
}

// A header that promises more pixels than the allocation limit allows is refused before
// anything is decoded.
bool withinAllocationLimit(const QSize& size)
{
    // Some formats do not tell their size before decoding; they pass here and are left to the
    // reader's own limit.
    if (!size.isValid())
        return true;
    // At four bytes a pixel the limit is 67,108,864 pixels, so 8192 × 8192 just fits. The 64-bit
    // product keeps huge headers from overflowing into a small number.
    return qint64(size.width()) * size.height() * 4 <= qint64(kAllocationLimitMB) * 1024 * 1024;
}

QImage readFrame(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!withinAllocationLimit(size))
        return {};
    // Where the format can scale while decoding, the large picture is never built in full: 8000 ×
    // 4000 is read straight to 2048 × 1024. The size is from before rotation, which does not
    // change the longer side.
    if (size.isValid() && std::max(size.width(), size.height()) > kThumbnailMax &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(size.scaled(kThumbnailMax, kThumbnailMax, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches formats that cannot scale while reading, or that did not report a size.
    if (std::max(image.width(), image.height()) > kThumbnailMax)
        image = image.scaled(kThumbnailMax, kThumbnailMax, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

QImage decode(const QString& path)
{
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const bool vector = reader.format() == "pdf" || reader.format() == "svg" || reader.format() == "svgz";
        if (reader.canRead() && !vector) {
            const int count = reader.imageCount();
            // A count of 0 means the format cannot tell or the count failed, so it is read as a
            // single picture.
            if (count > 1) {
                // Frames in order; a later one wins only when strictly larger.
                QImage best;
                qint64 bestArea = -1;
                for (int i = 0; i < count; ++i) {
                    // Formats that play frames in order have already moved on after a read
                    // and do not jump; the others jump.
                    if (i > 0)
                        reader.jumpToImage(i);
                    QImage frame = readFrame(reader);
                    // A frame that cannot be read ends the search but keeps the best one found so
                    // far.
                    if (frame.isNull())
                        break;
                    const qint64 area = qint64(frame.width()) * frame.height();
                    if (area > bestArea) {
                        best = frame;
                        bestArea = area;
                    }
                }
                if (!best.isNull())
                    return best;
            } else if (QImage image = readFrame(reader); !image.isNull()) {
                return image;
            }
        }
    }
    // Vector documents and whatever the frame path could not read: the picture at its
    // natural size, still within the allocation limit.
    QImageReader plain(path);
    plain.setAutoTransform(true);
    if (!withinAllocationLimit(plain.size()))
        return {};
    return plain.read();
}

// Takes the four corner pixels as the background and returns the smallest rectangle around
// everything that differs from it. Absent when the picture is empty or nothing stands out.
std::optional<ContentBox> contentBox(const QImage& source)
{
    if (source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    const QImage image = premultipliedRGBA(source);
    if (image.isNull())
        return std::nullopt;
    const int w = image.width(), h = image.height();
    auto px = [&](int x, int y) { return image.constScanLine(y) + x * 4; };
    const uchar* corners[4] = {px(0, 0), px(w - 1, 0), px(0, h - 1), px(w - 1, h - 1)};
    int bg[4] = {0, 0, 0, 0};
    for (const uchar* c : corners)
        for (int i = 0; i < 4; ++i)
            bg[i] += c[i];
    // Tested on the sum, before the division: below 96 means an average alpha under 24. A single
    // opaque corner adds 255 and makes the background count as opaque.
    const bool transparent = bg[3] < 96;
    for (int& channel : bg)
        channel /= 4;
    // The edges start inside out, so the first content pixel sets all four, and a right edge still
    // at -1 means there was none.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = row + x * 4;
            bool content;
            if (transparent) {
                content = p[3] > 16;
            } else {
                // The largest difference in one channel decides. Against white (255), a grey of
                // 236 differs by 19 and is content, while 237 is still background. Nearly
                // invisible pixels never count.
                const int diff = std::max({std::abs(p[0] - bg[0]), std::abs(p[1] - bg[1]), std::abs(p[2] - bg[2])});
                content = p[3] >= 17 && diff >= 19;
            }
            if (content) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    // Both edges are inclusive, hence the + 1: content from column 10 to 19 is 10 wide.
    return ContentBox{QRect(left, top, right - left + 1, bottom - top + 1), transparent};
}

// Shrinks to the stored maximum and never enlarges. When the smaller canvas cannot be allocated,
// the picture comes back at its full size.
QImage capped(const QImage& image)
{
    const int longer = std::max(image.width(), image.height());
    if (longer <= kStoredMax)
        return image;
    const double scale = double(kStoredMax) / longer;
    // Very thin pictures would round to nothing: 2048 × 1 scales by 0.25 to a height of 0, which
    // is raised to 1.
    const int w = std::max(1, int(std::lround(image.width() * scale)));
    const int h = std::max(1, int(std::lround(image.height() * scale)));
    QImage out(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return image;
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    p.drawImage(QRect(0, 0, w, h), plain);
    return out;
}

// Centres the picture on a transparent square whose side is the longer edge divided by `fill`,
// which must be above zero. A longer edge of 460 at 0.92 gives a 500-pixel canvas with 20 pixels
// free at each end.
QImage squared(const QImage& image, double fill)
{
    const int side = std::max(image.width(), image.height());
    if (side <= 0)
        return {};
    const int canvas = int(std::lround(side / fill));
    const int out = std::min(canvas, kStoredMax);
    // An oversized canvas is cut to the maximum and the picture shrinks with it, so the margin
    // keeps its share: 1000 gives a canvas of 1087, stored as 512 with the picture about 471 long.
    const double scale = canvas > kStoredMax ? double(kStoredMax) / canvas : 1.0;
    QImage result(out, out, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull())
        return {};
    result.fill(Qt::transparent);
    const double w = image.width() * scale, h = image.height() * scale;
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    p.drawImage(QRectF((out - w) / 2, (out - h) / 2, w, h), plain);
    return result;
}

// Chooses between filling the tile edge to edge and adding a margin. The order matters: the
// content box must be known before the shape is judged, because a transparent border would distort
// the ratio.
QImage normalized(const QImage& image)
{
    const auto box = contentBox(image);
    if (!box)
        return {};
    // An opaque background is part of the picture, so it is not cropped. 640 × 512 has a ratio of
    // exactly 1.25 and is just capped, to 512 × 410; anything longer is padded to a square.
    if (!box->transparentBackground)
        return aspectOf(image.size()) <= kMaxAspect ? capped(image) : squared(image);
    const QImage crop = image.copy(box->rect);
    if (crop.isNull())
        return {};
    // After cropping, a nearly square picture with opaque corners is a plate and stays without a
    // margin. Round or irregular shapes fail the corner test and are padded.
    if (aspectOf(crop.size()) <= kMaxAspect && IconResolver::hasOpaqueCorners(crop))
        return capped(crop);
    return squared(crop);
}

// The transform must hold a callable, since it is called without a check. It may return a null
// picture to reject the input, which importCustomImage() takes as the cue for its fallback.
QByteArray normalizedPNG(const QString& path, const std::function<QImage(const QImage&)>& transform)
{
    const QImage decoded = decode(path);
    if (decoded.isNull())
        return {};
    const QImage result = transform(decoded);
    if (result.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(result))
        return {};
    return data;
}

}  // namespace IconNormalizer
