/*
 * Lets the user choose the deck's style and set the options that go with it. The flow runs in a
 * circle: a card, picker or recorder writes to DeckSettings, a change signal calls showState(),
 * and that puts the stored values back into the controls. The section below the cards belongs to
 * the current style and is replaced when the style or the set of displays changes. The display
 * list and the access state come from outside the settings, so they are cached in members and read
 * again when the screens change or the application becomes active.
 */
#include "settings/StyleTab.h"

#include "actions/DeckHotKeys.h"
#include "actions/MouseTrigger.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "settings/ShortcutRecorder.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace SettingsForm;

namespace {

// The list order is the card order, three to a row: fan, at index 3, opens the second row.
const QList<DeckStyle> allStyles = {DeckStyle::grid, DeckStyle::list, DeckStyle::rail,
                                    DeckStyle::fan, DeckStyle::orbit, DeckStyle::fullScreen};

// Shared by the size picker under Shortcuts and the one in the Orbit section, so both offer the
// same rows. Each row carries the enum value as an int, the form in which setCurrentValue() is
// later given it.
void fillOrbitSizes(MenuPicker* picker)
{
    picker->addChoice(QStringLiteral("Small"), int(OrbitSize::small));
    picker->addChoice(QStringLiteral("Medium"), int(OrbitSize::medium));
    picker->addChoice(QStringLiteral("Large"), int(OrbitSize::large));
}

}  // namespace

StyleCard::StyleCard(DeckStyle style, QWidget* parent) : QAbstractButton(parent), style_(style)
{
    setCheckable(true);
    setText(title(style));
    setAccessibleName(title(style));
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(80);
}

QString StyleCard::symbol(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid: return QStringLiteral("square.grid.3x3");
    case DeckStyle::list: return QStringLiteral("list.bullet.rectangle");
    case DeckStyle::rail: return QStringLiteral("sidebar.left");
    case DeckStyle::fan: return QStringLiteral("rectangle.stack");
    case DeckStyle::orbit: return QStringLiteral("circle.dashed");
    case DeckStyle::fullScreen: return QStringLiteral("rectangle.inset.filled");
    }
    return QString();
}

QString StyleCard::title(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid: return QStringLiteral("Grid");
    case DeckStyle::list: return QStringLiteral("List");
    case DeckStyle::rail: return QStringLiteral("Rail");
    case DeckStyle::fan: return QStringLiteral("Fan");
    case DeckStyle::orbit: return QStringLiteral("Orbit");
    case DeckStyle::fullScreen: return QStringLiteral("Full Screen");
    }
    return QString();
}

// Selection outranks hovering: a selected card has 0.08 with or without the pointer. An available
// card goes from 0.04 to 0.07 under the pointer; an unavailable one stays at 0.04.
double StyleCard::fillOpacity(bool selected, bool hovering, bool available)
{
    if (selected)
        return 0.08;
    return hovering && available ? 0.07 : 0.04;
}

double StyleCard::borderOpacity(bool hovering, bool available)
{
    return hovering && available ? 0.2 : 0.1;
}

// setChecked() does not emit clicked, so showing a state here does not store or apply the style
// again.
void StyleCard::setState(bool selected, bool available)
{
    setChecked(selected);
    setEnabled(available);
    update();
}

void StyleCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void StyleCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void StyleCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool available = isEnabled();
    const bool selected = isChecked();
    // The painter's opacity multiplies the alphas below, so the fill of an unselected, unavailable
    // card ends at 0.04 × 0.4 = 0.016.
    p.setOpacity(available ? 1.0 : 0.4);
    QColor primary = palette().color(QPalette::WindowText);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    // One in from the edge leaves room for the 2-wide selection line, which is centred on the path
    // and reaches 1 to either side.
    shape.addRoundedRect(box.adjusted(1, 1, -1, -1), 10, 10);
    QColor fill = primary;
    fill.setAlphaF(fillOpacity(selected, hovering_, available));
    p.fillPath(shape, fill);
    if (selected) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    } else {
        QColor border = primary;
        border.setAlphaF(borderOpacity(hovering_, available));
        p.setPen(QPen(border, 1));
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Symbol 28 in a 34-high frame, 6 above the title (12, medium), centred as one stack.
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::Medium);
    const int titleHeight = QFontMetrics(titleFont).height();
    // With a title 15 high in a card of 80, the stack is 55 and starts at 12.5; the title then
    // starts at 52.5.
    const double stack = 34 + 6 + titleHeight;
    const double top = (height() - stack) / 2;
    PhosphorFont::ensureLoaded();
    QFont glyphs(PhosphorFont::family);
    glyphs.setPixelSize(28);
    p.setFont(glyphs);
    p.setPen(primary);
    p.drawText(QRectF(0, top, width(), 34), Qt::AlignCenter, SystemSymbols::glyph(symbol(style_)));
    p.setFont(titleFont);
    p.drawText(QRectF(0, top + 40, width(), titleHeight), Qt::AlignCenter, text());
}

// Keeps one mouse button from serving both actions. If summon holds 3 and orbit is set to 3,
// summon goes to 0 first and orbit then takes 3, so they do not share the button even between the
// two writes. The value 0 means off, and both may hold it. The getters and setters come in as
// member pointers, so one function works in both directions.
void StyleTab::exclusive(int value, ButtonSetting own, ButtonSetting other)
{
    DeckSettings& settings = DeckSettings::shared();
    if (value != 0 && (settings.*other.get)() == value)
        (settings.*other.set)(0);
    (settings.*own.set)(value);
}

// Builds the rows that do not depend on the chosen style; the others come from
// rebuildStyleSection(). showState() has to come last, since it uses the widgets made here as well
// as displays_ and trusted_.
StyleTab::StyleTab(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    form_ = new Form(this);
    outer->addWidget(form_);
    DeckSettings& settings = DeckSettings::shared();

    Section* cards = form_->addSection();
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 4, 0, 4);
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(10);
    for (int i = 0; i < allStyles.size(); ++i) {
        auto* card = new StyleCard(allStyles.at(i), grid);
        card->setObjectName(QStringLiteral("card") + StyleCard::title(allStyles.at(i)).remove(u' '));
        gridLayout->addWidget(card, i / 3, i % 3);
        cards_.append(card);
        // Two steps: the choice is stored in the settings, and then the style on screen is
        // switched through the hook.
        connect(card, &StyleCard::clicked, this, [style = card->style()] {
            DeckSettings::shared().setDeckStyle(style);
            SettingsHooks::applyStyle(style);
        });
    }
    for (int c = 0; c < 3; ++c)
        gridLayout->setColumnStretch(c, 1);
    cards->addWidget(grid);

    shortcuts_ = form_->addSection(QStringLiteral("Shortcuts"));
    // The bindings of the two recorders cross over: each reads the other's shortcut as its sibling
    // and gets the other's name for the refusal text, so neither accepts a combination the other
    // holds.
    orbitRecorder_ = new ShortcutRecorder(
        {[] { return DeckSettings::shared().orbitShortcut(); },
         [](const std::optional<KeyCombo>& combo) { DeckSettings::shared().setOrbitShortcut(combo); },
         [] { return DeckSettings::shared().fullScreenShortcut(); }},
        QStringLiteral("Full Screen"), DeckHotKeys::orbitId);
    orbitRecorder_->setObjectName(QStringLiteral("orbitShortcut"));
    shortcuts_->addRow(QStringLiteral("Orbit shortcut"), orbitRecorder_);
    orbitButton_ = mouseButtonPicker(true);
    shortcuts_->addRow(QStringLiteral("Orbit mouse button"), orbitButton_);
    orbitSize_ = new MenuPicker;
    orbitSize_->setObjectName(QStringLiteral("orbitSizeShortcuts"));
    fillOrbitSizes(orbitSize_);
    connect(orbitSize_, &MenuPicker::chosen, this,
            [](const QVariant& v) { DeckSettings::shared().setOrbitSize(OrbitSize(v.toInt())); });
    orbitSizeRow_ = shortcuts_->addRow(QStringLiteral("Orbit size"), orbitSize_);
    fullScreenRecorder_ = new ShortcutRecorder(
        {[] { return DeckSettings::shared().fullScreenShortcut(); },
         [](const std::optional<KeyCombo>& combo) { DeckSettings::shared().setFullScreenShortcut(combo); },
         [] { return DeckSettings::shared().orbitShortcut(); }},
        QStringLiteral("Orbit"), DeckHotKeys::fullScreenId);
    fullScreenRecorder_->setObjectName(QStringLiteral("fullScreenShortcut"));
    fullScreenRow_ = shortcuts_->addRow(QStringLiteral("Full Screen shortcut"), fullScreenRecorder_);
    summonButton_ = mouseButtonPicker(false);
    shortcuts_->addRow(QStringLiteral("Summon Deck mouse button"), summonButton_);
    trustNote_ = new QWidget;
    trustNote_->setObjectName(QStringLiteral("trustNote"));
    auto* note = new QVBoxLayout(trustNote_);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    // Shown only while window access is not granted, which never happens under X11.
    note->addWidget(captionLabel(QStringLiteral("Without Accessibility, the click also reaches the app under the pointer.")));
    auto* openAccess = new QPushButton(QStringLiteral("Open Accessibility Settings"));
    connect(openAccess, &QPushButton::clicked, this, [] { MouseTrigger::openAccessibilitySettings(); });
    note->addWidget(openAccess, 0, Qt::AlignLeft);
    shortcuts_->addWidget(trustNote_);

    // Each of these signals leads to the same full refresh, so the tab also follows a setting
    // changed elsewhere. Pointers in a braced list need one common type, so a signal with other
    // parameters has to be connected on its own.
    for (auto signal : {&DeckSettings::deckStyleChanged, &DeckSettings::railEdgeChanged,
                        &DeckSettings::railAutoHideChanged, &DeckSettings::railDisplayChanged,
                        &DeckSettings::fanCornerChanged, &DeckSettings::fanDisplayChanged,
                        &DeckSettings::orbitSizeChanged, &DeckSettings::orbitShortcutChanged,
                        &DeckSettings::fullScreenShortcutChanged, &DeckSettings::orbitMouseButtonChanged,
                        &DeckSettings::summonMouseButtonChanged})
        connect(&settings, signal, this, &StyleTab::showState);
    connect(qApp, &QGuiApplication::screenAdded, this, &StyleTab::refreshDisplays);
    connect(qApp, &QGuiApplication::screenRemoved, this, &StyleTab::refreshDisplays);
    // Access may be granted outside this application, so coming back to it is the moment to look
    // again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshTrust();
    });
    displays_ = SettingsHooks::displays();
    trusted_ = platform::service<platform::WindowSystem>().isAccessTrusted();
    showState();
}

void StyleTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Start-up registers the styles after the window may have been made.
    showState();
}

// Clearing the flag forces a rebuild even though the style is the same: the Display row and its
// choices depend on the list read here.
void StyleTab::refreshDisplays()
{
    displays_ = SettingsHooks::displays();
    styleSectionBuilt_ = false;
    showState();
}

void StyleTab::refreshTrust()
{
    trusted_ = platform::service<platform::WindowSystem>().isAccessTrusted();
    showState();
}

// Both pickers offer the same values and differ in which setting is their own. The setting pairs
// are local, so the handler captures copies; it runs after this method has returned.
MenuPicker* StyleTab::mouseButtonPicker(bool orbit)
{
    auto* picker = new MenuPicker;
    picker->setObjectName(orbit ? QStringLiteral("orbitMouseButton") : QStringLiteral("summonMouseButton"));
    picker->addChoice(QStringLiteral("Off"), 0);
    picker->addChoice(QStringLiteral("Middle button"), 2);
    picker->addChoice(QStringLiteral("Button 4"), 3);
    picker->addChoice(QStringLiteral("Button 5"), 4);
    const ButtonSetting orbitSetting{&DeckSettings::orbitMouseButton, &DeckSettings::setOrbitMouseButton};
    const ButtonSetting summonSetting{&DeckSettings::summonMouseButton, &DeckSettings::setSummonMouseButton};
    connect(picker, &MenuPicker::chosen, this, [orbit, orbitSetting, summonSetting](const QVariant& v) {
        if (orbit)
            exclusive(v.toInt(), orbitSetting, summonSetting);
        else
            exclusive(v.toInt(), summonSetting, orbitSetting);
    });
    return picker;
}

// Row 0 carries an invalid QVariant, which stands for no stored display; the display at position n
// of displays_ gets row n + 1.
MenuPicker* StyleTab::displayPicker(bool rail)
{
    auto* picker = new MenuPicker;
    picker->setObjectName(QStringLiteral("display"));
    picker->addChoice(QStringLiteral("Main display"), QVariant());
    for (const auto& [id, name] : std::as_const(displays_))
        picker->addChoice(name, id);
    const std::optional<QString> stored =
        rail ? DeckSettings::shared().railDisplay() : DeckSettings::shared().fanDisplay();
    // A stored display no screen has matches no row, and stays stored until a row is picked.
    int index = stored ? -1 : 0;
    // The search starts past Main display. With two displays and the second one stored, index ends
    // at 2; with an identity that is not listed it stays -1 and no row is selected.
    for (int i = 1; stored && i < picker->count(); ++i) {
        if (picker->itemData(i).toString() == *stored)
            index = i;
    }
    picker->setCurrentIndex(index);
    connect(picker, &MenuPicker::chosen, this, [rail](const QVariant& v) {
        // The invalid value turns back into nullopt, so picking Main display removes the stored
        // identity instead of storing an empty string.
        const std::optional<QString> id = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        if (rail)
            DeckSettings::shared().setRailDisplay(id);
        else
            DeckSettings::shared().setFanDisplay(id);
    });
    return picker;
}

// Runs on each showState(). While the style stays the same the widgets are kept, so a picker being
// used is not destroyed by the change it has just made.
void StyleTab::rebuildStyleSection()
{
    const DeckSettings& settings = DeckSettings::shared();
    const DeckStyle style = settings.deckStyle();
    if (styleSectionBuilt_ && style == shownStyle_) {
        // The same rows: only their values follow.
        for (MenuPicker* picker : styleSection_ ? styleSection_->findChildren<MenuPicker*>() : QList<MenuPicker*>()) {
            // The pickers are told apart by object name, so the names set further down must match
            // these. Names that the current section lacks are simply not met.
            const QString name = picker->objectName();
            if (name == QStringLiteral("edge"))
                picker->setCurrentValue(int(settings.railEdge()));
            else if (name == QStringLiteral("corner"))
                picker->setCurrentValue(int(settings.fanCorner()));
            else if (name == QStringLiteral("orbitSize"))
                picker->setCurrentValue(int(settings.orbitSize()));
        }
        if (styleSection_) {
            if (auto* hide = styleSection_->findChild<Switch*>(QStringLiteral("railAutoHide")))
                hide->setChecked(settings.railAutoHide());
        }
        return;
    }
    styleSectionBuilt_ = true;
    shownStyle_ = style;
    if (styleSection_) {
        // deleteLater() waits for the event loop, so the old section is hidden now to take its
        // rows off the screen at once. The pointer is cleared because grid, list and full screen
        // make no new section.
        styleSection_->hide();
        styleSection_->deleteLater();
        styleSection_ = nullptr;
    }
    // With a single display there is nothing to choose between, so the Display row appears from
    // two on.
    const bool pickDisplay = displays_.size() >= 2;
    switch (style) {
    case DeckStyle::rail: {
        styleSection_ = new Section(QStringLiteral("Rail"));
        auto* edge = new MenuPicker;
        edge->setObjectName(QStringLiteral("edge"));
        edge->addChoice(QStringLiteral("Left"), int(RailEdge::left));
        edge->addChoice(QStringLiteral("Right"), int(RailEdge::right));
        edge->addChoice(QStringLiteral("Top"), int(RailEdge::top));
        edge->addChoice(QStringLiteral("Bottom"), int(RailEdge::bottom));
        edge->setCurrentValue(int(settings.railEdge()));
        connect(edge, &MenuPicker::chosen, this,
                [](const QVariant& v) { DeckSettings::shared().setRailEdge(RailEdge(v.toInt())); });
        styleSection_->addRow(QStringLiteral("Edge"), edge);
        auto* hide = new Switch;
        hide->setObjectName(QStringLiteral("railAutoHide"));
        hide->setChecked(settings.railAutoHide());
        connect(hide, &Switch::clicked, this, [](bool on) { DeckSettings::shared().setRailAutoHide(on); });
        styleSection_->addRow(QStringLiteral("Hide until the pointer reaches the edge"), hide);
        if (pickDisplay)
            styleSection_->addRow(QStringLiteral("Display"), displayPicker(true));
        break;
    }
    case DeckStyle::fan: {
        styleSection_ = new Section(QStringLiteral("Fan"));
        auto* corner = new MenuPicker;
        corner->setObjectName(QStringLiteral("corner"));
        corner->addChoice(QStringLiteral("Bottom left"), int(FanCorner::bottomLeft));
        corner->addChoice(QStringLiteral("Bottom right"), int(FanCorner::bottomRight));
        corner->addChoice(QStringLiteral("Top left"), int(FanCorner::topLeft));
        corner->addChoice(QStringLiteral("Top right"), int(FanCorner::topRight));
        corner->setCurrentValue(int(settings.fanCorner()));
        connect(corner, &MenuPicker::chosen, this,
                [](const QVariant& v) { DeckSettings::shared().setFanCorner(FanCorner(v.toInt())); });
        styleSection_->addRow(QStringLiteral("Corner"), corner);
        if (pickDisplay)
            styleSection_->addRow(QStringLiteral("Display"), displayPicker(false));
        break;
    }
    case DeckStyle::orbit: {
        styleSection_ = new Section(QStringLiteral("Orbit"));
        auto* size = new MenuPicker;
        size->setObjectName(QStringLiteral("orbitSize"));
        fillOrbitSizes(size);
        size->setCurrentValue(int(settings.orbitSize()));
        connect(size, &MenuPicker::chosen, this,
                [](const QVariant& v) { DeckSettings::shared().setOrbitSize(OrbitSize(v.toInt())); });
        styleSection_->addRow(QStringLiteral("Size"), size);
        break;
    }
    case DeckStyle::grid:
    case DeckStyle::list:
    case DeckStyle::fullScreen:
        break;
    }
    // Index 1 lies between the cards, which were added first, and the Shortcuts section.
    if (styleSection_)
        form_->insertSection(1, styleSection_);
}

void StyleTab::showState()
{
    const DeckSettings& settings = DeckSettings::shared();
    const QList<DeckStyle> available = SettingsHooks::availableStyles();
    for (StyleCard* card : std::as_const(cards_))
        card->setState(card->style() == settings.deckStyle(), available.contains(card->style()));
    rebuildStyleSection();
    orbitRecorder_->refresh();
    fullScreenRecorder_->refresh();
    orbitButton_->setCurrentValue(settings.orbitMouseButton());
    summonButton_->setCurrentValue(settings.summonMouseButton());
    orbitSize_->setCurrentValue(int(settings.orbitSize()));
    // The row serves orbit opened from another style: with grid chosen and an orbit shortcut set,
    // it appears. With orbit as the style, its own section already has a size picker.
    orbitSizeRow_->setVisible(settings.deckStyle() != DeckStyle::orbit
                              && (settings.orbitShortcut().has_value() || settings.orbitMouseButton() != 0));
    const bool fullScreenShown = available.contains(DeckStyle::fullScreen);
    // Stopped before its row goes, so that a recorder nobody can see does not hold the keyboard
    // and leave the hot keys off.
    if (!fullScreenShown && fullScreenRecorder_->isRecording())
        fullScreenRecorder_->stop();
    fullScreenRow_->setVisible(fullScreenShown);
    trustNote_->setVisible(!trusted_);
}

// Lists the row and section texts from top to bottom. Visibility is asked relative to the tab, so
// the answer also holds while the window is not shown.
QStringList StyleTab::shownRows() const
{
    QList<std::pair<int, QString>> found;
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->isVisibleTo(this) || label->text().isEmpty())
            continue;
        if (label->objectName() == QStringLiteral("rowLabel") || label->parentWidget()->inherits("SettingsForm::Section"))
            found.append({label->mapTo(this, QPoint()).y(), label->text()});
    }
    // findChildren() follows the object tree, not the screen: a rebuilt style section is newer
    // than Shortcuts but sits above it. The sort is stable, so labels at the same height keep the
    // order they were found in.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& entry : std::as_const(found))
        out.append(entry.second);
    return out;
}
