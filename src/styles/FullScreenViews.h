#pragma once
#include <QGraphicsObject>
#include <QImage>
#include <QSizeF>

class FullScreenModel;
class QLineEdit;

// The full-screen browser's root item: the blurred backdrop, the dim layer, the search field,
// then the page strip, the result grid or the no-match line, and the open folder's panel over
// everything. It reads the model and fires its callbacks; the keyboard is the controller's.
class FullScreenView : public QGraphicsObject {
    Q_OBJECT

public:
    explicit FullScreenView(FullScreenModel* model, QGraphicsItem* parent = nullptr);
    ~FullScreenView() override;

    FullScreenModel* model() const { return model_; }
    // The whole panel (the screen's size).
    void setSize(const QSizeF& size);
    QSizeF size() const { return size_; }
    // A grab of the screen taken just before the window shows; the veil draws it blurred.
    void setBackdrop(const QImage& grab);
    // The search field, a real line edit in the scene.
    QLineEdit* searchField() const { return field_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    FullScreenModel* model_;
    QSizeF size_;
    QImage backdrop_;
    QLineEdit* field_ = nullptr;
};
