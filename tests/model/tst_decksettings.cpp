/*
 * Checks how DeckSettings reads, writes and measures user preferences. Each test first builds a
 * TestEnvironment, whose defaults store stands in for the user's, then puts raw values in it where
 * needed and constructs a DeckSettings, which loads from that store. Assertions then look at the
 * getters, the property system, the change signals and the store's record of writes. One test
 * swaps the store for one backed by a JSON file to see that values survive a trip to disk. Order
 * matters throughout: values placed in the store count only if they are there before the
 * DeckSettings is constructed.
 */
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/linux/JsonSettingsFormat.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {

// Wraps enums, lists of enums and optionals, which QVariant has no implicit constructor for, so
// they can stand in a table row beside plain numbers and strings. The variant keeps the exact
// type, which readRules compares as well as the value.
template <class T>
QVariant var(const T& value)
{
    return QVariant::fromValue(value);
}

// The text is compared byte for byte with what the orbitShortcut setter stores, so the key order
// and the lack of spaces are part of the expectation.
const QByteArray kControlOptionO = R"({"keyCode":31,"modifiers":6144})";

// The user defaults as the application keeps them: a JSON settings file.
class JsonFileDefaults final : public platform::UserDefaults {
public:
    // Two instances made with the same path work on the same file, which is how the round trip
    // test reopens what it wrote.
    explicit JsonFileDefaults(const QString& path)
        : settings_(path, platform::jsonSettingsFormat())
    {
    }
    QVariant value(const QString& key) const override { return settings_.value(key); }
    bool contains(const QString& key) const override { return settings_.contains(key); }
    void setValue(const QString& key, const QVariant& value) override { settings_.setValue(key, value); }
    // QSettings also removes the keys grouped below the given one; the preference names used here
    // contain no slash, so a single value goes.
    void remove(const QString& key) override { settings_.remove(key); }
    void sync() override { settings_.sync(); }

private:
    QSettings settings_;
};

// The 31 preferences, by property name.
QList<QMetaProperty> preferences()
{
    QList<QMetaProperty> list;
    const QMetaObject& meta = DeckSettings::staticMetaObject;
    // Starting at propertyOffset leaves out what QObject declares. Its objectName is writable too,
    // so starting at 0 would give 32 entries instead of 31.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        // Only properties that can be assigned count as preferences; a read-only one would make
        // the write checks fail.
        if (meta.property(i).isWritable())
            list.append(meta.property(i));
    }
    return list;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot it is named after. That slot then runs once per row, with a new environment and a
// new DeckSettings each time.
class DeckSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithDefaultsAndWritesNothing()
    {
        // The environment has to exist before the settings object, because construction reads the
        // installed store.
        TestEnvironment env;
        DeckSettings s;
        QCOMPARE(s.backgroundOpacity(), 1.0);
        QCOMPARE(s.isPinned(), false);
        QCOMPARE(s.gridColumns(), 3);
        QCOMPARE(s.gridRows(), 3);
        QCOMPARE(s.clickSoundEnabled(), true);
        QCOMPARE(s.isCompact(), false);
        QCOMPARE(s.showDockIcon(), true);
        QCOMPARE(s.chipStyle(), ChipStyleOption::light);
        QCOMPARE(s.tileSize(), TileSizeOption::regular);
        QCOMPARE(s.showBand(), true);
        QCOMPARE(s.bandModules(), (QList<BandModule>{BandModule::micMute, BandModule::volumeDown, BandModule::volumeUp,
                                                     BandModule::dateTime, BandModule::focus}));
        QCOMPARE(s.meetingCalendars(), QStringList());
        QCOMPARE(s.pageTransition(), PageTransitionOption::ripple);
        QCOMPARE(s.dealAnimation(), true);
        QCOMPARE(s.chameleonGlass(), true);
        QCOMPARE(s.worldClockTimeZone(), QStringLiteral("America/New_York"));
        QCOMPARE(s.worldClockLabel(), QString());
        QCOMPARE(s.countdownDate(), 0.0);
        QCOMPARE(s.countdownLabel(), QStringLiteral("Countdown"));
        QCOMPARE(s.deckStyle(), DeckStyle::grid);
        QCOMPARE(s.railEdge(), RailEdge::left);
        QCOMPARE(s.railAutoHide(), false);
        // No display chosen is an empty optional, which is not the same as a display with an empty
        // name.
        QCOMPARE(s.railDisplay(), std::nullopt);
        QCOMPARE(s.fanCorner(), FanCorner::bottomLeft);
        QCOMPARE(s.fanDisplay(), std::nullopt);
        QCOMPARE(s.orbitSize(), OrbitSize::medium);
        QCOMPARE(s.showUnreadBadges(), true);
        QVERIFY(!s.orbitShortcut());
        QVERIFY(!s.fullScreenShortcut());
        QCOMPARE(s.orbitMouseButton(), 0);
        QCOMPARE(s.summonMouseButton(), 0);
        // Ties the list above to the class: a preference added to DeckSettings fails here until
        // this number, and with it the checks above, are brought up to date.
        QCOMPARE(preferences().size(), 31);
        // Loading must not write the defaults back. An empty store stays empty, so a key is
        // present only once something has been assigned.
        QVERIFY(env.defaults().writes.isEmpty());
        QVERIFY(env.defaults().values.isEmpty());
    }

    void readRules_data()
    {
        QTest::addColumn<QByteArray>("property");
        // The stored and expected values are variants because a row often stores one type and
        // expects another, such as text where a number is read.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        const auto row = [](const char* name, const char* property, const QVariant& stored, const QVariant& expected) {
            QTest::newRow(name) << QByteArray(property) << stored << expected;
        };
        // Counts: only whole numbers, and at least 1.
        row("columns 4", "gridColumns", 4, 4);
        // Text is not parsed for counts, although the same text would be for a mouse button; the
        // default 3 comes back, not 4.
        row("columns as text \"4\"", "gridColumns", QStringLiteral("4"), 3);
        row("columns as whole double", "gridColumns", 4.0, 4);
        // A fraction is refused rather than rounded or cut, so this 3 is the default and not the
        // whole part of 3.5.
        row("columns as fraction", "gridColumns", 3.5, 3);
        row("columns as Boolean", "gridColumns", true, 3);
        row("columns 0", "gridColumns", 0, 3);
        row("columns negative", "gridColumns", -2, 3);
        row("rows 4", "gridRows", 4, 4);
        row("rows 0", "gridRows", 0, 3);
        // The value has to be checked before it is narrowed: 2 to the power of 40 has only zero
        // bits in its low 32, so a plain cast to int would give 0.
        row("rows too big for int", "gridRows", QVariant::fromValue<qlonglong>(1LL << 40), 3);
        row("columns 12", "gridColumns", 12, 12);
        // The largest count is 12. One more is not clamped to 12 but read as the default 3.
        row("columns 13", "gridColumns", 13, 3);
        row("rows 65536", "gridRows", 65536, 3);
        row("rows at the int limit", "gridRows", 2147483647, 3);
        // Doubles: any number.
        row("opacity fraction", "backgroundOpacity", 0.5, 0.5);
        row("opacity integer", "backgroundOpacity", 0, 0.0);
        row("opacity as text", "backgroundOpacity", QStringLiteral("0.5"), 1.0);
        // A plain conversion would turn false into 0.0 and make the background fully transparent,
        // so Booleans are refused for this number.
        row("opacity as Boolean", "backgroundOpacity", false, 1.0);
        row("opacity past 1", "backgroundOpacity", 1.7e308, 1.0);
        row("opacity infinite", "backgroundOpacity", std::numeric_limits<double>::infinity(), 1.0);
        // Out of range on the low side also gives the default 1.0, not the nearest limit 0.0.
        row("opacity negative", "backgroundOpacity", -5, 1.0);
        row("opacity 1", "backgroundOpacity", 1, 1.0);
        // Booleans that default to true: only a stored Boolean counts.
        row("click sound off", "clickSoundEnabled", false, false);
        // A number does not count here, unlike for isPinned below, where a stored 1 reads as true.
        row("click sound as 0", "clickSoundEnabled", 0, true);
        row("click sound as text", "clickSoundEnabled", QStringLiteral("false"), true);
        row("band off", "showBand", false, false);
        row("badges as list", "showUnreadBadges", QVariantList{false}, true);
        // Booleans read the defaults' way.
        row("pinned true", "isPinned", true, true);
        row("pinned 1", "isPinned", 1, true);
        row("pinned 0.0", "isPinned", 0.0, false);
        row("pinned \"YES\"", "isPinned", QStringLiteral("YES"), true);
        row("compact \"true\"", "isCompact", QStringLiteral("true"), true);
        // QVariant's own toBool would give true for this text, since it takes only empty text, "0"
        // and "false" as false. The expected false shows that a different rule is at work.
        row("compact \"no\"", "isCompact", QStringLiteral("no"), false);
        // Bytes are not read as text, so even "1" gives false.
        row("auto-hide bytes", "railAutoHide", QByteArray("1"), false);
        // Numbers read the defaults' way.
        row("countdown number", "countdownDate", 1700000000.5, 1700000000.5);
        row("countdown text", "countdownDate", QStringLiteral("12.25"), 12.25);
        row("countdown junk", "countdownDate", QStringLiteral("soon"), 0.0);
        // A finite number can still be too large to be a usable date; it falls back to 0.0 just as
        // the infinite one does.
        row("countdown past year 9999", "countdownDate", 1e300, 0.0);
        row("countdown infinite", "countdownDate", -std::numeric_limits<double>::infinity(), 0.0);
        // Negative values are within the range for this property and are kept as they are.
        row("countdown unset", "countdownDate", -5.0, -5.0);
        row("mouse button 4", "orbitMouseButton", 4, 4);
        row("mouse button text", "summonMouseButton", QStringLiteral("5"), 5);
        // The fraction is cut off. QVariant's toInt would round 3.9 to 4, so the conversion cannot
        // simply be left to it.
        row("mouse button fraction", "summonMouseButton", 3.9, 3);
        row("mouse button junk", "orbitMouseButton", QStringLiteral("x"), 0);
        // Button numbers that are too high or negative become 0, the same value as when nothing is
        // stored.
        row("mouse button past the last", "orbitMouseButton", 2147483647, 0);
        row("mouse button negative", "summonMouseButton", -3, 0);
        // Options: exact case names.
        row("tile size \"large\"", "tileSize", QStringLiteral("large"), var(TileSizeOption::large));
        // Names are matched with their case, so the capital letter makes this an unknown name and
        // the default is used.
        row("tile size \"Large\"", "tileSize", QStringLiteral("Large"), var(TileSizeOption::regular));
        row("tile size \"regular\"", "tileSize", QStringLiteral("regular"), var(TileSizeOption::regular));
        // The right letters in the wrong type are not accepted: an option must be stored as a
        // string.
        row("tile size as bytes", "tileSize", QByteArray("large"), var(TileSizeOption::regular));
        row("orbit size unknown", "orbitSize", QStringLiteral("huge"), var(OrbitSize::medium));
        row("orbit size small", "orbitSize", QStringLiteral("small"), var(OrbitSize::small));
        row("style unknown", "deckStyle", QStringLiteral("carousel"), var(DeckStyle::grid));
        row("style fullScreen", "deckStyle", QStringLiteral("fullScreen"), var(DeckStyle::fullScreen));
        row("style fullscreen", "deckStyle", QStringLiteral("fullscreen"), var(DeckStyle::grid));
        row("transition \"Depth\"", "pageTransition", QStringLiteral("Depth"), var(PageTransitionOption::ripple));
        row("transition \"depth\"", "pageTransition", QStringLiteral("depth"), var(PageTransitionOption::depth));
        row("chip tinted", "chipStyle", QStringLiteral("tinted"), var(ChipStyleOption::tinted));
        // A number is not taken as the position of an enumerator; options are stored by name only,
        // so reordering an enum does not change what a stored value means.
        row("chip as number", "chipStyle", 2, var(ChipStyleOption::light));
        row("rail edge top", "railEdge", QStringLiteral("top"), var(RailEdge::top));
        row("fan corner topRight", "fanCorner", QStringLiteral("topRight"), var(FanCorner::topRight));
        // Names are not trimmed before they are matched, so one trailing space is enough to get
        // the default.
        row("fan corner with space", "fanCorner", QStringLiteral("topRight "), var(FanCorner::bottomLeft));
        // Band modules.
        row("band with an unknown name", "bandModules",
            QVariantList{QStringLiteral("weather"), QStringLiteral("radar"), QStringLiteral("cpuLoad")},
            var(QList<BandModule>{BandModule::weather, BandModule::cpuLoad}));
        // An empty list is a valid choice of no modules and must not be mistaken for a missing
        // value, which would bring the five defaults back.
        row("band empty", "bandModules", QVariantList{}, var(QList<BandModule>{}));
        // Unknown names are dropped one by one, and the result may end up empty without falling
        // back to the defaults.
        row("band only unknown names", "bandModules", QVariantList{QStringLiteral("radar")}, var(QList<BandModule>{}));
        // An element that is not a string spoils the whole list, so the defaults come back and the
        // valid micMute is not kept alone. An unknown string costs only itself.
        row("band with a number", "bandModules", QVariantList{QStringLiteral("micMute"), 5},
            var(DeckSettings::defaultBandModules()));
        row("band as a string", "bandModules", QStringLiteral("micMute"), var(DeckSettings::defaultBandModules()));
        row("band duplicates stay", "bandModules", QVariantList{QStringLiteral("focus"), QStringLiteral("focus")},
            var(QList<BandModule>{BandModule::focus, BandModule::focus}));
        // Strings and string lists.
        row("calendars", "meetingCalendars", QVariantList{QStringLiteral("a"), QStringLiteral("b")},
            var(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // The same rule as for the band: one element of the wrong type discards the list, and "a"
        // is not saved from it.
        row("calendars with a number", "meetingCalendars", QVariantList{QStringLiteral("a"), 1}, var(QStringList()));
        row("time zone", "worldClockTimeZone", QStringLiteral("Europe/Rome"), QStringLiteral("Europe/Rome"));
        // The number is not turned into the text "5", which would be no usable zone name.
        row("time zone as number", "worldClockTimeZone", 5, QStringLiteral("America/New_York"));
        row("countdown label empty", "countdownLabel", QString(""), QString(""));
        row("rail display", "railDisplay", QStringLiteral("ABC-1"), var(std::optional<QString>(QStringLiteral("ABC-1"))));
        row("fan display as number", "fanDisplay", 7, var(std::optional<QString>()));
        // Key combinations: JSON data only.
        row("shortcut data", "orbitShortcut", kControlOptionO, var(std::optional(KeyCombo{31, 6144})));
        // The same JSON as in the row above, but held as a string instead of bytes, is refused.
        row("shortcut as text", "orbitShortcut", QString::fromLatin1(kControlOptionO), var(std::optional<KeyCombo>()));
        // The fields of KeyCombo are unsigned, so a -1 let through would wrap round to 4294967295
        // and look like a real key code.
        row("shortcut negative", "fullScreenShortcut", QByteArray(R"({"keyCode":-1,"modifiers":6144})"),
            var(std::optional<KeyCombo>()));
        row("shortcut garbage", "fullScreenShortcut", QByteArray("\x01\x02"), var(std::optional<KeyCombo>()));
    }

    // Numbers out of range are told of in one line, however many there are.
    void outOfRangeIsLoggedOnce()
    {
        TestEnvironment env;
        // Two properties are out of range at once, so a line logged per property would show up as
        // two entries.
        env.defaults().values.insert(QStringLiteral("backgroundOpacity"), std::numeric_limits<double>::infinity());
        env.defaults().values.insert(QStringLiteral("countdownDate"), 1e300);
        // The capture must be in place before the settings are constructed, because the message is
        // produced while they load.
        installLogCapture();
        DeckSettings s;
        const QStringList logged = takeLog();
        // Done before the comparison, since a failing QCOMPARE returns from the function at once
        // and would leave the capture installed for later tests.
        removeLogCapture();
        QCOMPARE(logged, QStringList{"Pallavoro: settings out of range read as their defaults: backgroundOpacity, "
                                     "countdownDate"});
    }

    void readRules()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        TestEnvironment env;
        // Stored directly in the map, not through a setter, so the row can hold types and values
        // that no setter would produce.
        env.defaults().values.insert(QString::fromLatin1(property), stored);
        DeckSettings s;
        const QVariant actual = s.property(property.constData());
        // Types are compared first because QVariant treats an int 0 and a double 0.0 as equal.
        // Without this, an opacity handed out as an int would pass.
        QCOMPARE(actual.metaType(), expected.metaType());
        // The type name is part of the message because an enum or optional may have no text form,
        // which would leave the value blank.
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("read %1 (%2)").arg(actual.toString(), actual.typeName())));
        // A value that could not be used stays stored until the property is assigned.
        QCOMPARE(env.defaults().values.value(QString::fromLatin1(property)), stored);
        QVERIFY(env.defaults().writes.isEmpty());
    }

    // Also an assignment of the value already held writes and notifies.
    void everyAssignmentWritesAndNotifies()
    {
        TestEnvironment env;
        DeckSettings s;
        // Gives the four optional preferences a value first, so that the loop below writes real
        // values for them instead of clearing their keys.
        s.setRailDisplay(QStringLiteral("screen"));
        s.setFanDisplay(QStringLiteral("screen"));
        s.setOrbitShortcut(KeyCombo{31, 6144});
        s.setFullScreenShortcut(KeyCombo{3, 6144});
        // Forgets the four writes just made. Otherwise those keys would be counted three times
        // instead of twice, and the total would be 66.
        env.defaults().writes.clear();
        for (const QMetaProperty& p : preferences()) {
            // Made anew for each property and before its writes, so the count of 2 belongs to this
            // property alone. It also requires that each preference has a notify signal.
            QSignalSpy changed(&s, p.notifySignal());
            const QVariant value = p.read(&s);
            // The value just read is assigned back twice, so neither write changes anything and a
            // setter that skips equal values would fail.
            QVERIFY(p.write(&s, value));
            QVERIFY(p.write(&s, value));
            QCOMPARE(changed.count(), 2);
            QCOMPARE(env.defaults().writes.count(QString::fromLatin1(p.name())), 2);
            QCOMPARE(p.read(&s), value);
        }
        // 31 preferences written twice each. The total also catches a setter that writes a second
        // key besides its own.
        QCOMPARE(env.defaults().writes.size(), 62);
    }

    void absentValuesRemoveTheirKeys()
    {
        TestEnvironment env;
        DeckSettings s;
        s.setRailDisplay(QStringLiteral("screen"));
        s.setOrbitShortcut(KeyCombo{31, 6144});
        QCOMPARE(env.defaults().values.value(QStringLiteral("orbitShortcut")), QVariant(kControlOptionO));
        // The spies start after the first assignments, so each counts only the signal for clearing
        // the value.
        QSignalSpy railChanged(&s, &DeckSettings::railDisplayChanged);
        QSignalSpy orbitChanged(&s, &DeckSettings::orbitShortcutChanged);
        s.setRailDisplay(std::nullopt);
        s.setOrbitShortcut(std::nullopt);
        // Clearing takes the key out of the store instead of leaving an empty value under it, so
        // the next load sees the preference as never set.
        QVERIFY(!env.defaults().contains(QStringLiteral("railDisplay")));
        QVERIFY(!env.defaults().contains(QStringLiteral("orbitShortcut")));
        QCOMPARE(railChanged.count(), 1);
        QCOMPARE(orbitChanged.count(), 1);
    }

    // What is written reads back the same, through the real settings file.
    void roundTripThroughTheSettingsFile()
    {
        TestEnvironment env;
        const QString file = env.tempPath() + QStringLiteral("/Pallavoro.json");
        // Replaces the environment's in-memory store, so this has to come after the environment
        // and before the settings object.
        platform::installService<platform::UserDefaults>(std::make_unique<JsonFileDefaults>(file));
        QVariantMap written;
        {
            // The inner scope ends the life of the writing object before the file is opened again,
            // so the two never exist at the same time.
            DeckSettings s;
            // JSON has one kind of number, so 1.0 may come back as the integer 1 and must still be
            // read as a double.
            s.setBackgroundOpacity(1.0);
            s.setIsPinned(true);
            s.setGridColumns(4);
            s.setGridRows(4);
            s.setClickSoundEnabled(false);
            s.setIsCompact(true);
            s.setShowDockIcon(false);
            s.setChipStyle(ChipStyleOption::clear);
            s.setTileSize(TileSizeOption::large);
            s.setShowBand(false);
            s.setBandModules({});
            s.setMeetingCalendars({QStringLiteral("cal-1")});
            s.setPageTransition(PageTransitionOption::crossfade);
            s.setDealAnimation(false);
            s.setChameleonGlass(false);
            s.setWorldClockTimeZone(QStringLiteral("Asia/Tokyo"));
            s.setWorldClockLabel(QStringLiteral("Tokyo"));
            s.setCountdownDate(1700000000.25);
            s.setCountdownLabel(QString());
            s.setDeckStyle(DeckStyle::fullScreen);
            s.setRailEdge(RailEdge::bottom);
            s.setRailAutoHide(true);
            // A name made only of digits has to come back as text, not as a number, which would be
            // refused on reading.
            s.setRailDisplay(QStringLiteral("4"));
            s.setFanCorner(FanCorner::topRight);
            s.setFanDisplay(QString());
            s.setOrbitSize(OrbitSize::large);
            s.setShowUnreadBadges(false);
            s.setOrbitShortcut(KeyCombo{31, 6144});
            // The largest 32-bit unsigned value does not fit a signed int, so it shows that the
            // key code is neither cut nor made negative on its way through JSON.
            s.setFullScreenShortcut(KeyCombo{0xFFFFFFFFu, 0x1B00});
            s.setOrbitMouseButton(4);
            s.setSummonMouseButton(5);
            // Takes the values as the getters give them, by property name, while the object is
            // still alive; they are what the second object is compared with.
            for (const QMetaProperty& p : preferences())
                written.insert(QString::fromLatin1(p.name()), p.read(&s));
        }
        // A second store on the same path, so the values are looked up through a new QSettings and
        // not the one that took the writes.
        platform::installService<platform::UserDefaults>(std::make_unique<JsonFileDefaults>(file));
        DeckSettings back;
        for (const QMetaProperty& p : preferences())
            QVERIFY2(p.read(&back) == written.value(QString::fromLatin1(p.name())), p.name());
        // Checked apart from the loop: an optional holding an empty string must not come back as
        // an optional holding nothing.
        QCOMPARE(back.fanDisplay(), std::optional(QString()));
        QCOMPARE(back.railDisplay(), std::optional(QStringLiteral("4")));
        QCOMPARE(back.bandModules(), QList<BandModule>());
    }

    void metrics_data()
    {
        QTest::addColumn<QVariant>("storedColumns");
        // The rows pass plain literals; Qt Test converts them to QString to match this column.
        QTest::addColumn<QString>("tileSize");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("gap");
        // The sides fill a fixed width together with the padding at both ends and the gaps between
        // tiles. Here 3 x 104 + 2 x 10 + 2 x 14 = 360, and the large size gives the same: 3 x 112
        // + 2 x 4 + 2 x 8 = 360.
        QTest::newRow("3 regular") << QVariant(3) << "regular" << 104.0 << 14.0 << 10.0;
        QTest::newRow("3 large") << QVariant(3) << "large" << 112.0 << 8.0 << 4.0;
        // From four columns on, the rows add up to a wider total: 4 x 120.5 + 3 x 10 + 2 x 14 =
        // 540. That is why tiles are larger here than with three columns.
        QTest::newRow("4 regular") << QVariant(4) << "regular" << 120.5 << 14.0 << 10.0;
        QTest::newRow("4 large") << QVariant(4) << "large" << 128.0 << 8.0 << 4.0;
        // Two columns share the narrower width: 2 x 161 + 10 + 28 = 360.
        QTest::newRow("2 regular") << QVariant(2) << "regular" << 161.0 << 14.0 << 10.0;
        // Five columns share the wider one: 5 x 94.4 + 4 x 10 + 28 = 540.
        QTest::newRow("5 regular") << QVariant(5) << "regular" << 94.4 << 14.0 << 10.0;
        // An unusable count is read as 3 before anything is measured, so the result equals the
        // first row and there is no division by zero.
        QTest::newRow("stored 0 columns") << QVariant(0) << "regular" << 104.0 << 14.0 << 10.0;
        QTest::newRow("stored -1 columns, large") << QVariant(-1) << "large" << 112.0 << 8.0 << 4.0;
        QTest::newRow("unknown size") << QVariant(4) << "huge" << 120.5 << 14.0 << 10.0;
    }

    void metrics()
    {
        QFETCH(QVariant, storedColumns);
        QFETCH(QString, tileSize);
        QFETCH(double, side);
        QFETCH(double, padding);
        QFETCH(double, gap);
        TestEnvironment env;
        env.defaults().values.insert(QStringLiteral("gridColumns"), storedColumns);
        env.defaults().values.insert(QStringLiteral("tileSize"), tileSize);
        DeckSettings s;
        // QCOMPARE allows a tiny relative difference between doubles, which suits a side such as
        // 94.4 that has no exact binary form.
        QCOMPARE(s.tileSide(), side);
        QCOMPARE(s.tilePadding(), padding);
        QCOMPARE(s.tileGap(), gap);
    }

    void slotsPerPageNeverOverflows_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("3 x 4") << 3 << 4 << 12;
        QTest::newRow("12 x 12") << 12 << 12 << 144;
        // Each side is limited to 12 before multiplying, giving 144. The plain product would be 2
        // to the power of 32, which overflows int.
        QTest::newRow("huge x huge") << 65536 << 65536 << 144;
        // Only the side that is too large is limited: 12 x 2 = 24.
        QTest::newRow("int limit") << 2147483647 << 2 << 24;
        // A negative count gives no slots at all, while tileSide measures a count below 1 as the
        // default grid.
        QTest::newRow("negative") << -5 << 4 << 0;
    }

    void slotsPerPageNeverOverflows()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, slotCount);
        TestEnvironment env;
        DeckSettings s;
        // Assigned counts can lie outside the range that loading accepts, so slotsPerPage has to
        // guard itself: a stored 65536 would read as 3, an assigned one counts as 12.
        s.setGridColumns(columns);
        s.setGridRows(rows);
        QCOMPARE(s.slotsPerPage(), slotCount);
    }

    void metricsFollowAssignments()
    {
        TestEnvironment env;
        DeckSettings s;
        QSignalSpy metrics(&s, &DeckSettings::metricsChanged);
        s.setGridColumns(4);
        QCOMPARE(s.tileSide(), 120.5);
        s.setTileSize(TileSizeOption::large);
        QCOMPARE(s.tileSide(), 128.0);
        QCOMPARE(metrics.count(), 2);
        // The number of rows has no part in the tile measures, so the count of signals stays at 2.
        s.setGridRows(4);
        QCOMPARE(metrics.count(), 2);
        // An assigned count below 1 is measured as the default grid, never divided by.
        s.setGridColumns(0);
        // With the large size still set, three columns give (360 - 2 x 8 - 2 x 4) / 3 = 112.
        QCOMPARE(s.tileSide(), 112.0);
    }

    void sharedReadsTheStoreOnce()
    {
        TestEnvironment env;
        // Must be stored before the first call of shared in the process, because the one object
        // loads its values then and is reused afterwards.
        env.defaults().values.insert(QStringLiteral("deckStyle"), QStringLiteral("orbit"));
        DeckSettings& s = DeckSettings::shared();
        QCOMPARE(&s, &DeckSettings::shared());
        QCOMPARE(s.deckStyle(), DeckStyle::orbit);
        QVERIFY(env.defaults().writes.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DeckSettingsTest)
#include "tst_decksettings.moc"
