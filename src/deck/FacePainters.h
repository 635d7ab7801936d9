#pragma once

#include "model/Tile.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// Sizes of the tile faces, from the tile side S by the proportions of a 92-point tile.
namespace FaceGeometry {
inline constexpr double kReferenceSide = 92;
inline constexpr double kPlateFraction = 0.223;

double plateSpan(double side, double hoverBoost = 0);       // S / 92 × 76 + boost
double customSide(double side, double hoverBoost = 0);      // S / 92 × 88 + boost
double appSide(double side, double hoverBoost = 0);         // S + boost
double plusFontSize(double side);                           // S / 92 × 30
double plateRadius(double span);                            // span × 0.223
double stateLightDiameter(double span);                     // max(4, span × 0.085)
// The light's distance from the bottom of the S × S frame: 0.096 P + (S − P) / 2.
double stateLightBottomPadding(double side, double span);
// The miniature's cells: edge (side − 2 × 0.13 side − 0.06 side) / 2, 2 × 2, spacing 0.06 side.
double folderCellEdge(double side);
QRectF folderCell(const QRectF& face, int index);
// The Now Playing badge (20 × 20): at the plate's bottom-trailing corner inset 4 with artwork,
// at the frame's inset 10 without. On a face smaller than 92 points badge and insets shrink
// with it, so a list icon's badge stays on its icon.
QRectF nowPlayingBadge(const QRectF& frame, double side, double hoverBoost, bool hasArtwork);
// How much the badge and its symbol shrink on a face of side S: min(1, S / 92).
double nowPlayingBadgeScale(double side);
// A square of `span` centred in `frame`.
QRectF centred(const QRectF& frame, double span);
}  // namespace FaceGeometry

// The inputs of a Now Playing face.
struct NowPlayingLook {
    QImage artwork;
    bool isPlaying = false;
};

// Painters of every face. They draw in device-independent pixels into the rectangle given and
// keep no state; the items in TileFaces.h wrap them and cache what repeats.
namespace FacePainters {

// A glyph of the icon font for a system symbol, its ink centred on `centre`.
void drawSymbol(QPainter* painter, const QPointF& centre, const QString& symbolName, double pixelSize,
                const QColor& color, bool bold = false);
// A glyph of the icon font by its own name ("?" when it has none), centred on `centre`.
void drawGlyph(QPainter* painter, const QPointF& centre, const QString& glyphText, double pixelSize,
               const QColor& color, bool bold = false);

// The plate's finish around `content` (drawn into the plate square, already clipped): drop
// shadow, rounded clip, gloss, shade at the foot, rim.
template <class Content>
void plateChrome(QPainter* painter, const QRectF& plate, Content&& content);
void plateChromeBegin(QPainter* painter, const QRectF& plate);
void plateChromeEnd(QPainter* painter, const QRectF& plate);

void plateIcon(QPainter* painter, const QRectF& plate, const QImage& image);
void glassIcon(QPainter* painter, const QRectF& plate, const QString& symbolName, const QColor& tint);
void builderIcon(QPainter* painter, const QRectF& plate, const QString& bgHex, const QString& iconName);
// `level` 0 is off, 1 is on (values between while it fades); `presence` fades it in and out.
void stateLight(QPainter* painter, const QPointF& bottomCentre, double span, double level, double presence = 1);
void freeCustomPicture(QPainter* painter, const QRectF& frame, const QImage& image);
void appPicture(QPainter* painter, const QRectF& frame, const QImage& image, bool shadow);
void emptyPlus(QPainter* painter, const QRectF& frame, double side, double opacity, double hoverBoost);
void folderIcon(QPainter* painter, const QRectF& face, const QList<Tile>& tiles, const NowPlayingLook& nowPlaying);
void nowPlaying(QPainter* painter, const QRectF& frame, double side, double hoverBoost, const NowPlayingLook& look);

// What a tile face shows, decided once per paint from the tile and the caches.
struct FaceChoice {
    enum class Kind { emptyPlus, glass, plate, freeCustom, builder, nowPlaying, folder, appPicture };
    Kind kind = Kind::emptyPlus;
    QString symbolName;   // glass
    QColor tint;          // glass
    QImage image;         // plate, freeCustom, appPicture
    bool shadow = false;  // appPicture
    QString bgHex;        // builder
    QString iconName;     // builder
    // Whether a state light may sit on this face.
    bool carriesLight = false;
};
FaceChoice choose(const Tile& tile);
// The key of an automatic picture's shadow decision: "app:" + path, "file:" + path,
// "url:" + address, "auto:" for no action, else "auto:" + the action's default label.
QString autoIconKey(const std::optional<TileAction>& action);
// A text that names what `choose` draws, for picture caches; absent for faces that change
// with outside state (Now Playing, folders holding it).
std::optional<QString> contentKey(const Tile& tile);

// The whole face of a tile in its S × S frame (`frame`), without the state light.
void tileFace(QPainter* painter, const QRectF& frame, const Tile& tile, double side, double emptyOpacity,
              double hoverBoost, const NowPlayingLook& nowPlaying);
void tileFace(QPainter* painter, const QRectF& frame, const FaceChoice& choice, const Tile& tile, double side,
              double emptyOpacity, double hoverBoost, const NowPlayingLook& nowPlaying);

}  // namespace FacePainters

template <class Content>
void FacePainters::plateChrome(QPainter* painter, const QRectF& plate, Content&& content)
{
    plateChromeBegin(painter, plate);
    content();
    plateChromeEnd(painter, plate);
}
