// Labels, tooltips and equality of the deck's value types.
#include "model/Tile.h"
#include "platform/Services.h"
#include "platform/fake/FakeApplications.h"

#include <QSet>
#include <QTest>

// Makes whole actions usable as column values, so each row can hold the action it tests.
Q_DECLARE_METATYPE(TileAction)

namespace {

// `count` copies of a text; used to build texts whose length in characters is known.
QString times(const QString& piece, int count)
{
    // A count of zero or less gives an empty text. The piece is repeated whole, so 44 families
    // make 44 characters but 352 code units.
    QString s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// A single character, not three dots.
const QString kEllipsis = QStringLiteral("\u2026");
// One user-perceived character each, several code units long.
const QString kThumb = QStringLiteral("\U0001F44D\U0001F3FD");           // thumbs up, skin tone
// Three emoji of two code units each and two joiners make eight code units that count as one
// character. Cutting by code units would split it.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // ZWJ family
// The letter and its accent are two separate code points here, unlike the composed form, so a
// careless cut could leave the accent behind.
const QString kDecomposedE = QStringLiteral("e\u0301");

}  // namespace

// Most tests build values and compare them directly. Application names are the exception: they
// come from a service, so one fake is installed for the whole class and its record of questions
// grows from test to test.
class TileTest : public QObject {
    Q_OBJECT

    platform::FakeApplications* apps_ = nullptr;

private slots:
    // Runs once before all tests. Only the Browser entry is given a name; the other desktop
    // entries in the table show what happens when the service has none.
    void initTestCase()
    {
        auto apps = std::make_unique<platform::FakeApplications>();
        apps_ = apps.get();
        apps_->setName(QStringLiteral("/usr/share/applications/org.example.Browser.desktop"),
                       QStringLiteral("Example Browser"));
        platform::installService<platform::Applications>(std::move(apps));
    }

    // From here on apps_ points to nothing usable, as the service owned the fake.
    void cleanupTestCase() { platform::resetService<platform::Applications>(); }

    void labelAndTooltip_data()
    {
        QTest::addColumn<TileAction>("action");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");

        // Applications: a desktop entry shows its Name; without one, the file name without extension.
        QTest::newRow("app: desktop entry name")
            << TileAction::launchApp("/usr/share/applications/org.example.Browser.desktop")
            << "Example Browser" << "Example Browser";
        QTest::newRow("app: desktop entry without name")
            << TileAction::launchApp("/usr/share/applications/org.example.Calc.desktop")
            << "org.example.Calc" << "org.example.Calc";
        // The slash at the end is ignored before the last path part is taken, giving "Safari.app"
        // and then "Safari". Otherwise the label would be empty.
        QTest::newRow("app: bundle with trailing slash")
            << TileAction::launchApp("/Applications/Safari.app/") << "Safari" << "Safari";
        QTest::newRow("app: executable") << TileAction::launchApp("/usr/bin/gimp") << "gimp" << "gimp";
        QTest::newRow("app: only last extension goes")
            << TileAction::launchApp("/opt/tool.tar.gz") << "tool.tar" << "tool.tar";
        // The leading dot does not start an extension; treating it as one would leave no name at
        // all.
        QTest::newRow("app: dot file keeps its name")
            << TileAction::launchApp("/home/u/.runner") << ".runner" << ".runner";

        // Unlike applications, opened files keep their extension.
        QTest::newRow("file keeps extension")
            << TileAction::openFile("/home/u/notes.txt") << "notes.txt" << "notes.txt";
        QTest::newRow("folder with trailing slash")
            << TileAction::openFile("/home/u/Documents/") << "Documents" << "Documents";

        QTest::newRow("url host") << TileAction::openURL("https://www.example.com/a?b=1")
                                  << "www.example.com" << "www.example.com";
        // Only the host is shown: the scheme, the user, the port and the path are left out.
        QTest::newRow("url with port and user") << TileAction::openURL("http://me@example.org:8080/")
                                                << "example.org" << "example.org";
        // With no host to show, the whole text serves as the label.
        QTest::newRow("mail link has no host") << TileAction::openURL("mailto:someone@example.com")
                                               << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("bare word") << TileAction::openURL("example") << "example" << "example";
        QTest::newRow("host without scheme") << TileAction::openURL("example.com") << "example.com" << "example.com";
        // A blank in the host makes the address unusable, so it is shown as typed. A blank in the
        // path, tested below, does not prevent the host from being found.
        QTest::newRow("not a url") << TileAction::openURL("http://exa mple.com")
                                   << "http://exa mple.com" << "http://exa mple.com";
        QTest::newRow("empty url") << TileAction::openURL("") << "" << "";
        // The URL that opens is the one whose host is shown.
        QTest::newRow("blank in the path") << TileAction::openURL("https://example.com/a b")
                                           << "example.com" << "example.com";
        QTest::newRow("stray percent sign") << TileAction::openURL("https://example.com/100%")
                                            << "example.com" << "example.com";

        QTest::newRow("playlist") << TileAction::playPlaylist("Focus") << "Focus" << "Focus";
        // The artist appears in the tooltip only. With an empty artist the dash goes too.
        QTest::newRow("album with artist") << TileAction::playAlbum("Blue", "Joni")
                                           << "Blue" << "Blue \u2014 Joni";
        QTest::newRow("album without artist") << TileAction::playAlbum("Blue", "") << "Blue" << "Blue";
        QTest::newRow("now playing") << TileAction::nowPlaying() << "Now Playing" << "Now Playing";
        QTest::newRow("system action") << TileAction::systemAction(SystemAction::darkModeToggle)
                                       << "Toggle Dark Mode" << "Toggle Dark Mode";
        QTest::newRow("shortcut") << TileAction::runShortcut("Backup") << "Backup" << "Backup";

        // The label of a script is fixed. The tooltip skips the empty line and the line of blanks,
        // then trims the third line to "echo hi".
        QTest::newRow("script: first non-blank line")
            << TileAction::runScript("\n  \t \n  echo hi  \nexit", false) << "Script" << "echo hi";
        QTest::newRow("script: empty") << TileAction::runScript("", true) << "Script" << "Script";
        QTest::newRow("script: blanks only") << TileAction::runScript(" \n\t\r\n ", false) << "Script" << "Script";
        QTest::newRow("script: 44 characters whole")
            << TileAction::runScript(times("a", 44), false) << "Script" << times("a", 44);
        // The limit is 44 characters of text; the ellipsis comes on top, so a cut tooltip is 45
        // characters long.
        QTest::newRow("script: 45 characters cut")
            << TileAction::runScript(times("a", 45), false) << "Script" << times("a", 44) + kEllipsis;
        // The limit counts characters as a reader sees them. Counted in code units, this text
        // would be far over it and be cut.
        QTest::newRow("script: 44 clusters whole")
            << TileAction::runScript(times(kFamily, 44), false) << "Script" << times(kFamily, 44);
        QTest::newRow("script: 45 clusters cut")
            << TileAction::runScript(times(kFamily, 45), false) << "Script" << times(kFamily, 44) + kEllipsis;

        // Steps shared by the scene rows; their labels are "gimp", "example.com" and "Mute
        // Toggle".
        const TileAction app = TileAction::launchApp("/usr/bin/gimp");
        const TileAction url = TileAction::openURL("https://example.com");
        const TileAction mute = TileAction::systemAction(SystemAction::muteToggle);
        QTest::newRow("scene: no steps") << TileAction::sequence({}) << "Scene" << "Scene";
        QTest::newRow("scene: three steps") << TileAction::sequence({app, url, mute})
                                            << "Scene" << "gimp, example.com, Mute Toggle";
        // The tooltip names three steps at most. A fourth adds just the ellipsis, directly after
        // the third label with no comma.
        QTest::newRow("scene: four steps")
            << TileAction::sequence({app, url, mute, TileAction::nowPlaying()})
            << "Scene" << "gimp, example.com, Mute Toggle" + kEllipsis;

        // The name is preferred. Without one, label and tooltip use different generic texts, and
        // the device identifier is not shown.
        QTest::newRow("bluetooth named") << TileAction::connectBluetooth("aa-bb", "Buds") << "Buds" << "Buds";
        QTest::newRow("bluetooth unnamed") << TileAction::connectBluetooth("aa-bb", "")
                                           << "Bluetooth" << "Bluetooth device";
        QTest::newRow("output named") << TileAction::audioOutput("sink", "Speakers") << "Speakers" << "Speakers";
        QTest::newRow("output unnamed") << TileAction::audioOutput("sink", "") << "Output" << "Audio output";

        // The label looks at the first line that is not empty. Here that line holds only blanks
        // and trims to nothing, so the generic word is used, while the tooltip goes on to the next
        // line with text.
        QTest::newRow("snippet: blank first line")
            << TileAction::snippet("   \nword") << "Snippet" << "word";
        // Lines with no characters at all are passed over, so " Hello " is the first line for both
        // texts. CR LF must count as one line end.
        QTest::newRow("snippet: empty lines dropped, CR LF one newline")
            << TileAction::snippet("\r\n\r\n Hello \r\nthere") << "Hello" << "Hello";
        QTest::newRow("snippet: other newlines")
            << TileAction::snippet("one\u2028two\u0085three") << "one" << "one";
        // The literal is split because a hex escape takes in every hex digit that follows it, and
        // "a" and "b" are such digits.
        QTest::newRow("snippet: vertical tab and form feed")
            << TileAction::snippet("\x0b\x0c" "a\x0b" "b") << "a" << "a";
        // The ideographic space and the no-break space are trimmed like the tab.
        QTest::newRow("snippet: unicode spaces trimmed")
            << TileAction::snippet("\u3000\t Hi\u00a0") << "Hi" << "Hi";
        QTest::newRow("snippet: empty") << TileAction::snippet("") << "Snippet" << "Snippet";
        QTest::newRow("snippet: 18 characters whole")
            << TileAction::snippet(times("x", 18)) << times("x", 18) << times("x", 18);
        // The label stops at 18 characters plus the ellipsis, while the tooltip still shows all
        // 19.
        QTest::newRow("snippet: 19 characters cut")
            << TileAction::snippet(times("x", 19)) << times("x", 18) + kEllipsis << times("x", 19);
        QTest::newRow("snippet: 18 clusters whole")
            << TileAction::snippet(times(kThumb, 18)) << times(kThumb, 18) << times(kThumb, 18);
        QTest::newRow("snippet: 19 clusters cut")
            << TileAction::snippet(times(kThumb, 19)) << times(kThumb, 18) + kEllipsis << times(kThumb, 19);
        // The text has 38 code units and is cut after 36, so each remaining letter keeps its
        // accent.
        QTest::newRow("snippet: combining marks cut at cluster")
            << TileAction::snippet(times(kDecomposedE, 19)) << times(kDecomposedE, 18) + kEllipsis
            << times(kDecomposedE, 19);

        QTest::newRow("folder: empty") << TileAction::folder({}) << "Folder" << "Folder, 0 tiles";
        // Only a count of one takes the singular. Empty tiles are counted as well.
        QTest::newRow("folder: one") << TileAction::folder({Tile()}) << "Folder" << "Folder, 1 tile";
        QTest::newRow("folder: two") << TileAction::folder({Tile(), Tile()}) << "Folder" << "Folder, 2 tiles";
    }

    void labelAndTooltip()
    {
        QFETCH(TileAction, action);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QCOMPARE(action.defaultLabel(), label);
        QCOMPARE(action.tooltipDescription(), tooltip);
    }

    void onlyDesktopEntriesAskTheApplicationService()
    {
        // Earlier tests have already asked the shared fake, so the test measures growth and not a
        // total.
        const qsizetype before = apps_->asked().size();
        TileAction::launchApp("/usr/bin/gimp").defaultLabel();
        QCOMPARE(apps_->asked().size(), before);
        // The path ending alone decides: this entry has no name set, and the service is still
        // asked exactly once.
        TileAction::launchApp("/x/y.desktop").defaultLabel();
        QCOMPARE(apps_->asked().size(), before + 1);
    }

    void characterHelpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTwo");
        // Asking for two characters of a shorter text gives what there is.
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("ascii") << "abc" << 3 << "ab";
        QTest::newRow("skin tone") << kThumb + kThumb + "z" << 3 << kThumb + kThumb;
        QTest::newRow("zwj family") << kFamily + "a" + kFamily << 3 << kFamily + "a";
        QTest::newRow("combining") << kDecomposedE + kDecomposedE << 2 << kDecomposedE + kDecomposedE;
        // The pair counts as one character, so two characters take in all three code units.
        QTest::newRow("CR LF is one") << "\r\nx" << 2 << "\r\nx";
    }

    void characterHelpers()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, firstTwo);
        QCOMPARE(TileText::characterCount(text), count);
        QCOMPARE(TileText::leftCharacters(text, 2), firstTwo);
    }

    void tileEqualityIncludesTheId()
    {
        // Each default tile gets an id of its own. Code that expects equal tiles has to copy one,
        // as below.
        QVERIFY(Tile() != Tile());
        const Tile a(QStringLiteral("Mail"), TileIcon::automatic(), TileAction::launchApp("/usr/bin/mail"));
        // The copy shares the id and is equal; each later copy changes one member to show that
        // this member takes part in the comparison.
        Tile b = a;
        QCOMPARE(a, b);
        b.id = QUuid::createUuid();
        QVERIFY(a != b);
        Tile c = a;
        c.label = QStringLiteral("mail");
        QVERIFY(a != c);
        Tile d = a;
        d.action.reset();
        QVERIFY(a != d);
        QVERIFY(Tile().isEmpty());
        QVERIFY(!a.isEmpty());
    }

    void iconEquality()
    {
        QCOMPARE(TileIcon::automatic(), TileIcon());
        QCOMPARE(TileIcon::symbol("star", "#FFCC00"), TileIcon::symbol("star", "#FFCC00"));
        // Colours are compared as text, so the same colour in another letter case is a different
        // icon. File names follow the same rule.
        QVERIFY(TileIcon::symbol("star", "#FFCC00") != TileIcon::symbol("star", "#ffcc00"));
        QVERIFY(TileIcon::custom("a.png") != TileIcon::custom("A.png"));
        QVERIFY(TileIcon::builder("#000000", "x") != TileIcon::builder("#000000", "y"));
        // The kind counts even when its text is empty.
        QVERIFY(TileIcon::custom("") != TileIcon::automatic());
    }

    void actionEquality()
    {
        // The same path under another kind of action is another action.
        QVERIFY(TileAction::launchApp("/a") != TileAction::openFile("/a"));
        QVERIFY(TileAction::runScript("ls", true) != TileAction::runScript("ls", false));
        QVERIFY(TileAction::playAlbum("A", "") != TileAction::playAlbum("A", "B"));
        QVERIFY(TileAction::systemAction(SystemAction::sleep) != TileAction::systemAction(SystemAction::lockScreen));
        const QList<TileAction> steps{TileAction::nowPlaying(), TileAction::snippet("x")};
        QCOMPARE(TileAction::sequence(steps), TileAction::sequence(steps));
        QVERIFY(TileAction::sequence(steps) != TileAction::sequence({steps.first()}));
        const Tile inside;
        // Both folders hold copies of one tile with one id, which is why they are equal.
        QCOMPARE(TileAction::folder({inside}), TileAction::folder({inside}));
        // Folder contents compare by tile, ids included.
        QVERIFY(TileAction::folder({Tile()}) != TileAction::folder({Tile()}));
    }

    void addressesWithAndWithoutChildAreDifferentKeys()
    {
        const TileAddress top{1, 2, std::nullopt};
        const TileAddress child0{1, 2, 0};
        QVERIFY(top != child0);
        QSet<TileAddress> set{top, child0, TileAddress{1, 2, std::nullopt}};
        // Three addresses go in and two are equal. A missing child means the slot itself and child
        // 0 the first tile inside it, so equality and hashing must not treat them alike.
        QCOMPARE(set.size(), 2);
        QVERIFY(set.contains(TileAddress{1, 2, 0}));
        QVERIFY(!set.contains(TileAddress{1, 2, 1}));
    }
};

QTEST_GUILESS_MAIN(TileTest)
#include "tst_tile.moc"
