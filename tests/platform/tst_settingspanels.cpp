// The desktop's settings panels: found through the control centre on PATH, else there are none.
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/SettingsPanels.h"
#include "platform/fake/FakeProcessRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// The runner is a fake, so open() is judged by the call it would have made and nothing is started.
class SettingsPanelsTest : public QObject {
    Q_OBJECT

private slots:
    void locationPanel_data()
    {
        QTest::addColumn<bool>("toolOnPath");
        QTest::newRow("control centre on PATH") << true;
        QTest::newRow("no control centre") << false;
    }
    void locationPanel()
    {
        QFETCH(bool, toolOnPath);
        QTemporaryDir bin;
        // The PATH set below holds this folder alone, so a control centre installed on the machine
        // cannot change the outcome. The file must be executable for the lookup to count it as a
        // tool.
        const QString tool = bin.filePath("gnome-control-center");
        if (toolOnPath) {
            QFile file(tool);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        auto* runner = platform::FakeProcessRunner::install();
        const auto panels = platform::SettingsPanels::createDefault();
        const auto location = platform::SettingsPanels::Panel::location;
        QCOMPARE(panels->has(location), toolOnPath);
        QCOMPARE(panels->open(location), toolOnPath);
        // Lets work handed to the global pool finish, so that a start made from there is recorded
        // before the calls are read.
        QThreadPool::globalInstance()->waitForDone();
        qputenv("PATH", path);
        QCOMPARE(runner->describedCalls(),
                 toolOnPath ? QStringList{tool + "|location"} : QStringList{});
        // Without the tool the list of calls is empty and first() must not be reached; the left
        // side of the || sees to that.
        QVERIFY(!toolOnPath || runner->calls().first().detached);
        platform::resetService<platform::ProcessRunner>();
    }
};

QTEST_GUILESS_MAIN(SettingsPanelsTest)
#include "tst_settingspanels.moc"
