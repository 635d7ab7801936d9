#include "styles/FullScreenViews.h"

#include "styles/FullScreenModel.h"

#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPainter>

FullScreenView::FullScreenView(FullScreenModel* model, QGraphicsItem* parent) : QGraphicsObject(parent), model_(model)
{
    field_ = new QLineEdit;
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setAccessibleName(QStringLiteral("Search tiles"));
    auto* proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(field_);
    connect(field_, &QLineEdit::textEdited, model_, [this](const QString& text) { model_->setQuery(text); });
    connect(model_, &FullScreenModel::queryChanged, field_, [this] {
        if (field_->text() != model_->query())
            field_->setText(model_->query());
    });
}

FullScreenView::~FullScreenView() = default;

void FullScreenView::setSize(const QSizeF& size)
{
    prepareGeometryChange();
    size_ = size;
}

void FullScreenView::setBackdrop(const QImage& grab)
{
    backdrop_ = grab;
    update();
}

QRectF FullScreenView::boundingRect() const
{
    return QRectF(QPointF(), size_);
}

void FullScreenView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(boundingRect(), QColor(0, 0, 0, 77));
}
