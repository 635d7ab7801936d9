/*
 * Builds the tabbed settings window on demand and keeps its size matched to the tab on view. A
 * toolbar action leads to select(), which switches the stack and ends in refit(). refit() takes
 * the shown page's size hint, which ScreenCappedScroll limits to the screen for the Layout page. A
 * layout change inside the shown page comes back through eventFilter() and queues another refit().
 * Tab number, toolbar action and stack page share one index, so their orders must agree.
 */
#include "settings/SettingsWindowController.h"

#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "settings/AppearanceTab.h"
#include "settings/FeedbackForm.h"
#include "settings/GeneralTab.h"
#include "settings/LayoutTab.h"
#include "settings/StyleTab.h"
#include "platform/TitledWindows.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

// The smallest of the three heights wins and never falls below 0: cap 780, ideal 900 and proposal
// 600 give 600; without the proposal, 780.
QSizeF fitsScreenHeight(double maxHeight, const QSizeF& ideal, std::optional<double> proposedHeight)
{
    double height = std::min(maxHeight, ideal.height());
    if (proposedHeight && *proposedHeight < height)
        height = *proposedHeight;
    return {ideal.width(), std::max(0.0, height)};
}

double screenCappedHeight()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().height() - 120;
    return 780;
}

// QStackedWidget's own hint covers the largest page, which would keep a small tab in a tall
// window; it is used only while the stack is empty.
QSize TabStack::sizeHint() const
{
    if (QWidget* shown = currentWidget())
        return shown->sizeHint();
    return QStackedWidget::sizeHint();
}

std::optional<double>& ScreenCappedScroll::capOverride()
{
    static std::optional<double> cap;
    return cap;
}

// setWidget() makes the scroll area the owner of the content. Resizable content follows the
// viewport's width, so the horizontal bar can stay off.
ScreenCappedScroll::ScreenCappedScroll(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize ScreenCappedScroll::sizeHint() const
{
    QWidget* content = widget();
    if (!content)
        return {};
    const QSize ideal = content->sizeHint();
    const double cap = capOverride().value_or(screenCappedHeight());
    const QSizeF fitted = fitsScreenHeight(cap, ideal);
    // Capped content brings a vertical bar, which would otherwise take its width from the content.
    // With a cap of 780, a 500 × 900 page asks for 500 plus the bar's width, by 780.
    int width = ideal.width();
    if (fitted.height() < ideal.height())
        width += verticalScrollBar()->sizeHint().width();
    return {width, int(fitted.height())};
}

namespace {

struct TabInfo {
    const char* label;
    const char* symbol;
};

// The position in this table is the tab number: it must follow SettingsWindow::Tab and the order
// in which the constructor adds the pages.
constexpr TabInfo tabs[] = {
    {"General", "gearshape"},
    {"Style", "rectangle.3.group"},
    {"Appearance", "paintbrush"},
    {"Layout", "square.grid.3x3"},
    {"Feedback", "bubble.left.and.bubble.right"},
};

QIcon symbolIcon(const QString& symbol, const QPalette& palette)
{
    PhosphorFont::ensureLoaded();
    QIcon icon;
    // Two sizes, so that a high-density screen gets a 40-pixel picture instead of an enlarged
    // 20-pixel one; the glyph takes four fifths of each, 16 and 32 pixels.
    for (int side : {20, 40}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QFont font(PhosphorFont::family);
        font.setPixelSize(side * 4 / 5);
        p.setFont(font);
        p.setPen(palette.color(QPalette::WindowText));
        p.drawText(pixmap.rect(), Qt::AlignCenter, SystemSymbols::glyph(symbol));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent)
{
    // The kit's table gains the two tab symbols it has no entry for.
    SystemSymbols::extend({{QStringLiteral("gearshape"), QStringLiteral("gear")},
                           {QStringLiteral("paintbrush"), QStringLiteral("paint-brush")}});

    setWindowTitle(QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    layout->addWidget(toolBar_, 0, Qt::AlignHCenter);

    stack_ = new TabStack(this);
    stack_->addWidget(new GeneralTab);
    stack_->addWidget(new StyleTab);
    stack_->addWidget(new AppearanceTab);
    stack_->addWidget(new ScreenCappedScroll(new LayoutTab));
    stack_->addWidget(new FeedbackForm);
    layout->addWidget(stack_);

    for (int i = 0; i < int(std::size(tabs)); ++i) {
        const QString label = QString::fromUtf8(tabs[i].label);
        QAction* action = toolBar_->addAction(symbolIcon(QString::fromUtf8(tabs[i].symbol), palette()), label);
        action->setCheckable(true);
        action->setData(i);
        action->setObjectName(QStringLiteral("tab") + label);
        group_->addAction(action);
        // triggered comes from a user's click and not from setChecked(), so select() can check the
        // action without calling itself.
        connect(action, &QAction::triggered, this, [this, i] { select(i); });
    }
    // page() looks through the scroll area, so for Layout the filter sits on the content, the same
    // widget eventFilter() compares with.
    for (int i = 0; i < stack_->count(); ++i)
        page(i)->installEventFilter(this);
    select(generalTab);
}

// The refit is queued, so it measures after the page has handled this layout request; the event
// itself goes on to the page.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A tab that grows or shrinks while shown (pages added, a section swapped) refits the window.
    if (event->type() == QEvent::LayoutRequest && watched == page(stack_->currentIndex()))
        QMetaObject::invokeMethod(this, &SettingsWindow::refit, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::select(int tab)
{
    if (tab < 0 || tab >= stack_->count())
        return;
    group_->actions().at(tab)->setChecked(true);
    // Ignored takes the hidden pages' hints out of the stack layout's minimum size; otherwise the
    // largest page would still hold the window open.
    for (int i = 0; i < stack_->count(); ++i)
        stack_->widget(i)->setSizePolicy(i == tab ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         i == tab ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    stack_->setCurrentIndex(tab);
    setWindowTitle(group_->actions().at(tab)->text());
    refit();
}

void SettingsWindow::refit()
{
    const int tab = stack_->currentIndex();
    if (tab < 0)
        return;
    // The window takes the shown tab's size, not the largest tab's.
    const QSize pageSize = stack_->widget(tab)->sizeHint();
    const QSize bar = toolBar_->sizeHint();
    setFixedSize(std::max(pageSize.width(), bar.width()), bar.height() + pageSize.height());
    // The top edge stays where it is, as long as the bottom stays on the screen.
    if (isVisible()) {
        if (QScreen* shown = screen()) {
            const QRect available = shown->availableGeometry();
            // height() leaves out the title bar and borders, so their share is added before
            // comparing with the screen. If the window is taller than the screen, the top edge
            // stays in view and the bottom runs over.
            const int frameExtra = frameGeometry().height() - geometry().height();
            const int bottom = frameGeometry().top() + frameExtra + height();
            if (bottom > available.bottom())
                move(x(), std::max(available.top(), pos().y() - (bottom - available.bottom())));
        }
    }
}

int SettingsWindow::currentTab() const
{
    return stack_->currentIndex();
}

// A number outside the stack gives null, which the cast lets through.
QWidget* SettingsWindow::page(int tab) const
{
    QWidget* w = stack_->widget(tab);
    if (auto* scroll = qobject_cast<QScrollArea*>(w))
        return scroll->widget();
    return w;
}

SettingsWindow*& SettingsWindowController::instance()
{
    static SettingsWindow* window = nullptr;
    return window;
}

SettingsWindow* SettingsWindowController::window()
{
    return instance();
}

void SettingsWindowController::show()
{
    SettingsWindow*& window = instance();
    if (!window) {
        window = new SettingsWindow;
        // Titled and closable only: no resize, minimise or maximise; closing hides it.
        platform::makeTitledClosable(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Size first, then position: centring needs the final size.
        window->adjustSize();
        platform::centreOnScreen(window);
    }
    window->show();
    window->raise();
    // Qt's X11 side asks the window manager with the last user event's time, so the request
    // is honoured as the user's own rather than refused as focus stealing.
    window->activateWindow();
    // The native handle is sure to exist only after show(), so this request comes last.
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
}
