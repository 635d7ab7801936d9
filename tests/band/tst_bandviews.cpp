/*
 * Tests the band from its unit arithmetic up to the window that edits it. Pure functions run
 * against tables of input and expected output; views are drawn into an image whose pixels are
 * probed, or put in a scene and clicked. Settings, engines and platform services are shared by the
 * whole run, and init() resets just the band's basic settings before a case. The strip gets
 * callbacks that write to a log instead of real engines, so the order of its calls can be compared
 * as text.
 */
#include "band/AccessoryBandView.h"
#include "band/BandCells.h"
#include "band/BandCustomizeWindow.h"
#include "band/BandDateFormat.h"
#include "band/BandLayout.h"
#include "band/BandReadouts.h"
#include "band/CompactBand.h"
#include "band/MicMuteEngine.h"
#include "band/PomodoroEngine.h"
#include "band/MeetingEngine.h"
#include "band/MessagesEngine.h"
#include "band/WeatherEngine.h"
#include "deck/DeckScene.h"
#include "deck/SystemSymbols.h"
#include "deck/TileHoverState.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeMicrophone.h"
#include "platform/fake/FakeCalendars.h"
#include "platform/fake/FakeLocation.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeSettingsPanels.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/ToolSystemControls.h"
#include "styles/StyleCoordinator.h"
#include "styles/StyleSurface.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QProcess>
#include <QScopeGuard>
#include <clocale>
#include <limits>
#include <QThreadPool>
#include <QTimeZone>
#include <QToolButton>

using M = BandModule;
using Modules = QList<BandModule>;
using Ints = QList<int>;

namespace {

// Gives StyleCoordinator a surface to switch to. It records whether it is shown and draws nothing.
struct Surface final : StyleSurface {
    bool open = false;
    bool isOpen() const override { return open; }
    void install() override {}
    void uninstall() override {}
    void show() override { open = true; }
    void hide() override { open = false; }
};

// Coordinates are cut to whole pixels, so 63.9 reads column 63. They have to lie inside the image,
// as pixelColor() gives an invalid colour outside it.
QColor pixel(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

// Brightness of a pixel over the black the tests render on.
int light(const QImage& image, double x, double y)
{
    // The strongest channel counts instead of an average, so pure blue ink is as bright as white
    // and untouched black gives 0.
    const QColor c = pixel(image, x, y);
    return qMax(c.red(), qMax(c.green(), c.blue()));
}

// Draws an item that has no scene yet into an image, one pixel to a unit. The caller owns the item
// before and after the call.
QImage render(QGraphicsItem* item, const QSizeF& size)
{
    DeckScene scene;
    scene.addItem(item);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory. Filling it with opaque black also makes faint,
    // half-transparent plates measurable.
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
    painter.end();
    // The scene owns what is added to it and would delete the item on return; taking it out hands
    // it back to the caller.
    scene.removeItem(item);
    return image;
}

}  // namespace

// Qt Test runs the slots in the order they are declared. A case that changes a shared engine or
// service passes that on to the next ones unless it puts it back.
class BandViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // One entry for each callback the strip makes, in call order. Cases clear it between steps to
    // see what a single action caused.
    QStringList engineLog_;

    // Callbacks that log in place of the engines, for example "sync micMute,cpuLoad" for a list of
    // two. They hold this object's pointer, so a strip must not outlive the test object.
    AccessoryBandView::Engines recorder()
    {
        AccessoryBandView::Engines e;
        e.startClock = [this] { engineLog_ << "clock"; };
        e.refreshMicMute = [this] { engineLog_ << "mic"; };
        e.sync = [this](const Modules& shown) {
            QStringList names;
            for (M m : shown)
                names << BandModules::rawValue(m);
            engineLog_ << "sync " + names.join(',');
        };
        e.stopAll = [this] { engineLog_ << "stopAll"; };
        return e;
    }

private slots:
    void initTestCase()
    {
        // Kept for the whole run because later cases read the stored defaults through it.
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::SystemControls>(std::make_unique<platform::FakeSystemControls>());
        platform::installService<platform::Microphone>(std::make_unique<platform::FakeMicrophone>());
    }
    // Runs before each data row as well. Settings that are not named here, such as the calendars
    // or the world clock's zone, keep what an earlier case wrote.
    void init()
    {
        engineLog_.clear();
        DeckSettings::shared().setBandModules(DeckSettings::defaultBandModules());
        DeckSettings::shared().setShowBand(true);
        DeckSettings::shared().setBackgroundOpacity(1);
    }

    // --- Layout ----------------------------------------------------------------------------

    void unitCount_data()
    {
        // Apart from the two floored rows, the results agree with (width + 2 × padding + 6) / 60
        // rounded down: 266 + 28 + 6 is 300, exactly 5.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("padding");
        QTest::addColumn<int>("units");
        QTest::newRow("0 → the floor of 4") << 0.0 << 14.0 << 4;
        QTest::newRow("negative → 4") << -500.0 << 14.0 << 4;
        QTest::newRow("default page 332") << 332.0 << 14.0 << 6;
        QTest::newRow("4.9 units → 4") << 260.0 << 14.0 << 4;
        QTest::newRow("exactly 5") << 266.0 << 14.0 << 5;
        // Less padding means fewer units at the same width: 332 + 16 + 6 is 354, or 5.9 times 60,
        // while padding 14 gives 366 and 6.1.
        QTest::newRow("large tiles pad 8") << 332.0 << 8.0 << 5;
        QTest::newRow("wide page 512") << 512.0 << 14.0 << 9;
    }
    void unitCount()
    {
        QFETCH(double, width);
        QFETCH(double, padding);
        QTEST(BandLayout::unitCount(width, padding), "units");
    }

    // A row holds the band in order, the capacity in units, the modules that fit and the units
    // each of them ends up with. First the modules are picked by their own size, then spare units
    // are dealt out.
    void visibleAndShares_data()
    {
        QTest::addColumn<Modules>("band");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<Modules>("visible");
        QTest::addColumn<Ints>("shares");
        // The meeting takes 3 units, the load 1 and the weather 2, which uses up all 6 and leaves
        // none for the microphone.
        QTest::newRow("6: mic overflows") << Modules{M::nextMeeting, M::cpuLoad, M::weather, M::micMute} << 6
                                          << Modules{M::nextMeeting, M::cpuLoad, M::weather} << Ints{3, 1, 2};
        QTest::newRow("5: all fit") << Modules{M::worldClock, M::weather, M::micMute} << 5
                                    << Modules{M::worldClock, M::weather, M::micMute} << Ints{2, 2, 1};
        // The sizes 2, 2 and 1 leave two of the 7 units spare. The clock and the weather get one
        // each, while the microphone does not grow.
        QTest::newRow("7: one pass") << Modules{M::worldClock, M::weather, M::micMute} << 7
                                     << Modules{M::worldClock, M::weather, M::micMute} << Ints{3, 3, 1};
        // Three units are spare: one goes to each growable module, and the third starts the next
        // pass at the first one.
        QTest::newRow("8: second pass to the first") << Modules{M::worldClock, M::weather, M::micMute} << 8
                                                     << Modules{M::worldClock, M::weather, M::micMute} << Ints{4, 3, 1};
        // Growth ends at twice a module's own size, so 4 + 4 + 1 uses 9 of the 12 units and three
        // stay empty.
        QTest::newRow("12: capped at twice") << Modules{M::worldClock, M::weather, M::micMute} << 12
                                             << Modules{M::worldClock, M::weather, M::micMute} << Ints{4, 4, 1};
        // After the meeting one unit is left. The network needs 2 and is passed over, but the
        // search goes on and the memory still fits.
        QTest::newRow("4: skip, a later one fits") << Modules{M::nextMeeting, M::network, M::memory} << 4
                                                   << Modules{M::nextMeeting, M::memory} << Ints{3, 1};
        QTest::newRow("8: meeting then wifi") << Modules{M::nextMeeting, M::wifi, M::micMute} << 8
                                              << Modules{M::nextMeeting, M::wifi, M::micMute} << Ints{4, 3, 1};
        // From 3 and 2 the growable modules reach their limits of 6 and 4, so one of the 12 units
        // stays unused.
        QTest::newRow("12: 6, 4, 1") << Modules{M::nextMeeting, M::wifi, M::micMute} << 12
                                     << Modules{M::nextMeeting, M::wifi, M::micMute} << Ints{6, 4, 1};
        QTest::newRow("not growable keeps spare") << Modules{M::cpuLoad, M::network} << 8
                                                  << Modules{M::cpuLoad, M::network} << Ints{1, 2};
        QTest::newRow("default band fills 6") << DeckSettings::defaultBandModules() << 6
                                              << DeckSettings::defaultBandModules() << Ints{1, 1, 1, 2, 1};
        QTest::newRow("empty") << Modules{} << 6 << Modules{} << Ints{};
    }
    void visibleAndShares()
    {
        QFETCH(Modules, band);
        QFETCH(int, capacity);
        QFETCH(Modules, visible);
        // The shares are worked out for the modules that were taken, not for the whole band, so
        // both lists have the same length and order.
        const Modules taken = BandLayout::visibleModules(band, capacity);
        QCOMPARE(taken, visible);
        QTEST(BandLayout::layout(taken, capacity), "shares");
    }

    // Without a fixed size the width follows from the deck: (354 - 5 × 6) / 6 is 54 for one unit,
    // and two units take in the gap between them, 2 × 54 + 6 = 114.
    void cellGeometry_data()
    {
        QTest::addColumn<double>("deckWidth");
        QTest::addColumn<int>("units");
        QTest::addColumn<QSizeF>("fixed");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("circular");
        QTest::newRow("354, 1 unit") << 354.0 << 1 << QSizeF() << 10.0 << QSizeF(54, 44) << false;
        QTest::newRow("354, 2 units") << 354.0 << 2 << QSizeF() << 10.0 << QSizeF(114, 44) << false;
        QTest::newRow("354, all 6") << 354.0 << 6 << QSizeF() << 10.0 << QSizeF(354, 44) << false;
        // With a fixed size the deck width plays no part, hence the 0. Radius 15 is half of the
        // side and makes a circle; radius 10 leaves a rounded square.
        QTest::newRow("30 × 30 radius 15") << 0.0 << 1 << QSizeF(30, 30) << 15.0 << QSizeF(30, 30) << true;
        QTest::newRow("30 × 30 radius 10") << 0.0 << 1 << QSizeF(30, 30) << 10.0 << QSizeF(30, 30) << false;
    }
    void cellGeometry()
    {
        QFETCH(double, deckWidth);
        QFETCH(int, units);
        QFETCH(QSizeF, fixed);
        QFETCH(double, radius);
        // A default QSizeF is -1 by -1 and counts as empty, which lets the table say "no fixed
        // size" without an optional column.
        const std::optional<QSizeF> fixedSize = fixed.isEmpty() ? std::nullopt : std::optional<QSizeF>(fixed);
        QTEST(BandModuleView::cellSize(deckWidth, units, fixedSize), "size");
        QTEST(BandModuleView::cornerStyle(fixedSize, radius) == BandModuleView::CornerStyle::circular, "circular");
    }

    // Six units have five gaps of 6 between them, so 30 comes off before dividing, about 50.33 a
    // unit.
    void unitOfTheDefaultPage() { QCOMPARE(BandLayout::unitWidth(332, 6), (332.0 - 30) / 6); }

    void everySymbolDrawnHasAGlyph()
    {
        BandModuleView cell(M::micMute, 332, 1, std::nullopt, 10);  // adds the band's names
        // Names to check beyond the one per module that the loop adds. A name that appears twice
        // is simply looked up twice.
        QStringList names{"message", "message.fill", "moon", "moon.fill", "calendar", "video.fill", "mic.fill",
                          "mic.slash.fill", "cup.and.saucer", "cup.and.saucer.fill", "speaker.minus.fill",
                          "speaker.plus.fill", "chevron.up", "chevron.down", "minus.circle"};
        for (M m : BandModules::allCases())
            names << BandModules::symbol(m);
        for (const QString& name : names)
            QVERIFY2(SystemSymbols::glyphName(name).has_value(), qPrintable(name));
    }

    // With the second argument at 0 the plate and the outline vanish, but the flag still brings
    // the plate back at 0.12, so a see-through band keeps that feedback.
    void plateOpacities()
    {
        QCOMPARE(BandModuleView::plateOpacity(false, 0), 0.0);
        QCOMPARE(BandModuleView::outlineOpacity(0), 0.0);
        QCOMPARE(BandModuleView::plateOpacity(true, 0), 0.12);
        QCOMPARE(BandModuleView::plateOpacity(false, 1), 0.06);
    }

    // --- Cells ---------------------------------------------------------------------------------

    void switchLooks()
    {
        QCOMPARE(BandCellLooks::mic(true).symbol, QString("mic.slash.fill"));
        QCOMPARE(BandCellLooks::mic(true).plate, QColor::fromRgbF(1, 59 / 255.f, 48 / 255.f, 0.75f));
        QVERIFY(!BandCellLooks::mic(false).on);
        QCOMPARE(BandCellLooks::keepAwake(true).plate, BandCellLooks::darkMode(true).plate);
        // rgb() leaves the alpha out, so these lines compare the colour alone, whereas the
        // microphone's red above is compared together with its 0.75 alpha.
        QCOMPARE(BandCellLooks::keepAwake(true).plate.rgb(), QColor("#025BFF").rgb());
        QCOMPARE(BandCellLooks::focus(true).plate.rgb(), QColor("#5E5CE6").rgb());
        QCOMPARE(BandCellLooks::focus(false).symbol, QString("moon"));
    }

    // The count decides between two looks and no more: 0 is off, and anything from 1 up shows the
    // filled symbol.
    void messagesLook_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("0") << 0 << false << "message";
        QTest::newRow("1") << 1 << true << "message.fill";
        QTest::newRow("12 looks as 1") << 12 << true << "message.fill";
    }
    void messagesLook()
    {
        QFETCH(int, unread);
        const SwitchLook look = BandCellLooks::messages(unread);
        QTEST(look.on, "on");
        QTEST(look.symbol, "symbol");
    }

    void meetingLines_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<bool>("hasMeeting");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("titleLine");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("green");
        // Denied access outranks a meeting that is still known: the title line goes empty and the
        // detail names the reason.
        QTest::newRow("denied wins") << true << true << "Standup" << "4:00" << false << "calendar" << "" << "Calendar access off" << false;
        QTest::newRow("now with link") << false << true << "Standup" << "Now" << true << "video.fill" << "Standup" << "Happening now" << true;
        QTest::newRow("minutes") << false << true << "Standup" << "12:34" << false << "calendar" << "Standup" << "in 12:34" << false;
        QTest::newRow("untitled meeting") << false << true << "" << "1h 05m" << false << "calendar" << "Next Meeting" << "in 1h 05m" << false;
        // A leftover title does not count as a meeting; the flag decides.
        QTest::newRow("title alone") << false << false << "Standup" << "" << false << "calendar" << "" << "No meetings today" << false;
        QTest::newRow("nothing") << false << false << "" << "" << false << "calendar" << "" << "No meetings today" << false;
    }
    void meetingLines()
    {
        QFETCH(bool, denied);
        QFETCH(bool, hasMeeting);
        QFETCH(QString, title);
        QFETCH(QString, countdown);
        QFETCH(bool, link);
        // The table writes a missing title or countdown as an empty string, which is turned into
        // nullopt here.
        const auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        const BandCellLooks::MeetingLines lines = BandCellLooks::meeting(denied, hasMeeting, opt(title), opt(countdown), link);
        QTEST(lines.icon, "icon");
        QTEST(lines.title, "titleLine");
        QTEST(lines.detail, "detail");
        QTEST(lines.detailGreen, "green");

        // The pill shares the title line but has shorter details, so its expectation is derived
        // from the same row: "in 12:34" becomes "12m", "Happening now" becomes "Now".
        const MeetingPill::Lines pill = MeetingPill::lines(denied, hasMeeting, opt(title), opt(countdown), link);
        QCOMPARE(pill.title, lines.title);
        if (denied)
            QCOMPARE(pill.detail, QString("Calendar off"));
        else if (lines.title.isEmpty())
            QCOMPARE(pill.detail, QString("No meetings"));
        else
            QCOMPARE(pill.detail, countdown == "Now" ? QString("Now") : CompactBandLayout::shortCountdown(countdown));
    }

    void calendarMenu()
    {
        // An empty list means that no calendar is singled out, which is why the first item has to
        // be checked.
        DeckSettings::shared().setMeetingCalendars({});
        BandModuleView cell(M::nextMeeting, 332, 3, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        QCOMPARE(menu.actions().first()->text(), QString("All Calendars"));
        QVERIFY(menu.actions().first()->isChecked());
        QVERIFY(menu.actions().at(1)->isSeparator());
        // No calendars read: only the two items.
        QCOMPARE(menu.actions().size(), 2);
        // The menu was filled while the list was empty. Its first item must still write an empty
        // list when triggered, whatever the setting holds by then.
        DeckSettings::shared().setMeetingCalendars({"work"});
        menu.actions().first()->trigger();
        QCOMPARE(DeckSettings::shared().meetingCalendars(), QStringList());
    }

    // A calendar's title is shown as written: "&" is no mnemonic.
    void calendarTitlesAsWritten()
    {
        auto* store = platform::FakeCalendars::install();
        store->setCalendars({{"rd", "R&D"}, {"x", "Tom && Jerry"}});
        MeetingEngine& engine = MeetingEngine::shared();
        // The spy has to be connected before start(), or a quick first fetch could be missed and
        // the wait below would run out.
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count() > 0 && engine.availableCalendars().size() == 2, true, 10000);
        BandModuleView cell(M::nextMeeting, 332, 3, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        QStringList shown;
        // The first two entries are "All Calendars" and the separator. iconText() gives the text
        // with mnemonic marks resolved, so an "&" that was not doubled in the menu would be lost
        // here.
        for (QAction* a : menu.actions().mid(2))
            shown << a->iconText();
        QCOMPARE(shown, (QStringList{"R&D", "Tom && Jerry"}));
        engine.stop();
        // Pool work may still be using the fake store, so it has to end before the service is
        // reset.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::Calendars>();
    }

    // No access item: this desktop has no panel that grants the database.
    void messagesMenuIsEmptyEvenWhenNeedingAccess()
    {
        // The outcome is fed to the engine directly, with no store to read. The check that follows
        // proves the access state, so the empty menu is not empty for the wrong reason.
        MessagesEngine::shared().apply({MessagesReader::Outcome::Kind::noAccess, 0});
        QVERIFY(MessagesEngine::shared().needsAccess());
        BandModuleView cell(M::messages, 332, 1, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        QVERIFY(menu.isEmpty());
        MessagesEngine::shared().apply({MessagesReader::Outcome::Kind::transient, 0});
    }

    // The item needs both halves: a denied location and a desktop with a panel to open. Missing
    // either one, the menu stays empty.
    void weatherMenu_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<bool>("hasPanel");
        QTest::addColumn<bool>("item");
        QTest::newRow("denied, desktop has a location panel") << true << true << true;
        QTest::newRow("denied, no panel") << true << false << false;
        QTest::newRow("allowed") << false << true << false;
    }
    void weatherMenu()
    {
        QFETCH(bool, denied);
        QFETCH(bool, hasPanel);
        using Panel = platform::SettingsPanels::Panel;
        // Both fakes are in place before the engine restarts, so that it begins under this row's
        // authorization and not the previous one's.
        auto* panels = platform::FakeSettingsPanels::install(hasPanel ? QList<Panel>{Panel::location} : QList<Panel>{});
        auto* where = platform::FakeLocation::install();
        where->setAuthorization(denied ? platform::Location::Authorization::denied
                                       : platform::Location::Authorization::authorized);
        WeatherEngine& engine = WeatherEngine::shared();
        engine.stop();
        engine.start();
        BandModuleView cell(M::weather, 332, 2, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        QTEST(!menu.isEmpty(), "item");
        if (!menu.isEmpty()) {
            QCOMPARE(menu.actions().size(), 1);
            // Triggering the item must open the location panel once; opened() lists what was asked
            // for.
            menu.actions().first()->trigger();
            QCOMPARE(panels->opened(), QList<Panel>{Panel::location});
        }
        engine.stop();
    }

    void focusMenuWithoutAccessTrouble()
    {
        BandModuleView cell(M::focus, 332, 1, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        QStringList items;
        for (QAction* a : menu.actions())
            items << a->text();
        // The item ends in the single ellipsis character; three full stops would not compare
        // equal.
        QCOMPARE(items, QStringList{"Shortcut Setup…"});
        QCOMPARE(cell.tooltipText(), QString("Do Not Disturb"));
    }

    // Date and time as written by each locale, without year or seconds. The expected strings show
    // what is easily broken when a pattern is cut: separators, the place of the marker and its
    // case.
    void datesInTwoLocales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("en_US") << "en_US" << "Tue, Dec 22" << "3:07 PM";
        QTest::newRow("de_DE") << "de_DE" << "Di., 22. Dez." << "15:07";
        // The year goes with the unit written after it, or the separator before it.
        QTest::newRow("ja_JP") << "ja_JP" << "12月22日火" << "15:07";
        QTest::newRow("ru_RU") << "ru_RU" << "вт, 22 дек." << "15:07";
        QTest::newRow("hu_HU, year first") << "hu_HU" << "dec. 22., K" << "15:07";
        QTest::newRow("ko_KR, marker first") << "ko_KR" << "12월 22일 화" << "오후 3:07";
        // A day period stands in for the marker QLocale writes, so the hour stays 12-hour.
        QTest::newRow("zh_TW, day period") << "zh_TW" << "12月22日 週二" << "下午3:07";
        // The marker in the locale's own case.
        QTest::newRow("en_AU") << "en_AU" << "Tue, 22 Dec" << "3:07 pm";
        QTest::newRow("bg_BG, unit after the minutes") << "bg_BG" << "вт, 22 дек" << "15:07 ч.";
    }
    void datesInTwoLocales()
    {
        QFETCH(QString, locale);
        // An afternoon hour tells the 12-hour form from the 24-hour one: 3:07 against 15:07.
        const QDateTime when(QDate(2026, 12, 22), QTime(15, 7, 42), QTimeZone::utc());
        const QLocale l(locale);
        const QString date = BandCellLooks::dateLine(when, l);
        const QString time = BandCellLooks::timeLine(when, l);
        QTEST(date, "date");
        // Newer locale data put a narrow space before the marker.
        QString plainTime = time;
        plainTime.replace(QChar(0x202F), QLatin1Char(' '));
        QTEST(plainTime, "time");
        // Neither the day nor the hour and minute contain these digits, so finding 2026 or 42
        // means the year or the seconds slipped through.
        QVERIFY(!date.contains("2026"));
        QVERIFY(!time.contains("42"));
    }

    void tooltipTexts()
    {
        BandModuleView cell(M::volumeUp, 332, 1, std::nullopt, 10);
        QCOMPARE(cell.tooltipText(), BandModules::title(M::volumeUp));
        // Unmeasured: hovering clears instead of scheduling.
        TileHoverState::shared().schedule("left over", QPointF(1, 1), true);
        // A cell outside any scene has no place in the deck, and the null frame says so.
        QVERIFY(cell.frameInDeck().isNull());
        DeckScene scene;
        scene.addItem(&cell);
        cell.setPos(20, 30);
        // The frame is the cell's position with its own size, here 20, 30 and the band's height of
        // 44.
        QCOMPARE(cell.frameInDeck(), QRectF(20, 30, cell.boundingRect().width(), 44));
        // The cell lives on the stack and the scene was declared after it, so the scene goes first
        // and would delete the cell if it still held it.
        scene.removeItem(&cell);
        TileHoverState::shared().clear();
    }


    // --- Readout, time and trash cells ------------------------------------------------------

    void formats_data()
    {
        // The kind column picks the function that gets the input, which lets one table cover four
        // formats.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("input");
        QTest::addColumn<QString>("text");
        // 12.5 rounds up to 13 here, while the rates further down send an exact half to the even
        // digit.
        QTest::newRow("cpu 0.125") << "percent" << 0.125 << "13%";
        QTest::newRow("cpu 0.994") << "percent" << 0.994 << "99%";
        QTest::newRow("cpu 0.995") << "percent" << 0.995 << "100%";
        QTest::newRow("rate 999") << "rate" << 999.0 << "999";
        QTest::newRow("rate 1000") << "rate" << 1000.0 << "1K";
        // The unit is chosen before rounding: 999999 is below a million, so it stays in thousands
        // and rounds to 1000K.
        QTest::newRow("rate 999999") << "rate" << 999999.0 << "1000K";
        QTest::newRow("rate 1e6") << "rate" << 1e6 << "1.0M";
        QTest::newRow("rate 12345678") << "rate" << 12345678.0 << "12.3M";
        QTest::newRow("rate negative") << "rate" << -5.0 << "0";
        // 2.5 lies exactly between 2 and 3 and goes to the even 2; likewise 2.25 in the next row
        // goes to 2.2.
        QTest::newRow("rate 2500, half to even") << "rate" << 2500.0 << "2K";
        QTest::newRow("rate 2.25e6, half to even") << "rate" << 2.25e6 << "2.2M";
        // The result is held at 1e15, which keeps the text from growing to hundreds of digits.
        QTest::newRow("rate past any link") << "rate" << 1e308 << "1000000000.0M";
        QTest::newRow("uptime 59") << "uptime" << 59.0 << "0m";
        QTest::newRow("uptime 3599") << "uptime" << 3599.0 << "59m";
        QTest::newRow("uptime 3600") << "uptime" << 3600.0 << "1h 0m";
        QTest::newRow("uptime a day less 1") << "uptime" << 86399.0 << "23h 59m";
        QTest::newRow("uptime 86400") << "uptime" << 86400.0 << "1d 0h";
        // 90060 seconds are a day, an hour and a minute. From one day on the minutes are dropped.
        QTest::newRow("uptime 1d 1h 1m") << "uptime" << 90060.0 << "1d 1h";
        QTest::newRow("uptime negative") << "uptime" << -3.0 << "0m";
        // The text matches a limit of 1e14 seconds: divided by 86400 that is 1157407407 days, and
        // the remaining 0.407 of a day is 9 full hours.
        QTest::newRow("uptime 1e32") << "uptime" << 1e32 << "1157407407d 9h";
        QTest::newRow("uptime not a number") << "uptime" << std::numeric_limits<double>::quiet_NaN() << "0m";
        // Three digits are kept whatever the size: 812, 45.3 and 1.21. By that rule 999.996 MB
        // would need a fourth, so the last row moves on to 1.00 GB.
        QTest::newRow("812 MB") << "bytes" << 812e6 << "812 MB";
        QTest::newRow("45.3 GB") << "bytes" << 45.3e9 << "45.3 GB";
        QTest::newRow("1.21 TB") << "bytes" << 1.21e12 << "1.21 TB";
        QTest::newRow("999.9 MB rounds up to GB") << "bytes" << 999.996e6 << "1.00 GB";
    }
    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(double, input);
        const QString text = kind == "percent" ? BandFormat::percent(input)
                             : kind == "rate"  ? BandFormat::rate(input)
                             : kind == "uptime" ? BandFormat::uptime(input)
                                                : BandFormat::bytes(qint64(input));
        QTEST(text, "text");
    }

    // Qt sets the user's locale for C at start: a decimal comma must not reach the rates.
    void ratesKeepThePointInACommaLocale_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("rate 1.5e6") << 1.5e6 << "1.5M";
        QTest::newRow("rate 2500, half to even") << 2500.0 << "2K";
    }
    void ratesKeepThePointInACommaLocale()
    {
        QFETCH(double, input);
        // Passing nullptr asks for the current name without changing it. It is copied because the
        // next setlocale() call may overwrite the string.
        const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray path = qgetenv("LOCPATH");
        // The locale and LOCPATH belong to the whole process. The guard puts them back on each way
        // out, including the returns hidden in QSKIP and a failed QCOMPARE; isNull() tells an
        // unset variable from an empty one.
        const auto restore = qScopeGuard([&] {
            if (path.isNull())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", path);
            std::setlocale(LC_NUMERIC, before.constData());
        });
        // The same locale goes by either spelling, depending on the system.
        bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
        if (!comma) {
            // Not installed: made from the locale sources when the system has them.
            static QTemporaryDir made;
            // Being static, the locale is built once and the folder stays for the second row. If
            // localedef is missing or fails, execute() does not return 0 and the case ends up
            // skipped.
            static const bool built =
                QProcess::execute(QStringLiteral("localedef"),
                                  {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                   QStringLiteral("UTF-8"), made.filePath(QStringLiteral("de_DE.UTF-8"))}) == 0;
            // glibc looks for compiled locales in this folder, so the second attempt can find the
            // one just made.
            qputenv("LOCPATH", QFile::encodeName(made.path()));
            comma = built && std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
        if (!comma)
            QSKIP("no locale with a decimal comma on this system");
        // Makes sure the comma is really in force. Without this check the rates could pass while
        // the point was still the default.
        QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
        QTEST(BandFormat::rate(input), "text");
    }

    void dayFraction_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("fraction");
        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("midnight") << QDateTime(QDate(2026, 6, 1), QTime(0, 0), berlin) << 0.0;
        QTest::newRow("noon") << QDateTime(QDate(2026, 6, 1), QTime(12, 0), berlin) << 0.5;
        // 29 March 2026 has 23 hours in Berlin: noon is 11 of them in.
        QTest::newRow("23-hour day") << QDateTime(QDate(2026, 3, 29), QTime(12, 0), berlin) << 11.0 / 23;
        // The clocks go back during this night, so noon comes after 13 hours of a day of 25, a
        // fraction of 0.52.
        QTest::newRow("25-hour day") << QDateTime(QDate(2026, 10, 25), QTime(12, 0), berlin) << 13.0 / 25;
    }
    void dayFraction()
    {
        QFETCH(QDateTime, now);
        QFETCH(double, fraction);
        // An absolute tolerance also suits the midnight row, whose expected value is 0.
        QVERIFY(qAbs(BandTime::dayFraction(now) - fraction) < 1e-9);
    }

    // Without a typed label the caption is the last part of the zone's name with blanks for
    // underscores. An unknown zone keeps that caption but falls back to local time, and an empty
    // one is called "Clock".
    void worldClock_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("localTime");
        QTest::newRow("UTC") << "UTC" << "" << "UTC" << false;
        QTest::newRow("New York") << "America/New_York" << "" << "New York" << false;
        QTest::newRow("empty zone") << "" << "" << "Clock" << true;
        QTest::newRow("unknown zone") << "Mars/Olympus_Mons" << "" << "Olympus Mons" << true;
        QTest::newRow("typed label") << "UTC" << "home" << "home" << false;
    }
    void worldClock()
    {
        QFETCH(QString, zone);
        QFETCH(QString, label);
        QFETCH(bool, localTime);
        QTEST(BandTime::worldClockLabel(zone, label), "caption");
        const QDateTime now(QDate(2026, 12, 22), QTime(15, 7), QTimeZone::utc());
        const QLocale c(QLocale::German);
        // The expected time is computed from the machine's own zone, so these rows hold wherever
        // the test runs.
        if (localTime)
            QCOMPARE(BandTime::worldClockTime(now, zone, c), c.toString(now.toLocalTime().time(), QLocale::ShortFormat));
        else if (zone == "UTC")
            QCOMPARE(BandTime::worldClockTime(now, zone, c), QString("15:07"));
    }

    // Hours and minutes only, whatever the locale's own short form holds (C's has seconds).
    void worldClockHasNoSeconds_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("time");
        QTest::newRow("C") << QLocale::c() << "3:07 PM";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "15:07";
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "3:07 PM";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "15:07";
    }
    void worldClockHasNoSeconds()
    {
        QFETCH(QLocale, locale);
        const QDateTime now(QDate(2026, 12, 22), QTime(15, 7, 33), QTimeZone::utc());
        QString time = BandTime::worldClockTime(now, "UTC", locale);
        time.replace(QChar(0x202F), QLatin1Char(' '));  // newer locale data put a narrow space before PM
        QTEST(time, "time");
    }

    void countdownDays_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("text");
        const QDateTime now = QDateTime::currentDateTime();
        // The date is stored as seconds since 1970 in a double. That type can also hold values no
        // calendar reaches, hence the rows with 1e300 and infinity.
        const auto at = [&](int days) { return double(now.addDays(days).toSecsSinceEpoch()); };
        QTest::newRow("tomorrow") << at(1) << "1d";
        QTest::newRow("today") << at(0) << "Today";
        QTest::newRow("three days ago") << at(-3) << "3d ago";
        QTest::newRow("unset") << 0.0 << "";
        QTest::newRow("negative is unset") << -10.0 << "";
        QTest::newRow("past the last date") << 1e300 << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
    }
    void countdownDays()
    {
        QFETCH(double, date);
        const auto days = BandTime::daysLeft(QDateTime::currentDateTime(), date);
        // No value means there is no usable date, and the table writes that as an empty text.
        QTEST(days ? BandTime::daysText(*days) : QString(), "text");
    }

    void trashConfirmation_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("text");
        // Asking is pointless when nothing is there and everything was counted. With an incomplete
        // count, 0 proves nothing, so the last row still asks but names no number.
        QTest::newRow("empty, all counted: no question") << 0 << true << "";
        QTest::newRow("one item") << 1 << true << "1 item will be permanently deleted. You can't undo this.";
        QTest::newRow("other drives, three")
            << 3 << false << "3 items, and anything in the Trash on your other drives, will be permanently deleted. You can't undo this.";
        QTest::newRow("other drives, none")
            << 0 << false << "Everything in the Trash will be permanently deleted. You can't undo this.";
    }
    void trashConfirmation()
    {
        QFETCH(int, count);
        QFETCH(bool, complete);
        QTEST(BandTrash::confirmation(count, complete).value_or(QString()), "text");
    }

    // Emptying the trash has to remove a link itself and not follow it. One link lies at the top
    // and one two folders deep, both pointing at a folder outside the trash.
    void clearingKeepsLinkTargets()
    {
        QTemporaryDir dir;
        const QString files = dir.filePath("Trash/files");
        QVERIFY(QDir().mkpath(files + "/folder/inner"));
        QVERIFY(QDir().mkpath(dir.filePath("keep")));
        QFile kept(dir.filePath("keep/precious"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QFile hidden(files + "/.hidden");
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        QVERIFY(QFile::link(dir.filePath("keep"), files + "/link"));
        QVERIFY(QFile::link(dir.filePath("keep"), files + "/folder/inner/link"));
        QVERIFY(BandTrash::clearFolder(files));
        // Hidden and System are needed for the check to mean anything: without them a leftover dot
        // file or a broken link would not be listed.
        QCOMPARE(QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QFile::exists(dir.filePath("keep/precious")));
    }

    void focusTimerRunsOnTheAccent()
    {
        auto* cell = new BandModuleView(M::pomodoro, 332, 2, std::nullopt, 10);
        QMenu menu;
        cell->content()->fillMenu(menu);
        QCOMPARE(menu.actions().first()->text(), QString("Reset"));
        QMenu* length = menu.actions().at(1)->menu();
        QVERIFY(length);
        QStringList lengths;
        for (QAction* a : length->actions())
            lengths << a->text();
        QCOMPARE(lengths, (QStringList{"5 min", "15 min", "25 min", "50 min"}));

        // The point 6, 6 lies on the plate, clear of the text, so it shows the background colour
        // alone.
        QImage idle = render(cell, cell->boundingRect().size());
        QVERIFY(pixel(idle, 6, 6).blue() < 60);
        cell->content()->activate();
        QCOMPARE(PomodoroEngine::shared().phase(), PomodoroEngine::Phase::running);
        const QImage running = render(cell, cell->boundingRect().size());
        const QColor corner = pixel(running, 6, 6);
        // Wide limits leave room for blending and still tell the blue accent from the dark idle
        // plate.
        QVERIFY(corner.blue() > 150 && corner.red() < 60);
        // The timer is shared, so a running one would tint the cells of later cases.
        PomodoroEngine::shared().reset();
        delete cell;
    }

    void weatherWaitsThenDashes()
    {
        BandModuleView cell(M::weather, 332, 2, std::nullopt, 10);
        QMenu menu;
        cell.content()->fillMenu(menu);
        // Takes the engine in whatever state it is in at this point and checks that the menu
        // agrees with it.
        QCOMPARE(menu.isEmpty(), !WeatherEngine::shared().needsLocation());
    }

    void emptyAddressTapLeavesTheClipboard()
    {
        QGuiApplication::clipboard()->setText("before");
        BandModuleView cell(M::localIP, 332, 2, std::nullopt, 10);
        cell.content()->activate();
        // With no address to copy, a tap must not write an empty text over what the user had
        // copied.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }

    // These modules mostly have nothing measured yet. They still have to draw something, such as a
    // symbol or a placeholder, instead of a blank plate.
    void readoutRenders_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("cpu") << int(M::cpuLoad);
        QTest::newRow("network") << int(M::network);
        QTest::newRow("wifi off") << int(M::wifi);
        QTest::newRow("day progress") << int(M::dayProgress);
        QTest::newRow("countdown unset") << int(M::countdown);
        QTest::newRow("trash") << int(M::trash);
        QTest::newRow("weather waiting") << int(M::weather);
        QTest::newRow("public address waiting") << int(M::publicIP);
    }
    void readoutRenders()
    {
        QFETCH(int, module);
        auto* cell = new BandModuleView(M(module), 332, BandModules::units(M(module)), std::nullopt, 10);
        const QSizeF size = cell->boundingRect().size();
        const QImage image = render(cell, size);
        // Text or symbol ink in the cell's middle band, plate only at its corner.
        int ink = 0;
        // Where the glyphs fall depends on the font, so the whole area is searched for its
        // brightest pixel instead of probing a fixed point.
        for (int x = 4; x < size.width() - 4; ++x)
            for (int y = 8; y < 36; ++y)
                ink = qMax(ink, light(image, x, y));
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
        QVERIFY(light(image, 3, 40) < 40);
        delete cell;
    }

    // --- Clicks reach the engines -----------------------------------------------------------

    void clicksReachEngines()
    {
        // The service registry takes ownership below. The plain pointer is kept to read the calls
        // and is good until another service is installed.
        auto* controls = new platform::FakeSystemControls;
        platform::installService<platform::SystemControls>(std::unique_ptr<platform::SystemControls>(controls));
        auto* mic = new platform::FakeMicrophone;
        platform::installService<platform::Microphone>(std::unique_ptr<platform::Microphone>(mic));

        DeckSettings::shared().setBandModules({M::micMute, M::volumeDown, M::volumeUp});
        DeckScene scene;
        // The coordinator is a child of the scene. The strip is declared after the scene and so
        // goes first, which keeps the coordinator alive as long as the strip needs it.
        AccessoryBandView strip(332, recorder(), new StyleCoordinator(&scene));
        scene.addItem(&strip);
        DeckSceneView view(&scene);
        view.resize(332, 44);
        view.show();
        // Mouse events have to travel through a real view, which needs its window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const auto click = [&](int index) {
            const QPointF centre = strip.cells()[index]->sceneBoundingRect().center();
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(centre));
        };
        click(2);
        click(2);
        click(1);
        // Two clicks on one button must give two steps, and the calls must arrive in the order of
        // the clicks even if they are carried out later.
        QTRY_COMPARE_WITH_TIMEOUT(controls->calls(), (QStringList{"volumeUp", "volumeUp", "volumeDown"}), 10000);

        // The engine is shared and its state at this point is not fixed, so the case checks for a
        // flip and then flips back.
        const bool before = MicMuteEngine::shared().isMuted();
        click(0);
        QTRY_COMPARE_WITH_TIMEOUT(MicMuteEngine::shared().isMuted(), !before, 10000);
        click(0);
        QTRY_COMPARE_WITH_TIMEOUT(MicMuteEngine::shared().isMuted(), before, 10000);
        scene.removeItem(&strip);
    }

    void volumeToolSendsScriptOffTheMainThread()
    {
        auto* runner = platform::FakeProcessRunner::install();
        // Atomic because the reply below runs on worker threads.
        std::atomic<int> onMain{0};
        QThread* main = QThread::currentThread();
        runner->setReply([&onMain, main](const platform::FakeProcessRunner::Call&) {
            if (QThread::currentThread() == main)
                ++onMain;
            return platform::ProcessRunner::Result{true, {}, {}};
        });
        // The real tool class on top of the fake runner: the command is put together as usual, but
        // no process starts.
        platform::installService<platform::SystemControls>(std::make_unique<ToolSystemControls>());
        BandModuleView cell(M::volumeUp, 332, 1, std::nullopt, 10);
        cell.content()->activate();
        cell.content()->activate();
        // Two taps give two runs; they are not merged. The script adds 10 to the volume it finds,
        // so each run counts.
        QTRY_COMPARE_WITH_TIMEOUT(runner->calls().size(), 2, 10000);
        for (const auto& call : runner->calls()) {
            QCOMPARE(call.executable, QString("/usr/bin/osascript"));
            QCOMPARE(call.arguments,
                     (QStringList{"-e", "set volume output volume ((output volume of (get volume settings)) + 10)"}));
        }
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(onMain.load(), 0);
        // The reply refers to a local variable of this function. It is cleared after the pool has
        // finished, so nothing can call it once the variable is gone.
        runner->setReply({});
        platform::installService<platform::SystemControls>(std::make_unique<platform::FakeSystemControls>());
    }

    // --- Strip -------------------------------------------------------------------------------

    void stripEngineSteps()
    {
        StyleCoordinator styles;
        Surface rail;
        styles.register_(&rail, DeckStyle::rail);
        DeckScene scene;
        // The 260 wide strip has room for 4 units: the date takes 2, the meeting's 3 no longer
        // fit, and the microphone and the load fill the rest.
        DeckSettings::shared().setBandModules({M::dateTime, M::nextMeeting, M::micMute, M::cpuLoad});
        auto* strip = new AccessoryBandView(260, recorder(), &styles);
        QVERIFY(engineLog_.isEmpty());  // not on screen yet
        scene.addItem(strip);
        // Entering the scene starts the clock, refreshes the microphone and then syncs, and the
        // sync names the visible modules instead of the whole band.
        QCOMPARE(engineLog_, (QStringList{"clock", "mic", "sync dateTime,micMute,cpuLoad"}));

        engineLog_.clear();
        DeckSettings::shared().setBandModules({M::micMute});
        QCOMPARE(engineLog_, (QStringList{"sync micMute"}));

        engineLog_.clear();
        strip->setDeckWidth(512);
        // A new width can change which modules fit, so the strip syncs again even when the list
        // comes out the same.
        QCOMPARE(engineLog_, (QStringList{"sync micMute"}));

        engineLog_.clear();
        styles.apply(DeckStyle::rail);
        DeckSettings::shared().setBandModules({M::focus});
        QCOMPARE(engineLog_, QStringList());  // the coordinator drives the rail's band

        styles.apply(DeckStyle::grid);
        // Back on the grid the strip makes a full start, with the list that was changed while it
        // kept quiet.
        QCOMPARE(engineLog_, (QStringList{"clock", "mic", "sync focus"}));

        engineLog_.clear();
        delete strip;
        QCOMPARE(engineLog_, (QStringList{"stopAll"}));
    }

    // When a panel is rebuilt two strips exist for a moment. The newest one on screen owns the
    // engines, so deleting the older must not call stopAll, and deleting the newest must.
    void rebuiltPanelKeepsTheNewStripsEngines()
    {
        StyleCoordinator styles;
        DeckScene oldScene, newScene;
        DeckSettings::shared().setBandModules({M::micMute, M::cpuLoad});
        auto* old = new AccessoryBandView(332, recorder(), &styles);
        oldScene.addItem(old);
        auto* fresh = new AccessoryBandView(332, recorder(), &styles);
        newScene.addItem(fresh);
        QCOMPARE(AccessoryBandView::liveVisibleModules(), (Modules{M::micMute, M::cpuLoad}));
        engineLog_.clear();
        delete old;  // the old panel goes after the new one is up
        QCOMPARE(engineLog_, QStringList());
        delete fresh;
        QCOMPARE(engineLog_, (QStringList{"stopAll"}));
        QCOMPARE(AccessoryBandView::liveVisibleModules(), Modules{});
    }

    void stripRemovedUnderASurfaceStopsNothing()
    {
        StyleCoordinator styles;
        Surface rail;
        styles.register_(&rail, DeckStyle::rail);
        DeckScene scene;
        auto* strip = new AccessoryBandView(332, recorder(), &styles);
        scene.addItem(strip);
        styles.apply(DeckStyle::rail);
        // Cleared after the switch, so the log shows the deletion alone. The engines belong to the
        // coordinator by then, and stopping them would leave the rail's band dead.
        engineLog_.clear();
        delete strip;
        QCOMPARE(engineLog_, QStringList());
    }

    void stillPictureStartsNothing()
    {
        StyleCoordinator styles;
        ViewContext context;
        // A scene drawn as a still picture must leave the engines alone through all three steps:
        // being added, a settings change and deletion.
        context.renderingStatic = true;
        DeckScene scene(context);
        auto* strip = new AccessoryBandView(332, recorder(), &styles);
        scene.addItem(strip);
        DeckSettings::shared().setBandModules({M::micMute});
        delete strip;
        QCOMPARE(engineLog_, QStringList());
    }

    void stripLayout_data()
    {
        QTest::addColumn<Modules>("band");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<double>>("lefts");
        QTest::addColumn<bool>("hint");
        // One unit is 50.33 wide, so cells start 56.33 apart. The fourth spans two units and their
        // gap, 106.67, which puts the last at 169 + 106.67 + 6 = 281.67.
        QTest::newRow("default fills 332") << DeckSettings::defaultBandModules() << 332.0
                                           << QList<double>{0, 56.33, 112.67, 169, 281.67} << false;
        // Capacity 4, unit 59: 124 + 6 + 59 centred in 254.
        QTest::newRow("capacity 4 centred") << Modules{M::dateTime, M::nextMeeting, M::micMute} << 254.0
                                            << QList<double>{32.5, 162.5} << false;
        QTest::newRow("empty shows the hint") << Modules{} << 332.0 << QList<double>{} << true;
    }
    void stripLayout()
    {
        QFETCH(Modules, band);
        QFETCH(double, width);
        QFETCH(QList<double>, lefts);
        DeckSettings::shared().setBandModules(band);
        StyleCoordinator styles;
        AccessoryBandView strip(width, recorder(), &styles);
        // Comparing the sizes first keeps the index loop below within the cells.
        QCOMPARE(strip.cells().size(), lefts.size());
        for (qsizetype i = 0; i < lefts.size(); ++i)
            QVERIFY2(qAbs(strip.cells()[i]->x() - lefts[i]) < 0.01, qPrintable(QString::number(strip.cells()[i]->x())));
        QTEST(strip.showsHint(), "hint");
        if (!band.isEmpty() && width == 332) {
            // A band that fills its units ends flush with the right edge, which catches a rounding
            // error that adds up along the row.
            const BandModuleView* last = strip.cells().last();
            QVERIFY(qAbs(last->x() + last->boundingRect().width() - 332) < 0.01);
        }
    }

    void stripRenders()
    {
        DeckSettings::shared().setBandModules({M::micMute, M::pomodoro, M::dateTime, M::keepAwake});
        StyleCoordinator styles;
        auto* strip = new AccessoryBandView(332, recorder(), &styles);
        QImage image = render(strip, QSizeF(332, 44));
        // Each cell has its faint plate; the gaps between them stay black.
        for (BandModuleView* cell : strip->cells())
            QVERIFY(light(image, cell->x() + 4, 40) > 0);
        // Gaps are 6 wide, so 3 past the cell's edge is the middle of the first one.
        QCOMPARE(light(image, strip->cells()[0]->x() + strip->cells()[0]->boundingRect().width() + 3, 22), 0);
        // The focus timer draws its symbol and time in the middle.
        const BandModuleView* timer = strip->cells()[1];
        // Searches a square of 17 by 17 pixels round the cell's centre, as the exact place of the
        // strokes depends on the font.
        int ink = 0;
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy)
                ink = qMax(ink, light(image, timer->sceneBoundingRect().center().x() + dx, 22 + dy));
        QVERIFY(ink > 140);
        delete strip;
    }

    void mutedMicIsRed()
    {
        auto* mic = new platform::FakeMicrophone;
        platform::FakeMicrophone::Device device;
        device.muted = true;
        // The device is set before the service is installed, so the refresh below can find nothing
        // but a muted microphone.
        mic->set(device);
        platform::installService<platform::Microphone>(std::unique_ptr<platform::Microphone>(mic));
        MicMuteEngine::shared().refresh();
        QTRY_VERIFY_WITH_TIMEOUT(MicMuteEngine::shared().isMuted(), 10000);
        auto* cell = new BandModuleView(M::micMute, 332, 1, std::nullopt, 10);
        const QImage image = render(cell, cell->boundingRect().size());
        const QColor corner = pixel(image, 6, 6);
        // The plate's red at 0.75 alpha over black gives about 191, 44 and 36, well inside these
        // limits.
        QVERIFY(corner.red() > 150 && corner.green() < 80 && corner.blue() < 80);
        delete cell;
    }

    void circularCellIsClipped()
    {
        auto* cell = new BandModuleView(M::volumeUp, 0, 1, QSizeF(30, 30), 15);
        cell->setPos(0, 0);
        // The corner point is about 19.8 away from the centre, outside the radius of 15. It must
        // neither take clicks nor be painted.
        QVERIFY(!cell->shape().contains(QPointF(1, 1)));
        QVERIFY(cell->shape().contains(QPointF(15, 15)));
        const QImage image = render(cell, QSizeF(30, 30));
        QCOMPARE(light(image, 1, 1), 0);
        QVERIFY(light(image, 15, 2) > 0);
        delete cell;
    }

    // --- Compact band --------------------------------------------------------------------------

    void shortCountdown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Minutes are what stands before the colon, and the seconds are dropped without rounding:
        // 12:34 becomes 12m. Zero minutes read as "<1m".
        QTest::newRow("12:34") << "12:34" << "12m";
        QTest::newRow("0:45") << "0:45" << "<1m";
        QTest::newRow("0:07") << "0:07" << "<1m";
        QTest::newRow("2h 05m") << "2h 05m" << "2h";
        QTest::newRow("1h 00m") << "1h 00m" << "1h";
        QTest::newRow("Now") << "Now" << "Now";
        // A text that does not begin with a whole number of minutes or hours is passed through as
        // it is, so an odd countdown stays visible.
        QTest::newRow(":12 no minutes") << ":12" << ":12";
        QTest::newRow("-3:00 not whole") << "-3:00" << "-3:00";
        QTest::newRow("empty") << "" << "";
    }
    void shortCountdown()
    {
        QFETCH(QString, text);
        QTEST(CompactBandLayout::shortCountdown(text), "result");
    }

    void chunks()
    {
        using CompactBandLayout::chunks;
        // An empty list gives no chunks at all, not one empty chunk. The last chunk may be shorter
        // than the rest.
        QCOMPARE(chunks({}, 2).size(), 0);
        QCOMPARE(chunks({M::micMute, M::volumeUp, M::trash}, 2),
                 (QList<Modules>{{M::micMute, M::volumeUp}, {M::trash}}));
    }

    // Frames are listed in the order the items are placed, which need not be the band's order, and
    // the size is that of the whole group.
    void arrangements_data()
    {
        using namespace CompactBandLayout;
        QTest::addColumn<Modules>("shown");
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<QSizeF>("size");
        const Modules three{M::micMute, M::volumeUp, M::trash, M::nextMeeting};
        // Side 26, lanes 4 apart.
        QTest::newRow("left rail: rows (b1 b2) (b3 chip)")
            << three << int(Axis::vertical) << 2 << false
            << QList<QRectF>{{0, 0, 26, 26}, {30, 0, 26, 26}, {0, 30, 26, 26}, {30, 30, 26, 26}} << QSizeF(56, 56);
        // The lone third button is centred in its column, (56 - 26) / 2 = 15. The pill follows 6
        // further on at 62 and is five sides wide, 130.
        QTest::newRow("bottom rail: columns (b1 b2) (b3), pill")
            << three << int(Axis::horizontal) << 2 << false
            << QList<QRectF>{{0, 0, 26, 26}, {0, 30, 26, 26}, {30, 15, 26, 26}, {62, 15, 130, 26}} << QSizeF(192, 56);
        QTest::newRow("fan row, pill in place")
            << Modules{M::micMute, M::nextMeeting, M::trash} << int(Axis::horizontal) << 1 << false
            << QList<QRectF>{{0, 0, 26, 26}, {32, 0, 130, 26}, {168, 0, 26, 26}} << QSizeF(194, 26);
        // Stacked, the pill moves to the top although it is second in the band. The two buttons
        // need 26 + 6 + 26 = 58, so the row starts at (130 - 58) / 2 = 36, and it lies 8 below the
        // pill.
        QTest::newRow("orbit: pill over row")
            << Modules{M::micMute, M::nextMeeting, M::trash} << int(Axis::horizontal) << 1 << true
            << QList<QRectF>{{0, 0, 130, 26}, {36, 34, 26, 26}, {68, 34, 26, 26}} << QSizeF(130, 60);
        // Without buttons there is no second row and no gap for one, so the height stays 26.
        QTest::newRow("orbit: meeting only") << Modules{M::nextMeeting} << int(Axis::horizontal) << 1 << true
                                             << QList<QRectF>{{0, 0, 130, 26}} << QSizeF(130, 26);
        QTest::newRow("empty") << Modules{} << int(Axis::horizontal) << 2 << false << QList<QRectF>{} << QSizeF(0, 0);
    }
    void arrangements()
    {
        using namespace CompactBandLayout;
        QFETCH(Modules, shown);
        QFETCH(int, axis);
        QFETCH(int, lanes);
        QFETCH(bool, stacked);
        QFETCH(QList<QRectF>, frames);
        Params p;
        p.axis = Axis(axis);
        p.buttonSide = 26;
        p.lanes = lanes;
        p.stacked = stacked;
        const Arrangement a = arrange(shown, p);
        QList<QRectF> got;
        for (const Placed& placed : a.items)
            got << placed.frame;
        QCOMPARE(got, frames);
        QTEST(a.size, "size");
    }

    void surfacePresets_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("pill");
        QTest::newRow("scale 1") << 1.0 << 26.0 << 170.0;
        // 26 × 0.8 is 20.8 and 170 × 0.8 is 136; both fall below the smallest sizes allowed, 22
        // and 144, and are raised to them.
        QTest::newRow("small orbit floors") << 0.8 << 22.0 << 144.0;
        QTest::newRow("half rounds away from zero") << 1.25 << 33.0 << 213.0;  // 32.5, 212.5
    }
    void surfacePresets()
    {
        QFETCH(double, scale);
        const CompactBand::Params orbit = CompactBandLayout::orbit(scale);
        QTEST(orbit.buttonSide, "side");
        QTEST(*orbit.pillWidth, "pill");
        QVERIFY(orbit.stacked);
        // The presets for the fan and the rail take no scale, so these checks are the same in each
        // row.
        QCOMPARE(CompactBandLayout::fan().maxButtons, 6);
        QVERIFY(CompactBandLayout::fan().floating);
        QCOMPARE(CompactBandLayout::rail(true).axis, CompactBandLayout::Axis::vertical);
        QCOMPARE(CompactBandLayout::rail(false).axis, CompactBandLayout::Axis::horizontal);
        QCOMPARE(CompactBandLayout::rail(true).maxButtons, 4);
        QCOMPARE(CompactBandLayout::rail(true).lanes, 2);
    }

    void compactBandFollowsSettings()
    {
        CompactBand::Params fan;
        fan.buttonSide = 30;
        fan.floating = true;
        DeckSettings::shared().setBandModules({M::micMute, M::volumeDown, M::volumeUp, M::keepAwake, M::darkMode,
                                               M::messages, M::focus, M::nextMeeting, M::cpuLoad});
        CompactBand band(fan);
        // The list has focus as a seventh button, so the limit of six has something to cut. The
        // meeting is not counted against it.
        QCOMPARE(band.shown().size(), 7);  // six buttons and the meeting
        QCOMPARE(band.cells().size(), 7);
        // The setting has to reach a band that already exists: its cells go away and its size
        // drops to nothing.
        DeckSettings::shared().setShowBand(false);
        QCOMPARE(band.cells().size(), 0);
        QCOMPARE(band.contentSize(), QSizeF(0, 0));
    }

    void compactRenders()
    {
        DeckSettings::shared().setBandModules({M::micMute, M::nextMeeting, M::volumeUp});
        CompactBand::Params fan;
        fan.buttonSide = 30;
        fan.floating = true;
        auto* band = new CompactBand(fan);
        const QSizeF size = band->contentSize();
        // Two buttons of 30, two gaps of 6 and a pill five sides wide: 222 by 30.
        QCOMPARE(size, QSizeF(30 + 6 + 150 + 6 + 30, 30));
        const QImage image = render(band, size);
        QCOMPARE(light(image, 0, 0), 0);      // outside the first circle
        QVERIFY(light(image, 15, 28) > 0);    // inside it, glass and plate
        // The pill starts at 36 and is 150 wide, so this is its middle column, close to the top
        // and above the text.
        const QColor pill = pixel(image, 36 + 75, 3);
        QVERIFY(pill.blue() >= pill.red());   // the pill's dark blue-grey
        int text = 0;  // its "No meetings" text
        for (int x = 36 + 26; x < 36 + 110; ++x)
            for (int y = 10; y < 20; ++y)
                text = qMax(text, light(image, x, y));
        QVERIFY(text > 80);
        delete band;
    }

    void chipLabels()
    {
        MeetingMinutesChip chip(30);
        // The label without a meeting is an en dash; a plain hyphen would not compare equal.
        QCOMPARE(chip.label(), QString("–"));
        QCOMPARE(chip.tip(), QString("No meetings today"));
    }

    // --- Customize Band --------------------------------------------------------------------------

    void zoneLabels_data()
    {
        // The label is the part after the slash, with blanks for underscores. A name without a
        // slash is left as it is.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("label");
        QTest::newRow("New York") << "America/New_York" << "New York";
        QTest::newRow("UTC") << "UTC" << "UTC";
        QTest::newRow("Sao Paulo") << "America/Sao_Paulo" << "Sao Paulo";
    }
    void zoneLabels()
    {
        QFETCH(QString, zone);
        QTEST(BandCustomize::zoneLabel(zone), "label");
        QCOMPARE(BandCustomize::commonZones().size(), 21);
    }

    // The number is how many units are missing, not the module's size: 0 means it fits, and 1
    // takes the singular "unit".
    void addHelp_data()
    {
        QTest::addColumn<int>("over");
        QTest::addColumn<QString>("help");
        QTest::newRow("fits") << 0 << "Add Network to the band";
        QTest::newRow("1 unit") << 1 << "The band is full — remove 1 unit of controls to fit Network.";
        QTest::newRow("2 units") << 2 << "The band is full — remove 2 units of controls to fit Network.";
    }
    void addHelp()
    {
        QFETCH(int, over);
        QTEST(BandCustomize::addHelp(M::network, over), "help");
    }

    void customizeWindow()
    {
        DeckSettings::shared().setBandModules({M::dateTime, M::nextMeeting});
        BandCustomizeView view;
        // Widgets are looked up by name for each click, so the case still works when a change to
        // the list rebuilds the rows.
        const auto find = [&](const QString& name) { return view.findChild<QWidget*>(name); };
        auto* capacity = view.findChild<QLabel*>("capacity");
        // The date's 2 units and the meeting's 3 leave one free: enough for the microphone, one
        // short for the network.
        QCOMPARE(capacity->text(), QString("5 of 6 units"));
        auto* addMic = qobject_cast<QPushButton*>(find("add:micMute"));
        QVERIFY(addMic->isEnabled());
        QCOMPARE(addMic->toolTip(), QString("Add Mic Mute to the band"));
        auto* addNetwork = qobject_cast<QPushButton*>(find("add:network"));
        QVERIFY(!addNetwork->isEnabled());
        QCOMPARE(view.findChild<QLabel*>("free:network")->text(), QString("free up 1u"));
        QVERIFY(!find("up:dateTime")->isEnabled());
        QVERIFY(find("down:dateTime")->isEnabled());
        // The first row cannot go up and the last cannot go down, so a click can never move a
        // module out of the list.
        QVERIFY(!find("down:nextMeeting")->isEnabled());

        QTest::mouseClick(find("down:dateTime"), Qt::LeftButton);
        QCOMPARE(DeckSettings::shared().bandModules(), (Modules{M::nextMeeting, M::dateTime}));
        QTest::mouseClick(find("add:micMute"), Qt::LeftButton);
        QCOMPARE(DeckSettings::shared().bandModules(), (Modules{M::nextMeeting, M::dateTime, M::micMute}));
        QTest::mouseClick(find("remove:nextMeeting"), Qt::LeftButton);
        QCOMPARE(DeckSettings::shared().bandModules(), (Modules{M::dateTime, M::micMute}));
        // Edits must reach the stored defaults as well, where the modules are kept by raw name and
        // in order.
        QCOMPARE(env_->defaults().values.value("bandModules").toStringList(), (QStringList{"dateTime", "micMute"}));
    }

    void customizeOverCapacityIsRed()
    {
        DeckSettings::shared().setBandModules({M::nextMeeting, M::dateTime, M::network});
        BandCustomizeView view;
        auto* capacity = view.findChild<QLabel*>("capacity");
        // 3 + 2 + 2 units: the settings accept a list that is too long, and the window reports it
        // instead of cutting it.
        QCOMPARE(capacity->text(), QString("7 of 6 units"));
        QCOMPARE(capacity->palette().color(QPalette::WindowText), QColor(255, 59, 48));
        // This covers all QPushButtons in the view, so a new button of that class that stays
        // enabled here would fail the case.
        for (QPushButton* add : view.findChildren<QPushButton*>())
            QVERIFY(!add->isEnabled());
    }

    void customizeOptionsWriteOnlyOnEdit()
    {
        DeckSettings& s = DeckSettings::shared();
        s.setWorldClockTimeZone("Europe/Vienna");
        s.setCountdownDate(0);
        s.setBandModules({M::worldClock, M::countdown});
        // The spies start after the values are set, so a signal they count comes from building the
        // view.
        QSignalSpy zone(&s, &DeckSettings::worldClockTimeZoneChanged);
        QSignalSpy date(&s, &DeckSettings::countdownDateChanged);
        BandCustomizeView view;
        auto* zones = view.findChild<QComboBox*>("timeZone");
        // One entry more than the 21 common zones, and the stored zone is the one selected.
        QCOMPARE(zones->count(), 22);
        QCOMPARE(zones->currentData().toString(), QString("Europe/Vienna"));
        QCOMPARE(zones->itemText(6), QString("New York"));
        auto* target = view.findChild<QDateEdit*>("targetDate");
        // With no date set the field shows today, but showing it must not store it: the setting
        // stays 0 and its signal silent.
        QCOMPARE(target->date(), QDate::currentDate());
        QCOMPARE(zone.count(), 0);
        QCOMPARE(date.count(), 0);
        QCOMPARE(s.countdownDate(), 0.0);

        auto* label = view.findChild<QLineEdit*>("worldClockLabel");
        QTest::keyClicks(label, "HQ");
        QCOMPARE(s.worldClockLabel(), QString("HQ"));
        QCOMPARE(env_->defaults().values.value("worldClockLabel").toString(), QString("HQ"));
    }

    void customizeWindowIsOne()
    {
        BandCustomizeWindowController::show();
        QWidget* first = BandCustomizeWindowController::window();
        QCOMPARE(first->windowTitle(), QString("Customize Band"));
        QCOMPARE(first->size(), QSize(420, 480));
        first->close();
        BandCustomizeWindowController::show();
        // Closing hides the window without deleting it, so the next show() brings the same object
        // back.
        QCOMPARE(BandCustomizeWindowController::window(), first);
        QVERIFY(first->isVisible());
        first->close();
    }

    void cleanupTestCase()
    {
        // Work left in the pool has to end while the shared objects it may use still exist.
        QThreadPool::globalInstance()->waitForDone();
        // Closing does not free the window, so it is deleted here, while the application object
        // that widgets need is still alive.
        delete BandCustomizeWindowController::window();
    }
};

// Creates a full QApplication, which the menus, the customize window and the clicks need.
QTEST_MAIN(BandViewsTest)
#include "tst_bandviews.moc"
