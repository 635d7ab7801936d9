// The desktop picture, once desktop switches are watched, is kept between reads and read again
// when the background settings change on the real settings service.
#include "platform/DesktopPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Points the GNOME background setting at one file and then at another with the gsettings tool, and
// waits for DesktopPicture to give each path in turn. setPicture fails the test when the tool
// reports an error, so a refused write is not mistaken for a missed change. The first path is set
// before the object is created, the second while it is watching.
void setPicture(const QString& path)
{
    QCOMPARE(QProcess::execute(QStringLiteral("gsettings"),
                               {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                QStringLiteral("picture-uri"), QUrl::fromLocalFile(path).toString()}),
             0);
}

}  // namespace

class DesktopPictureDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void followsAChangedBackground()
    {
        if (!QFileInfo(QStringLiteral("/usr/bin/gsettings")).isExecutable())
            QSKIP("the desktop's settings tool is not installed");
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.png"));
        const QString second = dir.filePath(QStringLiteral("second.png"));
        for (const QString& path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Just the paths are compared, so the content need not be a real image.
            file.write("x");
        }
        // GNOME keeps a separate picture for the dark style; the default scheme makes picture-uri
        // the one that counts.
        QProcess::execute(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                        QStringLiteral("color-scheme"), QStringLiteral("default")});
        setPicture(first);
        const auto picture = platform::DesktopPicture::createDefault();
        picture->watchDesktopSwitches();
        QTRY_COMPARE_WITH_TIMEOUT(picture->currentPicturePath(), first, 10000);
        setPicture(second);
        QTRY_COMPARE_WITH_TIMEOUT(picture->currentPicturePath(), second, 10000);
        // Asked again with nothing changed, the answer must stay the same.
        QCOMPARE(picture->currentPicturePath(), second);
    }
};

QTEST_MAIN(DesktopPictureDesktopTest)
#include "tst_desktoppicture.moc"
