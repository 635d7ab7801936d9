// Scroll-wheel page flipping: thresholds, pauses, direction, momentum and open folders.
#include "deck/PageFlip.h"

#include <QTest>

// Feeds PageFlip::decide a table of scrolls and expects 1 for the next page, -1 for the previous
// one and 0 for none. The time since the last flip is passed in as a number, so the pauses are
// tested without waiting.
Q_DECLARE_METATYPE(PageFlip::Scroll)

class TestPageFlip : public QObject {
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<PageFlip::Scroll>("scroll");
        QTest::addColumn<bool>("folderOpen");
        QTest::addColumn<double>("sinceLast");
        QTest::addColumn<int>("step");

        // A negative time does not count as too soon, so these rows test the scroll alone.
        QTest::newRow("wheel down: next page") << PageFlip::Scroll{0, -1, false, false} << false << -1.0 << 1;
        QTest::newRow("wheel up: previous page") << PageFlip::Scroll{0, 1, false, false} << false << -1.0 << -1;
        QTest::newRow("wheel at the threshold") << PageFlip::Scroll{0, 0.5, false, false} << false << -1.0 << 0;
        QTest::newRow("wheel too soon") << PageFlip::Scroll{0, -1, false, false} << false << 0.12 << 0;
        QTest::newRow("wheel after the pause") << PageFlip::Scroll{0, -1, false, false} << false << 0.13 << 1;
        QTest::newRow("touchpad below threshold") << PageFlip::Scroll{0, -10, true, false} << false << -1.0 << 0;
        // Just past the touchpad's limit: 10 is not enough, 11 is.
        QTest::newRow("touchpad swipe left") << PageFlip::Scroll{-11, 2, true, false} << false << -1.0 << 1;
        // 15 outweighs 12, so the step is -1; the vertical part alone would point to the next
        // page.
        QTest::newRow("touchpad horizontal wins") << PageFlip::Scroll{15, -12, true, false} << false << 5.0 << -1;
        QTest::newRow("touchpad too soon") << PageFlip::Scroll{0, -30, true, false} << false << 0.45 << 0;
        QTest::newRow("momentum ignored") << PageFlip::Scroll{0, -30, true, true} << false << -1.0 << 0;
        QTest::newRow("open folder ignores") << PageFlip::Scroll{0, -3, false, false} << true << -1.0 << 0;
    }
    void decide()
    {
        QFETCH(PageFlip::Scroll, scroll);
        QFETCH(bool, folderOpen);
        QFETCH(double, sinceLast);
        QFETCH(int, step);
        QCOMPARE(PageFlip::decide(scroll, folderOpen, sinceLast), step);
    }
};

QTEST_GUILESS_MAIN(TestPageFlip)
#include "tst_pageflip.moc"
