// Values keep their type through the settings file: the settings object's rules depend on it.
#include "platform/linux/JsonSettingsFormat.h"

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
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
