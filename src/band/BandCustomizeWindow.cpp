/*
 * Builds the window where the user arranges the band, with DeckSettings as the one place its state
 * lives. The first opening creates a single view, which fills a scrolling column from the stored
 * band, its capacity and the options of certain modules. Button and field handlers write to the
 * settings and leave the rows alone; a change of the band list, the columns or the tile metrics
 * signals back, and the whole column is built anew. The unit arithmetic and much of the wording
 * come from the free functions at the top.
 */
#include "band/BandCustomizeWindow.h"

#include "band/BandLayout.h"
#include "band/BandSymbols.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "model/DeckSettings.h"
#include "platform/TitledWindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace BandCustomize {

const QStringList& commonZones()
{
    static const QStringList zones{
        "Pacific/Honolulu", "America/Anchorage", "America/Los_Angeles", "America/Denver",
        "America/Chicago", "America/New_York", "America/Sao_Paulo", "UTC",
        "Europe/London", "Europe/Paris", "Europe/Berlin", "Europe/Athens",
        "Africa/Johannesburg", "Asia/Dubai", "Asia/Kolkata", "Asia/Bangkok",
        "Asia/Singapore", "Asia/Shanghai", "Asia/Tokyo", "Australia/Sydney",
        "Pacific/Auckland"};
    return zones;
}

QString zoneLabel(const QString& zone)
{
    // Section -1 is the last part however many there are: "America/Argentina/Buenos_Aires" gives
    // "Buenos Aires", and "UTC", with no slash, comes back whole.
    return zone.section(QLatin1Char('/'), -1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

int over(const QList<BandModule>& band, BandModule module, int capacity)
{
    // Positive is the shortfall, zero an exact fit, negative the room to spare. With 10 of 12
    // units used, a module 4 wide gives 2 and one 2 wide gives 0.
    return BandLayout::usedUnits(band) + BandModules::units(module) - capacity;
}

QString addHelp(BandModule module, int over)
{
    const QString title = BandModules::title(module);
    // Zero still fits, so only a positive shortfall gets the "full" text, which says "1 unit" but
    // "2 units".
    if (over <= 0)
        return QStringLiteral("Add %1 to the band").arg(title);
    return QStringLiteral("The band is full — remove %1 unit%2 of controls to fit %3.")
        .arg(over)
        .arg(over == 1 ? QString() : QStringLiteral("s"), title);
}

QList<BandModule> available(const QList<BandModule>& band)
{
    QList<BandModule> rest;
    for (BandModule module : BandModules::allCases()) {
        if (!band.contains(module))
            rest.append(module);
    }
    return rest;
}

int capacity()
{
    const DeckSettings& s = DeckSettings::shared();
    const int columns = s.gridColumns();
    // Gaps lie only between columns, hence one fewer than the columns: 4 columns of side 100 with
    // gaps of 10 make 430, which unitCount turns into units.
    return BandLayout::unitCount(columns * s.tileSide() + (columns - 1) * s.tileGap());
}

}  // namespace BandCustomize

namespace {

QLabel* secondary(const QString& text, bool caption = false)
{
    auto* label = new QLabel(text);
    // A palette role instead of a fixed colour lets the dimmed text follow the theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    if (caption) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
    }
    return label;
}

QLabel* symbolLabel(const QString& symbol)
{
    // The icon font has to be registered before a QFont asks for its family, or Qt would
    // substitute another font and the glyph would not show as intended.
    PhosphorFont::ensureLoaded();
    auto* label = new QLabel(SystemSymbols::glyph(symbol));
    QFont font(PhosphorFont::family);
    font.setPixelSize(14);
    label->setFont(font);
    // A fixed width keeps the module titles aligned in one column, whatever the width of each
    // glyph.
    label->setFixedWidth(18);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QToolButton* symbolButton(const QString& symbol, const QString& name)
{
    PhosphorFont::ensureLoaded();
    auto* button = new QToolButton;
    // The object name carries the action and the module's raw value, such as "up:" plus that
    // value, so a single button can be found among the rows.
    button->setObjectName(name);
    button->setAutoRaise(true);
    QFont font(PhosphorFont::family);
    font.setPixelSize(14);
    button->setFont(font);
    button->setText(SystemSymbols::glyph(symbol));
    button->setAccessibleName(symbol);
    return button;
}

}  // namespace

BandCustomizeView::BandCustomizeView(QWidget* parent) : QWidget(parent)
{
    BandSymbols::ensure();
    setFixedSize(width, height);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea;
    // Lets the scroll area resize the body as rebuilds add or remove rows; otherwise the body
    // would keep its old size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    body_ = new QWidget;
    sections_ = new QVBoxLayout(body_);
    sections_->setContentsMargins(20, 16, 20, 16);
    sections_->setSpacing(6);
    scroll->setWidget(body_);

    DeckSettings& settings = DeckSettings::shared();
    connect(&settings, &DeckSettings::bandModulesChanged, this, &BandCustomizeView::rebuild);
    // Columns and tile metrics determine the capacity, so a change in either can alter the total,
    // its colour and which modules can still be added.
    connect(&settings, &DeckSettings::gridColumnsChanged, this, &BandCustomizeView::rebuild);
    connect(&settings, &DeckSettings::metricsChanged, this, &BandCustomizeView::rebuild);
    rebuild();
}

void BandCustomizeView::writeBand(const QList<BandModule>& band)
{
    // Touches no widget itself: the rows follow through bandModulesChanged, so edits made here and
    // changes made elsewhere take the same path.
    DeckSettings::shared().setBandModules(band);
}

void BandCustomizeView::addSectionHeader(const QString& text)
{
    auto* header = new QLabel(text);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    header->setContentsMargins(0, 10, 0, 2);
    sections_->addWidget(header);
}

QWidget* BandCustomizeView::moduleRow(BandModule module)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(symbolLabel(BandModules::symbol(module)));
    h->addWidget(new QLabel(BandModules::title(module)));
    h->addWidget(secondary(QStringLiteral("%1u").arg(BandModules::units(module)), true));
    // The stretch comes last so that whatever a caller adds to the row afterwards lands at its
    // right edge.
    h->addStretch(1);
    return row;
}

void BandCustomizeView::rebuild()
{
    // Emptied and filled again: the view holds no state of its own.
    while (QLayoutItem* item = sections_->takeAt(0)) {
        // Deletion is deferred because a click on one of these buttons can lead here through the
        // settings' signal, while that button is still emitting. The closing stretch has no
        // widget, so only its layout item is deleted.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const DeckSettings& settings = DeckSettings::shared();
    const QList<BandModule> band = settings.bandModules();
    const int capacity = BandCustomize::capacity();
    const int used = BandLayout::usedUnits(band);

    auto* capacityRow = new QWidget;
    auto* ch = new QHBoxLayout(capacityRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(new QLabel(QStringLiteral("Capacity")));
    ch->addStretch(1);
    auto* value = new QLabel(QStringLiteral("%1 of %2 units").arg(used).arg(capacity));
    value->setObjectName(QStringLiteral("capacity"));
    // The stored band can outgrow the page, for instance when the columns are reduced. Nothing is
    // dropped from it then; the total, say "14 of 12 units", just turns red.
    if (used > capacity) {
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 59, 48));
        value->setPalette(palette);
    } else {
        value->setForegroundRole(QPalette::PlaceholderText);
    }
    ch->addWidget(value);
    sections_->addWidget(capacityRow);

    addSectionHeader(QStringLiteral("On the Band"));
    if (band.isEmpty())
        sections_->addWidget(secondary(QStringLiteral("Nothing yet — add controls below.")));
    for (qsizetype i = 0; i < band.size(); ++i) {
        const BandModule module = band[i];
        const QString raw = BandModules::rawValue(module);
        QWidget* row = moduleRow(module);
        // The cast relies on moduleRow giving its row a QHBoxLayout; a different layout there
        // needs a change here and in the available rows below.
        auto* h = static_cast<QHBoxLayout*>(row->layout());
        QToolButton* up = symbolButton(QStringLiteral("chevron.up"), QStringLiteral("up:") + raw);
        QToolButton* down = symbolButton(QStringLiteral("chevron.down"), QStringLiteral("down:") + raw);
        QToolButton* remove = symbolButton(QStringLiteral("minus.circle"), QStringLiteral("remove:") + raw);
        // The first row cannot move up nor the last one down, so a lone module has both arrows
        // disabled.
        up->setEnabled(i > 0);
        down->setEnabled(i + 1 < band.size());
        QPalette red = remove->palette();
        red.setColor(QPalette::ButtonText, QColor(255, 59, 48));
        remove->setPalette(red);
        // Each reads the stored list afresh and writes it back once.
        connect(up, &QToolButton::clicked, this, [this, module] {
            QList<BandModule> list = DeckSettings::shared().bandModules();
            const qsizetype at = list.indexOf(module);
            // Index 0 is already first and -1 means the module has left the list; neither has a
            // neighbour to swap with, so nothing is written.
            if (at > 0) {
                list.swapItemsAt(at, at - 1);
                writeBand(list);
            }
        });
        connect(down, &QToolButton::clicked, this, [this, module] {
            QList<BandModule> list = DeckSettings::shared().bandModules();
            const qsizetype at = list.indexOf(module);
            // A missing module gives -1, which would pass the upper bound alone, so both ends are
            // checked.
            if (at >= 0 && at + 1 < list.size()) {
                list.swapItemsAt(at, at + 1);
                writeBand(list);
            }
        });
        connect(remove, &QToolButton::clicked, this, [this, module] {
            QList<BandModule> list = DeckSettings::shared().bandModules();
            // removeOne reports whether it found the module, so a repeated click on a removed one
            // writes nothing.
            if (list.removeOne(module))
                writeBand(list);
        });
        h->addWidget(up);
        h->addWidget(down);
        h->addWidget(remove);
        sections_->addWidget(row);
    }

    addSectionHeader(QStringLiteral("Available"));
    const QList<BandModule> rest = BandCustomize::available(band);
    if (rest.isEmpty())
        sections_->addWidget(secondary(QStringLiteral("Everything's on the band.")));
    for (BandModule module : rest) {
        // One number drives the hint, the button's state and its tooltip. A shortfall of 2 shows
        // "free up 2u" with Add disabled; 0 or less hides the hint and enables Add.
        const int over = BandCustomize::over(band, module, capacity);
        QWidget* row = moduleRow(module);
        auto* h = static_cast<QHBoxLayout*>(row->layout());
        if (over >= 1) {
            QLabel* free = secondary(QStringLiteral("free up %1u").arg(over), true);
            free->setObjectName(QStringLiteral("free:") + BandModules::rawValue(module));
            h->addWidget(free);
        }
        auto* add = new QPushButton(QStringLiteral("Add"));
        add->setObjectName(QStringLiteral("add:") + BandModules::rawValue(module));
        add->setEnabled(over <= 0);
        add->setToolTip(BandCustomize::addHelp(module, over));
        connect(add, &QPushButton::clicked, this, [this, module] {
            QList<BandModule> list = DeckSettings::shared().bandModules();
            // Keeps each module on the band at most once, which the handlers above depend on as
            // they find a row by its module. New ones go to the end.
            if (!list.contains(module)) {
                list.append(module);
                writeBand(list);
            }
        });
        h->addWidget(add);
        sections_->addWidget(row);
    }

    // The options appear only while their module is on the band. Removing the module here writes
    // just the list, so zone and label are read back from the settings if it returns.
    if (band.contains(BandModule::worldClock)) {
        addSectionHeader(QStringLiteral("World Clock"));
        auto* zoneRow = new QWidget;
        auto* zh = new QHBoxLayout(zoneRow);
        zh->setContentsMargins(0, 0, 0, 0);
        zh->addWidget(new QLabel(QStringLiteral("Time zone")));
        zh->addStretch(1);
        auto* zones = new QComboBox;
        zones->setObjectName(QStringLiteral("timeZone"));
        const QString stored = settings.worldClockTimeZone();
        // A stored zone off the list stays, as an extra first entry, until another is picked.
        if (!BandCustomize::commonZones().contains(stored))
            zones->addItem(stored.isEmpty() ? QString() : BandCustomize::zoneLabel(stored), stored);
        for (const QString& zone : BandCustomize::commonZones())
            zones->addItem(BandCustomize::zoneLabel(zone), zone);
        // Looks the zone up by its identifier, held as item data, not by the shortened label. The
        // extra entry above guarantees a match for a zone off the list.
        zones->setCurrentIndex(zones->findData(stored));
        // activated fires only on the user's choice, so filling the list and setting the index
        // store nothing.
        connect(zones, &QComboBox::activated, this, [zones](int index) {
            DeckSettings::shared().setWorldClockTimeZone(zones->itemData(index).toString());
        });
        zh->addWidget(zones);
        sections_->addWidget(zoneRow);
        auto* label = new QLineEdit(settings.worldClockLabel());
        label->setObjectName(QStringLiteral("worldClockLabel"));
        label->setPlaceholderText(QStringLiteral("Label (optional)"));
        // textEdited reports typing but not setText. Label changes are not among the signals
        // connected to rebuild, so the field is not replaced for a label edit.
        connect(label, &QLineEdit::textEdited, this,
                [](const QString& text) { DeckSettings::shared().setWorldClockLabel(text); });
        sections_->addWidget(label);
    }

    if (band.contains(BandModule::countdown)) {
        addSectionHeader(QStringLiteral("Countdown"));
        auto* dateRow = new QWidget;
        auto* dh = new QHBoxLayout(dateRow);
        dh->setContentsMargins(0, 0, 0, 0);
        dh->addWidget(new QLabel(QStringLiteral("Target date")));
        dh->addStretch(1);
        auto* date = new QDateEdit;
        date->setObjectName(QStringLiteral("targetDate"));
        date->setCalendarPopup(true);
        const double stored = settings.countdownDate();
        // The setting holds seconds since the epoch and Qt wants milliseconds, hence the factor
        // 1000. Zero or less means no date is set.
        const QDateTime shown = stored > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(stored * 1000))
                                           : QDateTime::currentDateTime();
        // Must come before the connect below: userDateChanged also fires when code sets the date,
        // and would store today as the target.
        date->setDate(shown.date());
        // Only the user's pick writes: showing today for "no date" stores nothing.
        connect(date, &QDateEdit::userDateChanged, this, [](const QDate& picked) {
            const double current = DeckSettings::shared().countdownDate();
            const QDateTime base = current > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(current * 1000))
                                               : QDateTime::currentDateTime();
            // The editor picks only a day, so the time of day comes from the stored target: one
            // set for 15:30 stays at 15:30 on the new day. Without a target it takes the present
            // time.
            const QDateTime target(picked, base.time());
            DeckSettings::shared().setCountdownDate(double(target.toMSecsSinceEpoch()) / 1000);
        });
        dh->addWidget(date);
        sections_->addWidget(dateRow);
        auto* label = new QLineEdit(settings.countdownLabel());
        label->setObjectName(QStringLiteral("countdownLabel"));
        label->setPlaceholderText(QStringLiteral("Label"));
        connect(label, &QLineEdit::textEdited, this,
                [](const QString& text) { DeckSettings::shared().setCountdownLabel(text); });
        sections_->addWidget(label);
    }
    // Takes up the spare height so that a short list stays at the top instead of spreading over
    // the window.
    sections_->addStretch(1);
}

namespace BandCustomizeWindowController {
namespace {
// Returns a reference to the pointer itself, so show can fill it in and window sees the same one.
QWidget*& holder()
{
    static QWidget* window = nullptr;
    return window;
}
}  // namespace

void show()
{
    QWidget*& window = holder();
    if (!window) {
        // Kept for the run: closing only hides it.
        window = new BandCustomizeView;
        platform::makeTitledClosable(window);
        window->setWindowTitle(QStringLiteral("Customize Band"));
        // The static pointer outlives a close, so deleting the view then would leave it dangling
        // for the next show.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        platform::centreOnScreen(window);
    }
    window->show();
    // show alone does nothing for a window already open behind others; raising and activating
    // bring it forward.
    window->raise();
    window->activateWindow();
}

QWidget* window()
{
    return holder();
}

}  // namespace BandCustomizeWindowController
