// A music player names the file of its cover art; only a picture may become a tile's icon.
#include "platform/linux/LocalPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

// Each row makes one kind of source, asks for a copy and checks both the answer and the target
// file.
class LocalPictureTest : public QObject {
    Q_OBJECT

private slots:
    void onlyARegularPictureIsCopied_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("copied");
        QTest::newRow("a picture") << QStringLiteral("png") << true;
        // A regular file by its type, but its content is no picture.
        QTest::newRow("the process environment") << QStringLiteral("environ") << false;
        // The name ends in .png, so the content has to decide.
        QTest::newRow("text named like a picture") << QStringLiteral("text") << false;
        // Opening a pipe that nobody writes to would block, so the kind of file has to be checked
        // before reading.
        QTest::newRow("named pipe") << QStringLiteral("fifo") << false;
        // The link has to be followed to see that it leads to a device, and reading that to its
        // end would never finish.
        QTest::newRow("link to an endless device") << QStringLiteral("zero") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
        QTest::newRow("not a local file") << QStringLiteral("http") << false;
    }

    void onlyARegularPictureIsCopied()
    {
        QFETCH(QString, kind);
        QFETCH(bool, copied);
        QTemporaryDir dir;
        QString source = dir.filePath(QStringLiteral("cover.png"));
        if (kind == QLatin1String("png")) {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(source, "PNG"));
        } else if (kind == QLatin1String("environ")) {
            source = QStringLiteral("/proc/self/environ");
        } else if (kind == QLatin1String("text")) {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("HOME=/root\n");
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), source));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(source));
        }
        // For the web address no file is made; it has to be turned down by its scheme.
        const QString url = kind == QLatin1String("http") ? QStringLiteral("http://example.com/cover.png")
                                                          : QUrl::fromLocalFile(source).toString();
        const QString target = dir.filePath(QStringLiteral("icon.png"));
        QCOMPARE(platform::copyLocalPicture(url, target), copied);
        // A refusal must leave nothing behind at the target, not even an empty file.
        QCOMPARE(QFile::exists(target), copied);
        // Reading the pixel back shows that the copy is a usable picture with the same content.
        if (copied)
            QCOMPARE(QImage(target).pixelColor(0, 0), QColor(Qt::red));
    }
};

QTEST_GUILESS_MAIN(LocalPictureTest)
#include "tst_localpicture.moc"
