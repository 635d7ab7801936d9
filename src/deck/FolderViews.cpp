/*
 * Builds the scene items for an open folder: a bar with a back chip and a done button, a grid of
 * cells for the folder's children, and a back control that can run across or down. Tiles come from
 * the shared TileStore, while FolderState tells which surface holds the open folder. A back click
 * closes the folder only while it is open in the surface that the control serves. The grid listens
 * to the store and makes new cells when the number of children changes.
 */
#include "deck/FolderViews.h"

#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/PageGridView.h"
#include "deck/TileHoverState.h"
#include "model/TileStore.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font;
    // QFont takes whole pixel sizes above zero, so a size of 0.4 becomes 1 instead of 0.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// Gives 0 for a tile that is not a folder, so `action` is read only after isFolder() holds, and a
// grid whose folder was replaced turns into an empty one.
int childCount(const Tile& tile)
{
    return tile.isFolder() ? int(tile.action->tiles.size()) : 0;
}

}  // namespace

// --- FolderBackChip --------------------------------------------------------------------------

FolderBackChip::FolderBackChip(const QString& name, double fontSize, std::function<void()> onBack, QGraphicsItem* parent)
    : DeckControl(parent), name_(name), fontSize_(fontSize)
{
    onClick = std::move(onBack);
    const QFontMetricsF metrics(systemFont(fontSize_, QFont::DemiBold));
    // A name wider than 220 pixels is capped here and elided in paint().
    const double text = std::min(metrics.horizontalAdvance(name_), 220.0);
    // Padding 9, chevron, gap 4, name, padding 9. At font size 11 the chevron takes 10 × 0.6 = 6,
    // so a 50-pixel name gives a width of 78. paint() places its parts by the same numbers, so
    // both must change together.
    setSize({9 + (fontSize_ - 1) * 0.6 + 4 + std::ceil(text) + 9, std::ceil(metrics.height()) + 6});
    setToolTip(QString());
}

void FolderBackChip::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(white(isHovering() ? 0.2 : 0.12));
    painter->drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = white(isHovering() ? 0.95 : 0.75);
    const double chevron = (fontSize_ - 1) * 0.6;
    DeckGlyphs::draw(painter, DeckGlyphs::Glyph::chevronLeft, QRectF(9, 0, chevron, r.height()), fontSize_ - 1, ink);
    const QFont font = systemFont(fontSize_, QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(ink);
    const QRectF textBox(9 + chevron + 4, 0, r.width() - (9 + chevron + 4) - 9, r.height());
    painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(font).elidedText(name_, Qt::ElideRight, textBox.width()));
}

// --- FolderBarView ---------------------------------------------------------------------------

QString FolderBarView::name(const Tile& tile)
{
    if (!tile.label.isEmpty())
        return tile.label;
    if (tile.action)
        return tile.action->defaultLabel();
    return QStringLiteral("Add");
}

FolderBarView::FolderBarView(const TileAddress& folder, double width, QGraphicsItem* parent)
    : QGraphicsObject(parent), width_(width)
{
    setFlag(ItemHasNoContents);
    // The host is checked at the click, not when the chip is made: by then the folder may be open
    // in another surface, where it must stay open.
    chip_ = new FolderBackChip(name(TileStore::shared().tile(folder)), 11, [] {
        if (FolderState::shared().host() == FolderHost::deck)
            FolderState::shared().close();
    }, this);
    chip_->setPos((width_ - chip_->size().width()) / 2, (24 - chip_->size().height()) / 2);
    auto* done = new EditDoneButton(this);
    done->setPos(width_ - done->size().width(), (24 - done->size().height()) / 2);
}

// --- FolderGridView --------------------------------------------------------------------------

FolderGridView::FolderGridView(const TileAddress& folder, const DeckLayout::Metrics& metrics, QGraphicsItem* parent)
    : QGraphicsObject(parent), folder_{folder.page, folder.index, std::nullopt}, metrics_(metrics)
{
    connect(&TileStore::shared(), &TileStore::pagesChanged, this, &FolderGridView::rebuild);
    // Editing decides only whether the empty text shows, so a repaint is enough and the cells
    // stay.
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, [this] { update(); });
    rebuild();
}

void FolderGridView::rebuild()
{
    const int n = childCount(TileStore::shared().tile(folder_));
    // A cell's address depends on its slot and the child count, so an equal count leaves the cells
    // valid. `childCount_` must start at a value no folder can give, or the constructor's call
    // would build no cells for a folder of that size.
    if (n == childCount_)
        return;
    childCount_ = n;
    qDeleteAll(cells_);
    cells_.clear();
    addresses_.clear();
    const double pitch = metrics_.tileSide + metrics_.tileGap;
    for (int row = 0; row < metrics_.rows; ++row) {
        for (int column = 0; column < metrics_.columns; ++column) {
            // Slots run row by row: with 4 columns, row 1, column 2 is slot 6. Both lists are
            // filled in this order, so an index means the same cell in each.
            const int slot = row * metrics_.columns + column;
            const TileAddress address{folder_.page, folder_.index, DeckLayout::folderChild(slot, n)};
            QGraphicsObject* cell = DeckCells::make(address, slot, this);
            cell->setPos(column * pitch, row * pitch);
            cells_.append(cell);
            addresses_.append(address);
        }
    }
    update();
}

bool FolderGridView::showsEmptyText() const
{
    return childCount_ == 0 && !EditModeState::shared().isEditing();
}

void FolderGridView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!showsEmptyText())
        return;
    painter->setFont(systemFont(13, QFont::Normal));
    const QRectF r = boundingRect();
    // The dark copy goes first, half a pixel lower, so that the white text covers it and keeps a
    // faint shadow.
    painter->setPen(QColor::fromRgbF(0, 0, 0, 0.4f));
    painter->drawText(r.translated(0, 0.5), Qt::AlignCenter, emptyText);
    painter->setPen(white(0.6));
    painter->drawText(r, Qt::AlignCenter, emptyText);
}

// --- SurfaceFolderBack -----------------------------------------------------------------------

SurfaceFolderBack::SurfaceFolderBack(const QString& name, FolderHost host, QGraphicsItem* parent)
    : DeckControl(parent), name_(name), host_(host)
{
    onClick = [this] {
        if (FolderState::shared().host() == host_)
            FolderState::shared().close();
    };
    onHover = [this](bool inside) {
        TileHoverState& hover = TileHoverState::orShared(DeckScene::contextOf(this).tileHover);
        const QRectF frame = frameInSpace();
        // Without a scene or a size there is no centre to anchor the name to, so this case is
        // handled like the pointer leaving.
        if (!inside || frame.isNull()) {
            hover.clear();
            return;
        }
        hover.schedule(name_, frame.center(), false);
    };
}

QRectF SurfaceFolderBack::frameInSpace() const
{
    if (!scene() || size().isEmpty())
        return {};
    // These are the top-level item's own coordinates, not the scene's, so moving that item does
    // not change the result.
    return mapRectToItem(topLevelItem(), boundingRect());
}

namespace {
// Along the control's longer side: padding at both ends, the chevron, a gap, the name.
constexpr double backPadding = 5;
constexpr double backChevron = 8;
constexpr double backGap = 4;

bool runsDown(const QSizeF& size)
{
    // A square control counts as running across.
    return size.height() > size.width();
}
}  // namespace

QString SurfaceFolderBack::shownName() const
{
    const QSizeF box = size();
    const double along = runsDown(box) ? box.height() : box.width();
    // The fixed parts take 2 × 5 + 8 + 4 = 22, so a control 60 long leaves 38 for the name.
    const double room = along - 2 * backPadding - backChevron - backGap;
    if (room <= 0)
        return {};
    const QFontMetricsF metrics(systemFont(nameFontSize, QFont::DemiBold));
    const QString text = metrics.elidedText(name_, Qt::ElideRight, room);
    // An ellipsis alone names nothing, so the chevron then stands by itself.
    return text == QStringLiteral("\u2026") ? QString() : text;
}

void SurfaceFolderBack::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QColor ink = white(isHovering() ? 0.95 : 0.7);
    const QRectF box = boundingRect();
    const QFont font = systemFont(nameFontSize, QFont::DemiBold);
    const QString text = shownName();
    const double textLength = text.isEmpty() ? 0 : std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    // The gap counts only with a name. A 40-pixel name makes the group 52 long, so in a control
    // 100 long it starts at 24 and the name at 36.
    const double group = backChevron + (text.isEmpty() ? 0 : backGap + textLength);
    const bool down = runsDown(box.size());
    // The chevron and the name together, centred along the control.
    const double start = ((down ? box.height() : box.width()) - group) / 2;
    const QRectF chevron = down ? QRectF(0, start, box.width(), backChevron) : QRectF(start, 0, backChevron, box.height());
    DeckGlyphs::draw(painter, DeckGlyphs::Glyph::chevronLeft, chevron, 11, ink);
    if (text.isEmpty())
        return;
    painter->save();
    painter->setFont(font);
    painter->setPen(ink);
    const double across = down ? box.width() : box.height();
    if (down) {
        // After the quarter turn clockwise the text's x axis points down the control, and its y
        // axis runs across it from the centre line, hence the box from -across / 2. The save and
        // restore keep this turn from reaching later drawing.
        painter->translate(box.width() / 2, start + backChevron + backGap);
        painter->rotate(90);
        painter->drawText(QRectF(0, -across / 2, textLength + 1, across), Qt::AlignVCenter | Qt::AlignLeft, text);
    } else {
        painter->drawText(QRectF(start + backChevron + backGap, 0, textLength + 1, across), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    painter->restore();
}
