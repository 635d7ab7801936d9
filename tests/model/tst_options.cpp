/*
 * Pins down the option enums of the deck: which cases each one has, in which order, under which
 * raw names, and what the small yes-or-no functions say about them. The template helpers take a
 * list of cases and the functions to apply, so one line per enum is enough. They turn cases into
 * lists of names, which makes a failed comparison show words instead of numbers. Changing a case,
 * its name or its place means changing the expected words here too.
 */
#include "model/BandModule.h"
#include "model/DeckOptions.h"

#include <QSet>
#include <QTest>

namespace {

// Every case's raw value, in the order allCases lists them.
template <class E>
QStringList rawValues(const QList<E>& cases, QString (*rawValue)(E))
{
    QStringList names;
    for (E value : cases)
        names.append(rawValue(value));
    return names;
}

// A failing QCOMPARE returns from this helper only. The test is still marked as failed, but the
// calling slot goes on with the next enum.
template <class E>
void checkRoundTrip(const QList<E>& cases, QString (*rawValue)(E), std::optional<E> (*fromRawValue)(const QString&))
{
    for (E value : cases)
        QCOMPARE(fromRawValue(rawValue(value)), std::optional(value));
}

// Collects the names of the cases for which the test holds, in declared order. One comparison thus
// checks both sides: a case that wrongly passes adds a word, and one that wrongly fails leaves a
// word out.
template <class E>
QStringList derivedTrue(const QList<E>& cases, QString (*rawValue)(E), bool (*test)(E))
{
    QStringList names;
    for (E value : cases) {
        if (test(value))
            names.append(rawValue(value));
    }
    return names;
}

QStringList words(const char* text)
{
    // Splits at each single space, so a doubled space would give an empty word. Where a list runs
    // over several literals, each but the last must end in a space or two names would merge.
    return QString::fromLatin1(text).split(u' ');
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void casesInDeclaredOrder()
    {
        // Lists are compared by position, so a reordered case fails here just as a renamed one
        // does.
        QCOMPARE(rawValues(DeckStyles::allCases(), DeckStyles::rawValue), words("grid list rail fan orbit fullScreen"));
        QCOMPARE(rawValues(RailEdges::allCases(), RailEdges::rawValue), words("left right top bottom"));
        QCOMPARE(rawValues(FanCorners::allCases(), FanCorners::rawValue), words("bottomLeft bottomRight topLeft topRight"));
        QCOMPARE(rawValues(OrbitSizes::allCases(), OrbitSizes::rawValue), words("small medium large"));
        QCOMPARE(rawValues(TileSizeOptions::allCases(), TileSizeOptions::rawValue), words("regular large"));
        QCOMPARE(rawValues(PageTransitionOptions::allCases(), PageTransitionOptions::rawValue),
                 words("ripple depth crossfade"));
        QCOMPARE(rawValues(ChipStyleOptions::allCases(), ChipStyleOptions::rawValue), words("light dark tinted clear"));
        QCOMPARE(rawValues(BandModules::allCases(), BandModules::rawValue),
                 words("micMute volumeDown volumeUp dateTime keepAwake darkMode messages nextMeeting focus cpuLoad "
                       "memory network battery driveSpace trash wifi localIP uptime dayProgress publicIP worldClock "
                       "countdown pomodoro weather"));
    }

    void everyRawValueNamesItsCase()
    {
        checkRoundTrip(DeckStyles::allCases(), DeckStyles::rawValue, DeckStyles::fromRawValue);
        checkRoundTrip(RailEdges::allCases(), RailEdges::rawValue, RailEdges::fromRawValue);
        checkRoundTrip(FanCorners::allCases(), FanCorners::rawValue, FanCorners::fromRawValue);
        checkRoundTrip(OrbitSizes::allCases(), OrbitSizes::rawValue, OrbitSizes::fromRawValue);
        checkRoundTrip(TileSizeOptions::allCases(), TileSizeOptions::rawValue, TileSizeOptions::fromRawValue);
        checkRoundTrip(PageTransitionOptions::allCases(), PageTransitionOptions::rawValue,
                       PageTransitionOptions::fromRawValue);
        checkRoundTrip(ChipStyleOptions::allCases(), ChipStyleOptions::rawValue, ChipStyleOptions::fromRawValue);
        checkRoundTrip(BandModules::allCases(), BandModules::rawValue, BandModules::fromRawValue);
        // The id of a case is its raw name, shown here for the one name with a capital letter
        // inside.
        QCOMPARE(DeckStyles::id(DeckStyle::fullScreen), QStringLiteral("fullScreen"));
    }

    void onlyExactNamesConstruct_data()
    {
        QTest::addColumn<QString>("raw");
        // Matching is exact: no trimming and no folding of case. "fullscreen" fails because the
        // raw name is "fullScreen".
        QTest::newRow("capitalised") << QStringLiteral("Grid");
        QTest::newRow("trailing space") << QStringLiteral("grid ");
        QTest::newRow("leading space") << QStringLiteral(" grid");
        QTest::newRow("empty") << QString();
        QTest::newRow("lower-case fullscreen") << QStringLiteral("fullscreen");
        QTest::newRow("unknown") << QStringLiteral("carousel");
    }

    void onlyExactNamesConstruct()
    {
        QFETCH(QString, raw);
        QCOMPARE(DeckStyles::fromRawValue(raw), std::nullopt);
        QCOMPARE(BandModules::fromRawValue(raw), std::nullopt);
        QCOMPARE(RailEdges::fromRawValue(raw.toUpper()), std::nullopt);
    }

    void derivedTests()
    {
        // Grid and list are the two styles for which this holds; rail, fan, orbit and fullScreen
        // must all give false.
        QCOMPARE(derivedTrue(DeckStyles::allCases(), DeckStyles::rawValue, DeckStyles::usesDeckWindow),
                 words("grid list"));
        QCOMPARE(derivedTrue(RailEdges::allCases(), RailEdges::rawValue, RailEdges::isVertical), words("left right"));
        QCOMPARE(derivedTrue(FanCorners::allCases(), FanCorners::rawValue, FanCorners::isBottom),
                 words("bottomLeft bottomRight"));
    }

    void usableAsSetMembers()
    {
        // The begin and end come from two separate calls, so the range is valid only while
        // allCases() hands out the same list each time. Building the set also needs a hash for the
        // enum.
        const QSet<DeckStyle> styles(DeckStyles::allCases().begin(), DeckStyles::allCases().end());
        // A set drops duplicates, so 6 here and 24 below also show that no case is listed twice.
        QCOMPARE(styles.size(), 6);
        const QSet<BandModule> modules(BandModules::allCases().begin(), BandModules::allCases().end());
        QCOMPARE(modules.size(), 24);
    }
};

QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
