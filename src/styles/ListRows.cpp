/*
 * Draws the lines of a list of pages and tiles, and turns clicks, menus and file drops on them
 * into actions on the shared stores. The measuring functions come first and hold no state; a row's
 * painting and its tooltip both use them, so they agree on when a name is cut. A tile row keeps a
 * copy of its entry and reads the tile itself from the store on each refresh, which store, badge
 * and line changes trigger. Text goes through one helper that draws it with its shadow and caches
 * the picture.
 */
#include "styles/ListRows.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/FaceCache.h"
#include "deck/FolderState.h"
#include "deck/Materials.h"
#include "deck/Spring.h"
#include "deck/TileActivation.h"
#include "deck/TileContextMenu.h"
#include "deck/TileDrop.h"
#include "deck/TileFaces.h"
#include "deck/TileMouseLayer.h"
#include "deck/UnreadBadge.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Motion.h"
#include "sync/DeckCommands.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <cmath>

namespace {

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font;
    // Qt refuses a pixel size of zero or less, so a tiny size is raised to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QColor white(double opacity)
{
    // QColor rejects components outside 0 to 1, so the opacity is clamped first.
    return QColor::fromRgbF(1, 1, 1, float(std::clamp(opacity, 0.0, 1.0)));
}

QColor accent()
{
    // Asks for the active group, so the accent does not fade when the application's windows lose
    // focus.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

const QFont& headerFont()
{
    static const QFont font = [] {
        QFont f = systemFont(11, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return f;
    }();
    return font;
}

const QFont& countFont()
{
    static const QFont font = systemFont(11, QFont::Normal);
    return font;
}

const QFont& noteFont()
{
    static const QFont font = systemFont(13, QFont::Normal);
    return font;
}

// A chevron pointing right, turned down (90 degrees) when `open`.
void drawChevron(QPainter* painter, const QRectF& box, double pointSize, const QColor& colour, bool open)
{
    painter->save();
    // Moves the origin to the middle of the box and back, so that the chevron turns in place
    // instead of swinging round the painter's origin.
    painter->translate(box.center());
    if (open)
        painter->rotate(90);
    painter->translate(-box.center());
    DeckGlyphs::draw(painter, DeckGlyphs::Glyph::chevronRight, box, pointSize, colour);
    painter->restore();
}

}  // namespace

// --- geometry --------------------------------------------------------------------------------

namespace ListRows {

const QFont& nameFont()
{
    static const QFont font = systemFont(13, QFont::Medium);
    return font;
}

const QFont& keycapFont()
{
    static const QFont font = systemFont(11, QFont::Medium);
    return font;
}

QString countText(int count)
{
    // A negative count reads the same as zero.
    if (count <= 0)
        return QStringLiteral("Empty");
    if (count == 1)
        return QStringLiteral("1 tile");
    return QString::number(count) + QStringLiteral(" tiles");
}

double keycapWidth(double textWidth)
{
    // A text 17.3 wide gives 18 + 12 = 30. Rounding up keeps the space between the paddings at
    // least as wide as the text, so the label is not cut when it is drawn.
    return std::ceil(textWidth) + 12;
}

double keycapWidth(const QString& text)
{
    return keycapWidth(QFontMetricsF(keycapFont()).horizontalAdvance(text));
}

double shadowOpacity(double backgroundOpacity)
{
    // Falls in a straight line as the background gets denser: 0.55 at opacity 0, 0.275 at 0.25,
    // and nothing from 0.5 upwards.
    return 0.55 * std::max(0.0, 1 - 2 * backgroundOpacity);
}

double highlightOpacity(bool pressed, bool hovering, bool dropTargeted)
{
    // A press outranks the other two states, which share one strength and do not add up.
    if (pressed)
        return 0.16;
    return hovering || dropTargeted ? 0.10 : 0;
}

double nameRoom(double width, bool inFolder, std::optional<double> keycap, bool hasChevron)
{
    // Leading padding (6, or 28 in a folder), icon 26, spacing 10, then the spacer of at least 8
    // with the spacing on each side of it, the keycap and the trailing 8.
    double room = width - leading - (inFolder ? folderIndent - leading : 0) - iconSide - 10 - 10 - 8 - 8;
    if (keycap)
        room -= 10 + *keycap;
    if (hasChevron)
        room -= 5 + 9;
    return room;
}

QString tooltip(const QString& name, double width, bool inFolder, const std::optional<QString>& shortcut,
                bool hasChevron)
{
    const std::optional<double> keycap = shortcut ? std::optional<double>(keycapWidth(*shortcut)) : std::nullopt;
    const double room = nameRoom(width, inFolder, keycap, hasChevron);
    // Compares the whole name with the same room that paint() uses, so the tooltip appears just
    // when the name is cut. A name that fits exactly gets none.
    return QFontMetricsF(nameFont()).horizontalAdvance(name) > room ? name : QString();
}

}  // namespace ListRows

// --- legible text ----------------------------------------------------------------------------

void LegibleOnClearGlass::drawText(QPainter* painter, const QRectF& box, const QString& text, const QFont& font,
                                   const QColor& colour, Qt::Alignment alignment)
{
    const double shadow = ListRows::shadowOpacity(DeckSettings::shared().backgroundOpacity());
    const QFontMetricsF metrics(font);
    // Cut before the key is built, so the cached picture is found by the text that is really
    // shown.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Room for the shadow's blur around the text.
    constexpr double margin = 4;
    const QSizeF size(box.width() + 2 * margin, box.height() + 2 * margin);
    // The key holds what changes the look, including the shadow's strength, but not the position.
    // Equal texts in boxes of equal size can therefore share one picture wherever they stand.
    const QString key = QStringLiteral("listText:%1:%2:%3:%4:%5:%6:%7x%8")
                            .arg(shown, font.key(), colour.name(QColor::HexArgb))
                            .arg(shadow)
                            .arg(int(alignment))
                            .arg(0)
                            .arg(size.width())
                            .arg(size.height());
    const QPixmap picture = FaceCache::shared().picture(key, size, dpr, [&](QPainter* p) {
        const QRectF inner(margin, margin, box.width(), box.height());
        if (shadow > 0) {
            // The mask is sized in device pixels and given the ratio, so that the text below can
            // be drawn with the same logical coordinates as the final one.
            QImage mask(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
            mask.setDevicePixelRatio(dpr);
            mask.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the mask is read for the blur.
                QPainter m(&mask);
                m.setFont(font);
                // Drawn in solid black whatever the text's colour, because the shadow's strength
                // is set by the colour passed below.
                m.setPen(Qt::black);
                m.drawText(inner, int(alignment) | Qt::TextSingleLine, shown);
            }
            int spread = 0;
            const QImage blurred = Materials::shadowOf(
                mask, {QColor::fromRgbF(0, 0, 0, float(shadow)), 1.5, QPointF(0, 0.5)}, &spread);
            // The blurred picture is larger than the mask by the spread. Dividing that by the
            // ratio gives logical units, and the shift puts the shadow under the text, half a
            // point lower.
            p->drawImage(QPointF(-spread / dpr, -spread / dpr + 0.5), blurred);
        }
        p->setFont(font);
        p->setPen(colour);
        p->drawText(inner, int(alignment) | Qt::TextSingleLine, shown);
    });
    // The picture is larger than the box by the margin, so it starts that much earlier and the
    // text lands in the box.
    painter->drawPixmap(box.topLeft() - QPointF(margin, margin), picture);
}

// --- ListPageHeader --------------------------------------------------------------------------

ListPageHeader::ListPageHeader(int page, double width, QGraphicsItem* parent) : DeckControl(parent), page_(page)
{
    setSize({width, ListRows::headerHeight});
    onClick = [this] { TileStore::shared().goToPage(page_); };
    onHover = [this](bool) { update(); };
}

void ListPageHeader::set(const QString& name, int count, bool isOpen)
{
    // Setting the same values again does not cause a repaint.
    if (name == name_ && count == count_ && isOpen == isOpen_)
        return;
    name_ = name;
    count_ = count;
    isOpen_ = isOpen;
    update();
}

QColor ListPageHeader::ink(bool isOpen, bool hovering)
{
    // An open page keeps the accent while hovered; only a closed one brightens.
    return isOpen ? accent() : white(hovering ? 0.8 : 0.6);
}

void ListPageHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QColor colour = ink(isOpen_, isHovering());
    const double h = size().height();
    const double w = size().width();
    drawChevron(painter, QRectF(8, 0, 10, h), 8, colour, isOpen_);
    const QString count = ListRows::countText(count_);
    QColor countColour = colour;
    // Scales the alpha the ink already has, so the count stays fainter than the name in each
    // state: 0.6 becomes 0.45.
    countColour.setAlphaF(countColour.alphaF() * 0.75f);
    const double countWidth = std::ceil(QFontMetricsF(countFont()).horizontalAdvance(count));
    // The count is measured first and pinned 8 from the right edge; the name gets what remains.
    const QRectF countBox(w - 8 - countWidth, 0, countWidth, h);
    LegibleOnClearGlass::drawText(painter, countBox, count, countFont(), countColour, Qt::AlignRight | Qt::AlignVCenter);
    const double nameLeft = 8 + 10 + 6;
    // With a header 300 wide and a count 40 wide, the count starts at 252 and the name runs from
    // 24 to 232. Clamped at 0 when the count leaves no room.
    const QRectF nameBox(nameLeft, 0, std::max(0.0, countBox.left() - 6 - 8 - 6 - nameLeft), h);
    // Capitals are made only for drawing; name_ keeps its own spelling, which set() compares.
    LegibleOnClearGlass::drawText(painter, nameBox, name_.toUpper(), headerFont(), colour, Qt::AlignLeft | Qt::AlignVCenter);
}

void ListPageHeader::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    QAction* rename = menu.addAction(QStringLiteral("Rename Page…"));
    // Copied so that the delayed call does not touch this header, which may be gone by then.
    const int page = page_;
    // Closing the menu without a choice returns null, which does not match the action.
    if (menu.exec(event->screenPos()) == rename) {
        // After the menu has gone, so the dialog does not run inside its event loop.
        QTimer::singleShot(0, qApp, [page] { DeckCommands::renamePage(page); });
    }
    event->accept();
}

// --- ListRow ---------------------------------------------------------------------------------

ListRow::ListRow(const PageEntry& entry, double width, bool inFolder, std::optional<bool> folderOpen,
                 QGraphicsItem* parent)
    : QGraphicsObject(parent), entry_(entry), width_(width), inFolder_(inFolder), folderOpen_(folderOpen)
{
    setAcceptHoverEvents(true);
    // The row itself takes only the right button, for its menu; clicks and presses come in through
    // the mouse layer's callbacks below.
    setAcceptedMouseButtons(Qt::RightButton);
    setAcceptDrops(true);
    // Makes the press scale the row about its middle and not its top left corner.
    setTransformOriginPoint(width / 2, ListRows::rowHeight / 2);

    face_ = new TileIconView(this);
    face_->setSide(ListRows::iconSide);
    face_->setEmptyOpacity(0.35);
    face_->setHoverBoost(0);
    face_->setShowsState(true);
    // A child of the face, so it moves with the icon when the indent changes.
    badge_ = new UnreadBadgeView(face_);
    badge_->setSide(ListRows::iconSide);
    badge_->setPos(UnreadBadge::centre(ListRows::iconSide, 0));

    mouse_ = new TileMouseLayer(this);
    mouse_->setShape(shape());
    mouse_->setOnClick([this] { click(); });
    mouse_->setOnPressChange([this](bool pressed) { setPressed(pressed); });

    pressSpring_ = new SpringAnimator(Springs::press, this);
    // The resting value is set before the signal is connected, so building the row does not go
    // through the scale callback.
    pressSpring_->setValue(1.0);
    connect(pressSpring_, &SpringAnimator::valueChanged, this, [this] { setScale(pressSpring_->toReal()); });

    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::pagesChanged, this, &ListRow::refresh);
    connect(&store, &TileStore::iconRefreshTickChanged, this, &ListRow::refresh);
    connect(&DockBadges::shared(), &DockBadges::countsChanged, this, &ListRow::refresh);
    // Only the text shadow depends on this setting, so a repaint is enough.
    connect(&DeckSettings::shared(), &DeckSettings::backgroundOpacityChanged, this, [this] { update(); });
    // Last, because it uses the face, the badge and the mouse layer made above.
    refresh();
}

ListRow::~ListRow() = default;

void ListRow::setLine(const PageEntry& entry, bool inFolder, std::optional<bool> folderOpen)
{
    // The width is not part of a line: it stays as given at construction, and the mouse layer's
    // shape relies on that.
    if (entry == entry_ && inFolder == inFolder_ && folderOpen == folderOpen_)
        return;
    entry_ = entry;
    inFolder_ = inFolder;
    folderOpen_ = folderOpen;
    refresh();
}

QString ListRow::tooltip() const
{
    return ListRows::tooltip(entry_.name, width_, inFolder_, entry_.shortcut, folderOpen_.has_value());
}

// Reads the tile again from the store and passes it to the children, so the row follows changes
// made elsewhere as well as its own setLine().
void ListRow::refresh()
{
    const Tile tile = TileStore::shared().tile(entry_.address);
    const double lead = inFolder_ ? ListRows::folderIndent : ListRows::leading;
    face_->setPos(lead, (ListRows::rowHeight - ListRows::iconSide) / 2);
    // The face is given a tile only when it differs, as this also runs for changes to other tiles.
    if (!(face_->tile() == tile))
        face_->setTile(tile);
    badge_->setText(DockBadges::shared().badge(tile.action).value_or(QString()));
    // The row can be moved to another entry, so the mouse layer's address and tooltip are renewed
    // each time.
    mouse_->setSlot(entry_.address.page, entry_.address.index, entry_.address.child);
    mouse_->setTooltip(tooltip());
    updateCue();
    update();
}

void ListRow::click()
{
    // folderOpen_ has three states: no value for a tile that is not a folder, false for a closed
    // folder and true for an open one. Only the last is handled here; the other two are activated
    // below.
    if (folderOpen_.value_or(false)) {
        FolderState& folders = FolderState::shared();
        // A folder open under another host is left alone, and the click then does nothing.
        if (folders.host() == FolderHost::deck)
            folders.close();
        return;
    }
    TileActivation::activate(entry_.address, FolderHost::deck);
}

void ListRow::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    // Leaving the row also ends a press, so it does not stay shrunk and lit with the pointer
    // elsewhere.
    if (!hovering)
        setPressed(false);
    update();
}

void ListRow::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    const bool reduce = platform::reduceMotion();
    // With reduced motion the row keeps its full size, and a press shows only in the highlight.
    // Setting the spring as well replaces the value an earlier animation left.
    if (reduce)
        pressSpring_->setValue(1.0);
    else
        pressSpring_->animateTo(pressed ? 0.98 : 1.0);
    // Set directly too, so the scale does not depend on the spring reporting a change.
    if (reduce)
        setScale(1.0);
    update();
}

void ListRow::setDropTargeted(bool targeted)
{
    if (targeted == dropTargeted_)
        return;
    dropTargeted_ = targeted;
    updateCue();
    update();
}

// Called when the drop state changes and on each refresh, because the cue depends on the tile as
// well as on the drag.
void ListRow::updateCue()
{
    const ViewContext context = DeckScene::contextOf(this);
    cue_.update(dropTargeted_, TileStore::shared().tile(entry_.address), EditModeState::shared().isEditing(),
                mapToScene(boundingRect().center()), context.tileHover, FolderHost::deck);
}

QRectF ListRow::boundingRect() const
{
    return {0, 0, width_, ListRows::rowHeight};
}

QPainterPath ListRow::shape() const
{
    return Materials::continuousRoundedRect(boundingRect(), ListRows::cornerRadius);
}

void ListRow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double highlight = ListRows::highlightOpacity(pressed_, hovering_, dropTargeted_);
    if (highlight > 0)
        painter->fillPath(shape(), white(highlight));

    const double h = ListRows::rowHeight;
    double right = width_ - 8;
    if (entry_.shortcut) {
        const double capWidth = ListRows::keycapWidth(*entry_.shortcut);
        const QRectF cap(right - capWidth, (h - ListRows::keycapHeight) / 2, capWidth, ListRows::keycapHeight);
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The plate is cached without its label, which is drawn separately on top with its own
        // shadow.
        const QString key = QStringLiteral("listKeycap:%1:%2").arg(*entry_.shortcut).arg(capWidth);
        // The keycap's plate repeats on nine rows of every page.
        const QPixmap plate = FaceCache::shared().picture(key, cap.size(), dpr, [&](QPainter* p) {
            p->setRenderHint(QPainter::Antialiasing);
            const QRectF r(QPointF(0, 0), cap.size());
            p->fillPath(Materials::continuousRoundedRect(r, 5), white(0.07));
            p->setPen(QPen(white(0.1), 1));
            p->setBrush(Qt::NoBrush);
            // Inset by half the line's width so that the 1-point stroke stays inside the picture;
            // the radius shrinks by the same half, from 5 to 4.5.
            p->drawPath(Materials::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4.5));
        });
        painter->drawPixmap(cap.topLeft(), plate);
        // Takes off the two 6-point paddings that keycapWidth() added.
        LegibleOnClearGlass::drawText(painter, cap.adjusted(6, 0, -6, 0), *entry_.shortcut, ListRows::keycapFont(),
                                      white(0.55), Qt::AlignCenter);
        right = cap.left();
    }

    const double lead = inFolder_ ? ListRows::folderIndent : ListRows::leading;
    const double nameLeft = lead + ListRows::iconSide + 10;
    const std::optional<double> capWidth =
        entry_.shortcut ? std::optional<double>(ListRows::keycapWidth(*entry_.shortcut)) : std::nullopt;
    const double room = std::max(0.0, ListRows::nameRoom(width_, inFolder_, capWidth, folderOpen_.has_value()));
    // The width the name really covers, so the chevron follows a short name closely and a cut name
    // at the end of its room. nameRoom() has already set aside the 14 points it needs.
    const double nameWidth = std::min(room, std::ceil(QFontMetricsF(ListRows::nameFont()).horizontalAdvance(entry_.name)));
    LegibleOnClearGlass::drawText(painter, QRectF(nameLeft, 0, room, h), entry_.name, ListRows::nameFont(),
                                  white(0.92), Qt::AlignLeft | Qt::AlignVCenter);
    if (folderOpen_)
        drawChevron(painter, QRectF(nameLeft + nameWidth + 5, 0, 9, h), 9, white(0.6), *folderOpen_);

    // Painted last so that it lies over the icon-side text, keycap and highlight of this row.
    if (cue_.active())
        ShortcutDropCue::paint(painter, boundingRect(), ListRows::cornerRadius, accent());
}

void ListRow::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    TileContextMenu::popup(entry_.address, event->screenPos());
    event->accept();
}

void ListRow::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!TileDrop::accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // Offered as a copy, so the source of the drag is not told to move its files away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void ListRow::dragLeaveEvent(QGraphicsSceneDragDropEvent*)
{
    setDropTargeted(false);
}

void ListRow::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight is cleared here, before the drop
    // is handled.
    setDropTargeted(false);
    const bool accepted = TileDrop::handle(event->mimeData(), entry_.address);
    event->setDropAction(Qt::CopyAction);
    // Reports the handler's own result, so a drop it turned down is not shown to the source as
    // taken.
    event->setAccepted(accepted);
}

// --- empty rows ------------------------------------------------------------------------------

ListFolderEmptyRow::ListFolderEmptyRow(double width, QGraphicsItem* parent) : QGraphicsObject(parent), width_(width)
{
    // Only a note, so mouse buttons pass through to whatever lies beneath.
    setAcceptedMouseButtons(Qt::NoButton);
}

void ListFolderEmptyRow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Starts where the icons of a folder's rows start, and has no width left when the row is
    // narrower than the indent.
    LegibleOnClearGlass::drawText(painter, QRectF(ListRows::folderIndent, 0, std::max(0.0, width_ - ListRows::folderIndent), ListRows::rowHeight),
                                  text, noteFont(), white(0.6), Qt::AlignLeft | Qt::AlignVCenter);
}

ListEmptyRow::ListEmptyRow(double width, QGraphicsItem* parent) : DeckControl(parent)
{
    setSize({width, ListRows::rowHeight});
    onClick = [] { EditModeState::shared().setIsEditing(true); };
    onHover = [this](bool) { update(); };
}

void ListEmptyRow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const bool hover = isHovering();
    const double top = (ListRows::rowHeight - ListRows::iconSide) / 2;
    const QRectF box(ListRows::leading, top, ListRows::iconSide, ListRows::iconSide);
    DeckGlyphs::draw(painter, DeckGlyphs::Glyph::plus, box, 10, white(hover ? 0.8 : 0.45));
    // Saved so that the dashed pen does not leak into later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen dashed(white(0.3), 1);
    // Dashes count in pen widths, so with a 1-point pen they are 3 long with gaps of 2.
    dashed.setDashPattern({3, 2});
    painter->setPen(dashed);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 117.0 / 23 - 0.5));
    painter->restore();
    // 6 + 26 + 10 = 42, the same left edge as the names of tiles outside folders.
    const double left = box.right() + 10;
    LegibleOnClearGlass::drawText(painter, QRectF(left, 0, std::max(0.0, size().width() - left), ListRows::rowHeight),
                                  text, noteFont(), white(hover ? 0.8 : 0.6), Qt::AlignLeft | Qt::AlignVCenter);
}
