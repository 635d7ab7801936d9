/*
 * Shows a small name label, with an optional shortcut after the name, in a window of its own. A
 * show hands the text to the model, works out the body's size from font metrics, asks the caller
 * where a body of that size goes, then shapes and places the window. The view paints from the
 * model and repaints when it changes. The body sits a margin inside the window, so the view's
 * offset, the window's shape and its frame have to change together.
 */
#include "styles/HoverBubble.h"

#include "deck/DeckScene.h"
#include "deck/Materials.h"
#include "styles/SurfaceChrome.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

void BubbleModel::set(const QString& text, const std::optional<QString>& shortcut)
{
    // The view repaints on every signal, so showing the same name again costs nothing here.
    if (text == text_ && shortcut == shortcut_)
        return;
    text_ = text;
    shortcut_ = shortcut;
    emit changed();
}

namespace {
const Materials::Shadow bubbleShadow{QColor(0, 0, 0, 90), 5, QPointF(0, 2)};
}  // namespace

const QFont& BubbleView::nameFont()
{
    // Built on the first call and then kept, because a QFont needs the application object to
    // exist.
    static const QFont font = SurfaceFonts::system(13, QFont::Medium);
    return font;
}

const QFont& BubbleView::keyFont()
{
    static const QFont font = SurfaceFonts::system(11.5, QFont::Normal);
    return font;
}

double BubbleView::measure(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QSizeF BubbleView::size(const QString& text, const std::optional<QString>& shortcut, const Measure& measure)
{
    // An empty function selects the real font metrics; a caller can pass its own to get sizes
    // without them.
    const Measure& m = measure ? measure : Measure(&BubbleView::measure);
    const double nameWidth = std::ceil(m(text, nameFont()));
    const bool wraps = nameWidth > maxNameWidth;
    // A name 100.3 wide gives 101 + 20 = 121; one 300 wide is held to 240 + 20 = 260 and gets the
    // taller body. A shortcut 30.2 wide adds 31 + 8 to either.
    double width = wraps ? maxNameWidth + 2 * padding : nameWidth + 2 * padding;
    if (shortcut)
        width += std::ceil(m(*shortcut, keyFont())) + spacing;
    return {width, wraps ? twoLineHeight : singleLineHeight};
}

BubbleView::BubbleView(BubbleModel* model, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , model_(model)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    connect(model_, &BubbleModel::changed, this, [this] { update(); });
}

void BubbleView::setBodySize(const QSizeF& size)
{
    if (size == body_)
        return;
    // boundingRect() is built from the body, so the scene has to hear of the change before the
    // value is replaced.
    prepareGeometryChange();
    body_ = size;
}

void BubbleView::setShadowMargin(double margin)
{
    prepareGeometryChange();
    shadowMargin_ = margin;
}

QRectF BubbleView::boundingRect() const
{
    return QRectF(QPointF(), body_).adjusted(-shadowMargin_, -shadowMargin_, shadowMargin_, shadowMargin_);
}

void BubbleView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF body(QPointF(), body_);
    painter->setRenderHint(QPainter::Antialiasing);
    // The shadow goes down first so that the body is painted over it.
    if (shadowMargin_ > 0)
        Materials::drawRoundedShadow(painter, body, cornerRadius, bubbleShadow);
    const QPainterPath shape = Materials::continuousRoundedRect(body, cornerRadius);
    painter->fillPath(shape, fill);
    // The inner stroke: a 1-point line inset by half its width.
    painter->setPen(QPen(QColor(255, 255, 255, qRound(0.10 * 255)), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(Materials::continuousRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));

    const std::optional<QString>& shortcut = model_->shortcut();
    const double keyWidth = shortcut ? std::ceil(measure(*shortcut, keyFont())) : 0;
    // Undoes the sum in size(): a body 160 wide with a shortcut 31 wide leaves 160 - 20 - 39 =
    // 101. A body too narrow for its shortcut leaves 0, not a negative width.
    const double nameRoom = std::max(0.0, body_.width() - 2 * padding - (shortcut ? keyWidth + spacing : 0));
    const double nameWidth = std::min(nameRoom, maxNameWidth);

    // The name: up to two lines, the second cut at its tail.
    painter->setPen(QColor(255, 255, 255, qRound(0.95 * 255)));
    painter->setFont(nameFont());
    const QFontMetricsF metrics(nameFont());
    QTextLayout layout(model_->text(), nameFont());
    QList<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(nameWidth);
        // One line is already stored, so this is the second. It takes all the remaining text, not
        // just what the layout would fit, so that the elision can tell that something was cut.
        if (lines.size() == 1) {
            lines.append(metrics.elidedText(model_->text().mid(line.textStart()), Qt::ElideRight, nameWidth));
            break;
        }
        lines.append(model_->text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    const double lineHeight = metrics.height();
    // Centres the block by the lines really laid out, whichever height the body has.
    double y = (body_.height() - lineHeight * lines.size()) / 2;
    for (const QString& line : lines) {
        painter->drawText(QRectF(padding, y, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    if (shortcut) {
        painter->setPen(QColor(255, 255, 255, qRound(0.55 * 255)));
        painter->setFont(keyFont());
        const double x = body_.width() - padding - keyWidth;
        painter->drawText(QRectF(x, 0, keyWidth, body_.height()), Qt::AlignLeft | Qt::AlignVCenter, *shortcut);
    }
}

HoverBubble::HoverBubble(SurfacePanel::Level level, SurfacePanel::Behaviour behaviour)
    : model_(new BubbleModel)
    , level_(level)
    , behaviour_(behaviour)
{
}

HoverBubble::~HoverBubble()
{
    // The panel goes before the model, because the view in its scene still points at the model.
    delete panel_;
    delete model_;
}

SurfacePanel* HoverBubble::makePanel()
{
    panel_ = new SurfacePanel(QRect(0, 0, 10, 28), false);
    panel_->setObjectName(QStringLiteral("hoverBubble"));
    panel_->setLevel(level_);
    panel_->setBehaviour(behaviour_);
    panel_->setClickThrough(true);
    // The scroll view's own minimum would hold the 28-point window taller through the layout.
    panel_->view()->setMinimumSize(1, 1);
    view_ = new BubbleView(model_);
    panel_->scene()->addItem(view_);
    applyMargin();
    QObject::connect(panel_, &SurfacePanel::translucencyChanged, panel_, [this] {
        // Read before applyMargin() changes margin_, as bodyFrame() takes off the margin the
        // window was placed with. Going from 12 to 0, a 184 by 52 window shrinks to its 160 by 28
        // body, which stays in place on screen.
        const QRectF body = bodyFrame();
        applyMargin();
        panel_->setShape(bodyShape());
        panel_->setFrame(body.adjusted(-margin_, -margin_, margin_, margin_));
    });
    return panel_;
}

void HoverBubble::applyMargin()
{
    // Without a compositor there is nothing to blend a shadow onto: the window is the body.
    margin_ = panel_->isTranslucent() ? shadowMargin : 0;
    view_->setShadowMargin(margin_);
    view_->setPos(margin_, margin_);
}

QPainterPath HoverBubble::bodyShape() const
{
    return Materials::continuousRoundedRect(QRectF(QPointF(margin_, margin_), view_->bodySize()),
                                            BubbleView::cornerRadius);
}

QSizeF HoverBubble::show(const QString& text, const std::optional<QString>& shortcut,
                         const std::function<QPointF(QSizeF)>& origin)
{
    model_->set(text, shortcut);
    const QSizeF size = BubbleView::size(text, shortcut);
    // Making the window also sets margin_, which the shape and the frame below depend on.
    if (!panel_)
        makePanel();
    const QPointF at = origin(size);
    // bodyShape() reads this size back from the view, so it is set before the shape.
    view_->setBodySize(size);
    panel_->setShape(bodyShape());
    panel_->setFrame(QRectF(at, size).adjusted(-margin_, -margin_, margin_, margin_));
    if (!panel_->isVisible())
        panel_->show();
    panel_->raise();
    return size;
}

void HoverBubble::hide()
{
    // The window is kept for the next show, with its view and margin.
    if (panel_)
        panel_->hide();
}

bool HoverBubble::isShown() const
{
    return panel_ && panel_->isVisible();
}

QRectF HoverBubble::bodyFrame() const
{
    if (!panel_)
        return {};
    return panel_->frame().adjusted(margin_, margin_, -margin_, -margin_);
}
