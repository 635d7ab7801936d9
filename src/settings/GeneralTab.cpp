/*
 * Builds a page of three sections of switches and buttons and keeps it in step with the settings
 * and the system. A user's change goes out as a command or a setting; what the page shows comes
 * back from DeckSettings and from two cached platform answers, the login status and the access
 * trust. refresh() reads those two anew and then calls showState(), which writes the controls from
 * them. setChecked() does not emit clicked, so showing a state never sends a command.
 */
#include "settings/GeneralTab.h"

#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "settings/ShortcutsWindowController.h"
#include "sync/DeckCommands.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsForm;

GeneralTab::GeneralTab(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    outer->addWidget(form);

    first_ = form->addSection();
    launch_ = new Switch;
    launch_->setObjectName(QStringLiteral("launchAtLogin"));
    first_->addRow(QStringLiteral("Launch at login"), launch_);
    dockIcon_ = new Switch;
    dockIcon_->setObjectName(QStringLiteral("showDockIcon"));
    first_->addRow(QStringLiteral("Show taskbar icon"), dockIcon_);
    clickSound_ = new Switch;
    clickSound_->setObjectName(QStringLiteral("clickSoundEnabled"));
    first_->addRow(QStringLiteral("Click sound"), clickSound_);

    Section* restore = form->addSection();
    auto* value = new QWidget;
    auto* valueLine = new QHBoxLayout(value);
    valueLine->setContentsMargins(0, 0, 0, 0);
    // The label and the button share one value cell; showState() shows one of them and hides the
    // other.
    restoreOn_ = secondaryLabel(QStringLiteral("On"), value);
    restoreOn_->setObjectName(QStringLiteral("restoreOn"));
    restoreTurnOn_ = new QPushButton(QStringLiteral("Turn On…"), value);
    restoreTurnOn_->setObjectName(QStringLiteral("restoreTurnOn"));
    valueLine->addWidget(restoreOn_);
    valueLine->addWidget(restoreTurnOn_);
    restore->addRow(QStringLiteral("Restore minimized apps"), value);
    restore->setFooter(QStringLiteral(
        "Clicking an app tile brings back its minimized windows, the way the taskbar does."));

    Section* third = form->addSection();
    auto* shortcuts = new QPushButton(QStringLiteral("Show…"));
    shortcuts->setObjectName(QStringLiteral("showShortcuts"));
    third->addRow(QStringLiteral("Keyboard shortcuts"), shortcuts);
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("resetPosition"));
    third->addRow(QStringLiteral("Deck position"), reset);

    connect(launch_, &Switch::clicked, this, [this](bool on) {
        DeckCommands::setLaunchAtLogin(on);
        // A failed toggle springs back to what the system now says.
        loginStatus_ = platform::service<platform::LoginItem>().status();
        // The click has already flipped the switch. If the status read is requiresApproval,
        // showState() turns it off again and shows the footer that asks for approval.
        showState();
    });
    connect(dockIcon_, &Switch::clicked, this, [](bool on) { DeckCommands::setShowDockIcon(on); });
    connect(clickSound_, &Switch::clicked, this, [](bool on) { DeckSettings::shared().setClickSoundEnabled(on); });
    // The trust is not read here, so the row changes from the button to "On" at the next
    // refresh(), such as the one on activation.
    connect(restoreTurnOn_, &QPushButton::clicked, this, [] { DeckCommands::enableWindowRestore(); });
    connect(shortcuts, &QPushButton::clicked, this, [] { ShortcutsWindowController::show(); });
    // The visible frame is asked for at the click, so a change of primary screen since the tab was
    // made counts.
    connect(reset, &QPushButton::clicked, this, [] { resetDeckPosition(mainVisibleFrame()); });

    DeckSettings& settings = DeckSettings::shared();
    connect(&settings, &DeckSettings::showDockIconChanged, this, &GeneralTab::showState);
    connect(&settings, &DeckSettings::clickSoundEnabledChanged, this, &GeneralTab::showState);
    // Approval and trust can change while another application is in front, so both are read on the
    // way back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    // loginStatus_ has no initial value, so this first read must come before anything calls
    // showState().
    refresh();
}

void GeneralTab::refresh()
{
    loginStatus_ = platform::service<platform::LoginItem>().status();
    accessibilityOn_ = platform::service<platform::WindowSystem>().isAccessTrusted();
    showState();
}

void GeneralTab::showState()
{
    // Uses the cached platform answers, so a settings signal redraws the page without asking the
    // platform again.
    const DeckSettings& settings = DeckSettings::shared();
    launch_->setChecked(loginStatus_ == platform::LoginItem::Status::enabled);
    dockIcon_->setChecked(settings.showDockIcon());
    clickSound_->setChecked(settings.clickSoundEnabled());
    // The empty text hides the footer, as Section::setFooter() shows it only when there is text.
    first_->setFooter(loginStatus_ == platform::LoginItem::Status::requiresApproval
                          ? QStringLiteral("Approve Pallavoro in Settings, under startup applications.")
                          : QString());
    restoreOn_->setVisible(accessibilityOn_);
    restoreTurnOn_->setVisible(!accessibilityOn_);
}
