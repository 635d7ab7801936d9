// The stored names are what the tiles file holds: they must round-trip exactly.
#include "model/SystemAction.h"

#include <QTest>

// Allows the enum to be a column type in the data table below.
Q_DECLARE_METATYPE(SystemAction)

class SystemActionTest : public QObject {
    Q_OBJECT

private slots:
    void everyCaseRoundTripsThroughItsName()
    {
        const auto& cases = SystemActions::allCases();
        // The count and both ends pin the list. A new action changes these numbers and also needs
        // a row in namesAndTitles_data().
        QCOMPARE(cases.size(), 10);
        QCOMPARE(cases.first(), SystemAction::volumeUp);
        QCOMPARE(cases.last(), SystemAction::snapCentre);
        // fromRawValue() gives an optional, so a name that does not read back fails the comparison
        // as an empty value.
        for (SystemAction action : cases)
            QCOMPARE(SystemActions::fromRawValue(SystemActions::rawValue(action)), action);
    }

    void namesAndTitles_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::newRow("volumeUp") << SystemAction::volumeUp << "volumeUp" << "Volume Up";
        QTest::newRow("volumeDown") << SystemAction::volumeDown << "volumeDown" << "Volume Down";
        QTest::newRow("muteToggle") << SystemAction::muteToggle << "muteToggle" << "Mute Toggle";
        QTest::newRow("darkModeToggle") << SystemAction::darkModeToggle << "darkModeToggle" << "Toggle Dark Mode";
        QTest::newRow("lockScreen") << SystemAction::lockScreen << "lockScreen" << "Lock Screen";
        QTest::newRow("sleep") << SystemAction::sleep << "sleep" << "Sleep";
        QTest::newRow("snapLeft") << SystemAction::snapLeft << "snapLeft" << "Snap Window Left";
        QTest::newRow("snapRight") << SystemAction::snapRight << "snapRight" << "Snap Window Right";
        // The title cannot be worked out from the name, as here and in "Toggle Dark Mode", so each
        // pair is spelled out.
        QTest::newRow("snapFull") << SystemAction::snapFull << "snapFull" << "Fill Screen";
        QTest::newRow("snapCentre") << SystemAction::snapCentre << "snapCentre" << "Centre Window";
    }

    void namesAndTitles()
    {
        QFETCH(SystemAction, action);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QCOMPARE(SystemActions::rawValue(action), raw);
        QCOMPARE(SystemActions::title(action), title);
    }

    void unknownNamesGiveNothing_data()
    {
        QTest::addColumn<QString>("raw");
        // Matching is exact: no case folding, no trimming and no fallback to titles. "Sleep" is
        // the title of the action whose name is "sleep", and it must be refused.
        QTest::newRow("other letter case") << "DarkModeToggle";
        QTest::newRow("all upper case") << "SLEEP";
        QTest::newRow("title instead of name") << "Sleep";
        QTest::newRow("empty") << "";
        QTest::newRow("surrounding blank") << " sleep";
        QTest::newRow("unknown") << "snapTop";
    }

    void unknownNamesGiveNothing()
    {
        QFETCH(QString, raw);
        // An unknown name gives an empty optional and not some default action, so a caller can
        // tell it from a real one.
        QVERIFY(!SystemActions::fromRawValue(raw).has_value());
    }
};

QTEST_GUILESS_MAIN(SystemActionTest)
#include "tst_systemaction.moc"
