// Pictures drawn together in bands over threads: the same pixels as drawing each in turn, on an
// image and through a window's backing store, and what comes between or outside a pass.
#include "deck/DeckScene.h"
#include "deck/PictureBatch.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A picture with a clear outer ring, as the views make them: a rounded plate and a disc.
QImage picture(QSize size, QColor colour, qreal dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2)), 8, 8);
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QRectF(4, 4, size.height() - 8, size.height() - 8));
    return image;
}

struct Placed {
    QTransform transform;
    qreal opacity;
    QImage image;
};

// Forty pictures along a slanted column, turned, shrunk and faded by turns, overlapping.
QList<Placed> column(qreal dpr)
{
    QList<Placed> all;
    for (int i = 0; i < 40; ++i) {
        QTransform t = QTransform::fromTranslate(30 + i * 3.3, 20 + i * 11.7);
        t.rotate((i % 7) * 4.5 - 12);
        const qreal s = 0.4 + (i % 5) * 0.15;
        t.scale(s, s);
        all.append({t, 0.3 + (i % 4) * 0.23, picture(QSize(120 + i % 3 * 20, 36), QColor::fromHsv(i * 37 % 360, 200, 220, 230), dpr)});
    }
    return all;
}

QImage blank(QSize size, qreal dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(20, 30, 40, 120));
    return image;
}

void place(QPainter& p, const Placed& placed, const QTransform& base)
{
    p.setTransform(placed.transform * base);
    p.setOpacity(placed.opacity);
}

// Draws the pictures at `base`, `clip` set in device-independent pixels first.
QImage drawn(const QList<Placed>& all, qreal dpr, const QTransform& base, const QRegion& clip, bool batched)
{
    QImage image = blank(QSize(320, 560), dpr);
    QPainter p(&image);
    if (!clip.isEmpty())
        p.setClipRegion(clip);
    PictureBatch batch;
    for (const Placed& placed : all) {
        place(p, placed, base);
        const QRectF target(QPointF(), placed.image.deviceIndependentSize());
        if (batched)
            batch.add(&p, target, placed.image);
        else
            PictureBatch::draw(&p, target, placed.image);
    }
    batch.flush(&p);
    return image;
}

// The largest difference of any channel.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = qMax(most, qMax(qMax(qAbs(qRed(la[x]) - qRed(lb[x])), qAbs(qGreen(la[x]) - qGreen(lb[x]))),
                                   qMax(qAbs(qBlue(la[x]) - qBlue(lb[x])), qAbs(qAlpha(la[x]) - qAlpha(lb[x])))));
        }
    }
    return most;
}

// One picture, queued in its scene's batch when there is one.
class PictureItem : public QGraphicsItem {
public:
    explicit PictureItem(const Placed& placed) : image_(placed.image)
    {
        setTransform(placed.transform);
        setOpacity(placed.opacity);
    }
    QRectF boundingRect() const override { return {QPointF(), image_.deviceIndependentSize()}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (PictureBatch* batch = DeckScene::picturesOf(this))
            batch->add(painter, boundingRect(), image_);
        else
            PictureBatch::draw(painter, boundingRect(), image_);
    }

private:
    QImage image_;
};

// A plain item painted straight away, to show where it lands among queued pictures.
class PlainItem : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        if (PictureBatch* batch = DeckScene::picturesOf(this))
            batch->flush(painter);
        QGraphicsRectItem::paint(painter, option, widget);
    }
};

void fill(QGraphicsScene& scene, const QList<Placed>& all)
{
    for (int i = 0; i < all.size(); ++i) {
        scene.addItem(new PictureItem(all[i]));
        if (i == 20) {
            // Between pictures 20 and 21.
            auto* plain = new PlainItem(QRectF(40, 200, 200, 60));
            plain->setBrush(QColor(250, 250, 250));
            plain->setPen(Qt::NoPen);
            scene.addItem(plain);
        }
    }
}

}  // namespace

class TestPictureBatch : public QObject {
    Q_OBJECT

private slots:
    void init() { PictureBatch::setHelperThreads(helpers_); }
    void cleanup() { PictureBatch::setHelperThreads(helpers_); }

    void sameAsInTurn_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QTransform>("base");
        QTest::addColumn<QRegion>("clip");
        QTest::addColumn<int>("helpers");
        const QRegion none;
        const QRegion two = QRegion(10, 10, 200, 180) | QRegion(60, 300, 250, 140);
        QTest::newRow("1x, no helpers") << qreal(1) << QTransform() << none << 0;
        QTest::newRow("1x, helpers") << qreal(1) << QTransform() << none << 5;
        QTest::newRow("2x, helpers") << qreal(2) << QTransform() << none << 7;
        QTest::newRow("2x, moved and scaled") << qreal(2) << QTransform::fromTranslate(7.5, -3).scale(1.1, 0.9) << none << 3;
        QTest::newRow("2x, clipped to two boxes") << qreal(2) << QTransform() << two << 7;
        QTest::newRow("1x, turned, clipped") << qreal(1) << QTransform().rotate(3) << two << 2;
    }
    void sameAsInTurn()
    {
        QFETCH(qreal, dpr);
        QFETCH(QTransform, base);
        QFETCH(QRegion, clip);
        QFETCH(int, helpers);
        PictureBatch::setHelperThreads(helpers);
        const QList<Placed> all = column(dpr);
        const QImage inTurn = drawn(all, dpr, base, clip, false);
        const QImage together = drawn(all, dpr, base, clip, true);
        QCOMPARE(largestDifference(inTurn, together), 0);
        QVERIFY(largestDifference(inTurn, blank(QSize(320, 560), dpr)) > 100);
    }

    // A device the batch cannot write into gets each picture at once, and a painter of another
    // pass meanwhile (one making a picture) neither takes the queue nor loses it.
    void otherDevicesDrawAtOnce()
    {
        const QList<Placed> all = column(1);
        const QImage reference = drawn(all, 1, {}, {}, false);

        QPicture recording;
        {
            QPainter p(&recording);
            PictureBatch batch;
            for (const Placed& placed : all) {
                place(p, placed, {});
                batch.add(&p, QRectF(QPointF(), placed.image.deviceIndependentSize()), placed.image);
                QVERIFY(batch.isEmpty());
            }
        }
        QImage played = blank(QSize(320, 560), 1);
        {
            QPainter p(&played);
            recording.play(&p);
        }
        QVERIFY(largestDifference(played, blank(QSize(320, 560), 1)) > 100);

        QImage image = blank(QSize(320, 560), 1);
        QImage other = blank(QSize(320, 560), 1);
        {
            QPainter p(&image);
            PictureBatch batch;
            for (int i = 0; i < all.size(); ++i) {
                place(p, all[i], {});
                batch.add(&p, QRectF(QPointF(), all[i].image.deviceIndependentSize()), all[i].image);
                if (i == 10) {
                    QPainter q(&other);
                    place(q, all[i], {});
                    batch.add(&q, QRectF(QPointF(), all[i].image.deviceIndependentSize()), all[i].image);
                    batch.flush(&q);
                    QVERIFY(!batch.isEmpty());
                }
            }
            batch.flush(&p);
            QVERIFY(batch.isEmpty());
        }
        QCOMPARE(largestDifference(image, reference), 0);
        QVERIFY(largestDifference(other, blank(QSize(320, 560), 1)) > 100);
    }

    // In a scene: an item that flushes lands between the pictures before and after it, what is
    // queued last is drawn at the pass's end, and nothing is left for the next pass. On screen the
    // pixels go through the window's backing store, as from a view inside another widget.
    void scenePasses()
    {
        const QList<Placed> all = column(1);
        QGraphicsScene plain;
        fill(plain, all);
        DeckScene deck;
        fill(deck, all);
        const QRectF rect(0, 0, 320, 560);
        plain.setSceneRect(rect);
        deck.setSceneRect(rect);

        auto render = [&](QGraphicsScene& scene) {
            QImage image = blank(QSize(320, 560), 1);
            QPainter p(&image);
            scene.render(&p, rect, rect);
            return image;
        };
        const QImage expected = render(plain);
        QCOMPARE(largestDifference(render(deck), expected), 0);
        QVERIFY(deck.pictures().isEmpty());

        auto shown = [&](QGraphicsScene& scene) {
            QWidget window;
            window.setAttribute(Qt::WA_NoSystemBackground);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(13, 27, 5, 5);
            auto* view = new QGraphicsView(&scene);
            view->setFrameShape(QFrame::NoFrame);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setFixedSize(320, 560);
            view->setRenderHint(QPainter::SmoothPixmapTransform);
            layout->addWidget(view);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return QImage();
            QTest::qWait(50);
            const QPoint at = view->mapTo(&window, QPoint());
            return window.screen()->grabWindow(window.winId()).toImage().copy(QRect(at, view->size()));
        };
        const QImage plainShown = shown(plain);
        QVERIFY(!plainShown.isNull());
        QVERIFY(largestDifference(plainShown, shown(deck)) == 0);
        QVERIFY(deck.pictures().isEmpty());
    }

private:
    int helpers_ = PictureBatch::helperThreads();
};

QTEST_MAIN(TestPictureBatch)
#include "tst_picturebatch.moc"
