#pragma once
#include "styles/SurfacePanel.h"
#include <QFont>
#include <QGraphicsObject>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// What the hover bubble says: a name and, after it, a shortcut.
class BubbleModel : public QObject {
    Q_OBJECT

public:
    explicit BubbleModel(QObject* parent = nullptr) : QObject(parent) {}
    const QString& text() const { return text_; }
    const std::optional<QString>& shortcut() const { return shortcut_; }
    void set(const QString& text, const std::optional<QString>& shortcut);

signals:
    void changed();

private:
    QString text_;
    std::optional<QString> shortcut_;
};

// The bubble's body: a dark rounded label with the name (up to two lines) and the shortcut,
// filling the rectangle it is given. Draws a soft shadow around itself when told to.
class BubbleView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double maxNameWidth = 240;
    static constexpr double padding = 10;
    static constexpr double spacing = 8;
    static constexpr double cornerRadius = 8;
    static constexpr double singleLineHeight = 28;
    static constexpr double twoLineHeight = 46;
    static inline const QColor fill = QColor(28, 30, 36, qRound(0.92 * 255));

    static const QFont& nameFont();
    static const QFont& keyFont();
    // The width of one line of text in a font.
    using Measure = std::function<double(const QString& text, const QFont& font)>;
    static double measure(const QString& text, const QFont& font);
    // The window size for a name and shortcut; a name wider than 240 takes two lines.
    static QSizeF size(const QString& text, const std::optional<QString>& shortcut, const Measure& measure = {});

    explicit BubbleView(BubbleModel* model, QGraphicsItem* parent = nullptr);
    void setBodySize(const QSizeF& size);
    QSizeF bodySize() const { return body_; }
    // The shadow's reach around the body; 0 draws none.
    void setShadowMargin(double margin);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    BubbleModel* model_;
    QSizeF body_{10, singleLineHeight};
    double shadowMargin_ = 0;
};

// A surface's name bubble: its own window beside the surface, at the owner's level, never
// taking the pointer. Made on first show, then only mapped and unmapped. Main thread.
class HoverBubble {
public:
    // The margin kept around the body for its shadow where a compositor draws one.
    static constexpr double shadowMargin = 12;

    HoverBubble(SurfacePanel::Level level, SurfacePanel::Behaviour behaviour);
    ~HoverBubble();
    HoverBubble(const HoverBubble&) = delete;
    HoverBubble& operator=(const HoverBubble&) = delete;

    BubbleModel* model() const { return model_; }
    SurfacePanel* panel() const { return panel_; }
    SurfacePanel::Level level() const { return level_; }
    SurfacePanel::Behaviour behaviour() const { return behaviour_; }
    BubbleView* view() const { return view_; }

    // Makes the window; owners call it only while there is none.
    SurfacePanel* makePanel();
    // Sets the text, sizes and places the body at `origin` (y-up screen coordinates) and maps
    // the window without activating anything. Returns the body's size.
    QSizeF show(const QString& text, const std::optional<QString>& shortcut, const std::function<QPointF(QSizeF)>& origin);
    void hide();
    bool isShown() const;
    // The body's frame in y-up screen coordinates (the window less its shadow margin).
    QRectF bodyFrame() const;

private:
    void applyMargin();
    QPainterPath bodyShape() const;

    BubbleModel* model_;
    SurfacePanel* panel_ = nullptr;
    BubbleView* view_ = nullptr;
    SurfacePanel::Level level_;
    SurfacePanel::Behaviour behaviour_;
    double margin_ = 0;
};
