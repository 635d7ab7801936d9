// The share picture: the crop of the desktop picture behind a shot, the canvas sizes and scales,
// the one flip from y-up screen points to picture rows (a picture of four coloured quarters),
// the grey backdrop without a picture, the file name, saving without overwriting (the second
// picture of a second and a full disk go to the temporary folder, nowhere at all beeps), the
// pictures of every style, and the command without a deck window only beeping.
#include "support/DeckFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "app/DesktopPanelController.h"
#include "app/HookWiring.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDesktopPicture.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeFileManager.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/ShareImage.h"
#include "styles/StyleCoordinator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <ctime>

namespace {

// Follows a share picture from the shot to the saved file. A ShareShot carries a function that
// makes the view, its size, its y-up frame on a screen and a margin; buildScene() turns it into a
// scene, compose() draws it over the desktop picture or over grey, and offer() saves the result on
// a worker and has the file manager reveal it. The early tests take these steps singly with a
// plain magenta rectangle, the later ones run whole styles through them. Fakes record beeps,
// revealed files and reads of the desktop picture, and init() clears them before each test and
// row.
const QColor kViewColour(255, 0, 255);

// A shot of a plain opaque rectangle.
ShareShot plainShot(QSizeF size, double margin, QRectF frame = {}, QScreen* screen = nullptr)
{
    ShareShot shot;
    // The size is captured by value because the function is called later, from buildScene(), when
    // the argument is gone. Each call makes a new item.
    shot.makeView = [size] {
        auto* item = new QGraphicsRectItem(QRectF(QPointF(0, 0), size));
        item->setBrush(kViewColour);
        // An outline would straddle the rectangle's edge and tint the pixels beside it, which the
        // tests compare without any tolerance.
        item->setPen(Qt::NoPen);
        return static_cast<QGraphicsItem*>(item);
    };
    shot.size = size;
    // Without a frame the view stands at the origin in its own size, enough for tests that do not
    // look at the desktop behind it.
    shot.frame = frame.isNull() ? QRectF(QPointF(0, 0), size) : frame;
    shot.screen = screen;
    shot.margin = margin;
    return shot;
}

// Quarters top-left red, top-right green, bottom-left blue, bottom-right yellow (rows top down).
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // With an odd size the halves round down and the right and lower quarters take the extra
    // column or row, so no pixel stays unpainted.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// A JPEG of `stored` whose Exif orientation says how to turn it for showing.
QByteArray orientedJpeg(const QImage& stored, quint16 orientation)
{
    QByteArray data;
    {
        // The inner block closes the buffer before data is cut up below.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "jpeg", 95);
    }
    // A big-endian TIFF header and one directory entry: orientation, SHORT, one value.
    QByteArray exif("Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 24);
    // The value goes high byte first, to match the "MM" byte order of the header: orientation 6
    // becomes 00 06. The explicit length of 24 above is needed because the literal contains zero
    // bytes, at which a plain C string would end.
    exif += char(orientation >> 8);
    exif += char(orientation & 0xff);
    exif += QByteArray(6, '\0');  // padding and no next directory
    // The length field of a JPEG segment counts its own two bytes but not the marker: 24 + 2 + 6
    // bytes of Exif make 32, and 34 is written.
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    // The segment goes directly behind the two bytes that open every JPEG, before whatever the
    // encoder wrote, so that a reader finds the orientation first.
    return data.left(2) + segment + exif + data.mid(2);
}

// Compares red, green and blue one by one, with the tolerance included, and leaves alpha out.
// Where transparency matters the tests look at alpha themselves.
bool near(QRgb a, QColor b, int tolerance = 6)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb p)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).arg(qAlpha(p));
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

}  // namespace

class TestShareImage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // The service registry owns the fakes; these pointers are kept so that tests can set them up
    // and read what they recorded.
    platform::FakeSounds* sounds_ = nullptr;
    platform::FakeFileManager* files_ = nullptr;
    platform::FakeDesktopPicture* picture_ = nullptr;
    QTemporaryDir downloads_;
    QTemporaryDir temporary_;
    // The clock stands still, so every picture in this class gets the same file name. Tests can
    // name the expected file, and two pictures in one test are bound to collide.
    QDateTime now_ = QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7));
    // Atomic because the clock is asked from the worker as well as from the main thread.
    std::atomic<int> mainThreadSaves_{0};

    // Points the saving code at the given folders. No download folder is expressed by nullopt, a
    // folder that does not exist by its path.
    void useFolders(std::optional<QString> downloads, QString temporary)
    {
        ShareImage::Environment env;
        env.downloadFolder = [downloads] { return downloads; };
        env.temporaryFolder = [temporary] { return temporary; };
        // The functions below may run on a worker, so each holds its own copy of what it returns
        // and does not read the test's members from there.
        const QDateTime now = now_;
        // Asked for just before a file is written.
        env.now = [this, now] {
            // The test object lives on the main thread, so its thread() stands for that thread.
            // Counting the calls made there shows whether a file was written where it would block
            // the interface.
            if (QThread::currentThread() == thread())
                ++mainThreadSaves_;
            return now;
        };
        ShareImage::setEnvironment(env);
    }
    // A picture file of the desktop.
    QString writePicture(const QImage& image, const QString& name)
    {
        // Pictures go to the environment's own folder, apart from the download and temporary
        // folders whose contents the tests compare. A failed save comes back as an empty path.
        const QString path = env_->tempPath() + u'/' + name;
        if (!image.save(path))
            return {};
        return path;
    }
    std::optional<QImage> renderStyle(DeckStyle style)
    {
        // Two layers with different meanings: the outer one is filled when the callback has run,
        // the inner one says whether it brought a picture. With a single one, "no picture" could
        // not be told from "not yet".
        std::optional<std::optional<QImage>> got;
        ShareImage::render(style, [&got](const std::optional<QImage>& picture) { got = picture; });
        // render() answers through the event loop, so the wait has to keep it running. After ten
        // seconds the caller gets nullopt, the same as for no picture.
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 10000))
            return std::nullopt;
        return *got;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto sounds = std::make_unique<platform::FakeSounds>();
        sounds_ = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        auto files = std::make_unique<platform::FakeFileManager>();
        files_ = files.get();
        platform::installService<platform::FileManager>(std::move(files));
        auto picture = std::make_unique<platform::FakeDesktopPicture>();
        picture_ = picture.get();
        platform::installService<platform::DesktopPicture>(std::move(picture));
        platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
        platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        // The grid's shape and the four tiles are fixed here, with one folder among the apps, so
        // that every style has the same deck to picture.
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(2);
        TileStore::shared().setPages({page({app("Mail"), folderOfApps("Work", {"Notes", "Terminal"}), app("Files"),
                                            app("Music")})});
        TileStore::shared().setCurrentPage(0);
        // The deck's picture is taken where the desktop panel's window stands.
        HookWiring::install();
    }
    // Runs before every test and every data row. The tests share the fakes, the folders and the
    // saving environment, so each has to start from the same state.
    void init()
    {
        sounds_->clear();
        files_->clear();
        picture_->setPath({});
        mainThreadSaves_ = 0;
        // Files must go as well: the name is always the same and saving never overwrites, so one
        // left behind would send the next test's picture to the temporary folder.
        for (const QString& folder : {downloads_.path(), temporary_.path()})
            for (const QString& name : filesIn(folder))
                QFile::remove(folder + u'/' + name);
        // Some tests install folders that do not exist; this brings the usual ones back.
        useFolders(downloads_.path(), temporary_.path());
    }
    void cleanupTestCase()
    {
        DesktopPanelController::shared().closeWindow();
        // The installed clock function points at this test object, so it must not stay behind when
        // the object goes.
        ShareImage::setEnvironment(ShareImage::defaultEnvironment());
    }

    void wallpaperCrop_data()
    {
        QTest::addColumn<QRectF>("behind");
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("expected");

        const QRectF laptop(0, 0, 1440, 900);
        // The picture has two pixels for each screen point, so everything doubles. The result
        // still counts y upwards: 200 becomes 400, where picture rows would have given 1800 - 400
        // - 800 = 600. Turning it over is left to the drawing.
        QTest::newRow("inside the screen") << QRectF(100, 200, 300, 400) << laptop << QSizeF(2880, 1800)
                                           << QRectF(200, 400, 600, 800);
        // The right side would reach 1600 of 1440 points and the top 1000 of 900. The region keeps
        // its size and moves to (1140, 700), which doubles to (2280, 1400).
        QTest::newRow("past the right and top edges: moved in")
            << QRectF(1300, 800, 300, 200) << laptop << QSizeF(2880, 1800) << QRectF(2280, 1400, 600, 400);
        // Negative origins become 0 and the size stays, so the backdrop has no empty strip at the
        // screen's border.
        QTest::newRow("past the left and bottom edges: moved in")
            << QRectF(-40, -30, 300, 200) << laptop << QSizeF(2880, 1800) << QRectF(0, 0, 600, 400);
        // Twice the screen's width: halved about its centre (1340, 400), then moved inside.
        QTest::newRow("wider than the screen: shrunk, then moved in")
            << QRectF(-100, -50, 2880, 900) << laptop << QSizeF(2880, 1800) << QRectF(0, 350, 2880, 900);
        // Both sides are twice the screen's, so one halving fits them at once, and after moving in
        // the whole picture is left.
        QTest::newRow("larger both ways: the whole screen")
            << QRectF(-500, -500, 2880, 1800) << laptop << QSizeF(2880, 1800) << QRectF(0, 0, 2880, 1800);
        // A square picture fills the wide screen: 1.44 points per pixel, 270 points cut off
        // below and above.
        QTest::newRow("a square picture: filled and centred")
            << laptop << laptop << QSizeF(1000, 1000) << QRectF(0, 187.5, 1000, 625);
        // Width decides here: 1440 / 900 = 1.6 points per pixel makes the picture 2880 points
        // high, of which (2880 - 900) / 2 = 990 are cut at the bottom, 618.75 pixels. The region
        // is then 720 / 1.6 = 450 by 450 / 1.6 = 281.25 pixels.
        QTest::newRow("a tall picture: filled and centred")
            << QRectF(0, 0, 720, 450) << laptop << QSizeF(900, 1800) << QRectF(0, 618.75, 450, 281.25);
        // The region is taken relative to its own screen, 1500 - 1440 = 60, or a second screen
        // would look past the end of its picture.
        QTest::newRow("a second screen right of the first")
            << QRectF(1500, 100, 200, 100) << QRectF(1440, 0, 1920, 1080) << QSizeF(1920, 1080)
            << QRectF(60, 100, 200, 100);
        // A size of zero cannot be scaled to the screen, so the answer is a null rectangle.
        QTest::newRow("no picture size: nothing") << QRectF(0, 0, 10, 10) << laptop << QSizeF(0, 0) << QRectF();
    }
    void wallpaperCrop()
    {
        QFETCH(QRectF, behind);
        QFETCH(QRectF, screen);
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, expected);
        QCOMPARE(ShareImage::wallpaperCrop(behind, screen, picture), expected);
    }

    void composeSizes_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");

        // The margin counts on both sides: (300 + 96) * 2 = 792 and (400 + 96) * 2 = 992.
        QTest::newRow("a deck of 300 x 400") << QSizeF(300, 400) << 48.0 << 2.0 << QSize(792, 992);
        // With the margins the canvas is 5000 points wide. Two pixels a point would exceed 6000,
        // so the scale drops to 6000 / 5000 = 1.2 and the height follows, 3000 * 1.2 = 3600.
        QTest::newRow("a canvas of 5000 x 3000") << QSizeF(4904, 2904) << 48.0 << 1.2 << QSize(6000, 3600);
        QTest::newRow("margin 0: the view's own size") << QSizeF(250, 125) << 0.0 << 2.0 << QSize(500, 250);
        // Just past the limit: 3001 * 2 would be 6002 pixels. The scale becomes slightly less than
        // 2, and the short side of 2000.33 pixels is rounded to 2000.
        QTest::newRow("3001 points: the longer side exactly 6000 pixels")
            << QSizeF(3001, 1000.5) << 0.0 << 6000.0 / 3001 << QSize(6000, 2000);
    }
    void composeSizes()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, margin);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        const ShareShot shot = plainShot(size, margin);
        // The scale depends on the whole canvas with its margins, not on the view. Taking the view
        // alone would let a large margin push the picture past the limit.
        QCOMPARE(ShareImage::scaleFor(size + QSizeF(2 * margin, 2 * margin)), scale);
        const auto scene = ShareImage::buildScene(shot);
        QVERIFY(scene->context().renderingStatic);
        // Passing nullopt as the backdrop says outright that there is none, so the desktop picture
        // is not looked up and the margin is grey.
        const std::optional<QImage> image = ShareImage::compose(shot, *scene, std::nullopt);
        QVERIFY(image);
        QCOMPARE(image->size(), pixels);
        // The view covers exactly (m g, m g, w g, h g); the grey margin shows around it.
        const int m = int(std::lround(margin * scale));
        // These are the last pixels inside the view, hence the 1 taken off; right + 1 already
        // belongs to the margin.
        const int right = m + int(std::lround(size.width() * scale)) - 1;
        const int bottom = m + int(std::lround(size.height() * scale)) - 1;
        QVERIFY2(near(image->pixel(m, m), kViewColour, 0), qPrintable(describe(image->pixel(m, m))));
        // The last pixel of a fractional view size is mostly covered.
        QVERIFY2(near(image->pixel(right, bottom), kViewColour, 8), qPrintable(describe(image->pixel(right, bottom))));
        if (m > 0) {
            // The pixels touching the view's corners from outside must be pure grey, so any shift
            // by a pixel or a blurred edge shows up.
            QVERIFY(near(image->pixel(m - 1, m - 1), ShareImage::plainBackdrop, 0));
            QVERIFY(near(image->pixel(right + 1, bottom + 1), ShareImage::plainBackdrop, 0));
        } else {
            // Without a margin there is nothing outside to probe. Instead the view must end
            // exactly at the last column and row.
            QCOMPARE(right, pixels.width() - 1);
            QCOMPARE(bottom, pixels.height() - 1);
        }
    }

    void deckOf300x400IsDrawnAt96()
    {
        const ShareShot shot = plainShot(QSizeF(300, 400), 48);
        const auto scene = ShareImage::buildScene(shot);
        const QImage image = *ShareImage::compose(shot, *scene, std::nullopt);
        // The view's 600 x 800 pixels start at (96, 96).
        QVERIFY(near(image.pixel(95, 500), ShareImage::plainBackdrop, 0));
        // 600 columns from 96 on end at 695, so 696 is backdrop again; the 800 rows end at 895 in
        // the same way. Each side is probed on both sides of its edge without tolerance.
        QVERIFY(near(image.pixel(96, 500), kViewColour, 0));
        QVERIFY(near(image.pixel(695, 500), kViewColour, 0));
        QVERIFY(near(image.pixel(696, 500), ShareImage::plainBackdrop, 0));
        QVERIFY(near(image.pixel(400, 95), ShareImage::plainBackdrop, 0));
        QVERIFY(near(image.pixel(400, 96), kViewColour, 0));
        QVERIFY(near(image.pixel(400, 895), kViewColour, 0));
        QVERIFY(near(image.pixel(400, 896), ShareImage::plainBackdrop, 0));
        // Grey 0.16 and a picture of 144 pixels per inch (two pixels a point).
        QCOMPARE(qRed(image.pixel(10, 10)), 41);
        // The image stores whole dots per metre, 5669 for 144 per inch, and converting back gives
        // 143.99, hence the rounding.
        QCOMPARE(std::lround(image.dotsPerMeterX() * 0.0254), 144L);
    }

    // Screen (0, 0, 1440, 900) y-up; the picture's top rows are the screen's top. A region in
    // each quarter of the screen gets that quarter's colour, also from a picture stored turned
    // with the turn recorded in it, and from one larger than is decoded whole.
    void backdropFollowsTheScreenQuarter_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<bool>("turned");
        const QSize plain(2880, 1800);
        // Filling the screen, only its middle shows: every quarter still meets the screen's.
        const QSize huge(9000, 300);
        // The frames are y-up, so y 600 on a screen 900 high lies in the upper half and has to
        // show the picture's first rows. If the flip were missed or done twice, red and blue would
        // change places.
        QTest::newRow("upper left") << QRectF(100, 600, 200, 150) << QColor(Qt::red) << plain << false;
        QTest::newRow("upper right") << QRectF(1000, 600, 200, 150) << QColor(Qt::green) << plain << false;
        QTest::newRow("lower left") << QRectF(100, 100, 200, 150) << QColor(Qt::blue) << plain << false;
        QTest::newRow("lower right") << QRectF(1000, 100, 200, 150) << QColor(Qt::yellow) << plain << false;
        QTest::newRow("turned: upper right") << QRectF(1000, 600, 200, 150) << QColor(Qt::green) << plain << true;
        QTest::newRow("turned: lower left") << QRectF(100, 100, 200, 150) << QColor(Qt::blue) << plain << true;
        QTest::newRow("turned and huge: upper right") << QRectF(1000, 600, 200, 150) << QColor(Qt::green) << huge << true;
        QTest::newRow("turned and huge: lower left") << QRectF(100, 100, 200, 150) << QColor(Qt::blue) << huge << true;
    }
    void backdropFollowsTheScreenQuarter()
    {
        QFETCH(QRectF, frame);
        QFETCH(QColor, expected);
        QFETCH(QSize, pictureSize);
        QFETCH(bool, turned);
        QString path;
        if (!turned) {
            path = writePicture(quarters(pictureSize), QStringLiteral("quarters.png"));
        } else {
            // Stored a quarter turn back, marked to be shown a quarter turn on (orientation 6).
            path = env_->tempPath() + QStringLiteral("/turned.jpg");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The quarters are turned back by 90 degrees before storing. A reader that honours
            // orientation 6 turns them forward again and sees the same picture as the plain rows;
            // one that ignores it gets a wrong colour.
            file.write(orientedJpeg(quarters(pictureSize).transformed(QTransform().rotate(-90)), 6));
            file.close();
            // Confirms that the image reader understands the hand-made Exif block, so that a wrong
            // colour later on is not caused by the file.
            QCOMPARE(QImageReader(path).transformation(), QImageIOHandler::TransformationRotate90);
        }
        // An empty path here means that the picture could not be written.
        QVERIFY(!path.isEmpty());
        ShareImage::Backdrop backdrop;
        // The region with its margin of 20 is 240 by 190 points, which at scale 1 is the pixel
        // size asked for below. It lies wholly within one quarter of the screen.
        backdrop.behind = frame.adjusted(-20, -20, 20, 20);
        backdrop.screenFrame = QRectF(0, 0, 1440, 900);
        backdrop.scale = 1;
        backdrop.pixels = QSize(240, 190);
        const std::optional<QImage> image = ShareImage::wallpaper(backdrop, path);
        QVERIFY(image);
        QCOMPARE(image->size(), backdrop.pixels);
        // All four corners and the middle must have the colour, which also rules out a backdrop
        // that is shifted or only partly covered. JPEG changes colours a little, so turned
        // pictures get the wider tolerance.
        for (const QPoint p : {QPoint(0, 0), QPoint(239, 0), QPoint(120, 95), QPoint(0, 189), QPoint(239, 189)})
            QVERIFY2(near(image->pixel(p), expected, turned ? 12 : 6), qPrintable(describe(image->pixel(p))));
    }

    // The whole path through the desktop picture service and the shot's own screen: a deck in
    // the upper part of the screen is shared over red.
    void aShotHighOnTheScreenGetsTheTopOfThePicture()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // Qt counts y downwards from the top; fromQt() turns the geometry into the y-up form that
        // shots use.
        const QRectF s = DesktopPanelController::fromQt(screen->geometry());
        // Top half red, bottom half blue.
        QImage halves(400, 300, QImage::Format_RGB32);
        halves.fill(Qt::blue);
        // The unnamed painter ends with this statement, so the image is complete before it is
        // saved.
        QPainter(&halves).fillRect(0, 0, 400, 150, Qt::red);
        picture_->setPath(writePicture(halves, QStringLiteral("halves.jpg")));
        // y-up, the shot's upper side is 20 points below the screen's top. With its margin of 10
        // it still lies on the screen and far inside the red half.
        const QRectF high(s.x() + 20, s.y() + s.height() - 20 - 60, 80, 60);
        const ShareShot shot = plainShot(QSizeF(80, 60), 10, high, screen);
        const auto scene = ShareImage::buildScene(shot);
        // This form of compose() is given no backdrop and finds the desktop picture itself,
        // through the service and the shot's screen.
        const std::optional<QImage> image = ShareImage::compose(shot, *scene);
        QVERIFY(image);
        // (80 + 20) * 2 by (60 + 20) * 2 pixels. The margin is 20 pixels wide, so (5, 5) and (194,
        // 154) lie in it at opposite corners, and (100, 80) is in the middle of the view.
        QCOMPARE(image->size(), QSize(200, 160));
        QVERIFY2(near(image->pixel(5, 5), Qt::red, 12), qPrintable(describe(image->pixel(5, 5))));
        QVERIFY2(near(image->pixel(194, 154), Qt::red, 12), qPrintable(describe(image->pixel(194, 154))));
        QVERIFY(near(image->pixel(100, 80), kViewColour, 0));

        // The same shot near the bottom must be blue. Without this half, a backdrop that always
        // took the picture's top would pass.
        const QRectF low(s.x() + 20, s.y() + 20, 80, 60);
        const ShareShot lowShot = plainShot(QSizeF(80, 60), 10, low, screen);
        const auto lowScene = ShareImage::buildScene(lowShot);
        const QImage lowImage = *ShareImage::compose(lowShot, *lowScene);
        QVERIFY2(near(lowImage.pixel(5, 5), Qt::blue, 12), qPrintable(describe(lowImage.pixel(5, 5))));
    }

    void noReadablePictureGivesGrey_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("no picture") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("GIF89a this is not one");
    }
    void noReadablePictureGivesGrey()
    {
        QFETCH(QByteArray, contents);
        // The first row writes nothing and leaves the service without a picture, as init() set it.
        // The second has the opening bytes of a GIF but no image behind them, so it fails only in
        // decoding.
        if (!contents.isEmpty()) {
            const QString path = env_->tempPath() + QStringLiteral("/broken.gif");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
            file.close();
            picture_->setPath(path);
        }
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRectF s = DesktopPanelController::fromQt(screen->geometry());
        const ShareShot shot = plainShot(QSizeF(50, 50), 48, QRectF(s.x() + 100, s.y() + 100, 50, 50), screen);
        const auto scene = ShareImage::buildScene(shot);
        const QImage image = *ShareImage::compose(shot, *scene);
        // Grey 0.16 is 41 of 255. Both corners are probed because a failed picture must leave the
        // whole margin grey, not part of it.
        QCOMPARE(image.pixel(3, 3), qRgb(41, 41, 41));
        QCOMPARE(image.pixel(image.width() - 4, image.height() - 4), qRgb(41, 41, 41));
    }

    void fileNameUsesTheLocalZoneAndNoLocale()
    {
        // Zone and locale belong to the whole process, so both are saved and put back before the
        // first comparison: a failing QCOMPARE leaves the function at once.
        const QByteArray zone = qgetenv("TZ");
        const QLocale locale;
        // Five and a half hours east of UTC (POSIX counts west).
        qputenv("TZ", "XST-5:30");
        // Changing the variable is not enough; tzset() makes the C library read it again.
        tzset();
        // This locale writes numbers with other digits, so a name built through the default locale
        // would not match the plain ones expected below.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        // 21:04:09 UTC plus five and a half hours is 02:34:09 on the next day, so the date has to
        // change along with the hour.
        const QDateTime utc(QDate(2026, 3, 7), QTime(21, 4, 9), Qt::UTC);
        const QString name = ShareImage::fileName(utc);
        // Already local time. 15 shows that the name uses the 24-hour clock.
        const QString afternoon = ShareImage::fileName(QDateTime(QDate(2026, 12, 31), QTime(15, 0, 0)));
        QLocale::setDefault(locale);
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed and not set to nothing.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QCOMPARE(name, QStringLiteral("Pallavoro 2026-03-08 at 02.34.09.png"));
        QCOMPARE(afternoon, QStringLiteral("Pallavoro 2026-12-31 at 15.00.00.png"));
    }

    void theSecondPictureOfASecondGoesToTheTemporaryFolder()
    {
        QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const QString name = ShareImage::fileName(now_);
        ShareImage::offer(picture);
        // Saving happens on a worker and the file is revealed after it, so the test waits for the
        // reveal. It also means that the first file is complete before the second picture is
        // offered.
        QTRY_COMPARE(files_->revealed(), QStringList{downloads_.filePath(name)});
        QImage other = picture;
        other.fill(Qt::darkRed);
        ShareImage::offer(other);
        QTRY_COMPARE(files_->revealed().size(), 2);
        // The file name stays the same and only the folder changes; the picture is not given
        // another name in the first folder.
        QCOMPARE(files_->revealed().at(1), temporary_.filePath(name));
        // The first file is still the first picture.
        QCOMPARE(QImage(downloads_.filePath(name)).pixel(0, 0), QColor(Qt::darkCyan).rgb());
        QCOMPARE(QImage(temporary_.filePath(name)).pixel(0, 0), QColor(Qt::darkRed).rgb());
        QCOMPARE(QImageReader(temporary_.filePath(name)).format(), QByteArray("png"));
        QCOMPARE(sounds_->beeps(), 0);
        // Encoded and written on a worker, never on the main thread.
        QCOMPARE(mainThreadSaves_.load(), 0);
        // Straight to an occupied name: nothing, and the file untouched.
        QVERIFY(!ShareImage::save(other, downloads_.path()));
        // The direct save() above runs on the main thread, which is why it comes after the check
        // of mainThreadSaves_.
        QCOMPARE(QImage(downloads_.filePath(name)).pixel(0, 0), QColor(Qt::darkCyan).rgb());
    }

    void missingDownloadFolderUsesTheTemporaryOne()
    {
        // A path that names no folder is handled like a folder that cannot be written. It is not
        // created either, as the last check shows.
        useFolders(downloads_.filePath(QStringLiteral("gone")), temporary_.path());
        QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        ShareImage::offer(picture);
        QTRY_COMPARE(files_->revealed(), QStringList{temporary_.filePath(ShareImage::fileName(now_))});
        QVERIFY(!QFileInfo::exists(downloads_.filePath(QStringLiteral("gone"))));
    }

    void aFullDiskLeavesNoPartialFile()
    {
        SmallDisk disk(256 * 1024);
        // A small file system of its own may not be available on every machine, and then the test
        // is skipped with the reason.
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        disk.fill(4096);
        // Listed after filling, so the filler is already included. An unchanged list at the end
        // means that the attempt which ran out of room removed what it had written.
        const QStringList before = filesIn(disk.path());
        useFolders(disk.path(), temporary_.path());
        // Noise does not compress: far more than the room left.
        QImage noise(200, 200, QImage::Format_RGB32);
        // Random pixels keep the PNG near its raw size of 200 * 200 * 3 = 120000 bytes. The top
        // byte is set because this format expects it to be 255.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000);
        ShareImage::offer(noise);
        QTRY_COMPARE(files_->revealed(), QStringList{temporary_.filePath(ShareImage::fileName(now_))});
        QCOMPARE(filesIn(disk.path()), before);
        QCOMPARE(QImage(temporary_.filePath(ShareImage::fileName(now_))).size(), noise.size());
    }

    void nowhereToSaveOnlyBeeps_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("no folder takes the file") << true;
        QTest::newRow("no picture") << false;
    }
    void nowhereToSaveOnlyBeeps()
    {
        QFETCH(bool, picture);
        // Both ways are closed: there is no download folder, and the temporary one does not exist.
        useFolders(std::nullopt, temporary_.filePath(QStringLiteral("missing")));
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ShareImage::offer(picture ? std::optional<QImage>(image) : std::nullopt);
        QTRY_COMPARE(sounds_->beeps(), 1);
        // The beep could come before a late reveal or file, so a short wait precedes the checks
        // that nothing else happened.
        QTest::qWait(50);
        QCOMPARE(files_->revealed(), QStringList{});
        QCOMPARE(filesIn(temporary_.path()), QStringList{});
    }

    void aFileManagerThatShowsNothingBeeps()
    {
        // The fake still records the request but answers that nothing was shown, and that answer
        // causes the beep.
        files_->setShown(false);
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ShareImage::offer(image);
        QTRY_COMPARE(sounds_->beeps(), 1);
        files_->setShown(true);
        // The picture was saved all the same. Only showing it failed, so the file must still
        // exist.
        QCOMPARE(files_->revealed().size(), 1);
        QVERIFY(QFileInfo::exists(files_->revealed().at(0)));
    }

    void gridWithoutADeckWindowOnlyBeeps()
    {
        // Other tests may have opened the deck's window, so it is closed first. The grid is
        // pictured where that window stands, and without it there is no shot.
        DesktopPanelController::shared().closeWindow();
        StyleCoordinator::shared().apply(DeckStyle::grid);
        QCOMPARE(StyleCoordinator::shared().active(), DeckStyle::grid);
        ShareImage::share();
        QCOMPARE(sounds_->beeps(), 0);  // on the next turn of the event loop
        QTRY_COMPARE(sounds_->beeps(), 1);
        // Longer than the time a view is given to settle, so a picture started in spite of the
        // missing window would have shown up as a second beep or a file.
        QTest::qWait(ShareImage::settleMs + 200);
        QCOMPARE(sounds_->beeps(), 1);
        QCOMPARE(files_->revealed(), QStringList{});
        QCOMPARE(filesIn(downloads_.path()), QStringList{});
    }

    // Every style's picture over a desktop picture of fine green stripes: blurred, they are one
    // even green, so the margin shows that green all round, and inside it the view is exactly
    // what the shot's view draws on its own. SHARE_SHOTS=FOLDER keeps the pictures to look at.
    void everyStyleIsPictured_data()
    {
        QTest::addColumn<DeckStyle>("style");
        QTest::newRow("grid") << DeckStyle::grid;
        QTest::newRow("list") << DeckStyle::list;
        QTest::newRow("rail") << DeckStyle::rail;
        QTest::newRow("fan") << DeckStyle::fan;
        QTest::newRow("orbit") << DeckStyle::orbit;
    }
    void everyStyleIsPictured()
    {
        QFETCH(DeckStyle, style);
        const QColor green(40, 160, 60);
        QImage stripes(640, 400, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x) {
            // Two columns of each green in turn. Their mean is (40, 160, 60), the colour the
            // blurred margin is compared with.
            const QRgb c = (x / 2) % 2 ? qRgb(20, 140, 40) : qRgb(60, 180, 80);
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, c);
        }
        picture_->setPath(writePicture(stripes, QStringLiteral("stripes.png")));
        picture_->mainThreadReads = 0;
        // The list has to be among the available styles before it can be applied.
        StyleCoordinator::shared().appendAvailableStyle(DeckStyle::list);
        // Only the list is made active for its own picture. Rail, fan and orbit are pictured while
        // the grid is active, so a picture does not depend on its style being in use.
        StyleCoordinator::shared().apply(style == DeckStyle::list ? DeckStyle::list : DeckStyle::grid);
        DesktopPanelController::shared().showPanel();
        QVERIFY(DesktopPanelController::shared().window());

        const std::optional<ShareShot> shot = ShareImage::shotFor(style);
        QVERIFY(shot);
        QCOMPARE(shot->margin, 48.0);
        // Counted after shotFor(), so the difference covers render() alone: one look-up of the
        // desktop picture, and none on the main thread.
        const int readsBefore = picture_->reads;
        const std::optional<QImage> image = renderStyle(style);
        QVERIFY(image);
        QCOMPARE(picture_->reads, readsBefore + 1);
        QCOMPARE(picture_->mainThreadReads, 0);
        const QSizeF canvas = shot->size + QSizeF(96, 96);
        const double g = ShareImage::scaleFor(canvas);
        // Scale 2 shows that the deck with its margins stays within 3000 points. The fixed numbers
        // further down, such as the margin of 96 pixels, rest on it.
        QCOMPARE(g, 2.0);
        QCOMPARE(image->size(), ShareImage::pixelsFor(canvas, g));
        if (const QString folder = qEnvironmentVariable("SHARE_SHOTS"); !folder.isEmpty())
            image->save(folder + QStringLiteral("/share-%1.png").arg(QTest::currentDataTag()));

        // The same view drawn again, once settled, over the same backdrop, and on its own over
        // nothing.
        const auto scene = ShareImage::buildScene(*shot);
        // A new scene needs the same time to settle that render() gives its own, or the two
        // pictures would differ in what has already appeared.
        QTest::qWait(ShareImage::settleMs);
        // Fetched here on the main thread, which is fine only because the look-ups were compared
        // above.
        const std::optional<QImage> backdrop = ShareImage::wallpaper(ShareImage::backdropFor(*shot), picture_->currentPicturePath());
        QVERIFY(backdrop);
        const std::optional<QImage> again = ShareImage::compose(*shot, *scene, backdrop);
        QImage clear(image->size(), QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        // Over a transparent backdrop the alpha tells exactly which pixels the view drew, free of
        // the desktop picture.
        const std::optional<QImage> alone = ShareImage::compose(*shot, *scene, clear);
        QVERIFY(again && alone);
        const QRect inside(QPoint(96, 96), ShareImage::pixelsFor(shot->size, g));
        qint64 drawn = 0, differing = 0, margin = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb p = image->pixel(x, y);
                // Counted and not failed at once, since a few pixels may change between the two
                // drawings. The limit follows after the loop.
                if (!near(p, QColor::fromRgba(again->pixel(x, y)), 2))
                    ++differing;
                if (inside.contains(x, y)) {
                    drawn += qAlpha(alone->pixel(x, y)) > 0 ? 1 : 0;
                    continue;
                }
                // Outside its rectangle the view must draw nothing at all, or its contents would
                // spill into the margin.
                QCOMPARE(qAlpha(alone->pixel(x, y)), 0);
                ++margin;
                // Blurred stripes are one green, but near the sides, where the outermost stripe
                // is repeated outward, only between the two.
                const bool side = x < 200 || x >= image->width() - 200;
                // Each stripe is 20 away from the mean in every channel, so 21 accepts any mix of
                // the two near the sides. Further in the blur must have evened them out to within
                // 6.
                if (!near(p, green, side ? 21 : 6))
                    QFAIL(qPrintable(QStringLiteral("margin (%1, %2) is %3").arg(x).arg(y).arg(describe(p))));
            }
        }
        QVERIFY(margin > 0);
        // The view drew a good part of its rectangle; an orbit's clock may turn in between.
        const qint64 area = qint64(inside.width()) * inside.height();
        // At least a fifth of the view's area must be drawn, so an empty scene cannot pass
        // although it would agree with itself. The differences may come to less than one percent
        // of the same area.
        QVERIFY2(drawn > area / 5, qPrintable(QString::number(drawn)));
        QVERIFY2(differing < area / 100, qPrintable(QString::number(differing)));
        QCOMPARE(sounds_->beeps(), 0);
    }

    void shareSavesAndRevealsTheDeck()
    {
        StyleCoordinator::shared().apply(DeckStyle::grid);
        DesktopPanelController::shared().showPanel();
        const std::optional<ShareShot> shot = ShareImage::deckShot();
        QVERIFY(shot);
        // Hanging from the panel's top-left corner.
        const QRectF panel = DesktopPanelController::fromQt(DesktopPanelController::shared().window()->geometry());
        QCOMPARE(shot->frame.left(), panel.left());
        QCOMPARE(shot->frame.bottom(), panel.bottom());  // y-up: QRectF's bottom is the top edge
        ShareImage::share();
        // The name is known in advance because the clock stands still, and init() has emptied the
        // folder, so the picture goes to the downloads.
        const QString path = downloads_.filePath(ShareImage::fileName(now_));
        // share() waits for the view to settle, composes and then saves on a worker, so this takes
        // longer than the usual polling time.
        QTRY_COMPARE_WITH_TIMEOUT(files_->revealed(), QStringList{path}, 10000);
        const QImage saved(path);
        const QSizeF canvas = shot->size + QSizeF(96, 96);
        // Read back from the disk: the file has the full pixel size, margins of 48 points a side
        // included.
        QCOMPARE(saved.size(), ShareImage::pixelsFor(canvas, ShareImage::scaleFor(canvas)));
        QCOMPARE(sounds_->beeps(), 0);
        QCOMPARE(mainThreadSaves_.load(), 0);
    }
};

// Scenes, screens and the deck's window need the full application object.
QTEST_MAIN(TestShareImage)
#include "tst_shareimage.moc"
