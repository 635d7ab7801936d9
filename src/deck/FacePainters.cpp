#include "deck/FacePainters.h"

#include "deck/DeckColor.h"
#include "deck/IconFinish.h"
#include "deck/IconResolver.h"
#include "deck/Materials.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace FaceGeometry {

double plateSpan(double side, double hoverBoost) { return side / kReferenceSide * 76 + hoverBoost; }
double customSide(double side, double hoverBoost) { return side / kReferenceSide * 88 + hoverBoost; }
double appSide(double side, double hoverBoost) { return side + hoverBoost; }
double plusFontSize(double side) { return side / kReferenceSide * 30; }
double plateRadius(double span) { return span * kPlateFraction; }
double stateLightDiameter(double span) { return std::max(4.0, span * 0.085); }
double stateLightBottomPadding(double side, double span) { return 0.096 * span + (side - span) / 2; }
double folderCellEdge(double side) { return (side - 2 * 0.13 * side - 0.06 * side) / 2; }

QRectF folderCell(const QRectF& face, int index)
{
    const double side = face.width();
    const double edge = folderCellEdge(side);
    const double spacing = 0.06 * side;
    const double grid = 2 * edge + spacing;
    const QPointF origin = face.center() - QPointF(grid / 2, grid / 2);
    const int row = index / 2, column = index % 2;
    return QRectF(origin.x() + column * (edge + spacing), origin.y() + row * (edge + spacing), edge, edge);
}

double nowPlayingBadgeScale(double side)
{
    return side > 0 ? std::min(1.0, side / kReferenceSide) : 1.0;
}

QRectF nowPlayingBadge(const QRectF& frame, double side, double hoverBoost, bool hasArtwork)
{
    const double k = nowPlayingBadgeScale(side);
    const double badge = 20 * k;
    const QRectF box = hasArtwork ? centred(frame, plateSpan(side, hoverBoost)) : frame;
    const double inset = (hasArtwork ? 4 : 10) * k;
    return QRectF(box.right() - inset - badge, box.bottom() - inset - badge, badge, badge);
}

QRectF centred(const QRectF& frame, double span)
{
    return QRectF(frame.center() - QPointF(span / 2, span / 2), QSizeF(span, span));
}

}  // namespace FaceGeometry

namespace FacePainters {
namespace {

const QColor black(0, 0, 0);

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QImage plainPixels(const QImage& image)
{
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    return plain;
}

// The part of `image` that fills `target`'s aspect, taken from its middle (scaled to fill).
QRectF fillSource(const QImage& image, const QRectF& target)
{
    const double iw = image.width(), ih = image.height();
    const double scale = std::max(target.width() / iw, target.height() / ih);
    const double sw = target.width() / scale, sh = target.height() / scale;
    return QRectF((iw - sw) / 2, (ih - sh) / 2, sw, sh);
}

}  // namespace

void drawGlyph(QPainter* painter, const QPointF& centre, const QString& glyphText, double pixelSize,
               const QColor& color, bool bold)
{
    if (glyphText.isEmpty() || pixelSize <= 0)
        return;
    PhosphorFont::ensureLoaded();
    // Fonts and ink boxes per size and glyph: building them is dearer than drawing the glyph.
    struct Measured {
        QFont font;
        QRectF ink;
    };
    static QHash<QString, Measured> measured;
    const int px = std::max(1, int(std::lround(pixelSize)));
    const QString key = glyphText + QLatin1Char('|') + QString::number(px) + (bold ? QLatin1Char('b') : QLatin1Char('r'));
    auto it = measured.find(key);
    if (it == measured.end()) {
        QFont made(PhosphorFont::family);
        made.setPixelSize(px);
        made.setBold(bold);
        made.setStyleStrategy(QFont::NoFontMerging);
        // A text the icon font cannot draw (the "?" of an unknown glyph name) is set in the
        // ordinary font, so it shows.
        const QList<uint> codes = glyphText.toUcs4();
        if (codes.isEmpty() || !QFontMetricsF(made).inFontUcs4(codes.first())) {
            made = QFont();
            made.setPixelSize(px);
            made.setBold(bold);
        }
        if (measured.size() > 4096)
            measured.clear();
        it = measured.insert(key, {made, QFontMetricsF(made).tightBoundingRect(glyphText)});
    }
    const QFont& font = it->font;
    const QRectF ink = it->ink;
    // A fractional size keeps its proportion although the font takes whole pixels.
    const double scale = pixelSize / px;
    painter->save();
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(QPointF(-ink.center().x(), -ink.center().y()), glyphText);
    painter->restore();
}

void drawSymbol(QPainter* painter, const QPointF& centre, const QString& symbolName, double pixelSize,
                const QColor& color, bool bold)
{
    if (const auto stroke = SystemSymbols::stroke(symbolName)) {
        painter->save();
        painter->translate(centre);
        painter->scale(pixelSize, pixelSize);
        QPen pen(color, stroke->width * (bold ? 1.4 : 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(stroke->path);
        painter->restore();
        return;
    }
    if (SystemSymbols::isMirrored(symbolName)) {
        painter->save();
        painter->translate(centre);
        painter->scale(-1, 1);
        drawGlyph(painter, QPointF(0, 0), SystemSymbols::glyph(symbolName), pixelSize, color, bold);
        painter->restore();
        return;
    }
    drawGlyph(painter, centre, SystemSymbols::glyph(symbolName), pixelSize, color, bold);
}

void plateChromeBegin(QPainter* painter, const QRectF& plate)
{
    const double radius = FaceGeometry::plateRadius(plate.width());
    Materials::drawRoundedShadow(painter, plate, radius, {withAlpha(black, 0.4), 2.5, {0, 2}});
    painter->save();
    painter->setClipPath(Materials::continuousRoundedRect(plate, radius), Qt::IntersectClip);
}

void plateChromeEnd(QPainter* painter, const QRectF& plate)
{
    const double radius = FaceGeometry::plateRadius(plate.width());
    const QPainterPath shape = Materials::continuousRoundedRect(plate, radius);
    const QColor white(255, 255, 255);
    // Gloss, then the shade at the foot.
    Materials::fillVertical(painter, shape, plate,
                            {{0, withAlpha(white, 0.22)}, {0.45, withAlpha(white, 0.05)}, {0.75, Qt::transparent}, {1, Qt::transparent}});
    Materials::fillVertical(painter, shape, plate, {{0, Qt::transparent}, {0.65, Qt::transparent}, {1, withAlpha(black, 0.1)}});
    // The rim: a 1-point line inside the edge.
    QPen rim(QBrush(Materials::verticalGradient(
                 plate, {{0, withAlpha(white, 0.28)}, {0.5, withAlpha(white, 0.04)}, {1, Qt::transparent}})),
             1);
    painter->setPen(rim);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    painter->restore();
}

void plateIcon(QPainter* painter, const QRectF& plate, const QImage& image)
{
    plateChrome(painter, plate, [&] {
        if (!image.isNull()) {
            const QImage plain = plainPixels(image);
            painter->drawImage(plate, plain, fillSource(plain, plate));
        }
    });
}

void glassIcon(QPainter* painter, const QRectF& plate, const QString& symbolName, const QColor& tint)
{
    plateChrome(painter, plate, [&] {
        QPainterPath all;
        all.addRect(plate);
        Materials::fillMaterial(painter, all, Materials::Material::ultraThin);
        Materials::fillVertical(painter, all, plate,
                                {{0, QColor(255, 255, 255, int(0.16 * 255))}, {1, QColor(255, 255, 255, int(0.03 * 255 + 0.5))}});
        drawSymbol(painter, plate.center(), symbolName, plate.width() * 0.44, tint);
    });
}

void builderIcon(QPainter* painter, const QRectF& plate, const QString& bgHex, const QString& iconName)
{
    const QColor base = DeckColor::fromHex(bgHex).value_or(QColor(0, 122, 255));  // the system blue
    plateChrome(painter, plate, [&] {
        QPainterPath all;
        all.addRect(plate);
        Materials::fillVertical(painter, all, plate,
                                {{0, Materials::blend(base, Qt::white, 0.14)}, {1, Materials::blend(base, Qt::black, 0.14)}});
        const QColor ink = DeckColor::isLightBackground(base) ? withAlpha(black, 0.82) : withAlpha(Qt::white, 0.95);
        drawGlyph(painter, plate.center(), PhosphorFont::glyph(iconName), plate.width() * 0.5, ink);
    });
}

void stateLight(QPainter* painter, const QPointF& bottomCentre, double span, double level, double presence)
{
    if (presence <= 0)
        return;
    const double d = FaceGeometry::stateLightDiameter(span);
    const QRectF dot(bottomCentre.x() - d / 2, bottomCentre.y() - d, d, d);
    const double fill = 0.2 + (0.97 - 0.2) * level;
    painter->save();
    painter->setOpacity(painter->opacity() * presence);
    if (level > 0)
        Materials::drawRoundedShadow(painter, dot, d / 2, {withAlpha(Qt::white, 0.9 * level), 5 * level, {0, 0}});
    Materials::drawRoundedShadow(painter, dot, d / 2, {withAlpha(black, 0.5), 1, {0, 0.5}});
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(Qt::white, fill));
    painter->drawEllipse(dot);
    painter->restore();
}

void freeCustomPicture(QPainter* painter, const QRectF& frame, const QImage& image)
{
    // The picture clipped to its rounded frame; the shadow follows what is drawn, so a picture
    // with transparent corners of its own casts none there.
    const double radius = frame.width() * FaceGeometry::kPlateFraction;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    QImage clipped((frame.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    {
        QPainter p(&clipped);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(dpr, dpr);
        const QRectF local(QPointF(0, 0), frame.size());
        p.setClipPath(Materials::continuousRoundedRect(local, radius));
        const QImage plain = plainPixels(image);
        p.drawImage(local, plain, fillSource(plain, local));
    }
    clipped.setDevicePixelRatio(dpr);
    const Materials::Shadow look{withAlpha(black, 0.4), 2.5, {0, 2}};
    int margin = 0;
    const QImage soft = Materials::shadowOf(clipped, look, &margin);
    painter->drawImage(frame.topLeft() + look.offset - QPointF(margin / dpr, margin / dpr), soft);
    painter->drawImage(frame.topLeft(), clipped);
}

void appPicture(QPainter* painter, const QRectF& frame, const QImage& image, bool shadow)
{
    if (image.isNull())
        return;
    // Scaled to fit, centred.
    const QSizeF fitted = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    const QImage plain = plainPixels(image);
    if (shadow) {
        const Materials::Shadow look{withAlpha(black, 0.38), 3, {0, 2}};
        // The shadow follows the icon's own outline: blur its alpha at the drawn size.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        QImage drawn = plain.scaled((fitted * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        drawn.setDevicePixelRatio(dpr);
        int margin = 0;
        const QImage soft = Materials::shadowOf(drawn, look, &margin);
        painter->drawImage(target.topLeft() + look.offset - QPointF(margin / dpr, margin / dpr), soft);
    }
    painter->drawImage(target, plain);
}

void emptyPlus(QPainter* painter, const QRectF& frame, double side, double opacity, double hoverBoost)
{
    const double size = FaceGeometry::plusFontSize(side) * (1 + hoverBoost / 100);
    drawSymbol(painter, frame.center(), QStringLiteral("plus"), size, withAlpha(Qt::white, opacity));
}

void folderIcon(QPainter* painter, const QRectF& face, const QList<Tile>& tiles, const NowPlayingLook& look)
{
    const double side = face.width();
    plateChrome(painter, face, [&] {
        QPainterPath all;
        all.addRect(face);
        Materials::fillMaterial(painter, all, Materials::Material::ultraThin);
        Materials::fillVertical(painter, all, face,
                                {{0, QColor(255, 255, 255, int(0.16 * 255))}, {1, QColor(255, 255, 255, int(0.03 * 255 + 0.5))}});
        if (tiles.isEmpty()) {
            drawSymbol(painter, face.center(), QStringLiteral("folder"), 0.36 * side, withAlpha(Qt::white, 0.45));
            return;
        }
        const double edge = FaceGeometry::folderCellEdge(side);
        for (int i = 0; i < std::min<qsizetype>(4, tiles.size()); ++i)
            tileFace(painter, FaceGeometry::folderCell(face, i), tiles[i], edge, 0.35, 0, look);
    });
}

void nowPlaying(QPainter* painter, const QRectF& frame, double side, double hoverBoost, const NowPlayingLook& look)
{
    const bool art = !look.artwork.isNull();
    if (art)
        plateIcon(painter, FaceGeometry::centred(frame, FaceGeometry::plateSpan(side, hoverBoost)), look.artwork);
    else
        drawSymbol(painter, frame.center(), QStringLiteral("play.circle"), FaceGeometry::plusFontSize(side),
                   withAlpha(Qt::white, 0.9));
    const QRectF badge = FaceGeometry::nowPlayingBadge(frame, side, hoverBoost, art);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(black, 0.6));
    painter->drawEllipse(badge);
    painter->restore();
    drawSymbol(painter, badge.center(), look.isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
               9 * FaceGeometry::nowPlayingBadgeScale(side), Qt::white, true);
}

FaceChoice choose(const Tile& tile)
{
    using K = FaceChoice::Kind;
    FaceChoice c;
    auto fallback = [&] {
        if (!tile.action) {
            c.kind = K::emptyPlus;
            c.carriesLight = false;
            return;
        }
        c.kind = K::glass;
        c.symbolName = IconResolver::autoSymbol(tile.action);
        c.tint = withAlpha(Qt::white, 0.92);
        c.carriesLight = true;
    };
    switch (tile.icon.kind) {
    case TileIcon::Kind::symbol:
        c.kind = K::glass;
        c.symbolName = tile.icon.name;
        c.tint = DeckColor::fromHex(tile.icon.hexColor).value_or(QColor(Qt::white));
        c.carriesLight = true;
        return c;
    case TileIcon::Kind::custom: {
        c.image = IconResolver::customImage(tile.icon.fileName);
        if (c.image.isNull()) {
            fallback();
            return c;
        }
        const bool plate = IconResolver::isPlate(tile.icon.fileName);
        c.kind = plate ? K::plate : K::freeCustom;
        c.carriesLight = !plate;
        return c;
    }
    case TileIcon::Kind::builder:
        c.kind = K::builder;
        c.bgHex = tile.icon.bgHex;
        c.iconName = tile.icon.iconName;
        c.carriesLight = true;
        return c;
    case TileIcon::Kind::auto_:
        break;
    }
    if (tile.action && tile.action->kind == TileAction::Kind::nowPlaying) {
        c.kind = K::nowPlaying;
        return c;
    }
    if (tile.action && tile.action->kind == TileAction::Kind::folder) {
        c.kind = K::folder;
        c.carriesLight = true;
        return c;
    }
    c.image = IconResolver::autoImage(tile.action);
    if (!c.image.isNull()) {
        c.kind = K::appPicture;
        c.shadow = IconFinish::needsShadow(c.image, autoIconKey(tile.action));
        return c;
    }
    fallback();
    return c;
}

QString autoIconKey(const std::optional<TileAction>& action)
{
    if (!action)
        return QStringLiteral("auto:");
    switch (action->kind) {
    case TileAction::Kind::launchApp: return QStringLiteral("app:") + action->path;
    case TileAction::Kind::openFile: return QStringLiteral("file:") + action->path;
    case TileAction::Kind::openURL: return QStringLiteral("url:") + action->urlString;
    default: return QStringLiteral("auto:") + action->defaultLabel();
    }
}

namespace {
bool holdsNowPlaying(const Tile& tile)
{
    if (!tile.action)
        return false;
    if (tile.action->kind == TileAction::Kind::nowPlaying)
        return tile.icon.kind == TileIcon::Kind::auto_;
    if (tile.action->kind == TileAction::Kind::folder && tile.icon.kind == TileIcon::Kind::auto_) {
        const auto& children = tile.action->tiles;
        for (int i = 0; i < std::min<qsizetype>(4, children.size()); ++i)
            if (holdsNowPlaying(children[i]))
                return true;
    }
    return false;
}

QString iconKey(const TileIcon& icon)
{
    switch (icon.kind) {
    case TileIcon::Kind::symbol: return QStringLiteral("s:%1:%2").arg(icon.name, icon.hexColor);
    case TileIcon::Kind::custom: return QStringLiteral("c:") + icon.fileName;
    case TileIcon::Kind::builder: return QStringLiteral("b:%1:%2").arg(icon.bgHex, icon.iconName);
    case TileIcon::Kind::auto_: return QStringLiteral("a");
    }
    return {};
}
}  // namespace

std::optional<QString> contentKey(const Tile& tile)
{
    if (holdsNowPlaying(tile))
        return std::nullopt;
    QString key = iconKey(tile.icon) + QLatin1Char('|');
    if (!tile.action)
        return key + QStringLiteral("empty");
    if (tile.icon.kind != TileIcon::Kind::auto_)
        return key + (tile.icon.kind == TileIcon::Kind::custom ? IconResolver::autoSymbol(tile.action) : QString());
    if (tile.action->kind == TileAction::Kind::folder) {
        key += QStringLiteral("folder[");
        const auto& children = tile.action->tiles;
        for (int i = 0; i < std::min<qsizetype>(4, children.size()); ++i)
            key += *contentKey(children[i]) + QLatin1Char(';');
        return key + QLatin1Char(']');
    }
    return key + autoIconKey(tile.action);
}

void tileFace(QPainter* painter, const QRectF& frame, const Tile& tile, double side, double emptyOpacity,
              double hoverBoost, const NowPlayingLook& look)
{
    tileFace(painter, frame, choose(tile), tile, side, emptyOpacity, hoverBoost, look);
}

void tileFace(QPainter* painter, const QRectF& frame, const FaceChoice& c, const Tile& tile, double side,
              double emptyOpacity, double hoverBoost, const NowPlayingLook& look)
{
    using K = FaceChoice::Kind;
    const QRectF plate = FaceGeometry::centred(frame, FaceGeometry::plateSpan(side, hoverBoost));
    switch (c.kind) {
    case K::emptyPlus: emptyPlus(painter, frame, side, emptyOpacity, hoverBoost); return;
    case K::glass: glassIcon(painter, plate, c.symbolName, c.tint); return;
    case K::plate: plateIcon(painter, plate, c.image); return;
    case K::freeCustom:
        freeCustomPicture(painter, FaceGeometry::centred(frame, FaceGeometry::customSide(side, hoverBoost)), c.image);
        return;
    case K::builder: builderIcon(painter, plate, c.bgHex, c.iconName); return;
    case K::nowPlaying: nowPlaying(painter, frame, side, hoverBoost, look); return;
    case K::folder: folderIcon(painter, plate, tile.action->tiles, look); return;
    case K::appPicture:
        appPicture(painter, FaceGeometry::centred(frame, FaceGeometry::appSide(side, hoverBoost)), c.image, c.shadow);
        return;
    }
}

}  // namespace FacePainters
