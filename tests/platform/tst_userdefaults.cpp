// Values keep their type through the settings file: the settings object's rules depend on it.
#include "platform/UserDefaults.h"
#include "platform/linux/JsonSettingsFormat.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void typesSurviveARoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("string of digits") << QVariant(QStringLiteral("4"));
        QTest::newRow("integer") << QVariant(4);
        QTest::newRow("fraction") << QVariant(120.5);
        QTest::newRow("boolean") << QVariant(true);
        QTest::newRow("bytes") << QVariant(QByteArray("{\"keyCode\":49}"));
        QTest::newRow("list of strings") << QVariant(QVariantList{QStringLiteral("micMute"), QStringLiteral("dateTime")});
        QTest::newRow("mixed list") << QVariant(QVariantList{QStringLiteral("micMute"), 3});
        QTest::newRow("empty string") << QVariant(QString());
    }

    void typesSurviveARoundTrip()
    {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Pallavoro.json"));
        {
            QSettings settings(file, platform::jsonSettingsFormat());
            settings.setValue(QStringLiteral("key"), value);
        }
        QSettings settings(file, platform::jsonSettingsFormat());
        const QVariant back = settings.value(QStringLiteral("key"));
        const auto kind = [](const QVariant& v) {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                return QMetaType::LongLong;
            case QMetaType::QString:
                return QMetaType::QString;
            default:
                return QMetaType::Type(v.typeId());
            }
        };
        QCOMPARE(kind(back), kind(value));
        QCOMPARE(back.toString(), value.toString());
        QCOMPARE(back.toList().size(), value.toList().size());
        for (int i = 0; i < value.toList().size(); ++i)
            QCOMPARE(kind(back.toList().at(i)), kind(value.toList().at(i)));
    }

    void unreadableFileGivesNoValues()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Pallavoro.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json");
        f.close();
        QSettings settings(file, platform::jsonSettingsFormat());
        QVERIFY(!settings.contains(QStringLiteral("key")));
        QCOMPARE(settings.status(), QSettings::FormatError);
    }

    // The first assignment rewrites the file from what could be read, which here is nothing:
    // the user's settings must survive beside it.
    void anUnreadableFileIsKeptBeforeItIsRewritten()
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Pallavoro"))));
        const QString file = dir.filePath(QStringLiteral("Pallavoro/Pallavoro.json"));
        const QByteArray broken = "{\"gridColumns\": 4, \"isPinned\": tru";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();

        auto defaults = platform::UserDefaults::createDefault();
        defaults->setValue(QStringLiteral("tileSize"), QStringLiteral("large"));
        defaults->sync();

        QFile copy(dir.filePath(QStringLiteral("Pallavoro/Pallavoro.unreadable.json")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), broken);
        QCOMPARE(defaults->value(QStringLiteral("tileSize")).toString(), QStringLiteral("large"));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
