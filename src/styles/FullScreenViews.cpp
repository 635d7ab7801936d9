/*
 * Draws the full-screen browser as a tree of graphics items that follow the model's signals.
 * FullScreenView stacks the blurred veil and its dim, then the page strip, the result grid or a
 * no-match line, then the search bar and the folder panel. Typing goes through the model's
 * setQuery and comes back as signals to updateMode, which picks what shows, while clicks off the
 * cards leave through the model's callbacks. Costly pictures are kept for reuse, and cells are
 * made only around what is in sight. The strip and the grid need a non-empty size first, and a
 * static scene context makes transitions jump to their end.
 */
#include "styles/FullScreenViews.h"

#include "deck/DeckScene.h"
#include "deck/FacePainters.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/TileMouseLayer.h"
#include "platform/Motion.h"
#include "styles/FullScreenModel.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"

#include <QCache>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <limits>
#include <vector>
#include <cmath>

namespace G = FullScreenGeometry;

namespace {

// Opacity outside 0 to 1 is clamped before it is scaled to a byte: 0.5 becomes 128.
QColor white(double opacity)
{
    return QColor(255, 255, 255, qRound(std::clamp(opacity, 0.0, 1.0) * 255));
}

// Qt takes only whole pixel sizes above zero, so the size is rounded and held at 1 or more: an
// 11-point label at scale 0.6 is set at 7.
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

// Asks the scene's context on each call, because an item can move to another scene or the context
// can change during its life.
bool staticIn(const QGraphicsItem* item)
{
    return DeckScene::contextOf(item).renderingStatic;
}

// Wheel steps to points: a notch of a mouse wheel moves 80 points; a touchpad's pixels move
// as they come.
double wheelPoints(const QGraphicsSceneWheelEvent* event, bool horizontal)
{
    const QPoint pixels = event->pixelDelta();
    // The horizontal strip takes the sideways part when there is one and the vertical part
    // otherwise, so an up-and-down swipe moves it too. The vertical grid takes only the vertical
    // part.
    if (!pixels.isNull())
        return horizontal && pixels.x() != 0 ? pixels.x() : pixels.y();
    if (event->orientation() == Qt::Horizontal && !horizontal)
        return 0;
    // A notch counts 120, so half a notch of -60 gives -40 points. Callers subtract the result
    // from their offset, which makes a negative step scroll forward.
    return event->delta() / 120.0 * 80.0;
}

// An item that takes clicks, with no bounds of its own: holds children in scrolled content.
class ContentItem : public QGraphicsObject {
public:
    explicit ContentItem(QGraphicsItem* parent) : QGraphicsObject(parent) { setFlag(ItemHasNoContents); }
    // An empty rectangle is never under the pointer, so a press between the children reaches the
    // strip or the grid that holds this item.
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace

// --- FullScreenVeil --------------------------------------------------------------------------

FullScreenVeil::FullScreenVeil(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // The veil only draws; clicks on the background go to the Dim that FullScreenView lays above
    // it.
    setAcceptedMouseButtons(Qt::NoButton);
}

void FullScreenVeil::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    // Must come before the size changes, because the scene still needs the old bounds to clear
    // them.
    prepareGeometryChange();
    size_ = size;
    // Only the scaled copy depends on the size. The small blur stays, so the next paint can scale
    // it again without a new grab.
    scaled_ = QPixmap();
}

// Works on QImage throughout, not on QPixmap, which Qt ties to the main thread, and reads no state
// of the item. A grab of 1920 × 1080 comes back as 240 × 135; scaling it up is a separate step.
QImage FullScreenVeil::blurredBackdrop(const QImage& grab)
{
    if (grab.isNull())
        return {};
    // A copy an eighth the size blurred by an eighth of the sigma looks the same once scaled
    // up smoothly, at a sixty-fourth of the work. The copy averages each 8 × 8 block, row by
    // row: as good as a smooth scale under this blur, and several times quicker on a screen.
    const QImage source = grab.format() == QImage::Format_RGB32 || grab.format() == QImage::Format_ARGB32_Premultiplied
                              ? grab
                              : grab.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Whole blocks only: a width of 1366 gives 170 columns that cover 1360 pixels, and the last 6
    // are left out. An image smaller than one block still gives one pixel.
    const int w = std::max(1, source.width() / downscale);
    const int h = std::max(1, source.height() / downscale);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Four running sums for each output pixel, in the order alpha, red, green, blue. A full block
    // adds at most 64 × 255 = 16320 to each.
    std::vector<quint32> sums(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = y * downscale;
        const int y1 = std::min(source.height(), y0 + downscale);
        const int usedWidth = std::min(source.width(), w * downscale);
        for (int sy = y0; sy < y1; ++sy) {
            // Reading a line as QRgb needs 32 bits a pixel with alpha, red, green and blue in that
            // order, which the format check above ensures.
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
            for (int sx = 0; sx < usedWidth; ++sx) {
                const QRgb p = in[sx];
                quint32* sum = &sums[size_t(sx / downscale) * 4];
                sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
            }
        }
        // The row count is 8 except in an image less than 8 pixels high, where fewer rows were
        // summed.
        const quint32 n = quint32(std::max(1, (y1 - y0) * downscale));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32* sum = &sums[size_t(x) * 4];
            // The sums hold premultiplied colour, so a plain average is right for half-transparent
            // pixels and qRgba only packs the bytes.
            out[x] = qRgba(int(sum[1] / n), int(sum[2] / n), int(sum[3] / n), int(sum[0] / n));
        }
    }
    Materials::blurImage(image, blurSigma / downscale);
    // Opaque: the blur stands on black, under the dark material's tint.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.fillRect(out.rect(), tint);
    return out;
}

// Blurs on the calling thread before it returns; setBlurredBackdrop takes a picture that was
// prepared elsewhere.
void FullScreenVeil::setBackdrop(const QImage& grab)
{
    setBlurredBackdrop(blurredBackdrop(grab));
}

// The proportions are ignored because the block count was rounded down: keeping them could leave
// an uncovered edge.
QImage FullScreenVeil::scaledUp(const QImage& blurred, const QSize& pixels)
{
    return blurred.isNull() || pixels.isEmpty() ? QImage()
                                                : blurred.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A prepared scaled picture spares the first paint the scaling. It is dropped when there is no
// blur, and paint replaces it when its pixel size does not match the box.
void FullScreenVeil::setBlurredBackdrop(const QImage& blurred, QImage scaled)
{
    blurred_ = blurred;
    scaled_ = blurred.isNull() || scaled.isNull() ? QPixmap() : QPixmap::fromImage(std::move(scaled));
    update();
}

void FullScreenVeil::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    if (staticIn(this)) {
        painter->fillRect(box, staticColor);
        return;
    }
    if (blurred_.isNull()) {
        painter->fillRect(box, emptyColor);
        return;
    }
    // Scaled up once per size and ratio; every later frame only copies the exposed part.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Compared in device pixels: a box of 1440 × 900 at ratio 2 needs a picture of 2880 × 1800. A
    // move to a screen with another ratio therefore scales the blur again.
    const QSize pixels = (box.size() * ratio).toSize();
    if (scaled_.size() != pixels)
        scaled_ = QPixmap::fromImage(scaledUp(blurred_, pixels));
    // Without the ratio the picture would be drawn one point for each pixel, twice too large at
    // ratio 2.
    scaled_.setDevicePixelRatio(ratio);
    painter->drawPixmap(box.topLeft(), scaled_);
}

// --- FullScreenClearButton -------------------------------------------------------------------

FullScreenClearButton::FullScreenClearButton(std::function<void()> action, QGraphicsItem* parent) : DeckControl(parent)
{
    onClick = std::move(action);
    // The symbol's opacity depends on the hover state, so a change of it must repaint.
    onHover = [this](bool) { update(); };
    setSize({side, side});
}

void FullScreenClearButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    FacePainters::drawSymbol(painter, boundingRect().center(), QStringLiteral("xmark.circle.fill"), 14,
                             white(isHovering() ? 0.8 : 0.5));
}

// --- FullScreenCell --------------------------------------------------------------------------

QString FullScreenCell::labelOf(const Tile& tile)
{
    // A tile without an action shows no text even if it has a label. Otherwise the choice is the
    // one the search uses, so a tile is found by the text it shows.
    if (!tile.action)
        return {};
    return tile.label.isEmpty() ? tile.action->defaultLabel() : tile.label;
}

// The scale is fixed for the cell's life, while reset can give it another address and tile. That
// lets the result grid, whose cells are all at scale 1, reuse them.
FullScreenCell::FullScreenCell(const TileAddress& address, const Tile& tile, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), address_(address), scale_(scale)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // No item cache: the label is its own picture, and the highlight a single fill.
    reset(address, tile);
}

// Turns the cell over to another tile. The selection is not touched, so a caller that recycles
// cells must call setSelected afterwards.
void FullScreenCell::reset(const TileAddress& address, const Tile& tile)
{
    address_ = address;
    const QString label = labelOf(tile);
    // The label picture is thrown away only when the text differs, which keeps it across a search
    // that finds the same tile again.
    if (label != label_) {
        label_ = label;
        labelInk_ = QImage();
    }
    // Cleared directly rather than through setHovering, which would start the shrinking animation
    // on the new tile.
    hovering_ = false;
    // The tile view is hidden, not deleted, so a later reset to a filled tile can use it again.
    if (!tile.action) {
        if (tileView_)
            tileView_->hide();
        update();
        return;
    }
    prepareTileView();
    tileView_->setAddress(address_);
    tileView_->show();
    // The spring and the view both go to 0, so growth left over from the previous tile does not
    // carry on.
    boost_->setValue(0.0);
    tileView_->setHoverBoost(0);
    update();
}

// Makes the tile view and its hover spring together, once, so having one means having the other.
// Empty cells do without them until a reset brings a tile or the grid warms the cell.
void FullScreenCell::prepareTileView()
{
    if (tileView_)
        return;
    const QRectF frame = G::tileFrame(scale_);
    tileView_ = new StyleTileView(address_, frame.width(), this);
    tileView_->setPos(frame.topLeft());
    boost_ = new SpringAnimator(Spring{hoverResponse, hoverDamping}, this);
    connect(boost_, &SpringAnimator::valueChanged, this, [this] { tileView_->setHoverBoost(boost_->toReal()); });
    tileView_->setOnHover([this](bool inside) { setHovering(inside); });
    // The cell may have been selected before it had a tile view, so the state is passed on here.
    tileView_->mouseLayer()->setAccessibleSelected(selected_);
}

// The cell frame plus the highlight's outset: at scale 1 it starts at (-6, -6) and measures 116 ×
// 108. The highlight fills exactly this rectangle.
QRectF FullScreenCell::boundingRect() const
{
    const double o = G::highlightOutset * scale_;
    return QRectF(0, 0, G::cellWidth * scale_, G::cellHeight * scale_).adjusted(-o, -o, o, o);
}

void FullScreenCell::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
    if (tileView_) {
        tileView_->mouseLayer()->setAccessibleSelected(selected);
        // Focus is reported only on gaining the selection; the cell that loses it stays quiet, so
        // assistive tools hear of the new one.
        if (selected)
            SceneAccess::focused(tileView_->mouseLayer());
    }
}

void FullScreenCell::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    // A cell that never had a tile has no spring, and so nothing to enlarge.
    if (!boost_)
        return;
    // At scale 1 the growth is 0.12 × 76 = 9.12, rounded to 9 points.
    const double target = hovering_ ? G::hoverBoost(scale_) : 0.0;
    if (staticIn(this))
        boost_->setValue(target);
    else
        boost_->animateTo(target);  // a jump under Reduce Motion
}

// Puts the growth at the value the animation was heading for, without waiting for it to get there.
void FullScreenCell::finishHover()
{
    if (boost_)
        boost_->setValue(hovering_ ? G::hoverBoost(scale_) : 0.0);
}

void FullScreenCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Off the tile: nothing, and nothing behind hears of it.
    event->accept();
}

// Draws only the highlight and the label. The tile is a child item, so it is painted after them
// and lies on top of the highlight.
void FullScreenCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected_)
        painter->fillPath(Materials::continuousRoundedRect(boundingRect(), G::highlightRadius * scale_), highlightColor);
    if (!label_.isEmpty())
        paintLabel(painter);
}

namespace {

// A label over its shadow, as the cells draw it, and where it goes from the label frame's corner.
struct LabelInk {
    // Larger than the label frame, since the shadow's blur needs a margin on each side.
    QImage picture;
    QPointF origin;
};

// The labels made so far, shared by every cell: the strip's cells and the result grid's show the
// same tiles, and a search shows the same ones again keystroke after keystroke (cost in kilobytes).
QCache<QString, LabelInk>& labelInks()
{
    // The limit of 1024 kilobytes is about a megabyte of pictures. Past it the cache drops the
    // labels that were used least recently.
    static QCache<QString, LabelInk> inks(1024);
    return inks;
}

}  // namespace

// Looks for the picture in three places: the cell's own copy, the shared cache, and last a new
// drawing that then goes into both. Once the first holds, a repaint is a single image draw.
void FullScreenCell::paintLabel(QPainter* painter)
{
    const QRectF frame = G::labelFrame(scale_);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A different ratio means that the window is now on another kind of screen, where the old
    // picture would look blurred or too fine.
    if (labelInk_.isNull() || labelInk_.devicePixelRatio() != ratio) {
        const QFont font = systemFont(G::labelFontSize * scale_);
        const QString text = QFontMetricsF(font).elidedText(label_, Qt::ElideRight, frame.width());
        // The key must name everything that changes the picture: frame, ratio, font and the text
        // as cut. Labels that are cut to the same text share one entry.
        const QString key = QStringLiteral("%1x%2@%3|").arg(frame.width()).arg(frame.height()).arg(ratio) + font.key()
                            + QLatin1Char('|') + text;
        // The cache owns the entry and may delete it at a later insert, so the picture and origin
        // are copied out at once. A QImage copy shares its pixels and costs little.
        if (const LabelInk* made = labelInks().object(key)) {
            labelInk_ = made->picture;
            labelOrigin_ = made->origin;
        } else {
            // The text over its shadow (the text's alpha blurred by 2, black at 35 %, one point
            // down), made once: a blur is too dear for every repaint of the cell.
            QImage ink((frame.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            // Set before painting, so that the painter works in points and the font size means the
            // same at every ratio.
            ink.setDevicePixelRatio(ratio);
            ink.fill(Qt::transparent);
            {
                // The inner block ends this painter before the shadow is made from the picture.
                QPainter p(&ink);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QRectF(QPointF(), frame.size()), Qt::AlignCenter, text);
            }
            const Materials::Shadow shadow{QColor(0, 0, 0, 89), 2, QPointF(0, 1)};
            int margin = 0;
            labelInk_ = Materials::shadowOf(ink, shadow, &margin);
            // Paints the white text straight onto the shadow's picture, so one image carries both.
            QPainter p(&labelInk_);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(white(0.92));
            // The shadow lies one point lower than the text: the text goes a point up in it.
            const QPointF at(margin / ratio, margin / ratio - shadow.offset.y());
            p.drawText(QRectF(at, frame.size()), Qt::AlignCenter, text);
            p.end();
            // The margin is in pixels, so it is divided by the ratio. With a margin of 12 at ratio
            // 2 the text is drawn at (6, 5) and the origin is (-6, -5): the text lands on the
            // frame's corner and the shadow one point below it.
            labelOrigin_ = QPointF(-margin / ratio, -margin / ratio + shadow.offset.y());
            // At least 1, because an entry that costs nothing would not count towards the cache's
            // limit.
            const int cost = std::max(1, int(labelInk_.sizeInBytes() / 1024));
            // The cache takes ownership and may even drop the entry at once if it is too large.
            // The cell draws from its own copy, so it does not matter here.
            labelInks().insert(key, new LabelInk{labelInk_, labelOrigin_}, cost);
        }
    }
    painter->drawImage(frame.topLeft() + labelOrigin_, labelInk_);
}

// --- FullScreenCard --------------------------------------------------------------------------

FullScreenCard::FullScreenCard(FullScreenModel* model, int page, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), page_(page), card_(G::card(model->columns(), model->rows(), scale)),
      title_(model->name(page))
{
    // The grid, the scale and the title are read once when the card is made. A change of them in
    // the model reaches the screen because FullScreenView builds a new strip.
    setAcceptedMouseButtons(Qt::LeftButton);
}

// Called each time the card comes near the visible part; only the first call builds. The cells
// then stay for the card's life, even while it is hidden.
void FullScreenCard::ensureCells()
{
    if (!cells_.isEmpty())
        return;
    const double scale = card_.scale;
    const int columns = std::max(model_->columns(), 1);
    const int slotCount = columns * std::max(model_->rows(), 1);
    const QPointF origin = G::gridOrigin(card_);
    cells_.reserve(slotCount);
    for (int i = 0; i < slotCount; ++i) {
        // The address needs no check: a slot beyond the page's tiles gives an empty tile and so an
        // empty cell, which keeps the grid regular.
        const TileAddress address{page_, i, std::nullopt};
        auto* cell = new FullScreenCell(address, model_->tile(address), scale, this);
        cell->setPos(origin + G::cellFrame(i, columns, scale).topLeft());
        cells_.append(cell);
    }
    // The selection may have been set while the card had no cells.
    updateSelection();
}

// With no cells yet there is nothing to mark; ensureCells calls this again once they exist.
void FullScreenCard::updateSelection()
{
    const std::optional<TileAddress>& selected = model_->selectedPage();
    for (FullScreenCell* cell : std::as_const(cells_))
        cell->setSelected(selected && *selected == cell->address());
}

namespace {
// The card face and border, the same on every card of a strip: drawn once per size and ratio.
QImage cardFace(const QSizeF& size, double radius, qreal ratio)
{
    static QHash<QString, QImage> faces;
    const QString key = QStringLiteral("%1x%2r%3@%4").arg(size.width()).arg(size.height()).arg(radius).arg(ratio);
    if (const auto found = faces.constFind(key); found != faces.cend())
        return *found;
    // At most four faces are kept. A fifth size empties the table first, so resizing the window
    // does not pile up pictures.
    if (faces.size() >= 4)
        faces.clear();
    QImage face((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(), size);
    painter.fillPath(Materials::continuousRoundedRect(box, radius), white(0.07));
    painter.setPen(QPen(white(0.10), 1));
    painter.setBrush(Qt::NoBrush);
    // The line is 1 point wide and centred on its path, so the path goes in by half a point to
    // keep the border inside the picture. The radius shrinks by the same half to stay parallel to
    // the edge.
    painter.drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    painter.end();
    faces.insert(key, face);
    return face;
}
}  // namespace

void FullScreenCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double s = card_.scale;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawImage(QPointF(), cardFace(card_.size(), G::cardRadius * s, ratio));
    const QRectF title = G::titleFrame(card_);
    const QFont font = systemFont(G::titleFontSize * s, QFont::DemiBold);
    // Cut once at the first paint, since neither the title nor the card's width changes
    // afterwards.
    if (elidedTitle_.isNull())
        elidedTitle_ = QFontMetricsF(font).elidedText(title_, Qt::ElideRight, title.width());
    painter->setFont(font);
    painter->setPen(white(0.8));
    painter->drawText(title, Qt::AlignTop | Qt::AlignLeft, elidedTitle_);
}

void FullScreenCard::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Off the tiles a click does nothing; it never reaches the veil. A drag moves the strip.
    event->accept();
    // Each press starts as a click and becomes a drag only when the pointer has moved far enough.
    dragging_ = false;
}

void FullScreenCard::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!strip_ || !strip_->scrolls())
        return;
    // Measured in screen coordinates, because the card itself moves under the pointer while the
    // strip is dragged.
    const double dx = event->screenPos().x() - event->lastScreenPos().x();
    // A drag starts beyond 3 pixels from the press. After two moves of 2 pixels the first is
    // ignored; the second brings the distance to 4 and moves the strip by its own 2.
    if (!dragging_ && std::abs(event->screenPos().x() - event->buttonDownScreenPos(Qt::LeftButton).x()) <= 3)
        return;
    dragging_ = true;
    strip_->dragBy(dx);
}

void FullScreenCard::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // Without a drag the release does nothing, so a plain click on a card leaves the strip at
    // rest.
    if (dragging_ && strip_)
        strip_->endDrag();
    dragging_ = false;
}

// --- FullScreenStrip -------------------------------------------------------------------------

FullScreenStrip::FullScreenStrip(FullScreenModel* model, const G::Strip& geometry, double width, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), geometry_(geometry), width_(width), content_(new ContentItem(this)),
      glide_(new SpringAnimator(Springs::page, this))
{
    setFlag(ItemHasNoContents);
    // Cards that stick out past the panel's width are cut off; the fitting form has none and skips
    // the clipping.
    setFlag(ItemClipsChildrenToShape, scrolls());
    setAcceptedMouseButtons(Qt::LeftButton);
    if (scrolls())
        SurfacePanel::markScrollBackground(this);
    // Every page gets its card at once, but without cells; updateSight adds them to the cards that
    // come near.
    for (int p = 0; p < geometry_.count; ++p) {
        auto* card = new FullScreenCard(model_, p, geometry_.card.scale, content_);
        card->setPos(geometry_.cardX(p), 0);
        card->setStrip(this);
        cards_.append(card);
    }
    // A scrolling strip waits for its first centring to know which cards are in sight.
    if (scrolls()) {
        for (FullScreenCard* card : std::as_const(cards_))
            card->hide();
    } else {
        updateSight();
    }
    // The starting value is set before the signal is connected, so it does not move the strip.
    // From then on each step of the spring goes through setOffset.
    glide_->setValue(0.0);
    connect(glide_, &SpringAnimator::valueChanged, this, [this] { setOffset(glide_->toReal()); });
    wheelRest_.setSingleShot(true);
    // The strip snaps to a card once 140 ms have passed without another wheel step.
    wheelRest_.setInterval(140);
    connect(&wheelRest_, &QTimer::timeout, this, [this] { settle(); });
}

QRectF FullScreenStrip::boundingRect() const
{
    // The scrolling form spans the panel; the fitting one is just its cards.
    return {0, 0, scrolls() ? width_ : geometry_.contentWidth, geometry_.card.height};
}

CenteredCardSnap FullScreenStrip::snap() const
{
    return CenteredCardSnap(geometry_.card.width, geometry_.card.gap, geometry_.lead, geometry_.count);
}

// With content of 3624 points in a panel 1920 wide the offset runs from 0 to 1704. The fitting
// form has no range at all.
double FullScreenStrip::maxOffset() const
{
    return scrolls() ? std::max(0.0, geometry_.contentWidth - width_) : 0.0;
}

// The one place that moves the content: spring, wheel, drag and centring all end here, so the
// limits and the cards in sight are kept up for each of them.
void FullScreenStrip::setOffset(double offset)
{
    offset = std::clamp(offset, 0.0, maxOffset());
    if (offset == offset_)
        return;
    offset_ = offset;
    content_->setPos(-offset_, 0);
    updateSight();
}

void FullScreenStrip::updateSight()
{
    // Cards out of sight are hidden and get their cells only when they come near: a deck of
    // many pages would otherwise build, and walk on every frame, thousands of items.
    const double step = geometry_.card.width + geometry_.card.gap;
    // The visible span is widened by one card and its gap on both sides, so the next card has its
    // cells before it slides in. With cards of 536 and a lead of 692 in a 1920 panel at offset 0,
    // the card at 2396 is still near and the one at 2964 is not.
    const double from = offset_ - step;
    const double to = offset_ + (scrolls() ? width_ : geometry_.contentWidth) + step;
    for (FullScreenCard* card : std::as_const(cards_)) {
        const double x = card->pos().x();
        const bool near = x + geometry_.card.width > from && x < to;
        if (near)
            card->ensureCells();
        card->setVisible(near);
    }
}

// Jumps without animation. When the strip fits, or the page is out of range, nothing moves and
// only the cards in sight are brought up to date.
void FullScreenStrip::centre(int page)
{
    if (scrolls() && page >= 0 && page < cards_.size()) {
        glide_->setValue(snap().centredOffset(page, width_));
        // Called directly as well, so the strip moves whether or not the spring announces the
        // value just set.
        setOffset(glide_->toReal());
    }
    updateSight();
}

// Velocity is in points per second along the offset: at 1000 the snap is chosen 200 points further
// on. At 0, as after the wheel, the nearest card is taken.
void FullScreenStrip::settle(double velocity)
{
    if (!scrolls())
        return;
    // A flick carries on for about a fifth of a second before the snap picks its card.
    const double target = std::clamp(snap().updateTarget(offset_ + velocity * 0.2, width_), 0.0, maxOffset());
    // The spring must start from where the strip is now, or it would set off from its last value.
    glide_->setValue(offset_);
    if (staticIn(this))
        glide_->setValue(target);
    else
        glide_->animateTo(target);
}

void FullScreenStrip::updateSelection()
{
    for (FullScreenCard* card : std::as_const(cards_))
        card->updateSelection();
}

// The content follows the pointer: a drag to the right has a positive dx and lowers the offset.
void FullScreenStrip::dragBy(double dx)
{
    if (!scrolls())
        return;
    // The spring is kept at the same place as the strip, so an earlier glide does not pull against
    // the hand.
    glide_->setValue(offset_ - dx);
    setOffset(offset_ - dx);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At least one millisecond, so two moves within the same tick do not divide by zero.
    const double dt = std::max<qint64>(now - lastDragMs_, 1) / 1000.0;
    // The first move of a drag and a move after a pause of 100 ms or more count as standing still.
    // A dx of -10 over 16 ms gives 625 points a second.
    velocity_ = lastDragMs_ && dt < 0.1 ? -dx / dt : 0;
    lastDragMs_ = now;
}

void FullScreenStrip::endDrag()
{
    // A pointer held still for 60 ms or more before it lets go ends the drag without a flick.
    const bool fresh = QDateTime::currentMSecsSinceEpoch() - lastDragMs_ < 60;
    // The limit of 4000 points a second lets a flick carry at most 800 points before the snap.
    settle(fresh ? std::clamp(velocity_, -4000.0, 4000.0) : 0.0);
    velocity_ = 0;
    // Zero marks that no drag is running, so the next one starts without a speed.
    lastDragMs_ = 0;
}

void FullScreenStrip::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (!scrolls()) {
        // A strip that fits has nothing to scroll and leaves the wheel to whatever lies behind it.
        event->ignore();
        return;
    }
    const double points = wheelPoints(event, true);
    glide_->setValue(offset_ - points);
    setOffset(offset_ - points);
    // Each step starts the wait again, so the strip settles only after the last one.
    wheelRest_.start();
    event->accept();
}

void FullScreenStrip::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!scrolls()) {
        // A fitting strip lets the press through to the dim behind it, whose click runs the same
        // callback.
        event->ignore();
        return;
    }
    // Accepting the press is what makes Qt send the release here. Presses on a card do not come
    // this far, since cards accept their own.
    event->accept();
}

void FullScreenStrip::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The panel takes bare-scroll presses before they get here; a scene without one does it here.
    if (boundingRect().contains(event->pos()) && model_->onVeilClick)
        model_->onVeilClick();
}

// --- FullScreenResultGrid --------------------------------------------------------------------

FullScreenResultGrid::FullScreenResultGrid(FullScreenModel* model, const QSizeF& area, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), area_(area), content_(new ContentItem(this))
{
    setFlag(ItemHasNoContents);
    setFlag(ItemClipsChildrenToShape);
    setAcceptedMouseButtons(Qt::LeftButton);
    SurfacePanel::markScrollBackground(this);
    setResults(model_->results());
}

void FullScreenResultGrid::setResults(const QList<TileAddress>& results)
{
    // The same results keep their cells and scroll position. The second condition lets the
    // constructor's first call through, when both lists may be empty but the geometry is not yet
    // set.
    if (results == addresses_ && !live_.isEmpty())
        return;
    // Every cell goes aside; filling takes back first those that showed the same result, so
    // their pictures are kept.
    for (FullScreenCell* cell : std::as_const(live_)) {
        cell->hide();
        spare_.append(cell);
    }
    live_.clear();
    addresses_ = results;
    geometry_ = G::resultGrid(int(addresses_.size()), area_.width() - G::roomInset);
    // Set by hand rather than through setOffset, which would return early at 0; fill must run for
    // the new results in either case.
    offset_ = 0;
    content_->setPos(0, 0);
    fill();
}

QList<FullScreenCell*> FullScreenResultGrid::cells() const
{
    QList<int> positions = live_.keys();
    // Sorted so that the caller gets the cells in reading order, whatever order they were brought
    // in.
    std::sort(positions.begin(), positions.end());
    QList<FullScreenCell*> out;
    for (int position : std::as_const(positions))
        out.append(live_.value(position));
    return out;
}

// The geometry is centred in the area less 120 points, so half of that is added back. In an area
// of 1920 with 8 columns, 400 + 60 = 460 is also (1920 - 1000) / 2.
QPointF FullScreenResultGrid::cellPos(int position) const
{
    return geometry_.cellFrame(position).topLeft() + QPointF(G::roomInset / 2, 0);
}

// Makes the live cells match the rows around the visible part. Cells out of range go to the spares
// first, so the new positions can take them over before any cell is made.
void FullScreenResultGrid::fill()
{
    const int count = int(addresses_.size());
    const int columns = std::max(geometry_.columns, 1);
    const double rowStep = G::cellHeight + G::rowGap;
    // The rows in sight, and one more each way so a short scroll finds its cells ready.
    const int firstRow = std::max(0, int(std::floor((offset_ - G::resultPadding) / rowStep)) - 1);
    // With an area 980 high at offset 0 the last row is floor(940 / 116) + 1 = 9, and 8 columns
    // keep positions 0 to 79 live.
    const int lastRow = int(std::floor((offset_ + area_.height() - G::resultPadding) / rowStep)) + 1;
    const int first = std::min(count, firstRow * columns);
    // Multiplied in 64 bits, so a large row number cannot overflow before the count limits it.
    const int end = std::min<qint64>(count, qint64(lastRow + 1) * columns);
    for (auto it = live_.begin(); it != live_.end();) {
        if (it.key() < first || it.key() >= end) {
            it.value()->hide();
            spare_.append(it.value());
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    const std::optional<int> selected = model_->selectedResult();
    for (int i = first; i < end; ++i) {
        // A live cell already shows its result; setResults retires all of them before the
        // addresses change.
        if (live_.contains(i))
            continue;
        const TileAddress& address = addresses_[i];
        FullScreenCell* cell = nullptr;
        // A spare that last showed this result keeps its picture.
        for (qsizetype k = spare_.size() - 1; k >= 0; --k) {
            if (spare_[k]->address() == address) {
                cell = spare_.takeAt(k);
                break;
            }
        }
        if (cell) {
            // The reset is needed even for the same address: it clears the hover state and shows
            // the tile view again, while the label picture survives if the text is equal.
            cell->reset(address, model_->tile(address));
        } else if (!spare_.isEmpty()) {
            cell = spare_.takeLast();
            cell->reset(address, model_->tile(address));
        } else {
            cell = new FullScreenCell(address, model_->tile(address), 1, content_);
        }
        cell->setPos(cellPos(i));
        // Recycled cells still carry the mark of their last place, so it is set each time. Without
        // a selection the comparison is false for every position.
        cell->setSelected(selected == i);
        cell->show();
        live_.insert(i, cell);
    }
}

// An unlimited count makes the width alone decide the columns, up to 8. An area 980 high gives
// ceil(940 / 116) + 1 = 10 rows, so 80 cells at full width.
int FullScreenResultGrid::screenful() const
{
    const int columns = FullScreenLayout::resultColumns(std::numeric_limits<int>::max(), area_.width() - G::roomInset);
    const int rows = int(std::ceil((area_.height() - G::resultPadding) / (G::cellHeight + G::rowGap))) + 1;
    return columns * std::max(rows, 1);
}

// Fills the spares up to a screenful. Live cells count too, so a second call adds nothing.
void FullScreenResultGrid::warm()
{
    for (qsizetype n = live_.size() + spare_.size(); n < screenful(); ++n) {
        auto* cell = new FullScreenCell(TileAddress{}, Tile(), 1, content_);
        // An empty cell would otherwise put off its tile view, the part worth building ahead,
        // until a result arrives.
        cell->prepareTileView();
        cell->hide();
        spare_.append(cell);
    }
}

double FullScreenResultGrid::maxOffset() const
{
    return std::max(0.0, geometry_.contentSize().height() - area_.height());
}

void FullScreenResultGrid::setOffset(double offset)
{
    offset = std::clamp(offset, 0.0, maxOffset());
    if (offset == offset_)
        return;
    offset_ = offset;
    content_->setPos(0, -offset_);
    fill();
}

// Scrolls no further than needed to bring the cell in, and not at all when it is in view. A
// position the grid does not have is ignored, as the selection can belong to other results for a
// moment.
void FullScreenResultGrid::reveal(int position)
{
    if (position < 0 || position >= addresses_.size())
        return;
    const double outset = G::highlightOutset;
    // Grown by the highlight's outset so that it is not cut off. Position 72 in 8 columns ends at
    // 1180 + 6 = 1186, so an area 980 high scrolls to 206.
    const QRectF frame = geometry_.cellFrame(position).adjusted(0, -outset, 0, outset);
    if (frame.top() < offset_)
        setOffset(frame.top());
    else if (frame.bottom() > offset_ + area_.height())
        setOffset(frame.bottom() - area_.height());
}

// Only live cells are marked; those scrolled in later get their state from fill.
void FullScreenResultGrid::updateSelection()
{
    const std::optional<int> selected = model_->selectedResult();
    for (auto it = live_.cbegin(); it != live_.cend(); ++it)
        it.value()->setSelected(selected == it.key());
}

void FullScreenResultGrid::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    setOffset(offset_ - wheelPoints(event, false));
    // Accepted even at the ends of the range, so nothing behind the grid reacts to the wheel.
    event->accept();
}

void FullScreenResultGrid::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Needed to get the release. A press on a cell ends at that cell, so only the space around the
    // cells leads here.
    event->accept();
}

void FullScreenResultGrid::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A press that is dragged off the grid before it is let go does not count as a click.
    if (boundingRect().contains(event->pos()) && model_->onVeilClick)
        model_->onVeilClick();
}

// --- FullScreenFolderPanel -------------------------------------------------------------------

FullScreenFolderPanel::FullScreenFolderPanel(FullScreenModel* model, const TileAddress& folder, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), folder_{folder.page, folder.index, std::nullopt},
      card_(G::card(model->columns(), model->rows(), scale))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // No item cache: it would be redrawn on every frame of the panel's growth anyway, and the
    // shadow, the costly part, comes from the shared shadow cache.
    const Tile tile = model_->tile(folder_);
    name_ = FolderBarView::name(tile);
    // A tile that is not a folder counts as one without children, so the panel shows its empty
    // text.
    childCount_ = tile.isFolder() ? int(tile.action->tiles.size()) : 0;
    const double s = card_.scale;
    const QRectF title = G::titleFrame(card_);
    chip_ = new FolderBackChip(name_, G::titleFontSize * s, [model = model_] {
        if (model->onFolderClose)
            model->onFolderClose();
    }, this);
    chip_->setPos(title.topLeft());
    const int columns = std::max(model_->columns(), 1);
    const int slotCount = columns * std::max(model_->rows(), 1);
    const QPointF origin = G::gridOrigin(card_);
    // As many slots as a page has. Children beyond them are not shown, the same limit as the
    // search uses, and slots without a child stay empty.
    for (int j = 0; j < slotCount; ++j) {
        const TileAddress address{folder_.page, folder_.index, j};
        auto* cell = new FullScreenCell(address, j < childCount_ ? model_->tile(address) : Tile(), s, this);
        cell->setPos(origin + G::cellFrame(j, columns, s).topLeft());
        cells_.append(cell);
    }
    updateSelection();
}

QRectF FullScreenFolderPanel::boundingRect() const
{
    // The shadow spreads beyond the face.
    const double s = card_.scale;
    // Three times the blur radius that paint gives the shadow, so both must change together. At
    // scale 1 the bounds reach 90 points to the sides, 78 up and 102 down, because the shadow lies
    // 12 lower.
    const double spread = 3 * 30 * s;
    return QRectF(QPointF(), card_.size()).adjusted(-spread, -spread + 12 * s, spread, spread + 12 * s);
}

void FullScreenFolderPanel::updateSelection()
{
    const std::optional<int> selected = model_->selectedInFolder();
    for (int j = 0; j < cells_.size(); ++j)
        cells_[j]->setSelected(selected == j);
}

void FullScreenFolderPanel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double s = card_.scale;
    const QRectF face(QPointF(), card_.size());
    const double radius = G::cardRadius * s;
    painter->setRenderHint(QPainter::Antialiasing);
    Materials::drawRoundedShadow(painter, face, radius, Materials::Shadow{QColor(0, 0, 0, 115), 30 * s, QPointF(0, 12 * s)});
    painter->fillPath(Materials::continuousRoundedRect(face, radius), faceColor);
    painter->setPen(QPen(white(0.16), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    if (childCount_ == 0) {
        const QPointF origin = G::gridOrigin(card_);
        // The text is centred in the grid's area rather than in the whole card, so the title row
        // does not push it off the middle of the slots.
        const QRectF grid(origin, G::gridSize(model_->columns(), model_->rows(), s));
        painter->setFont(systemFont(15 * s));
        painter->setPen(white(0.6));
        painter->drawText(grid, Qt::AlignCenter, emptyText);
    }
}

// The bounds include the shadow, so a press there is let through to the folder's dim and closes
// the folder like any click beside the panel.
void FullScreenFolderPanel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QRectF face(QPointF(), card_.size());
    if (face.contains(event->pos()))
        event->accept();  // off the tiles: nothing
    else
        event->ignore();
}

// --- FullScreenView's inner items ------------------------------------------------------------

// A colour over the whole panel whose click runs `onClick`.
class FullScreenView::Dim : public QGraphicsObject {
public:
    Dim(const QColor& colour, QGraphicsItem* parent) : QGraphicsObject(parent), colour_(colour)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    void setSize(const QSizeF& size)
    {
        prepareGeometryChange();
        size_ = size;
    }
    std::function<void()> onClick;
    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { painter->fillRect(boundingRect(), colour_); }

protected:
    // Without this Qt would not send the release, where the click is decided.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Press and release must both fall on the dim, so dragging off it cancels the click.
        if (boundingRect().contains(event->pos()) && onClick)
            onClick();
    }

private:
    QColor colour_;
    QSizeF size_;
};

// The search field's frame: the rounded plate and the magnifying glass; the line edit and the
// clear button sit on it.
class FullScreenView::SearchBar : public QGraphicsObject {
public:
    explicit SearchBar(QGraphicsItem* parent) : QGraphicsObject(parent)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        // The plate does not change with the text, so Qt keeps its picture and need not draw it
        // again while the user types.
        setCacheMode(DeviceCoordinateCache);
    }
    std::function<void()> onPress;
    QRectF boundingRect() const override { return {0, 0, G::fieldWidth, G::fieldHeight}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF box = boundingRect();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(Materials::continuousRoundedRect(box, G::fieldRadius), white(0.14));
        painter->setPen(QPen(white(0.16), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), G::fieldRadius - 0.5));
        // The glass is centred in a 16-point space after the padding, at x = 20. The line edit
        // starts behind that space in updateClear.
        FacePainters::drawSymbol(painter, QPointF(G::fieldPadding + glyphWidth / 2, box.center().y()),
                                 QStringLiteral("magnifyingglass"), 14, white(0.6), false);
    }
    static constexpr double glyphWidth = 16;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        event->accept();
        // A press on the plate beside the text still puts the cursor in the field.
        if (onPress)
            onPress();
    }
};

// "Nothing matches “…”."
class FullScreenView::NoMatch : public QGraphicsObject {
public:
    // Clicks pass through to the dim, so pressing on the message counts as a click off the cards.
    explicit NoMatch(QGraphicsItem* parent) : QGraphicsObject(parent) { setAcceptedMouseButtons(Qt::NoButton); }
    void setText(const QString& text, double width)
    {
        prepareGeometryChange();
        text_ = text;
        width_ = width;
    }
    const QString& text() const { return text_; }
    QRectF boundingRect() const override { return {0, 0, width_, 24}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QFont font = systemFont(17);
        painter->setFont(font);
        painter->setPen(white(0.6));
        // A long query keeps the line on the screen, cut short in the middle of the query.
        const double room = std::max(0.0, width_ - G::roomInset);
        painter->drawText(boundingRect(), Qt::AlignHCenter | Qt::AlignTop,
                          QFontMetricsF(font).elidedText(text_, Qt::ElideMiddle, room));
    }

private:
    QString text_;
    double width_ = 0;
};

// --- FullScreenView --------------------------------------------------------------------------

namespace {
// The folder's dim lies above the search bar, so while a folder is open a click on the bar closes
// the folder instead of reaching the field.
constexpr double veilZ = 0, dimZ = 1, contentZ = 2, barZ = 3, folderDimZ = 4, folderZ = 5;

// The query trimmed of spaces and tabs as the model's `searching` trims it.
QString trimmedQuery(const QString& query)
{
    auto horizontal = [](QChar c) { return c == u'\t' || (c.category() == QChar::Separator_Space); };
    qsizetype b = 0, e = query.size();
    while (b < e && horizontal(query[b]))
        ++b;
    while (e > b && horizontal(query[e - 1]))
        --e;
    return query.mid(b, e - b);
}
}  // namespace

FullScreenView::FullScreenView(FullScreenModel* model, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), veil_(new FullScreenVeil(this)), dim_(new Dim(dimColor, this)),
      bar_(new SearchBar(this)), fade_(new QVariantAnimation(this)), folderFade_(new QVariantAnimation(this))
{
    setFlag(ItemHasNoContents);
    veil_->setZValue(veilZ);
    dim_->setZValue(dimZ);
    // The callback is looked up at the click, so it can be set on the model after the view is
    // made.
    dim_->onClick = [this] {
        if (model_->onVeilClick)
            model_->onVeilClick();
    };
    bar_->setZValue(barZ);

    field_ = new QLineEdit;
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setAccessibleName(QStringLiteral("Search tiles"));
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_TranslucentBackground);
    field_->setAutoFillBackground(false);
    field_->setFont(systemFont(15));
    QPalette palette = field_->palette();
    // Set for all three groups, so the field looks the same when the window is not the active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, white(0.4));
        palette.setColor(group, QPalette::Highlight, white(0.3));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    field_->setPalette(palette);
    proxy_ = new QGraphicsProxyWidget(bar_);
    // The proxy takes ownership of the line edit, which was made without a parent.
    proxy_->setWidget(field_);
    proxy_->setAutoFillBackground(false);
    // textEdited reports only what the user types, not setText, so text the model sends back does
    // not start another search.
    connect(field_, &QLineEdit::textEdited, model_, [this](const QString& text) { model_->setQuery(text); });
    // Clears the model, not the field; the field empties when queryChanged comes back.
    clear_ = new FullScreenClearButton([this] { model_->setQuery(QString()); }, bar_);
    bar_->onPress = [this] { focusSearch(); };

    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setShownOpacity(v.toDouble()); });
    folderFade_->setEasingCurve(QEasingCurve::OutCubic);
    folderFade_->setDuration(folderMs);
    // One progress value drives the dim, the panel's opacity and its growth, so they stay in step.
    // At 0 the panel has its starting scale and at 1 its full size.
    connect(folderFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double p = v.toDouble();
        if (folderDim_)
            folderDim_->setOpacity(p);
        if (folder_) {
            folder_->setOpacity(p);
            folder_->setScale(folderStartScale + (1 - folderStartScale) * p);
        }
    });
    connect(folderFade_, &QVariantAnimation::finished, this, [this] {
        // After a closing fade the panel is still there and is removed now. After an opening one
        // the folder is set and nothing happens.
        if (!model_->openFolder())
            applyFolder(false);
    });

    connect(model_, &FullScreenModel::queryChanged, this, [this] {
        // While the user types the texts are already equal; setting the text again would send the
        // cursor to the end.
        if (field_->text() != model_->query())
            field_->setText(model_->query());
        updateClear();
    });
    // Both signals are needed. queryChanged comes before the search and covers a query whose
    // results stay the same, such as none; resultsChanged then brings in new ones.
    connect(model_, &FullScreenModel::resultsChanged, this, &FullScreenView::updateMode);
    connect(model_, &FullScreenModel::queryChanged, this, &FullScreenView::updateMode);
    // Items read columns, tiles and names when they are made, so a change of these replaces them.
    // An open folder panel is replaced too, without its animation.
    for (auto signal : {&FullScreenModel::pagesChanged, &FullScreenModel::namesChanged, &FullScreenModel::columnsChanged,
                        &FullScreenModel::rowsChanged}) {
        connect(model_, signal, this, [this] {
            rebuildContent();
            if (model_->openFolder())
                applyFolder(false);
        });
    }
    connect(model_, &FullScreenModel::selectedPageChanged, this, [this] {
        if (!strip_)
            return;
        strip_->updateSelection();
        // When the selection is cleared the strip stays where it is.
        if (const auto& selected = model_->selectedPage())
            strip_->centre(selected->page);  // a page the strip no longer has is not centred
    });
    connect(model_, &FullScreenModel::selectedResultChanged, this, [this] {
        if (!grid_)
            return;
        grid_->updateSelection();
        // updateSelection marks live cells only; scrolling the selected one into view makes it
        // live and marks it then.
        if (const auto selected = model_->selectedResult())
            grid_->reveal(*selected);
    });
    connect(model_, &FullScreenModel::selectedInFolderChanged, this, [this] {
        if (folder_)
            folder_->updateSelection();
    });
    connect(model_, &FullScreenModel::openFolderChanged, this, [this] { applyFolder(true); });
    // The tick is the model's request for the keyboard. The strip also returns to the current
    // page, which may have changed since it was last centred.
    connect(model_, &FullScreenModel::focusTickChanged, this, [this] {
        focusSearch();
        centreCurrent();
        // Once shown, while the user has yet to type.
        QTimer::singleShot(0, this, &FullScreenView::warmResults);
    });
    connect(model_, &FullScreenModel::shownChanged, this, [this] { applyShown(true); });

    // Signals report only later changes, so the state the model already has is taken over here,
    // without a fade.
    field_->setText(model_->query());
    updateClear();
    applyShown(false);
}

FullScreenView::~FullScreenView() = default;

QRectF FullScreenView::boundingRect() const
{
    return QRectF(QPointF(), size_);
}

void FullScreenView::setSize(const QSizeF& size)
{
    // The strip and the grid are laid out for one size and made anew for another, so an equal size
    // must not get past here.
    if (size == size_)
        return;
    prepareGeometryChange();
    size_ = size;
    layoutChrome();
    rebuildContent();
    if (model_->openFolder())
        applyFolder(false);
}

void FullScreenView::setBackdrop(const QImage& grab)
{
    veil_->setBackdrop(grab);
}

void FullScreenView::setBlurredBackdrop(const QImage& blurred, QImage scaled)
{
    veil_->setBlurredBackdrop(blurred, std::move(scaled));
}

bool FullScreenView::isStatic() const
{
    return staticIn(this);
}

double FullScreenView::folderScale() const
{
    // The same rule as for the strip's cards, so a folder panel has the size of a page card.
    return G::cardScale(model_->rows(), size_.height() - G::roomHeightInset);
}

QString FullScreenView::noMatchText() const
{
    return noMatch_ && noMatch_->isVisible() ? noMatch_->text() : QString();
}

void FullScreenView::layoutChrome()
{
    veil_->setSize(size_);
    dim_->setSize(size_);
    if (folderDim_)
        folderDim_->setSize(size_);
    // Rounded to a whole point so that the plate's thin border stays sharp.
    bar_->setPos(std::round((size_.width() - G::fieldWidth) / 2), G::fieldTop);
    updateClear();
}

// The text runs from x = 12 + 16 + 8 = 36 to 308, less the button and its spacing once there is a
// query. The width therefore changes at the first and last character.
void FullScreenView::updateClear()
{
    const bool present = !model_->query().isEmpty();
    clear_->setVisible(present);
    const double x = G::fieldPadding + SearchBar::glyphWidth + G::fieldSpacing;
    const double end = G::fieldWidth - G::fieldPadding - (present ? FullScreenClearButton::side + G::fieldSpacing : 0);
    const double height = 24;
    proxy_->setGeometry(QRectF(x, (G::fieldHeight - height) / 2, end - x, height));
    clear_->setPos(G::fieldWidth - G::fieldPadding - FullScreenClearButton::side, (G::fieldHeight - FullScreenClearButton::side) / 2);
}

void FullScreenView::rebuildContent()
{
    // A deck edited while the strip is on screen keeps the strip where the user left it; only
    // a strip coming on screen centres the current page.
    const bool keepPlace = strip_ && stripWasShown_ && strip_->isVisible();
    const double offset = keepPlace ? strip_->offset() : 0;
    delete strip_;
    strip_ = nullptr;
    delete grid_;
    grid_ = nullptr;
    // Tells updateMode whether the new strip counts as already on screen; if so it does not centre
    // the current page.
    stripWasShown_ = keepPlace;
    updateMode();
    if (keepPlace && strip_)
        strip_->setOffset(offset);
    // Put off to the next turn of the event loop, so the new content is not held up by building
    // spare cells.
    if (model_->shown())
        QTimer::singleShot(0, this, &FullScreenView::warmResults);
}

// Shows one of three things: the strip without a search, the grid with results, the message
// without. The other items are hidden rather than deleted, so switching back is quick.
void FullScreenView::updateMode()
{
    // Before the first setSize there is nothing to lay out; setSize comes back here.
    if (size_.isEmpty())
        return;
    const double W = size_.width();
    const double H = size_.height();
    const double below = H - G::contentTop;
    if (!model_->searching()) {
        // The grid, with its cells, waits hidden for the next search.
        if (grid_)
            grid_->hide();
        if (noMatch_)
            noMatch_->hide();
        if (!strip_) {
            const G::Strip geometry = G::strip(int(model_->pages().size()), model_->columns(), model_->rows(),
                                               W - G::roomInset, H - G::roomHeightInset, W);
            strip_ = new FullScreenStrip(model_, geometry, W, this);
            strip_->setZValue(contentZ);
            // A fitting strip is only as wide as its cards, so three of them at 1672 start at 124
            // in a panel of 1920. A scrolling one spans the panel and centres through its offset.
            const double x = geometry.fits ? std::round((W - geometry.contentWidth) / 2) : 0;
            // Centred in the space below the search field: a card 406 high in a panel of 1080
            // starts at 100 + (980 - 406) / 2 = 387.
            strip_->setPos(x, std::round(G::contentTop + (below - geometry.card.height) / 2));
        }
        strip_->show();
        if (!stripWasShown_) {
            // The strip comes on screen: the current page's card in the middle.
            stripWasShown_ = true;
            centreCurrent();
        }
        return;
    }
    // Kept while searching: a deck of many pages is not rebuilt each time the search is cleared.
    if (strip_)
        strip_->hide();
    // Clearing the search then counts as the strip coming on screen again, and it is centred anew.
    stripWasShown_ = false;
    if (!model_->results().isEmpty()) {
        if (noMatch_)
            noMatch_->hide();
        // New results start at the top of the grid; the same ones stay where they were.
        ensureGrid();
        grid_->show();
        // A longer query that finds the same tiles must not throw the user back to the top.
        if (grid_->addresses() == model_->results())
            return;
        grid_->setResults(model_->results());
        // At this point the selection may still be the one for the old results; reveal ignores it
        // when it lies beyond the new ones.
        if (const auto selected = model_->selectedResult())
            grid_->reveal(*selected);
        return;
    }
    if (grid_)
        grid_->hide();
    if (!noMatch_) {
        noMatch_ = new NoMatch(this);
        noMatch_->setZValue(contentZ);
    }
    noMatch_->setText(noMatchFormat.arg(trimmedQuery(model_->query())), W);
    noMatch_->setPos(0, G::contentTop + G::noMatchTop);
    noMatch_->show();
}

void FullScreenView::ensureGrid()
{
    if (grid_)
        return;
    // Spans the full width, margins included, so the wheel and clicks work beside the cells as
    // well.
    grid_ = new FullScreenResultGrid(model_, QSizeF(size_.width(), size_.height() - G::contentTop), this);
    grid_->setZValue(contentZ);
    grid_->setPos(0, G::contentTop);
}

void FullScreenView::warmResults()
{
    // The first keystroke of a search would otherwise build a screenful of tile cells.
    if (size_.isEmpty() || isStatic())
        return;
    // Read before ensureGrid, since a new item starts out visible and would otherwise lie over the
    // strip.
    const bool shown = grid_ && grid_->isVisible();
    ensureGrid();
    grid_->setVisible(shown);
    grid_->warm();
}

void FullScreenView::centreCurrent()
{
    if (strip_)
        strip_->centre(model_->currentPage());
}

void FullScreenView::applyShown(bool animated)
{
    const double target = model_->shown() ? 1.0 : 0.0;
    fade_->stop();
    // Starts from the opacity reached so far, so hiding in the middle of the fade-in turns round
    // without a jump.
    const double from = shownOpacity_;
    if (!animated || isStatic() || from == target) {
        setShownOpacity(target);
        return;
    }
    fade_->setStartValue(from);
    fade_->setEndValue(target);
    fade_->setDuration(model_->shown() ? fadeInMs : fadeOutMs);
    fade_->start();
}

void FullScreenView::applyFolder(bool animated)
{
    const std::optional<TileAddress>& open = model_->openFolder();
    // Under Reduce Motion the panel comes and goes at once.
    animated = animated && !isStatic() && !platform::reduceMotion();
    // Stopped before either branch, or a fade still running would go on changing the panel that is
    // set up here.
    folderFade_->stop();
    if (!open) {
        // The closing fade begins at the present opacity, so a folder closed while it opens does
        // not flash.
        if (animated && folder_) {
            folderFade_->setStartValue(folder_->opacity());
            folderFade_->setEndValue(0.0);
            folderFade_->start();  // the panel goes once the fade ends
            return;
        }
        // Without an animation both items go at once and the pointers are cleared, since later
        // code tests them.
        delete folder_;
        folder_ = nullptr;
        delete folderDim_;
        folderDim_ = nullptr;
        return;
    }
    if (!folderDim_) {
        folderDim_ = new Dim(folderDimColor, this);
        folderDim_->setZValue(folderDimZ);
        folderDim_->setSize(size_);
        folderDim_->onClick = [this] {
            if (model_->onFolderClose)
                model_->onFolderClose();
        };
    }
    // Taken from the old panel before it is deleted, so a folder opened during a closing fade goes
    // on from the same opacity.
    const double from = folder_ ? folder_->opacity() : 0.0;
    delete folder_;
    folder_ = new FullScreenFolderPanel(model_, *open, folderScale(), this);
    folder_->setZValue(folderZ);
    const G::Card card = G::card(model_->columns(), model_->rows(), folderScale());
    // On 1920 × 1080 the room is 900 high with its middle at 570, so a card of 536 × 406 sits at
    // (692, 367).
    const QRectF room(0, G::folderTop, size_.width(), size_.height() - G::folderTop - G::folderBottom);
    folder_->setPos(std::round(room.center().x() - card.width / 2), std::round(room.center().y() - card.height / 2));
    // The panel grows from its middle; by default an item scales from its top-left corner.
    folder_->setTransformOriginPoint(card.width / 2, card.height / 2);
    // A fully shown panel is replaced on the spot, as when the deck changes while it is open.
    if (!animated || from >= 1.0) {
        folder_->setOpacity(1);
        folder_->setScale(1);
        folderDim_->setOpacity(1);
        return;
    }
    folder_->setOpacity(from);
    folderDim_->setOpacity(from);
    folder_->setScale(folderStartScale + (1 - folderStartScale) * from);
    folderFade_->setStartValue(from);
    folderFade_->setEndValue(1.0);
    folderFade_->start();
}

void FullScreenView::setShownOpacity(double opacity)
{
    // Kept apart from the item's opacity, which stays at 1 while the window fades, so applyShown
    // knows where the fade stands.
    shownOpacity_ = opacity;
    // A still picture is never the window.
    if (windowFade_ && !isStatic()) {
        // The item is made fully opaque, or the fade would count twice, once in the scene and once
        // in the window.
        setOpacity(1);
        windowFade_(opacity);
    } else {
        setOpacity(opacity);
    }
}

void FullScreenView::setWindowFade(std::function<void(double opacity)> fade)
{
    windowFade_ = std::move(fade);
    // Brings the new route to the present opacity at once. An empty function goes back to fading
    // the item.
    setShownOpacity(shownOpacity_);
}

// Ends both fades where they were heading. A closing folder is removed here, because a stopped
// animation does not reach the handler that would do it.
void FullScreenView::finishTransitions()
{
    fade_->stop();
    setShownOpacity(model_->shown() ? 1.0 : 0.0);
    if (folderFade_->state() == QAbstractAnimation::Running) {
        folderFade_->stop();
        applyFolder(false);
    }
}

bool FullScreenView::searchFocused() const
{
    return field_->hasFocus();
}

// Keyboard focus passes through several layers: the view's widget, the scene, the proxy item and
// the line edit inside it. Each is set in turn, from the outside in, so keys arrive in the field.
void FullScreenView::focusSearch()
{
    if (QGraphicsScene* s = scene()) {
        for (QGraphicsView* view : s->views())
            view->setFocus(Qt::OtherFocusReason);
        s->setFocus(Qt::OtherFocusReason);
        s->setFocusItem(proxy_, Qt::OtherFocusReason);
    }
    proxy_->setFocus(Qt::OtherFocusReason);
    field_->setFocus(Qt::OtherFocusReason);
}

QVariant FullScreenView::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported once the new scene is in place, so scene() already gives it, or null
    // when the item was taken out.
    if (change == ItemSceneHasChanged) {
        // A still picture shows where every transition was going.
        auto* deck = qobject_cast<DeckScene*>(scene());
        // Connects once for each scene: without the check, coming back to the same one would run
        // the handler twice.
        if (contextWatch_ != deck) {
            if (contextWatch_)
                disconnect(contextWatch_, nullptr, this, nullptr);
            contextWatch_ = deck;
            if (deck) {
                connect(deck, &DeckScene::contextChanged, this, [this] {
                    if (isStatic())
                        finishTransitions();
                });
            }
        }
    }
    return QGraphicsObject::itemChange(change, value);
}
