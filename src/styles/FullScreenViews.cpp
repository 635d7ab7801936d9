#include "styles/FullScreenViews.h"

#include "deck/DeckScene.h"
#include "deck/FacePainters.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "platform/Motion.h"
#include "styles/FullScreenModel.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"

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
#include <cmath>

namespace G = FullScreenGeometry;

namespace {

QColor white(double opacity)
{
    return QColor(255, 255, 255, qRound(std::clamp(opacity, 0.0, 1.0) * 255));
}

QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

bool staticIn(const QGraphicsItem* item)
{
    return DeckScene::contextOf(item).renderingStatic;
}

// Wheel steps to points: a notch of a mouse wheel moves 80 points; a touchpad's pixels move
// as they come.
double wheelPoints(const QGraphicsSceneWheelEvent* event, bool horizontal)
{
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull())
        return horizontal && pixels.x() != 0 ? pixels.x() : pixels.y();
    if (event->orientation() == Qt::Horizontal && !horizontal)
        return 0;
    return event->delta() / 120.0 * 80.0;
}

// An item that takes clicks, with no bounds of its own: holds children in scrolled content.
class ContentItem : public QGraphicsObject {
public:
    explicit ContentItem(QGraphicsItem* parent) : QGraphicsObject(parent) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace

// --- FullScreenVeil --------------------------------------------------------------------------

FullScreenVeil::FullScreenVeil(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void FullScreenVeil::setSize(const QSizeF& size)
{
    if (size == size_)
        return;
    prepareGeometryChange();
    size_ = size;
    scaled_ = QPixmap();
}

QImage FullScreenVeil::blurredBackdrop(const QImage& grab)
{
    if (grab.isNull())
        return {};
    // A quarter-size copy blurred by a quarter of the sigma looks the same once scaled up
    // smoothly, at a sixteenth of the work.
    const QSize small(std::max(1, grab.width() / downscale), std::max(1, grab.height() / downscale));
    QImage image = grab.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Materials::blurImage(image, blurSigma / downscale);
    // Opaque: the blur stands on black, under the dark material's tint.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.fillRect(out.rect(), tint);
    return out;
}

void FullScreenVeil::setBackdrop(const QImage& grab)
{
    setBlurredBackdrop(blurredBackdrop(grab));
}

void FullScreenVeil::setBlurredBackdrop(const QImage& blurred)
{
    blurred_ = blurred;
    scaled_ = QPixmap();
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
    const QSize pixels = (box.size() * ratio).toSize();
    if (scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(blurred_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    painter->drawPixmap(box.topLeft(), scaled_);
}

// --- FullScreenClearButton -------------------------------------------------------------------

FullScreenClearButton::FullScreenClearButton(std::function<void()> action, QGraphicsItem* parent) : DeckControl(parent)
{
    onClick = std::move(action);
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
    if (!tile.action)
        return {};
    return tile.label.isEmpty() ? tile.action->defaultLabel() : tile.label;
}

FullScreenCell::FullScreenCell(const TileAddress& address, const Tile& tile, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), address_(address), scale_(scale), label_(labelOf(tile))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // The label's shadow is a blur: drawn once, then copied.
    setCacheMode(DeviceCoordinateCache);
    if (!tile.action)
        return;
    const QRectF frame = G::tileFrame(scale_);
    tileView_ = new StyleTileView(address_, frame.width(), this);
    tileView_->setPos(frame.topLeft());
    boost_ = new SpringAnimator(Spring{hoverResponse, hoverDamping}, this);
    boost_->setValue(0.0);
    connect(boost_, &SpringAnimator::valueChanged, this, [this] { tileView_->setHoverBoost(boost_->toReal()); });
    tileView_->setOnHover([this](bool inside) { setHovering(inside); });
}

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
}

void FullScreenCell::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    if (!boost_)
        return;
    const double target = hovering_ ? G::hoverBoost(scale_) : 0.0;
    if (staticIn(this))
        boost_->setValue(target);
    else
        boost_->animateTo(target);  // a jump under Reduce Motion
}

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

void FullScreenCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected_)
        painter->fillPath(Materials::continuousRoundedRect(boundingRect(), G::highlightRadius * scale_), highlightColor);
    if (label_.isEmpty())
        return;
    const QRectF frame = G::labelFrame(scale_);
    const QFont font = systemFont(G::labelFontSize * scale_);
    const QString text = QFontMetricsF(font).elidedText(label_, Qt::ElideRight, frame.width());
    // The shadow: the text's alpha blurred by 2, black at 35 %, one point down.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage ink((frame.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(), frame.size()), Qt::AlignCenter, text);
    }
    int margin = 0;
    const QImage shadow = Materials::shadowOf(ink, Materials::Shadow{QColor(0, 0, 0, 89), 2, QPointF(0, 1)}, &margin);
    painter->drawImage(frame.topLeft() + QPointF(-margin / ratio, -margin / ratio + 1), shadow);
    painter->setFont(font);
    painter->setPen(white(0.92));
    painter->drawText(frame, Qt::AlignCenter, text);
}

// --- FullScreenCard --------------------------------------------------------------------------

FullScreenCard::FullScreenCard(FullScreenModel* model, int page, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), page_(page), card_(G::card(model->columns(), model->rows(), scale)),
      title_(model->name(page))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCacheMode(DeviceCoordinateCache);
    const int columns = std::max(model_->columns(), 1);
    const int slotCount = columns * std::max(model_->rows(), 1);
    const QPointF origin = G::gridOrigin(card_);
    for (int i = 0; i < slotCount; ++i) {
        const TileAddress address{page_, i, std::nullopt};
        auto* cell = new FullScreenCell(address, model_->tile(address), scale, this);
        cell->setPos(origin + G::cellFrame(i, columns, scale).topLeft());
        cells_.append(cell);
    }
    updateSelection();
}

void FullScreenCard::updateSelection()
{
    const std::optional<TileAddress>& selected = model_->selectedPage();
    for (FullScreenCell* cell : std::as_const(cells_))
        cell->setSelected(selected && *selected == cell->address());
}

void FullScreenCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double s = card_.scale;
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(Materials::continuousRoundedRect(box, G::cardRadius * s), white(0.07));
    painter->setPen(QPen(white(0.10), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), G::cardRadius * s - 0.5));
    const QRectF title = G::titleFrame(card_);
    const QFont font = systemFont(G::titleFontSize * s, QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(white(0.8));
    painter->drawText(title, Qt::AlignTop | Qt::AlignLeft, QFontMetricsF(font).elidedText(title_, Qt::ElideRight, title.width()));
}

void FullScreenCard::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Off the tiles a click does nothing; it never reaches the veil. A drag moves the strip.
    event->accept();
    dragging_ = false;
}

void FullScreenCard::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!strip_ || !strip_->scrolls())
        return;
    const double dx = event->screenPos().x() - event->lastScreenPos().x();
    if (!dragging_ && std::abs(event->screenPos().x() - event->buttonDownScreenPos(Qt::LeftButton).x()) <= 3)
        return;
    dragging_ = true;
    strip_->dragBy(dx);
}

void FullScreenCard::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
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
    setFlag(ItemClipsChildrenToShape, scrolls());
    setAcceptedMouseButtons(Qt::LeftButton);
    if (scrolls())
        SurfacePanel::markScrollBackground(this);
    for (int p = 0; p < geometry_.count; ++p) {
        auto* card = new FullScreenCard(model_, p, geometry_.card.scale, content_);
        card->setPos(geometry_.cardX(p), 0);
        card->setStrip(this);
        cards_.append(card);
    }
    glide_->setValue(0.0);
    connect(glide_, &SpringAnimator::valueChanged, this, [this] { setOffset(glide_->toReal()); });
    wheelRest_.setSingleShot(true);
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

double FullScreenStrip::maxOffset() const
{
    return scrolls() ? std::max(0.0, geometry_.contentWidth - width_) : 0.0;
}

void FullScreenStrip::setOffset(double offset)
{
    offset = std::clamp(offset, 0.0, maxOffset());
    if (offset == offset_)
        return;
    offset_ = offset;
    content_->setPos(-offset_, 0);
}

void FullScreenStrip::centre(int page)
{
    if (!scrolls() || page < 0 || page >= cards_.size())
        return;
    glide_->setValue(snap().centredOffset(page, width_));
    setOffset(glide_->toReal());
}

void FullScreenStrip::settle(double velocity)
{
    if (!scrolls())
        return;
    // A flick carries on for about a fifth of a second before the snap picks its card.
    const double target = std::clamp(snap().updateTarget(offset_ + velocity * 0.2, width_), 0.0, maxOffset());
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

void FullScreenStrip::dragBy(double dx)
{
    if (!scrolls())
        return;
    glide_->setValue(offset_ - dx);
    setOffset(offset_ - dx);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double dt = std::max<qint64>(now - lastDragMs_, 1) / 1000.0;
    velocity_ = lastDragMs_ && dt < 0.1 ? -dx / dt : 0;
    lastDragMs_ = now;
}

void FullScreenStrip::endDrag()
{
    const bool fresh = QDateTime::currentMSecsSinceEpoch() - lastDragMs_ < 60;
    settle(fresh ? std::clamp(velocity_, -4000.0, 4000.0) : 0.0);
    velocity_ = 0;
    lastDragMs_ = 0;
}

void FullScreenStrip::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (!scrolls()) {
        event->ignore();
        return;
    }
    const double points = wheelPoints(event, true);
    glide_->setValue(offset_ - points);
    setOffset(offset_ - points);
    wheelRest_.start();
    event->accept();
}

void FullScreenStrip::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!scrolls()) {
        event->ignore();
        return;
    }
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
    const QList<TileAddress>& results = model_->results();
    addresses_ = results;
    geometry_ = G::resultGrid(int(results.size()), area_.width() - G::roomInset);
    const double left = G::roomInset / 2;
    for (int i = 0; i < results.size(); ++i) {
        auto* cell = new FullScreenCell(results[i], model_->tile(results[i]), 1, content_);
        cell->setPos(geometry_.cellFrame(i).topLeft() + QPointF(left, 0));
        cells_.append(cell);
    }
    updateSelection();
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
}

void FullScreenResultGrid::reveal(int position)
{
    if (position < 0 || position >= cells_.size())
        return;
    const QRectF frame = geometry_.cellFrame(position);
    if (frame.top() < offset_)
        setOffset(frame.top());
    else if (frame.bottom() > offset_ + area_.height())
        setOffset(frame.bottom() - area_.height());
}

void FullScreenResultGrid::updateSelection()
{
    const std::optional<int> selected = model_->selectedResult();
    for (int i = 0; i < cells_.size(); ++i)
        cells_[i]->setSelected(selected == i);
}

void FullScreenResultGrid::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    setOffset(offset_ - wheelPoints(event, false));
    event->accept();
}

void FullScreenResultGrid::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void FullScreenResultGrid::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (boundingRect().contains(event->pos()) && model_->onVeilClick)
        model_->onVeilClick();
}

// --- FullScreenFolderPanel -------------------------------------------------------------------

FullScreenFolderPanel::FullScreenFolderPanel(FullScreenModel* model, const TileAddress& folder, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent), model_(model), folder_{folder.page, folder.index, std::nullopt},
      card_(G::card(model->columns(), model->rows(), scale))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCacheMode(DeviceCoordinateCache);
    const Tile tile = model_->tile(folder_);
    name_ = FolderBarView::name(tile);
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
        const QRectF grid(origin, G::gridSize(model_->columns(), model_->rows(), s));
        painter->setFont(systemFont(15 * s));
        painter->setPen(white(0.6));
        painter->drawText(grid, Qt::AlignCenter, emptyText);
    }
}

void FullScreenFolderPanel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QRectF face(QPointF(), card_.size());
    if (face.contains(event->pos()))
        event->accept();  // off the tiles: nothing
    else
        event->ignore();
}

// --- FullScreenView's pieces -----------------------------------------------------------------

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
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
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
        FacePainters::drawSymbol(painter, QPointF(G::fieldPadding + glyphWidth / 2, box.center().y()),
                                 QStringLiteral("magnifyingglass"), 14, white(0.6), false);
    }
    static constexpr double glyphWidth = 16;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        event->accept();
        if (onPress)
            onPress();
    }
};

// "Nothing matches “…”."
class FullScreenView::NoMatch : public QGraphicsObject {
public:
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
        painter->setFont(systemFont(17));
        painter->setPen(white(0.6));
        painter->drawText(boundingRect(), Qt::AlignHCenter | Qt::AlignTop, text_);
    }

private:
    QString text_;
    double width_ = 0;
};

// --- FullScreenView --------------------------------------------------------------------------

namespace {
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
    proxy_->setWidget(field_);
    proxy_->setAutoFillBackground(false);
    connect(field_, &QLineEdit::textEdited, model_, [this](const QString& text) { model_->setQuery(text); });
    clear_ = new FullScreenClearButton([this] { model_->setQuery(QString()); }, bar_);
    bar_->onPress = [this] { focusSearch(); };

    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });
    folderFade_->setEasingCurve(QEasingCurve::OutCubic);
    folderFade_->setDuration(folderMs);
    connect(folderFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double p = v.toDouble();
        if (folderDim_)
            folderDim_->setOpacity(p);
        if (folder_) {
            folder_->setOpacity(p);
            const bool reduce = platform::reduceMotion();
            folder_->setScale(reduce ? 1.0 : folderStartScale + (1 - folderStartScale) * p);
        }
    });
    connect(folderFade_, &QVariantAnimation::finished, this, [this] {
        if (!model_->openFolder())
            applyFolder(false);
    });

    connect(model_, &FullScreenModel::queryChanged, this, [this] {
        if (field_->text() != model_->query())
            field_->setText(model_->query());
        updateClear();
    });
    connect(model_, &FullScreenModel::resultsChanged, this, &FullScreenView::updateMode);
    connect(model_, &FullScreenModel::queryChanged, this, &FullScreenView::updateMode);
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
        if (const auto& selected = model_->selectedPage())
            strip_->centre(selected->page);  // a page the strip no longer has is not centred
    });
    connect(model_, &FullScreenModel::selectedResultChanged, this, [this] {
        if (!grid_)
            return;
        grid_->updateSelection();
        if (const auto selected = model_->selectedResult())
            grid_->reveal(*selected);
    });
    connect(model_, &FullScreenModel::selectedInFolderChanged, this, [this] {
        if (folder_)
            folder_->updateSelection();
    });
    connect(model_, &FullScreenModel::openFolderChanged, this, [this] { applyFolder(true); });
    connect(model_, &FullScreenModel::focusTickChanged, this, [this] {
        focusSearch();
        centreCurrent();
    });
    connect(model_, &FullScreenModel::shownChanged, this, [this] { applyShown(true); });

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

void FullScreenView::setBlurredBackdrop(const QImage& blurred)
{
    veil_->setBlurredBackdrop(blurred);
}

bool FullScreenView::isStatic() const
{
    return staticIn(this);
}

double FullScreenView::folderScale() const
{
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
    bar_->setPos(std::round((size_.width() - G::fieldWidth) / 2), G::fieldTop);
    updateClear();
}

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
    delete strip_;
    strip_ = nullptr;
    delete grid_;
    grid_ = nullptr;
    stripWasShown_ = false;
    updateMode();
}

void FullScreenView::updateMode()
{
    if (size_.isEmpty())
        return;
    const double W = size_.width();
    const double H = size_.height();
    const double below = H - G::contentTop;
    if (!model_->searching()) {
        delete grid_;
        grid_ = nullptr;
        if (noMatch_)
            noMatch_->hide();
        if (!strip_) {
            const G::Strip geometry = G::strip(int(model_->pages().size()), model_->columns(), model_->rows(),
                                               W - G::roomInset, H - G::roomHeightInset, W);
            strip_ = new FullScreenStrip(model_, geometry, W, this);
            strip_->setZValue(contentZ);
            const double x = geometry.fits ? std::round((W - geometry.contentWidth) / 2) : 0;
            strip_->setPos(x, std::round(G::contentTop + (below - geometry.card.height) / 2));
        }
        if (!stripWasShown_) {
            // The strip comes on screen: the current page's card in the middle.
            stripWasShown_ = true;
            centreCurrent();
        }
        return;
    }
    delete strip_;
    strip_ = nullptr;
    stripWasShown_ = false;
    if (!model_->results().isEmpty()) {
        if (noMatch_)
            noMatch_->hide();
        // New results get a fresh grid, at its top; the same ones keep theirs.
        if (grid_ && grid_->addresses() == model_->results())
            return;
        delete grid_;
        grid_ = new FullScreenResultGrid(model_, QSizeF(W, below), this);
        grid_->setZValue(contentZ);
        grid_->setPos(0, G::contentTop);
        if (const auto selected = model_->selectedResult())
            grid_->reveal(*selected);
        return;
    }
    delete grid_;
    grid_ = nullptr;
    if (!noMatch_) {
        noMatch_ = new NoMatch(this);
        noMatch_->setZValue(contentZ);
    }
    noMatch_->setText(noMatchFormat.arg(trimmedQuery(model_->query())), W);
    noMatch_->setPos(0, G::contentTop + G::noMatchTop);
    noMatch_->show();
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
    const double from = opacity();
    if (!animated || isStatic() || from == target) {
        setOpacity(target);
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
    animated = animated && !isStatic();
    folderFade_->stop();
    if (!open) {
        if (animated && folder_) {
            folderFade_->setStartValue(folder_->opacity());
            folderFade_->setEndValue(0.0);
            folderFade_->start();  // the panel goes once the fade ends
            return;
        }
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
    const double from = folder_ ? folder_->opacity() : 0.0;
    delete folder_;
    folder_ = new FullScreenFolderPanel(model_, *open, folderScale(), this);
    folder_->setZValue(folderZ);
    const G::Card card = G::card(model_->columns(), model_->rows(), folderScale());
    const QRectF room(0, G::folderTop, size_.width(), size_.height() - G::folderTop - G::folderBottom);
    folder_->setPos(std::round(room.center().x() - card.width / 2), std::round(room.center().y() - card.height / 2));
    folder_->setTransformOriginPoint(card.width / 2, card.height / 2);
    if (!animated || from >= 1.0) {
        folder_->setOpacity(1);
        folder_->setScale(1);
        folderDim_->setOpacity(1);
        return;
    }
    folder_->setOpacity(from);
    folderDim_->setOpacity(from);
    folder_->setScale(platform::reduceMotion() ? 1.0 : folderStartScale + (1 - folderStartScale) * from);
    folderFade_->setStartValue(from);
    folderFade_->setEndValue(1.0);
    folderFade_->start();
}

void FullScreenView::finishTransitions()
{
    fade_->stop();
    setOpacity(model_->shown() ? 1.0 : 0.0);
    if (folderFade_->state() == QAbstractAnimation::Running) {
        folderFade_->stop();
        applyFolder(false);
    }
}

bool FullScreenView::searchFocused() const
{
    return field_->hasFocus();
}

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
    if (change == ItemSceneHasChanged) {
        // A still picture shows where every transition was going.
        auto* deck = qobject_cast<DeckScene*>(scene());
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
