// The desktop picture read from the desktop's background settings: the dark-scheme picture in
// the dark scheme, the light one otherwise or when no dark one is set, and none for what is
// no local picture.
#include "platform/DesktopPicture.h"
#include "platform/fake/FakeProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the default DesktopPicture against a fake process runner that answers in place of the
// settings tool, so the result does not depend on the desktop the test runs on.
class TestDesktopPicture : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString light_;
    QString dark_;

private slots:
    void initTestCase()
    {
        // The tool is never run for its answers, but it has to be installed; skipping here skips
        // all the tests of the class.
        if (!QFileInfo(QStringLiteral("/usr/bin/gsettings")).isExecutable())
            QSKIP("the desktop's settings tool is not installed");
        light_ = dir_.filePath(QStringLiteral("light.png"));
        // The space in the name becomes %20 in the URI, so this file is found only if the path is
        // decoded again.
        dark_ = dir_.filePath(QStringLiteral("dark picture.png"));
        for (const QString& path : {light_, dark_}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content is no real image; the files just have to exist.
            file.write("x");
        }
    }

    // The URI columns hold keywords, which picture() turns into the tool's output. The last two
    // rows give a URI that leads to no local file, and the expected path is then empty.
    void picture_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("lightUri");
        QTest::addColumn<QString>("darkUri");
        QTest::addColumn<QString>("expected");  // "light", "dark" or ""
        QTest::newRow("default scheme") << "'default'" << "light" << "dark" << "light";
        QTest::newRow("dark scheme") << "'prefer-dark'" << "light" << "dark" << "dark";
        QTest::newRow("dark scheme, no dark picture") << "'prefer-dark'" << "light" << "" << "light";
        QTest::newRow("no picture set") << "'default'" << "" << "" << "";
        QTest::newRow("a file that is gone") << "'default'" << "missing" << "" << "";
        QTest::newRow("not a local file") << "'default'" << "https" << "" << "";
    }
    void picture()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, lightUri);
        QFETCH(QString, darkUri);
        QFETCH(QString, expected);
        // Imitates how gsettings prints a string: in single quotes with a line break after it. An
        // unset picture is therefore a pair of quotes, not empty output.
        auto uri = [this](const QString& which) -> QByteArray {
            if (which == "light")
                return "'" + QUrl::fromLocalFile(light_).toEncoded() + "'\n";
            if (which == "dark")
                return "'" + QUrl::fromLocalFile(dark_).toEncoded() + "'\n";
            if (which == "missing")
                return "'file:///nowhere/gone.png'\n";
            if (which == "https")
                return "'https://example.org/picture.png'\n";
            return "''\n";
        };
        platform::FakeProcessRunner* runner = platform::FakeProcessRunner::install();
        // The reply captures the fetched values by reference, so it may only be called while this
        // function runs.
        runner->setReply([&](const platform::FakeProcessRunner::Call& call) {
            // The arguments are get, the schema and the key, so index 2 tells which setting is
            // asked for.
            const QString key = call.arguments.value(2);
            QByteArray out;
            if (key == QLatin1String("color-scheme"))
                out = scheme.toUtf8() + "\n";
            else if (key == QLatin1String("picture-uri"))
                out = uri(lightUri);
            else if (key == QLatin1String("picture-uri-dark"))
                out = uri(darkUri);
            return platform::ProcessRunner::Result{true, out, {}};
        });
        const auto picture = platform::DesktopPicture::createDefault();
        const QString path = picture->currentPicturePath();
        QCOMPARE(path, expected == "light" ? light_ : expected == "dark" ? dark_ : QString());
        // The scheme has to be asked for first, as it decides which picture is wanted.
        QCOMPARE(runner->calls().first().arguments,
                 (QStringList{"get", "org.gnome.desktop.interface", "color-scheme"}));
        platform::resetService<platform::ProcessRunner>();
    }
};

QTEST_GUILESS_MAIN(TestDesktopPicture)
#include "tst_desktoppicture.moc"
