#pragma once

#include "deck/FacePainters.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <optional>

class QVariantAnimation;

// The tile faces as scene items: every deck view, list row and surface cell shows a tile's
// picture with a `TileIconView`. An item's (0, 0) is the top-left corner of its S × S frame;
// faces grown by hover and their shadows may reach a little beyond it.

// Common base: a square frame of side S (absent: the deck's tile side, followed as it changes).
class FaceItem : public QGraphicsObject {
    Q_OBJECT

public:
    explicit FaceItem(QGraphicsItem* parent = nullptr);

    void setSide(std::optional<double> side);
    std::optional<double> side() const { return side_; }
    double effectiveSide() const;

    QRectF frame() const { return QRectF(0, 0, effectiveSide(), effectiveSide()); }
    QRectF boundingRect() const override;

protected:
    // How far faces may reach beyond the frame (hover growth, shadows).
    virtual double overhang() const;

private:
    std::optional<double> side_;
};

// A tile's face: symbol, custom picture, plate, builder icon, or the automatic face (Now
// Playing, folder miniature, application or file picture, the action's glass symbol, the plus
// of an empty slot), with the state light where the face carries one. It follows the state
// provider, the Now Playing model and the store's icon refresh tick, and repaints only when
// what it shows changed. Faces that repeat are drawn from the face cache.
class TileIconView : public FaceItem {
    Q_OBJECT

public:
    explicit TileIconView(QGraphicsItem* parent = nullptr);
    TileIconView(const Tile& tile, std::optional<double> side, double emptyOpacity, double hoverBoost, bool showsState,
                 QGraphicsItem* parent = nullptr);

    void setTile(const Tile& tile);
    const Tile& tile() const { return tile_; }
    void setEmptyOpacity(double opacity);
    double emptyOpacity() const { return emptyOpacity_; }
    void setHoverBoost(double boost);
    double hoverBoost() const { return hoverBoost_; }
    void setShowsState(bool shows);
    bool showsState() const { return showsState_; }

    // The light's value as painted: absent when none shows.
    std::optional<bool> shownState() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The S × S face and light of `tile` painted in `frame` (a cell of another item, a still
    // picture); `state` is the light's value.
    static void paintTile(QPainter* painter, const QRectF& frame, const Tile& tile, double side, double emptyOpacity,
                          double hoverBoost, bool showsState, std::optional<bool> state);

    // Readies the pictures of the faces under `root` (resolved icons, face cache) at the pixel
    // scale faces were last painted at, so that their first frame on screen only copies them.
    // Returns how many faces it painted.
    static int warmFaces(QGraphicsItem* root);
    // That scale (1 until a face was painted).
    static double facePaintScale();

protected:
    double overhang() const override;

private:
    void stateMayHaveChanged();
    void nowPlayingChanged();
    std::optional<bool> readState() const;

    Tile tile_;
    double emptyOpacity_ = 0.35;
    double hoverBoost_ = 0;
    bool showsState_ = true;
    bool watchesNowPlaying_ = false;
    std::optional<bool> state_;
    // The light's fade: from the last painted look to the current one.
    double fromLevel_ = 0, fromPresence_ = 0;
    double toLevel_ = 0, toPresence_ = 0;
    double fade_ = 1;
    QVariantAnimation* lightFade_ = nullptr;
};

// The Now Playing face: the artwork on a plate, or the "play.circle" symbol, with the
// play/pause badge. Follows the Now Playing model.
class NowPlayingTileView : public FaceItem {
    Q_OBJECT

public:
    explicit NowPlayingTileView(QGraphicsItem* parent = nullptr);
    void setHoverBoost(double boost);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    double hoverBoost_ = 0;
};

// A picture worn as a plate, `span` × `span`, centred in the frame.
class PlateIconView : public FaceItem {
    Q_OBJECT

public:
    PlateIconView(const QImage& image, double span, QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage image_;
};

// A system symbol on frosted glass.
class GlassIconView : public FaceItem {
    Q_OBJECT

public:
    GlassIconView(const QString& symbolName, const QColor& tint, double span, QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString symbolName_;
    QColor tint_;
};

// A glyph of the icon font on a coloured plate (the tile editor's builder).
class BuilderIconView : public FaceItem {
    Q_OBJECT

public:
    BuilderIconView(const QString& bgHex, const QString& iconName, double span, QGraphicsItem* parent = nullptr);
    void setLook(const QString& bgHex, const QString& iconName);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString bgHex_;
    QString iconName_;
};

// A folder's miniature: the first four children in a 2 × 2 grid on glass.
class FolderIconView : public FaceItem {
    Q_OBJECT

public:
    FolderIconView(const QList<Tile>& tiles, double side, QGraphicsItem* parent = nullptr);
    void setTiles(const QList<Tile>& tiles);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<Tile> tiles_;
};

// The small light at the foot of a plate of `span`; the frame is the plate.
class TileStateLight : public FaceItem {
    Q_OBJECT

public:
    TileStateLight(bool isOn, double span, QGraphicsItem* parent = nullptr);
    void setOn(bool isOn);
    bool isOn() const { return isOn_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    bool isOn_ = false;
};
