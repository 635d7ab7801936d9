#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>
#include <variant>

class QTimer;

// The one tooltip of a surface and its pending delay. Views report hovers here; one layer per
// surface draws the bubble at the anchor the view gave. The desktop deck uses `shared()`; each
// pop-up surface owns an instance of its own. Main thread only.
class TileHoverState : public QObject {
    Q_OBJECT

public:
    // A slot of the grid; the drawing layer turns it into the slot's centre.
    struct TileAnchor {
        int row = 0;
        int column = 0;
        friend bool operator==(const TileAnchor&, const TileAnchor&) = default;
    };
    // A point in the surface's tooltip coordinate space (`deckSpace`).
    using Anchor = std::variant<TileAnchor, QPointF>;

    struct Tip {
        QString text;
        Anchor anchor;
        friend bool operator==(const Tip&, const Tip&) = default;
    };

    static constexpr int delayMs = 700;
    // Name of the coordinate space in which point anchors are measured.
    static inline const QString deckSpace = QStringLiteral("deckTooltip");

    static TileHoverState& shared();
    // The state a view reports to: its surface's own, else the desktop deck's.
    static TileHoverState& orShared(TileHoverState* surfaceState) { return surfaceState ? *surfaceState : shared(); }

    explicit TileHoverState(QObject* parent = nullptr);

    const std::optional<Tip>& tip() const { return tip_; }
    bool hasPending() const;

    // Cancels any pending tooltip; an empty text stops there and leaves a shown tip in place.
    // Otherwise shows (text, anchor) at once, or after `delayMs` unless a later request or
    // clear() comes first.
    void schedule(const QString& text, const Anchor& anchor, bool immediately = false);
    // Removes the tooltip and any pending one; publishes nothing when none is shown.
    void clear();

signals:
    void tipChanged();

private:
    void setTip(const std::optional<Tip>& tip);

    std::optional<Tip> tip_;
    std::optional<Tip> pendingTip_;
    QTimer* pending_ = nullptr;
};
