// Reduce Motion follows the desktop's animation setting, read at start and after changes.
#include "platform/Motion.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class TestMotion : public QObject {
    Q_OBJECT

    QString tool;

    // The setting says whether animations are on, the opposite of Reduce Motion: set(false) must
    // lead to reduceMotion() being true. QProcess::execute() waits for the tool to finish.
    void set(bool enabled)
    {
        QProcess::execute(tool, {"set", "org.gnome.desktop.interface", "enable-animations", enabled ? "true" : "false"});
    }

private slots:
    void initTestCase()
    {
        tool = QStandardPaths::findExecutable("gsettings");
        // Skipping in initTestCase() skips the whole class, since no case can work without the
        // tool.
        if (tool.isEmpty())
            QSKIP("gsettings is not installed");
    }

    void followsTheDesktopSetting()
    {
        set(false);
        auto motion = platform::Motion::createDefault();
        QTRY_VERIFY_WITH_TIMEOUT(motion->reduceMotion(), 15000);
        // The spy is created after the start value has settled, so it counts only the change made
        // next.
        QSignalSpy changed(motion.get(), &platform::Motion::reduceMotionChanged);
        set(true);
        QTRY_VERIFY_WITH_TIMEOUT(!motion->reduceMotion(), 15000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), false);
        set(false);
        QTRY_VERIFY_WITH_TIMEOUT(motion->reduceMotion(), 15000);
        set(true);
        // The setting outlives the test, so the run ends with animations on.
        QTRY_VERIFY_WITH_TIMEOUT(!motion->reduceMotion(), 15000);
    }
};

QTEST_MAIN(TestMotion)
#include "tst_motion.moc"
