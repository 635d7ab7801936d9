/*
 * Builds a settings page whose controls mirror DeckSettings. A user's choice goes out through
 * DeckSettings, DeckCommands or SettingsHooks, and the settings' change signals lead back to
 * showState, which refills the controls from the stored values. The page therefore has nothing of
 * its own to save, and a change made elsewhere shows up here too. The one value it keeps is the
 * access trust, which refreshTrust reads before it calls showState.
 */
#include "settings/AppearanceTab.h"

#include "actions/MouseTrigger.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "sync/DeckCommands.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace SettingsForm;

namespace {
// The slider moves in whole steps while the setting is a fraction: step 250 is stored as 0.25, and
// a stored 0.8 is shown at step 800.
constexpr int sliderSteps = 1000;
}

// Walks the presets in the same order the constructor uses for the labels, so the index found is
// also the segment's position. Columns and rows must both match: a stored 4 × 3 does not match a
// preset of 3 × 4. A grid outside the presets shows the first segment, but the stored grid is left
// as it is.
int gridIndex(int columns, int rows)
{
    const auto& presets = DeckCommands::gridPresets();
    for (int i = 0; i < presets.size(); ++i) {
        if (presets.at(i).first == columns && presets.at(i).second == rows)
            return i;
    }
    return 0;
}

// The controls are made first, then connected, and filled last through refreshTrust, because
// showState touches all the member widgets and they must exist by then. The connections take
// `this` as their context, so Qt drops them when the tab goes away.
AppearanceTab::AppearanceTab(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    outer->addWidget(form);
    DeckSettings& settings = DeckSettings::shared();

    Section* deck = form->addSection(QStringLiteral("Deck"));
    QStringList gridItems;
    for (const auto& [columns, rows] : DeckCommands::gridPresets())
        gridItems.append(QString::number(columns) + QStringLiteral(" \u00D7 ") + QString::number(rows));
    grid_ = new SegmentedPicker(gridItems);
    grid_->setObjectName(QStringLiteral("grid"));
    deck->addRow(QStringLiteral("Grid"), grid_);
    // The position of a label is cast straight to TileSizeOption further down, and showState casts
    // back, so the labels must keep the order of that enum's values.
    tileSize_ = new SegmentedPicker({QStringLiteral("Regular"), QStringLiteral("Large")});
    tileSize_->setObjectName(QStringLiteral("tileSize"));
    deck->addRow(QStringLiteral("Tile size"), tileSize_);
    opacity_ = new QSlider(Qt::Horizontal);
    opacity_->setObjectName(QStringLiteral("backgroundOpacity"));
    opacity_->setRange(0, sliderSteps);
    opacity_->setFixedWidth(200);
    deck->addRow(QStringLiteral("Background opacity"), opacity_);
    chameleon_ = new Switch;
    chameleon_->setObjectName(QStringLiteral("chameleonGlass"));
    deck->addRow(QStringLiteral("Chameleon glass"), chameleon_);
    deck->setFooter(QStringLiteral("Chameleon glass tints the deck to match your wallpaper."));

    Section* badges = form->addSection(QStringLiteral("Badges"));
    badges_ = new Switch;
    badges_->setObjectName(QStringLiteral("showUnreadBadges"));
    badges->addRow(QStringLiteral("Show unread badges"), badges_);
    badgesNote_ = new QWidget;
    badgesNote_->setObjectName(QStringLiteral("badgesNote"));
    auto* noteStack = new QVBoxLayout(badgesNote_);
    noteStack->setContentsMargins(0, 0, 0, 0);
    noteStack->setSpacing(6);
    // Shown only while window access is not granted, which never happens under X11.
    noteStack->addWidget(captionLabel(QStringLiteral("Needs Accessibility, which Pallavoro also uses for window snapping.")));
    auto* openAccess = new QPushButton(QStringLiteral("Open Accessibility Settings"));
    noteStack->addWidget(openAccess, 0, Qt::AlignLeft);
    badges->addWidget(badgesNote_);

    Section* motion = form->addSection(QStringLiteral("Motion"));
    deal_ = new Switch;
    deal_->setObjectName(QStringLiteral("dealAnimation"));
    motion->addRow(QStringLiteral("Deal tiles on arrival"), deal_);
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    preview->setObjectName(QStringLiteral("preview"));
    motion->addRow(QStringLiteral("See it now"), preview);
    // As with the tile size, the position is the PageTransitionOption value; moving a label here
    // would store a different transition.
    transition_ = new SegmentedPicker({QStringLiteral("Ripple"), QStringLiteral("Depth"), QStringLiteral("Crossfade")});
    transition_->setObjectName(QStringLiteral("pageTransition"));
    motion->addRow(QStringLiteral("Page change"), transition_);
    motion->setFooter(QStringLiteral("Tiles deal onto the deck at launch, and when you summon it after 20 minutes away. "
                                     "Summons in between stay instant, and it's skipped when Reduce Motion is on."));

    Section* band = form->addSection(QStringLiteral("Accessory band"));
    band_ = new Switch;
    band_->setObjectName(QStringLiteral("showBand"));
    band->addRow(QStringLiteral("Show band"), band_);
    auto* customize = new QPushButton(QStringLiteral("Customize…"));
    customize->setObjectName(QStringLiteral("customizeBand"));
    band->addRow(QStringLiteral("Controls"), customize);

    Section* compact = form->addSection(QStringLiteral("Compact mode"));
    compact_ = new Switch;
    compact_->setObjectName(QStringLiteral("isCompact"));
    compact->addRow(QStringLiteral("Use compact mode"), compact_);
    chipStyle_ = new MenuPicker;
    chipStyle_->setObjectName(QStringLiteral("chipStyle"));
    // Each choice carries its enum value, so unlike the segments these entries can be reordered
    // without changing what is stored.
    chipStyle_->addChoice(QStringLiteral("Light"), int(ChipStyleOption::light));
    chipStyle_->addChoice(QStringLiteral("Dark"), int(ChipStyleOption::dark));
    chipStyle_->addChoice(QStringLiteral("Tinted"), int(ChipStyleOption::tinted));
    chipStyle_->addChoice(QStringLiteral("Clear"), int(ChipStyleOption::clear));
    compact->addRow(QStringLiteral("Chip style"), chipStyle_);
    compact->setFooter(QStringLiteral("Compact mode folds the deck into a small chip that opens when you hover over it."));

    // The index is looked up in the preset list that also gave the labels. The showState
    // afterwards puts the picker back on the stored grid even when no change signal came from
    // setGrid.
    connect(grid_, &SegmentedPicker::chosen, this, [this](int index) {
        const auto& preset = DeckCommands::gridPresets().at(index);
        DeckCommands::setGrid(preset.first, preset.second);
        showState();
    });
    connect(tileSize_, &SegmentedPicker::chosen, this,
            [](int index) { DeckCommands::setTileSize(TileSizeOption(index)); });
    // valueChanged also fires when code moves the slider, not just the user, which is why
    // showState blocks the slider's signals while it sets the value.
    connect(opacity_, &QSlider::valueChanged, this, [](int value) {
        DeckSettings::shared().setBackgroundOpacity(double(value) / sliderSteps);
    });
    connect(chameleon_, &Switch::clicked, this, [](bool on) {
        DeckSettings::shared().setChameleonGlass(on);
        // Called only for a click on this switch. When the setting changes elsewhere, the signal
        // merely refreshes the switch and this hook is not run from here.
        SettingsHooks::setChameleon(on);
    });
    connect(badges_, &Switch::clicked, this, [](bool on) { DeckSettings::shared().setShowUnreadBadges(on); });
    connect(openAccess, &QPushButton::clicked, this, [] { MouseTrigger::openAccessibilitySettings(); });
    connect(deal_, &Switch::clicked, this, [](bool on) { DeckSettings::shared().setDealAnimation(on); });
    connect(preview, &QPushButton::clicked, this, [] { SettingsHooks::previewDeal(); });
    connect(transition_, &SegmentedPicker::chosen, this,
            [](int index) { DeckSettings::shared().setPageTransition(PageTransitionOption(index)); });
    connect(band_, &Switch::clicked, this, [](bool on) { DeckCommands::setShowBand(on); });
    connect(customize, &QPushButton::clicked, this, [] { SettingsHooks::customizeBand(); });
    connect(compact_, &Switch::clicked, this, [](bool on) { DeckCommands::setCompact(on); });
    connect(chipStyle_, &MenuPicker::chosen, this,
            [](const QVariant& value) { DeckSettings::shared().setChipStyle(ChipStyleOption(value.toInt())); });

    // The element type of this list is deduced, so the signals in it must all have the same type.
    // A new control filled by showState needs its setting's signal here, or a change made
    // elsewhere stays unseen until the next refresh.
    for (auto signal : {&DeckSettings::gridColumnsChanged, &DeckSettings::gridRowsChanged,
                        &DeckSettings::tileSizeChanged, &DeckSettings::backgroundOpacityChanged,
                        &DeckSettings::chameleonGlassChanged, &DeckSettings::showUnreadBadgesChanged,
                        &DeckSettings::dealAnimationChanged, &DeckSettings::pageTransitionChanged,
                        &DeckSettings::showBandChanged, &DeckSettings::isCompactChanged,
                        &DeckSettings::chipStyleChanged})
        connect(&settings, signal, this, &AppearanceTab::showState);
    // Access can be granted or withdrawn outside the application, so it is read again on return,
    // and the badges note follows without a restart.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshTrust();
    });
    refreshTrust();
}

void AppearanceTab::refreshTrust()
{
    trusted_ = platform::service<platform::WindowSystem>().isAccessTrusted();
    showState();
}

void AppearanceTab::showState()
{
    const DeckSettings& settings = DeckSettings::shared();
    grid_->setCurrent(gridIndex(settings.gridColumns(), settings.gridRows()));
    tileSize_->setCurrent(int(settings.tileSize()));
    {
        // The blocker keeps the rounded step from being written back: a stored 0.3336 gives step
        // 334, and without it valueChanged would save 0.334 over the stored value.
        const QSignalBlocker quiet(opacity_);
        opacity_->setValue(qRound(settings.backgroundOpacity() * sliderSteps));
    }
    chameleon_->setChecked(settings.chameleonGlass());
    badges_->setChecked(settings.showUnreadBadges());
    // With badges switched off the note stays hidden even without access, because nothing on the
    // deck needs the access for badges then.
    badgesNote_->setVisible(settings.showUnreadBadges() && !trusted_);
    deal_->setChecked(settings.dealAnimation());
    transition_->setCurrent(int(settings.pageTransition()));
    band_->setChecked(settings.showBand());
    compact_->setChecked(settings.isCompact());
    // Selected by the value given to addChoice, not by position.
    chipStyle_->setCurrentValue(int(settings.chipStyle()));
}
