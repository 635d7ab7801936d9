// Unread badges: the shown text of a label, the counts from the desktop's launcher entries,
// the setting that empties them, and the badge's size and place on a cell.
#include "deck/DockBadges.h"
#include "deck/UnreadBadge.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "support/TestEnvironment.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using platform::LauncherEntry;

class TestDockBadges : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    platform::FakeLauncherBadges* launcher_ = nullptr;

    static std::optional<QString> badgeOf(const QString& path)
    {
        return DockBadges::shared().badge(TileAction::launchApp(path));
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto launcher = std::make_unique<platform::FakeLauncherBadges>();
        launcher_ = launcher.get();
        platform::installService<platform::LauncherBadges>(std::move(launcher));
        DeckSettings::shared().setShowUnreadBadges(true);
        DockBadges::shared().start();
    }

    void shown_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");

        QTest::newRow("single digit") << "7" << "7";
        QTest::newRow("three digits") << "999" << "999";
        QTest::newRow("four digits") << "1000" << "999+";
        QTest::newRow("grouping comma") << "1,234" << "999+";
        QTest::newRow("grouping space") << "12 345" << "999+";
        QTest::newRow("no-break space") << "12\u00A0345" << "999+";
        QTest::newRow("narrow no-break space") << "1\u202F000" << "999+";
        QTest::newRow("apostrophe") << "1'000" << "999+";
        QTest::newRow("small with separator stays as written") << "1.5" << "1.5";
        QTest::newRow("too large to parse") << "123456789012345678901234567890" << "999+";
        QTest::newRow("short text") << "New" << "New";
        QTest::newRow("mark") << "!" << "!";
        QTest::newRow("four characters") << "Beta" << "Beta";
        QTest::newRow("long text is cut") << "Updated" << "Upd…";
        QTest::newRow("only separators is text") << ",." << ",.";
        QTest::newRow("digits and letters") << "12ab3" << "12a…";
        QTest::newRow("other digits are text") << "١٢٣" << "١٢٣";
    }
    void shown()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(DockBadgeParse::shown(label), shown);
    }

    void counts()
    {
        using Item = DockBadgeParse::Item;
        const QList<Item> items{{QStringLiteral("a.desktop"), QStringLiteral(" 3\n")},
                                {QStringLiteral("b.desktop"), QStringLiteral("   ")},
                                {std::nullopt, QStringLiteral("5")},
                                {QStringLiteral("c.desktop"), std::nullopt},
                                {QStringLiteral("a.desktop"), QStringLiteral("2000")}};
        const QHash<QString, QString> expected{{QStringLiteral("a.desktop"), QStringLiteral("999+")}};
        QCOMPARE(DockBadgeParse::counts(items), expected);
        QCOMPARE(DockBadgeParse::key(QStringLiteral("/usr/share/applications/a.desktop/")), QStringLiteral("a.desktop"));
        QCOMPARE(DockBadgeParse::key(QStringLiteral("/usr/share/applications//a.desktop")), QStringLiteral("a.desktop"));
    }

    void fromLauncherEntries()
    {
        QSignalSpy spy(&DockBadges::shared(), &DockBadges::countsChanged);
        launcher_->setEntry(QStringLiteral("mail.desktop"), LauncherEntry{12, true});
        launcher_->setEntry(QStringLiteral("chat.desktop"), LauncherEntry{4, false});
        launcher_->setEntry(QStringLiteral("news.desktop"), LauncherEntry{0, true});
        launcher_->setEntry(QStringLiteral("feed.desktop"), LauncherEntry{std::nullopt, true});
        QCOMPARE(badgeOf(QStringLiteral("/usr/share/applications/mail.desktop")), std::optional<QString>("12"));
        QCOMPARE(badgeOf(QStringLiteral("/home/u/.local/share/applications/mail.desktop/")), std::optional<QString>("12"));
        QCOMPARE(badgeOf(QStringLiteral("/usr/share/applications/chat.desktop")), std::nullopt);
        QCOMPARE(badgeOf(QStringLiteral("/usr/share/applications/news.desktop")), std::nullopt);
        QCOMPARE(badgeOf(QStringLiteral("/usr/share/applications/feed.desktop")), std::nullopt);
        QCOMPARE(DockBadges::shared().badge(TileAction::openFile(QStringLiteral("/x/mail.desktop"))), std::nullopt);
        QCOMPARE(DockBadges::shared().badge(std::nullopt), std::nullopt);
        // Only real changes are published: the three entries without a badge changed nothing.
        QCOMPARE(spy.count(), 1);
        launcher_->setEntry(QStringLiteral("mail.desktop"), LauncherEntry{1500, true});
        QCOMPARE(badgeOf(QStringLiteral("/usr/share/applications/mail.desktop")), std::optional<QString>("999+"));
    }

    void settingEmptiesAndRefills()
    {
        launcher_->setEntry(QStringLiteral("mail.desktop"), LauncherEntry{3, true});
        DeckSettings::shared().setShowUnreadBadges(false);
        QTRY_VERIFY(DockBadges::shared().counts().isEmpty());
        QCOMPARE(badgeOf(QStringLiteral("/a/mail.desktop")), std::nullopt);
        DeckSettings::shared().setShowUnreadBadges(true);
        QTRY_COMPARE(badgeOf(QStringLiteral("/a/mail.desktop")), std::optional<QString>("3"));
    }

    void geometry_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("boost");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("inset");

        QTest::newRow("92") << 92.0 << 0.0 << 18 << 11 << 8;
        QTest::newRow("92 hovered") << 92.0 << 8.0 << 18 << 11 << 5;
        QTest::newRow("46") << 46.0 << 0.0 << 14 << 9 << 4;
        QTest::newRow("104") << 104.0 << 0.0 << 20 << 12 << 9;
        QTest::newRow("30") << 30.0 << 0.0 << 14 << 9 << 3;
    }
    void geometry()
    {
        QFETCH(double, side);
        QFETCH(double, boost);
        QFETCH(int, height);
        QFETCH(int, fontSize);
        QFETCH(int, inset);

        QCOMPARE(UnreadBadge::height(side), height);
        QCOMPARE(UnreadBadge::fontSize(side), fontSize);
        QCOMPARE(UnreadBadge::inset(side, boost), inset);
        QCOMPARE(UnreadBadge::centre(side, boost), QPointF(side - inset, inset));
        // Never narrower than high; longer texts make a wider capsule.
        const QSizeF digit = UnreadBadge::size(QStringLiteral("7"), side);
        QCOMPARE(digit.height(), double(height));
        QVERIFY(digit.width() >= height);
        QVERIFY(UnreadBadge::size(QStringLiteral("999+"), side).width() > digit.width());
    }
};

QTEST_MAIN(TestDockBadges)
#include "tst_dockbadges.moc"
