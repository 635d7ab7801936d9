/*
 * Shows a fixed table of gestures in a single reusable window. The view turns each entry of rows()
 * into a line with the action on the left and its key caps on the right. Its content does not
 * change afterwards, so show() settles the size once, before it centres the new window.
 */
#include "settings/ShortcutsWindowController.h"

#include "platform/TitledWindows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A key cap: the text over a faint rounded plate with a faint inner edge, both in the text colour.
class KeyCap : public QLabel {
public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {
        QFont capFont = font();
        capFont.setPixelSize(11);
        capFont.setWeight(QFont::Medium);
        setFont(capFont);
        setContentsMargins(7, 3, 7, 3);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The plate and edge go down first and the base class paints the text over them. The local
    // painter has to end before that, as QLabel opens its own on the same widget.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor primary = palette().color(QPalette::WindowText);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 5, 5);
        primary.setAlphaF(0.07);
        painter.fillPath(plate, primary);
        QPainterPath edge;
        // Half a pixel in, so that the 1-wide line covers whole pixels: in a cap 40 wide its sides
        // are centred on 0.5 and 39.5 and are not cut off. The radius shrinks by the same half,
        // from 5 to 4.5.
        edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        primary.setAlphaF(0.12);
        painter.setPen(QPen(primary, 1));
        painter.drawPath(edge);
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

// One string makes one cap, so Ctrl+Alt+Space is a single cap. The order here is the order on
// screen.
QList<ShortcutRow> ShortcutsView::rows() {
    return {
        {QStringLiteral("Run a tile"), {QStringLiteral("Click")}},
        {QStringLiteral("Edit a tile"), {QStringLiteral("Right-click")}},
        {QStringLiteral("Summon the deck"), {QStringLiteral("Ctrl+Alt+Space")}},
        {QStringLiteral("Run tiles 1\u20139"), {QStringLiteral("Ctrl+Alt+1\u20139")}},
        {QStringLiteral("Flip pages"), {QStringLiteral("Scroll")}},
        {QStringLiteral("Rearrange tiles"), {QStringLiteral("Drag in Edit Layout")}},
    };
}

ShortcutsView::ShortcutsView(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(18, 10, 18, 10);
    const QList<ShortcutRow> all = rows();
    for (qsizetype i = 0; i < all.size(); ++i) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("shortcutRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 9, 0, 9);
        line->addWidget(new QLabel(all[i].action, row));
        // The spacer keeps at least 24 between text and caps and takes up the spare width, which
        // pushes the caps to the right.
        line->addSpacerItem(new QSpacerItem(24, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
        auto* caps = new QHBoxLayout;
        caps->setSpacing(4);
        for (const QString& key : all[i].keys)
            caps->addWidget(new KeyCap(key, row));
        line->addLayout(caps);
        stack->addWidget(row);
        // Dividers go between rows and not after the last: six rows get five.
        if (i + 1 < all.size()) {
            auto* divider = new QFrame(this);
            divider->setObjectName(QStringLiteral("shortcutDivider"));
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setFixedHeight(1);
            // A separator, not a rule: the text colour, faint.
            QPalette faint = divider->palette();
            // A plain HLine is drawn in the WindowText colour, so fading that role fades the line.
            QColor line = faint.color(QPalette::WindowText);
            line.setAlphaF(0.12);
            faint.setColor(QPalette::WindowText, line);
            divider->setPalette(faint);
            stack->addWidget(divider);
        }
    }
    setFixedWidth(360);
}

QWidget*& ShortcutsWindowController::instance() {
    static QWidget* window = nullptr;
    return window;
}

QWidget* ShortcutsWindowController::window() { return instance(); }

void ShortcutsWindowController::show() {
    QWidget*& window = instance();
    if (!window) {
        // Titled and closable only; closing hides it, so the next show brings back this window.
        window = new ShortcutsView;
        platform::makeTitledClosable(window);
        window->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->adjustSize();
        // The width is already fixed at 360; this also fixes the height that adjustSize() has just
        // worked out.
        window->setFixedSize(window->size());
        platform::centreOnScreen(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
