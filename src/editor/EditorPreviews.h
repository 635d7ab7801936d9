#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The editor's small pictures, drawn with the deck's own face painters.

// A builder icon of `span` points: the plate colour text and glyph name that Save stores.
class BuilderPreview : public QWidget {
    Q_OBJECT
public:
    explicit BuilderPreview(double span, QWidget* parent = nullptr);
    void setLook(const QString& bgHex, const QString& iconName);
    QString bgHex() const { return bgHex_; }
    QString iconName() const { return iconName_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double span_;
    QString bgHex_;
    QString iconName_;
};

// A system symbol at `pixelSize` in a colour, centred in its box.
class SymbolPreview : public QWidget {
    Q_OBJECT
public:
    SymbolPreview(double pixelSize, QWidget* parent = nullptr);
    void setLook(const QString& symbolName, const QColor& color);
    QString symbolName() const { return symbolName_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelSize_;
    QString symbolName_;
    QColor color_;
};

// A picture scaled to fill `side` × `side` points, clipped to a rounded square of `radius`.
class PicturePreview : public QWidget {
    Q_OBJECT
public:
    PicturePreview(const QImage& image, double side, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    double radius_;
};

// A swatch button for a colour.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

namespace EditorText {
// Dimmed text; the caption style is dimmed and smaller.
void makeSecondary(QWidget* widget);
void makeCaption(QWidget* widget);
QLabel* secondary(const QString& text, QWidget* parent = nullptr);
QLabel* caption(const QString& text, QWidget* parent = nullptr);
}  // namespace EditorText
