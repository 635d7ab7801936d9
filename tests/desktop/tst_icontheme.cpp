// The desktop's icons for applications and files, through the installed icon theme.
#include "platform/IconTheme.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIconTheme : public QObject {
    Q_OBJECT

private slots:
    // The last column selects the lookup: true asks for the icon of a desktop entry, false for the
    // icon of an ordinary file.
    void iconsComeFromTheTheme_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("application");
        QTest::newRow("entry with a theme icon") << "viewer.desktop"
                                                 << QByteArray("[Desktop Entry]\nType=Application\nName=V\nIcon=text-x-generic\n") << true;
        QTest::newRow("entry without icon: the program icon") << "plain.desktop"
                                                              << QByteArray("[Desktop Entry]\nType=Application\nName=P\n") << true;
        // An icon name that no theme has must still end in a usable picture, not in a null image.
        QTest::newRow("entry with an unknown icon") << "odd.desktop"
                                                    << QByteArray("[Desktop Entry]\nName=O\nIcon=no-such-icon-anywhere\n") << true;
        QTest::newRow("text file by its type") << "notes.txt" << QByteArray("hello\n") << false;
    }
    void iconsComeFromTheTheme()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, application);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered content, so the lookup finds the finished file on disk.
        f.close();
        auto theme = platform::IconTheme::createDefault();
        const QImage icon = application ? theme->applicationIcon(path) : theme->fileIcon(path);
        QVERIFY(!icon.isNull());
        // The picture itself depends on the installed theme, so the check covers only that there
        // is one and that it is not tiny.
        QVERIFY(icon.width() >= 64);
    }

    void absoluteIconFile()
    {
        QTemporaryDir dir;
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("own.png")));
        QFile f(dir.filePath("own.desktop"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Icon holds a full path here instead of a theme name, so the picture must be read from
        // that file.
        f.write("[Desktop Entry]\nName=Own\nIcon=" + dir.filePath("own.png").toUtf8() + "\n");
        f.close();
        const QImage icon = platform::IconTheme::createDefault()->applicationIcon(dir.filePath("own.desktop"));
        QCOMPARE(icon.width(), 256);  // limited to the icon size, aspect kept
        // The width shrinks from 300 to 256, and the height follows: 200 * 256 / 300 = 170.67,
        // about 171. One pixel either way is left for rounding.
        QVERIFY(std::abs(icon.height() - 171) <= 1);
        // The red fill proves that the entry's own file was used and not a general program icon,
        // which would also have passed a size check.
        QCOMPARE(icon.pixelColor(10, 10), QColor(Qt::red));
    }
};

QTEST_MAIN(TestIconTheme)
#include "tst_icontheme.moc"
