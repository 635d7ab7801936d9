/*
 * Checks the fixed list of band modules: their stored names, titles, symbols and widths, how they
 * pass through JSON, and which of them remain in the compact band. The helpers modules() and
 * names() turn a line of space-separated stored names into a list and back, so a table row can
 * give a band and its expected result as plain text. The tests share no state and can run in any
 * order.
 */
#include "model/BandModule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

using Modules = QList<BandModule>;

// The names have to be exact stored names: fromRawValue() gives an empty optional for others, and
// it is dereferenced here unchecked. Empty parts are skipped, so an empty text gives an empty
// list.
Modules modules(const QString& names)
{
    Modules list;
    for (const QString& name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append(*BandModules::fromRawValue(name));
    return list;
}

QString names(const Modules& list)
{
    QStringList out;
    for (BandModule module : list)
        out.append(BandModules::rawValue(module));
    return out.join(QLatin1Char(' '));
}

}  // namespace

class BandModuleTest : public QObject {
    Q_OBJECT

private slots:
    // The rows favour modules whose title or symbol can't be told from the stored name, such as
    // focus, shown as Do Not Disturb, and localIP, whose symbol is network.
    void catalogue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("units");
        QTest::newRow("first") << 0 << "micMute" << "Mic Mute" << "mic.slash" << 1;
        QTest::newRow("date") << 3 << "dateTime" << "Date & Time" << "calendar.badge.clock" << 2;
        QTest::newRow("dark mode shares moon") << 5 << "darkMode" << "Dark Mode" << "moon" << 1;
        QTest::newRow("meeting") << 7 << "nextMeeting" << "Next Meeting" << "video" << 3;
        QTest::newRow("focus is Do Not Disturb") << 8 << "focus" << "Do Not Disturb" << "moon" << 1;
        QTest::newRow("network symbol") << 11 << "network" << "Network" << "arrow.up.arrow.down" << 2;
        QTest::newRow("drive is Free Space") << 13 << "driveSpace" << "Free Space" << "internaldrive" << 2;
        QTest::newRow("local IP uses network") << 16 << "localIP" << "Local IP" << "network" << 2;
        QTest::newRow("pomodoro is Focus Timer") << 22 << "pomodoro" << "Focus Timer" << "timer" << 2;
        QTest::newRow("last") << 23 << "weather" << "Weather" << "cloud.sun" << 2;
    }
    void catalogue()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        const auto& all = BandModules::allCases();
        QCOMPARE(all.size(), 24);
        const BandModule module = all.at(index);
        QCOMPARE(BandModules::rawValue(module), raw);
        QCOMPARE(BandModules::id(module), raw);
        QCOMPARE(BandModules::fromRawValue(raw), std::optional(module));
        QTEST(BandModules::title(module), "title");
        QTEST(BandModules::symbol(module), "symbol");
        QTEST(BandModules::units(module), "units");
        // A module may grow to twice its own width: nextMeeting with 3 units goes up to 6, micMute
        // with 1 up to 2.
        QCOMPARE(BandModules::maxUnits(module), 2 * BandModules::units(module));
    }

    // Stored names must be unique, or decoding could not tell two modules apart.
    void everyCaseRoundTrips()
    {
        QSet<QString> seen;
        for (BandModule module : BandModules::allCases()) {
            const QString raw = BandModules::rawValue(module);
            QVERIFY2(!seen.contains(raw), qPrintable(raw));
            seen.insert(raw);
            QVERIFY(!BandModules::title(module).isEmpty());
            QCOMPARE(BandModules::fromJson(BandModules::toJson(module)), std::optional(module));
        }
    }

    // Decoding neither trims nor ignores case, and a number is not taken as an index, although 8
    // is the position of focus.
    void decodingIsExact_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("capitalised") << QJsonValue("Focus");
        QTest::newRow("upper camel") << QJsonValue("MicMute");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("padded") << QJsonValue(" focus");
        QTest::newRow("number") << QJsonValue(8);
        QTest::newRow("object") << QJsonValue(QJsonObject{{"focus", true}});
    }
    void decodingIsExact()
    {
        QFETCH(QJsonValue, value);
        QCOMPARE(BandModules::fromJson(value), std::nullopt);
    }

    void encodesAsBareName()
    {
        const QJsonArray list{BandModules::toJson(BandModule::nextMeeting)};
        QCOMPARE(QJsonDocument(list).toJson(QJsonDocument::Compact), QByteArray(R"(["nextMeeting"])"));
        // A module hashes like its stored name under the same seed.
        QCOMPARE(qHash(BandModule::focus, 7), qHash(QStringLiteral("focus"), 7));
    }

    void compactShown_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("maxButtons");
        QTest::addColumn<bool>("showBand");
        QTest::addColumn<QString>("shown");
        const QString example = "dateTime cpuLoad micMute nextMeeting volumeUp volumeDown trash";
        // dateTime and cpuLoad are readouts and drop out. micMute is the first button, nextMeeting
        // passes without counting, volumeUp is the second, and volumeDown and trash are past the
        // limit.
        QTest::newRow("two buttons") << example << 2 << true << "micMute nextMeeting volumeUp";
        QTest::newRow("band off") << example << 2 << false << "";
        QTest::newRow("no buttons keeps meeting") << example << 0 << true << "nextMeeting";
        // A limit below zero acts like zero: no buttons, but the meeting stays.
        QTest::newRow("negative limit") << example << -1 << true << "nextMeeting";
        QTest::newRow("roomy") << example << 6 << true << "micMute nextMeeting volumeUp volumeDown trash";
        QTest::newRow("rail drops the fifth button")
            << "micMute volumeDown volumeUp keepAwake messages focus" << 4 << true << "micMute volumeDown volumeUp keepAwake";
        // Both meetings stay, since repeats are not merged. darkMode uses up the one button, so
        // focus is dropped although a later module is still taken.
        QTest::newRow("meeting first and last")
            << "nextMeeting darkMode focus nextMeeting" << 1 << true << "nextMeeting darkMode nextMeeting";
        QTest::newRow("only readouts") << "cpuLoad memory publicIP weather pomodoro" << 6 << true << "";
        QTest::newRow("empty band") << "" << 6 << true << "";
    }
    void compactShown()
    {
        QFETCH(QString, band);
        QFETCH(int, maxButtons);
        QFETCH(bool, showBand);
        QTEST(names(BandModules::compactShown(modules(band), maxButtons, showBand)), "shown");
    }

    void compactButtonsAreTheEight()
    {
        Modules buttons;
        for (BandModule module : BandModules::allCases()) {
            if (BandModules::isCompactButton(module))
                buttons.append(module);
        }
        // The order is that of allCases(), which puts volumeDown before volumeUp.
        QCOMPARE(names(buttons), QStringLiteral("micMute volumeDown volumeUp keepAwake darkMode messages focus trash"));
    }
};

// The model needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(BandModuleTest)
#include "tst_bandmodule.moc"
