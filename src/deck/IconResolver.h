#pragma once

#include "model/Tile.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// Turns a tile's stored icon into pictures and brings picked pictures into the deck as custom
// icon files. Caches live for the run; the tile editor empties them after it changes an icon.
// Main thread.
namespace IconResolver {

// The picture of a custom icon file in the icons folder, cached. Only a plain file name that
// resolves inside the icons folder is read; any other name is a missing picture.
QImage customImage(const QString& name);
// Whether a custom picture is a full-bleed plate (opaque corners), cached per name.
bool isPlate(const QString& name);
// The desktop's icon of an application or file tile whose path exists; null otherwise.
QImage autoImage(const std::optional<TileAction>& action);
// The system symbol that stands for an action ("plus" for an empty slot).
QString autoSymbol(const std::optional<TileAction>& action);
// Normalises the picture and writes it as a new "<UUID>.png" in the icons folder; its file
// name, or absent (logged) when it could not be decoded or written.
std::optional<QString> importCustomImage(const QString& path);

// Empties the picture cache and the plate flags (the tile editor, after an icon change).
void clearCaches();
// Whether the name may be looked up in the icons folder at all.
bool isPlainFileName(const QString& name);
bool hasOpaqueCorners(const QImage& image);

}  // namespace IconResolver

// The import's picture pipeline: decode, find the content, crop, square, cap, encode.
namespace IconNormalizer {

inline constexpr int kThumbnailMax = 2048;
inline constexpr int kStoredMax = 512;
inline constexpr double kFill = 0.92;
inline constexpr double kMaxAspect = 1.25;
// Decoding never allocates more than this for one picture; larger ones are refused.
inline constexpr int kAllocationLimitMB = 256;

struct ContentBox {
    QRect rect;
    bool transparentBackground = false;
};

// The largest frame (the first of equally large ones), oriented, at most 2048 pixels on its
// longer side; null when the file cannot be decoded.
QImage decode(const QString& path);
std::optional<ContentBox> contentBox(const QImage& image);
QImage capped(const QImage& image);
QImage squared(const QImage& image, double fill = kFill);
QImage normalized(const QImage& image);
// decode → transform → PNG; empty when any step gives nothing.
QByteArray normalizedPNG(const QString& path, const std::function<QImage(const QImage&)>& transform);

}  // namespace IconNormalizer
