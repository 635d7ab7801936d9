/*
 * Builds the context menu of the pop-up surfaces and carries out what is picked in it. Each call
 * of build() makes a new menu whose check mark and enabled states are taken at that moment. A
 * picked style goes through choose(), and "Settings…" runs the one callback that setOpenSettings()
 * keeps for the whole process.
 */
#include "styles/StyleSurfaceMenu.h"

#include "deck/EditModeState.h"
#include "model/DeckSettings.h"
#include "styles/StyleCoordinator.h"

#include <QActionGroup>
#include <QMenu>

namespace StyleSurfaceMenu {
namespace {

std::function<void()>& settingsOpener()
{
    // Created on first use and returned by reference, so the setter and the menu work on the same
    // callback.
    static std::function<void()> open;
    return open;
}

}  // namespace

QString label(DeckStyle style)
{
    switch (style) {
    case DeckStyle::grid:
        return QStringLiteral("Grid");
    case DeckStyle::list:
        return QStringLiteral("List");
    case DeckStyle::rail:
        return QStringLiteral("Rail");
    case DeckStyle::fan:
        return QStringLiteral("Fan");
    case DeckStyle::orbit:
        return QStringLiteral("Orbit");
    case DeckStyle::fullScreen:
        return QStringLiteral("Full Screen");
    }
    return {};
}

// The order comes from allCases(), not from the argument, so fan before grid still gives grid,
// fan, and a duplicate appears once.
QList<DeckStyle> offered(const QList<DeckStyle>& available)
{
    QList<DeckStyle> styles;
    for (DeckStyle style : DeckStyles::allCases()) {
        if (available.contains(style))
            styles.append(style);
    }
    return styles;
}

void setOpenSettings(std::function<void()> open)
{
    settingsOpener() = std::move(open);
}

void choose(DeckStyle style, StyleCoordinator& coordinator)
{
    DeckSettings::shared().setDeckStyle(style);
    coordinator.apply(style);
}

QMenu* build(QWidget* parent, StyleCoordinator* coordinator)
{
    // The style actions keep this reference, so the coordinator has to outlive the menu.
    StyleCoordinator& target = coordinator ? *coordinator : StyleCoordinator::shared();
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);

    menu->addAction(QStringLiteral("Edit Layout"), menu, [] { EditModeState::shared().setIsEditing(true); });

    QMenu* styles = menu->addMenu(QStringLiteral("Style"));
    auto* group = new QActionGroup(styles);
    group->setExclusive(true);
    for (DeckStyle style : offered(target.availableStyles())) {
        QAction* action = styles->addAction(label(style));
        action->setCheckable(true);
        // While a surface style waits for layout editing to end, active() is grid, so Grid carries
        // the check mark.
        action->setChecked(style == target.active());
        action->setData(int(style));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [style, &target] { choose(style, target); });
    }

    menu->addSeparator();
    QAction* settings = menu->addAction(QStringLiteral("Settings…"));
    // Decided once per menu; the handler tests the callback again because it can be replaced while
    // the menu is open.
    settings->setEnabled(bool(settingsOpener()));
    QObject::connect(settings, &QAction::triggered, menu, [] {
        if (settingsOpener())
            settingsOpener()();
    });
    return menu;
}

}  // namespace StyleSurfaceMenu
