// The wallpaper tint: colours taken from generated pictures, and the engine's sampling (at
// start, on the timer only for a new picture, on desktop switches, cleared on stop).
#include "deck/ChameleonEngine.h"
#include "platform/Services.h"
#include "platform/fake/FakeDesktopPicture.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Paints small pictures of known colour, then checks what ChameleonEngine makes of them, first
// through the static extractTint and then through a running engine. The engine gets its picture
// from a fake desktop service, which each test steers by setting a path or switching the desktop.
// Pictures reach the engine as files in a temporary folder, so a test has to save one before it
// hands over the path. The tint arrives some time after start, which is why the engine tests wait
// for it.
QImage filled(const QColor& colour, QSize size = {300, 200})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The split at x = 150 relies on the default 300 x 200 of filled(), so each colour covers exactly
// half the pixels.
QImage halves(const QColor& left, const QColor& right)
{
    QImage image = filled(left);
    QPainter painter(&image);
    painter.fillRect(QRect(150, 0, 150, 200), right);
    return image;
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<QColor>)

class TestChameleon : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Not owned: init() moves the fake into the service registry and keeps this pointer to steer
    // it and read its counters.
    platform::FakeDesktopPicture* picture_ = nullptr;

    // QImage picks the format from the name's suffix; the tests use .png, which is lossless, so
    // the painted colour comes back unchanged.
    QString save(const QImage& image, const QString& name)
    {
        const QString path = dir_.filePath(name);
        image.save(path);
        return path;
    }

private slots:
    // Runs before every test and data row. A new fake each time means that watchCalls counts for
    // one test alone.
    void init()
    {
        auto picture = std::make_unique<platform::FakeDesktopPicture>();
        picture_ = picture.get();
        platform::installService<platform::DesktopPicture>(std::move(picture));
    }

    void extractTint_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<int>("hue");  // -1: do not look
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("brightness");

        QTest::newRow("grey") << filled(QColor(128, 128, 128)) << false << -1 << 0.0 << 0.0;
        QTest::newRow("black and white") << halves(Qt::black, Qt::white) << false << -1 << 0.0 << 0.0;
        // Saturation is 4 / 130, about 0.03: a faint cast like this counts as grey and is not
        // pushed up to 0.45 as the pale green below is.
        QTest::newRow("nearly grey") << filled(QColor(130, 128, 126)) << false << -1 << 0.0 << 0.0;
        // Pure red clamps to saturation 0.8 and brightness 0.72.
        QTest::newRow("vivid red") << filled(QColor(255, 0, 0)) << true << 0 << 0.8 << 0.72;
        // A dark blue is lifted to brightness 0.5.
        QTest::newRow("dark blue") << filled(QColor(10, 20, 90)) << true << 232 << 0.8 << 0.5;
        // A pale colour is pushed up to saturation 0.45.
        QTest::newRow("pale green") << filled(QColor(150, 200, 150)) << true << 120 << 0.45 << 0.72;
        // Grey weighs nothing: the mix is the colour half's own hue.
        QTest::newRow("half grey, half orange") << halves(QColor(128, 128, 128), QColor(255, 128, 0)) << true << 30 << 0.8 << 0.72;
    }
    void extractTint()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, tinted);
        QFETCH(int, hue);
        QFETCH(double, saturation);
        QFETCH(double, brightness);
        const std::optional<QColor> tint = ChameleonEngine::extractTint(picture);
        QCOMPARE(tint.has_value(), tinted);
        // The untinted rows end here, so their hue, saturation and brightness columns are not
        // looked at.
        if (!tint)
            return;
        // Two degrees leave room for rounding: the dark blue works out at 240 - 60 x 10 / 80 =
        // 232.5 against the 232 in its row.
        QVERIFY2(qAbs(tint->hsvHue() - hue) <= 2, qPrintable(QString::number(tint->hsvHue())));
        QVERIFY2(qAbs(tint->hsvSaturationF() - saturation) < 0.01, qPrintable(QString::number(tint->hsvSaturationF())));
        QVERIFY2(qAbs(tint->valueF() - brightness) < 0.01, qPrintable(QString::number(tint->valueF())));
    }

    void unreadablePictureGivesNoTint()
    {
        QCOMPARE(ChameleonEngine::extractTint(dir_.filePath("missing.png")), std::optional<QColor>());
        QFile junk(dir_.filePath("junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        // Closed before the read, so that the bytes are in the file and the decoder, not a missing
        // file, is what turns it down.
        junk.close();
        QCOMPARE(ChameleonEngine::extractTint(junk.fileName()), std::optional<QColor>());
    }

    void engineSamplesAtStartAndClearsOnStop()
    {
        picture_->setPath(save(filled(Qt::red), "red.png"));
        ChameleonEngine engine;
        QSignalSpy sampled(&engine, &ChameleonEngine::sampled);
        engine.start();
        engine.start();  // already running: nothing more
        QTRY_VERIFY_WITH_TIMEOUT(engine.tint().has_value(), 5000);
        QCOMPARE(engine.tint()->hsvHue(), 0);
        QCOMPARE(engine.samplesStarted(), 1);
        QCOMPARE(picture_->watchCalls, 1);
        QVERIFY(engine.isRunning());

        engine.stop();
        QVERIFY(!engine.isRunning());
        QCOMPARE(engine.tint(), std::optional<QColor>());
        // The path is forgotten along with the tint, and the restart below reads the very same
        // file once more.
        QVERIFY(engine.lastPath().isEmpty());

        // Started again, the same picture is read again at once.
        engine.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.tint().has_value(), 5000);
        QCOMPARE(engine.samplesStarted(), 2);
        // Still 1 after the second start: the watch on the picture is asked for once and not again
        // after a stop.
        QCOMPARE(picture_->watchCalls, 1);
        engine.stop();
    }

    void desktopSwitchResamplesAndAGreyPictureClearsTheTint()
    {
        picture_->setPath(save(filled(Qt::blue), "blue.png"));
        ChameleonEngine engine;
        QSignalSpy sampled(&engine, &ChameleonEngine::sampled);
        engine.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.tint().has_value(), 5000);
        // The blue tint has to be there first. Only then does an empty tint show that the grey
        // picture was sampled, and not that nothing has happened yet.
        picture_->setPath(save(filled(Qt::gray), "grey.png"));
        picture_->switchDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.tint().has_value(), 5000);
        QCOMPARE(engine.lastPath(), dir_.filePath("grey.png"));
        engine.stop();
    }

    void noPictureLeavesNoTint()
    {
        ChameleonEngine engine;
        QSignalSpy sampled(&engine, &ChameleonEngine::sampled);
        engine.start();
        // There is no tint to wait for here, so the signal marks the end of the sample. Without
        // this wait the next check would pass before the engine had done anything.
        QTRY_COMPARE_WITH_TIMEOUT(sampled.count(), 1, 5000);
        QCOMPARE(engine.tint(), std::optional<QColor>());
        engine.stop();
    }
};

QTEST_MAIN(TestChameleon)
#include "tst_chameleon.moc"
