/*
 * Tests which rows the style tab shows, how its pickers and cards write to DeckSettings, and how a
 * StyleCard paints its states. The settings hooks work on file-level lists: a test edits the
 * available styles or the screens to change what the tab is told, and reads from a third list
 * which styles were applied. init resets the shortcuts, mouse buttons, screens, applied list and
 * trust flag before each test. It does not reset the deck style or the available styles, so a test
 * sets the style it needs and puts back any style it removes.
 */
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeWindowSystem.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "settings/StyleTab.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLayout>
#include <QTest>

using namespace SettingsForm;

Q_DECLARE_METATYPE(DeckStyle)

namespace {

QList<DeckStyle> available = {DeckStyle::grid, DeckStyle::list, DeckStyle::rail,
                              DeckStyle::fan, DeckStyle::orbit, DeckStyle::fullScreen};
// Pairs of id and name. The id is what ends up in railDisplay, such as "B" for the second screen.
QList<std::pair<QString, QString>> screens;
// Styles in the order they were applied, repeats included, so a second click on the same card can
// be counted.
QList<DeckStyle> applied;
platform::FakeWindowSystem* windows = nullptr;

// Shows the tab, settles its layout and returns the rows then visible. If the window never appears
// the list is empty.
QStringList rows(StyleTab& tab)
{
    tab.show();
    if (!QTest::qWaitForWindowExposed(&tab))
        return {};
    tab.adjustSize();
    // Layout requests are posted events; sending them now makes the layout current without waiting
    // for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return tab.shownRows();
}

// These rows follow the style's own section while Full Screen is available; sectionsByStyle
// appends them to the rows it expects.
const QStringList shortcutRows = {"Shortcuts", "Orbit shortcut", "Orbit mouse button", "Full Screen shortcut",
                                  "Summon Deck mouse button"};

// Paints the widget on white without its window background. A black fill of opacity a then gives a
// red value of about 255 - 255 * a, which cardPixels relies on.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

class StyleTabTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::HotKeys>(std::make_unique<platform::FakeHotKeys>());
        auto windowSystem = std::make_unique<platform::FakeWindowSystem>();
        windows = windowSystem.get();
        platform::installService<platform::WindowSystem>(std::move(windowSystem));
        // The hooks read the lists when called, so a test can edit a list after the hook is set.
        SettingsHooks::hooks().availableStyles = [] { return available; };
        SettingsHooks::hooks().applyStyle = [](DeckStyle s) { applied.append(s); };
        SettingsHooks::hooks().displays = [] { return screens; };
    }

    void init()
    {
        DeckSettings& settings = DeckSettings::shared();
        settings.setOrbitShortcut(std::nullopt);
        // Button 0 means that no mouse button is assigned.
        settings.setOrbitMouseButton(0);
        settings.setSummonMouseButton(0);
        settings.setRailDisplay(std::nullopt);
        screens = {{"A", "Screen A"}};
        applied.clear();
        windows->trusted = true;
    }

    void sectionsByStyle_data()
    {
        QTest::addColumn<DeckStyle>("style");
        QTest::addColumn<int>("screenCount");
        QTest::addColumn<QStringList>("middle");
        QTest::newRow("grid") << DeckStyle::grid << 1 << QStringList();
        QTest::newRow("list") << DeckStyle::list << 1 << QStringList();
        QTest::newRow("full screen") << DeckStyle::fullScreen << 1 << QStringList();
        QTest::newRow("rail, one screen") << DeckStyle::rail << 1
                                          << QStringList{"Rail", "Edge", "Hide until the pointer reaches the edge"};
        // The Display row appears for rail and fan only when there is a second screen to choose.
        QTest::newRow("rail, two screens") << DeckStyle::rail << 2
                                           << QStringList{"Rail", "Edge", "Hide until the pointer reaches the edge", "Display"};
        QTest::newRow("fan, two screens") << DeckStyle::fan << 2 << QStringList{"Fan", "Corner", "Display"};
        QTest::newRow("orbit") << DeckStyle::orbit << 1 << QStringList{"Orbit", "Size"};
    }

    void sectionsByStyle()
    {
        QFETCH(DeckStyle, style);
        QFETCH(int, screenCount);
        QFETCH(QStringList, middle);
        // init has already put Screen A in the list, so one more makes two.
        if (screenCount == 2)
            screens.append(std::pair<QString, QString>("B", "Screen B"));
        DeckSettings::shared().setDeckStyle(style);
        StyleTab tab;
        // The whole list is compared, so the order of the rows counts as well.
        QCOMPARE(rows(tab), middle + shortcutRows);
    }

    void secondScreenShowsTheDisplayPicker()
    {
        DeckSettings::shared().setDeckStyle(DeckStyle::rail);
        StyleTab tab;
        QVERIFY(!rows(tab).contains("Display"));
        screens.append(std::pair<QString, QString>("B", "Screen B"));
        // The tab is already built, so it has to be told to ask for the screens again.
        tab.refreshDisplays();
        QTRY_VERIFY(rows(tab).contains("Display"));
    }

    // A stored id that matches no connected screen leaves the picker without a selection and the
    // setting as it was, so the choice survives until the screen returns.
    void unknownDisplayIsKept()
    {
        screens.append(std::pair<QString, QString>("B", "Screen B"));
        DeckSettings& settings = DeckSettings::shared();
        settings.setDeckStyle(DeckStyle::rail);
        settings.setRailDisplay(QStringLiteral("gone"));
        StyleTab tab;
        auto* picker = tab.findChild<MenuPicker*>("display");
        QVERIFY(picker);
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(settings.railDisplay(), std::optional<QString>("gone"));
        QCOMPARE(picker->itemText(0), QStringLiteral("Main display"));
        // Row 0 is the main display and the screens follow, so row 2 is the second screen, B.
        // Emitting activated acts as a user's pick without opening the menu.
        picker->activated(2);
        QCOMPARE(settings.railDisplay(), std::optional<QString>("B"));
        picker->activated(0);
        QCOMPARE(settings.railDisplay(), std::nullopt);
    }

    // With another style chosen, the size row appears as soon as a mouse button or a shortcut can
    // open the orbit. Under the orbit style itself the row is called "Size".
    void orbitSizeRow()
    {
        DeckSettings& settings = DeckSettings::shared();
        settings.setDeckStyle(DeckStyle::fan);
        StyleTab tab;
        QVERIFY(!rows(tab).contains("Orbit size"));
        tab.findChild<MenuPicker*>("orbitMouseButton")->activated(2);  // Button 4
        QCOMPARE(settings.orbitMouseButton(), 3);
        QVERIFY(rows(tab).contains("Orbit size"));
        // The button is switched off before the shortcut is set, so the shortcut alone has to keep
        // the row visible.
        settings.setOrbitMouseButton(0);
        settings.setOrbitShortcut(KeyCombo{31, 0x1800});
        QVERIFY(rows(tab).contains("Orbit size"));
        settings.setDeckStyle(DeckStyle::orbit);
        QTRY_VERIFY(rows(tab).contains("Size"));
        QVERIFY(!rows(tab).contains("Orbit size"));
    }

    void fullScreenShortcutNeedsTheStyle()
    {
        DeckSettings::shared().setDeckStyle(DeckStyle::grid);
        const QList<DeckStyle> kept = available;
        available.removeAll(DeckStyle::fullScreen);
        StyleTab tab;
        const QStringList shown = rows(tab);
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the list shortened for later tests.
        available = kept;
        QVERIFY(shown.contains("Orbit shortcut"));
        QVERIFY(!shown.contains("Full Screen shortcut"));
    }

    void exclusiveButtons_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("orbitBefore");
        QTest::addColumn<int>("summonBefore");
        QTest::addColumn<int>("orbitAfter");
        QTest::addColumn<int>("summonAfter");
        // Picker rows map to buttons as 0 to off, 1 to 2, 2 to 3 and 3 to 4. Here orbit picks row
        // 1, button 2, which summon holds, so summon drops to 0.
        QTest::newRow("orbit takes summon's middle") << "orbitMouseButton" << 1 << 0 << 2 << 2 << 0;
        QTest::newRow("summon takes orbit's button 5") << "summonMouseButton" << 3 << 4 << 0 << 0 << 4;
        // Turning orbit off takes no button away from summon: 0 is never treated as a clash.
        QTest::newRow("off leaves the other") << "orbitMouseButton" << 0 << 2 << 3 << 0 << 3;
        QTest::newRow("different buttons") << "orbitMouseButton" << 2 << 0 << 2 << 3 << 2;
    }

    void exclusiveButtons()
    {
        QFETCH(QString, picker);
        QFETCH(int, row);
        QFETCH(int, orbitBefore);
        QFETCH(int, summonBefore);
        QFETCH(int, orbitAfter);
        QFETCH(int, summonAfter);
        DeckSettings& settings = DeckSettings::shared();
        settings.setOrbitMouseButton(orbitBefore);
        settings.setSummonMouseButton(summonBefore);
        StyleTab tab;
        tab.findChild<MenuPicker*>(picker)->activated(row);
        QCOMPARE(settings.orbitMouseButton(), orbitAfter);
        QCOMPARE(settings.summonMouseButton(), summonAfter);
        // The summon picker has to show the new value even when the change came from the orbit
        // picker.
        QCOMPARE(tab.findChild<MenuPicker*>("summonMouseButton")->currentData().toInt(), summonAfter);
    }

    void cardsStoreAndApply()
    {
        DeckSettings& settings = DeckSettings::shared();
        settings.setDeckStyle(DeckStyle::grid);
        const QList<DeckStyle> kept = available;
        available.removeAll(DeckStyle::orbit);
        StyleTab tab;
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QStringList titles;
        for (StyleCard* card : tab.cards())
            titles.append(card->text());
        // Orbit is missing from the available styles but keeps its card; it is disabled, not
        // removed.
        QCOMPARE(titles, QStringList({"Grid", "List", "Rail", "Fan", "Orbit", "Full Screen"}));
        StyleCard* fan = tab.findChild<StyleCard*>("cardFan");
        StyleCard* orbit = tab.findChild<StyleCard*>("cardOrbit");
        QVERIFY(!orbit->isEnabled());
        // A click on a disabled card must neither store the style nor apply it.
        QTest::mouseClick(orbit, Qt::LeftButton);
        QCOMPARE(settings.deckStyle(), DeckStyle::grid);
        QVERIFY(applied.isEmpty());
        QTest::mouseClick(fan, Qt::LeftButton);
        QCOMPARE(settings.deckStyle(), DeckStyle::fan);
        QCOMPARE(applied, QList<DeckStyle>{DeckStyle::fan});
        QVERIFY(fan->isSelected());
        QVERIFY(!tab.findChild<StyleCard*>("cardGrid")->isSelected());
        // The chosen card again: applied again.
        QTest::mouseClick(fan, Qt::LeftButton);
        QCOMPARE(applied.size(), 2);
        // Corner belongs to the fan's section, so its arrival shows that the rows followed the
        // click.
        QTRY_VERIFY(rows(tab).contains("Corner"));
        available = kept;
    }

    void cardLooks_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("availableCard");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("border");
        QTest::newRow("selected") << true << false << true << 0.08 << 0.1;
        QTest::newRow("hovered") << false << true << true << 0.07 << 0.2;
        QTest::newRow("resting") << false << false << true << 0.04 << 0.1;
        // An unavailable card ignores the pointer, so its values equal those of the resting row.
        QTest::newRow("hovered, unavailable") << false << true << false << 0.04 << 0.1;
    }

    void cardLooks()
    {
        QFETCH(bool, selected);
        QFETCH(bool, hovering);
        QFETCH(bool, availableCard);
        QFETCH(double, fill);
        QFETCH(double, border);
        QCOMPARE(StyleCard::fillOpacity(selected, hovering, availableCard), fill);
        // borderOpacity takes no selected flag. A chosen card has an accent border instead, which
        // cardPixels checks, so the border column of the selected row goes unused.
        if (!selected)
            QCOMPARE(StyleCard::borderOpacity(hovering, availableCard), border);
    }

    // Checks the painted result on cards that are never shown. The first argument of setState is
    // selected and the second available.
    void cardPixels()
    {
        StyleCard selected(DeckStyle::grid), resting(DeckStyle::list), unavailable(DeckStyle::rail);
        selected.setState(true, true);
        resting.setState(false, true);
        unavailable.setState(false, false);
        // Fixed colors keep the pixel values independent of the desktop theme.
        QPalette palette;
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        for (StyleCard* card : {&selected, &resting, &unavailable}) {
            card->setPalette(palette);
            card->resize(130, 80);
        }
        // The border at the middle of the left edge: accent for the chosen card.
        const QColor selectedEdge = render(selected).pixelColor(1, 40);
        // The limits are loose because the accent is blended and smoothed at the edge; the pixel
        // only has to be clearly blue.
        QVERIFY(selectedEdge.blue() > 150 && selectedEdge.red() < 120);
        // The fill inside: darker when chosen than at rest, faintest when unavailable.
        const int chosenFill = render(selected).pixelColor(10, 10).red();
        const int restingFill = render(resting).pixelColor(10, 10).red();
        const int unavailableFill = render(unavailable).pixelColor(10, 10).red();
        QVERIFY(chosenFill < restingFill);
        QVERIFY(restingFill < unavailableFill);
        // 255 * 0.04 is 10.2, rounded to 10, so the red value is 245.
        QCOMPARE(restingFill, 255 - qRound(255 * 0.04));
        // An unavailable card is painted at 0.4 of its strength: 255 * 0.04 * 0.4 is 4.08, rounded
        // to 4, which gives 251.
        QCOMPARE(unavailableFill, 255 - qRound(255 * 0.04 * 0.4));
        // Hovered: a stronger fill; an unavailable card does not light up.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&resting, &enter);
        QApplication::sendEvent(&unavailable, &enter);
        QVERIFY(resting.isHovering());
        // The hovered fill of 0.07 gives 17.85, rounded to 18, so the red value falls from 245 to
        // 237.
        QCOMPARE(render(resting).pixelColor(10, 10).red(), 255 - qRound(255 * 0.07));
        QCOMPARE(render(unavailable).pixelColor(10, 10).red(), unavailableFill);
    }

    void trustNote()
    {
        windows->trusted = false;
        DeckSettings::shared().setDeckStyle(DeckStyle::grid);
        StyleTab tab;
        QWidget* note = tab.findChild<QWidget*>("trustNote");
        // The tab is never shown in this test, so visibility is asked relative to it.
        QVERIFY(note->isVisibleTo(&tab));
        windows->trusted = true;
        // Reads the trust state again, so the note disappears from a tab that is already built.
        tab.refreshTrust();
        QVERIFY(!note->isVisibleTo(&tab));
    }
};

QTEST_MAIN(StyleTabTest)
#include "tst_styletab.moc"
