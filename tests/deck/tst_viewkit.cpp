// The view kit: the scene host and its view, the context items read, continuous corners,
// soft shadows and the face picture cache.
#include "deck/DeckScene.h"
#include "deck/FaceCache.h"
#include "deck/Materials.h"

#include <QGraphicsRectItem>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Records the context it finds in its scene while painting.
class Probe : public QGraphicsRectItem {
public:
    Probe() : QGraphicsRectItem(0, 0, 10, 10) {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* o, QWidget* w) override
    {
        // Looks the context up during the paint, because the static flag is set only while a still
        // picture is being made.
        seen.append(DeckScene::contextOf(this).renderingStatic);
        QGraphicsRectItem::paint(painter, o, w);
    }
    // One entry for each paint, so the length also tells how often the item was painted.
    QList<bool> seen;
};

}  // namespace

// Checks the drawing helpers beneath the deck through what they return or paint: contexts read by
// items, scene rectangles, path hits, alpha values and pixel sizes. The tests build their own
// scenes and images and need no order among themselves. The face cache is the one shared object,
// so its test clears it first and counts misses from there.
class TestViewKit : public QObject {
    Q_OBJECT

private slots:
    void sceneHandsItsContextDown()
    {
        ViewContext context;
        // A value other than the default, so reading it back proves that the context came from the
        // scene. A null item, or one in no scene, gets the default, whose host is the deck.
        context.folderHost = FolderHost::fan;
        DeckScene scene(context);
        auto* probe = new Probe;
        scene.addItem(probe);
        QCOMPARE(DeckScene::contextOf(probe).folderHost, FolderHost::fan);
        QVERIFY(!DeckScene::contextOf(probe).renderingStatic);
        QCOMPARE(DeckScene::contextOf(nullptr), ViewContext());
        QGraphicsRectItem loose;
        QCOMPARE(DeckScene::contextOf(&loose).folderHost, FolderHost::deck);
        // A still picture is painted with renderingStatic set, and the live context comes back.
        const QImage image = scene.renderImage({20, 20}, 2, QRectF(0, 0, 20, 20));
        QCOMPARE(image.size(), QSize(40, 40));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        // The scene has no view, so the still picture is the only paint and leaves exactly one
        // entry.
        QCOMPARE(probe->seen, QList<bool>{true});
        QVERIFY(!scene.context().renderingStatic);
        QCOMPARE(scene.context().folderHost, FolderHost::fan);
    }

    void viewIsATransparentCanvas()
    {
        DeckScene scene;
        DeckSceneView view(&scene);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(view.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(view.renderHints().testFlag(QPainter::Antialiasing));
        QCOMPARE(view.frameShape(), QFrame::NoFrame);
        // The scene rectangle follows the view's size, so one scene point is one view pixel. The
        // update may need an event to be handled, hence the retry.
        QTRY_COMPARE(scene.sceneRect(), QRectF(0, 0, 300, 200));
        view.resize(500, 100);
        QTRY_COMPARE(scene.sceneRect(), QRectF(0, 0, 500, 100));
    }

    void continuousCorners_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // A 100 square with radius 22.3 at the origin.
        QTest::newRow("centre") << QPointF(50, 50) << true;
        QTest::newRow("mid top edge") << QPointF(50, 0.2) << true;
        QTest::newRow("corner point") << QPointF(0.5, 0.5) << false;
        QTest::newRow("inside the circle's cut") << QPointF(5, 5) << false;
        // A circular corner of radius 22.3 crosses the diagonal at 22.3 * (1 - 0.7071), about
        // 6.53. So 6.8 is just inside and the 5 above is cut off.
        QTest::newRow("the 45° point of the corner") << QPointF(6.8, 6.8) << true;
        // A circular arc would meet the top edge at x = 22.3 and contain this point. The
        // continuous corner is still bending here and has straightened by x = 29.
        QTest::newRow("past a circular arc's tangent, still curving") << QPointF(22.8, 0.1) << false;
        QTest::newRow("past the corner's reach") << QPointF(29, 0.3) << true;
    }
    void continuousCorners()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        const QPainterPath path = Materials::continuousRoundedRect(QRectF(0, 0, 100, 100), 22.3);
        QCOMPARE(path.contains(point), inside);
        // The longer curve must not bulge past the sides.
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 100, 100));
        // Corners too large for the sides shrink; no radius is a plain rectangle.
        QVERIFY(Materials::continuousRoundedRect(QRectF(0, 0, 10, 10), 50).contains(QPointF(5, 5)));
        QVERIFY(Materials::continuousRoundedRect(QRectF(0, 0, 10, 10), 0).contains(QPointF(0.1, 0.1)));
    }

    void shadowsSpreadBelowTheirShape()
    {
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // The offset moves the shape from 20..60 down to 24..64. Row 65 is then just below its
            // bottom and row 17 seven pixels above its top.
            Materials::drawRoundedShadow(&p, QRectF(20, 20, 40, 40), 8, {QColor(0, 0, 0, 255), 3, {0, 4}});
        }
        QCOMPARE(image.pixelColor(40, 44).alpha(), 255);   // the shape's middle, moved down
        QVERIFY(image.pixelColor(40, 65).alpha() > 20);    // soft edge beyond the moved bottom
        QVERIFY(image.pixelColor(40, 17).alpha() < 40);    // little above: it was moved down
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        // An invisible shadow draws nothing.
        QImage untouched = image;
        {
            QPainter p(&untouched);
            Materials::drawRoundedShadow(&p, QRectF(0, 0, 80, 80), 8, {});
        }
        QCOMPARE(untouched, image);
    }

    void blurKeepsTheAmountOfAlpha()
    {
        QImage mask(41, 41, QImage::Format_Alpha8);
        mask.fill(0);
        // A square of 11 by 11 pixels at 200, 24200 in all, with 15 empty pixels on each side so
        // the blur does not run off the image.
        for (int y = 15; y < 26; ++y)
            for (int x = 15; x < 26; ++x)
                mask.scanLine(y)[x] = 200;
        auto total = [](const QImage& m) {
            qint64 sum = 0;
            for (int y = 0; y < m.height(); ++y)
                for (int x = 0; x < m.width(); ++x)
                    sum += m.constScanLine(y)[x];
            return sum;
        };
        const qint64 before = total(mask);
        Materials::blurAlpha(mask, 3);
        // Allows a loss or gain of less than 5 percent, here 1210.
        QVERIFY(std::abs(total(mask) - before) < before / 20);  // integer division loses a little
        QVERIFY(mask.constScanLine(20)[20] < 200);
        // Column 10 lies five pixels outside the square, so alpha there must have been spread by
        // the blur.
        QVERIFY(mask.constScanLine(20)[10] > 0);
    }

    void faceCacheKeysBySizeAndPixelRatio()
    {
        FaceCache& cache = FaceCache::shared();
        cache.clear();
        // Misses are compared as a difference, so the counter may start at any value.
        const int before = cache.misses();
        int painted = 0;
        auto paint = [&](QPainter* p) {
            ++painted;
            p->fillRect(QRectF(0, 0, 10, 10), Qt::red);
        };
        const QPixmap one = cache.picture("face", {10, 10}, 1, paint);
        // The same key, size and ratio again, so the stored picture is used: five requests, four
        // paints.
        cache.picture("face", {10, 10}, 1, paint);
        const QPixmap two = cache.picture("face", {10, 10}, 2, paint);
        cache.picture("face", {12, 10}, 1, paint);
        cache.picture("other", {10, 10}, 1, paint);
        QCOMPARE(painted, 4);
        QCOMPARE(cache.misses() - before, 4);
        QCOMPARE(one.size(), QSize(10, 10));
        QCOMPARE(two.size(), QSize(20, 20));
        QCOMPARE(two.devicePixelRatio(), 2.0);
        // The painter fills only 10 by 10 units, so red in the last of the 20 by 20 pixels shows
        // that it was scaled to the pixel ratio.
        QCOMPARE(two.toImage().pixelColor(19, 19), QColor(Qt::red));
    }
};

QTEST_MAIN(TestViewKit)
#include "tst_viewkit.moc"
