/*
 * Checks what launching an application does: a stopped one is started, a running one has its
 * windows restored or raised, and without window access a running one brings up an alert a single
 * time. Fakes for applications and windows record calls, which the tests compare in order. The
 * alert holds up its caller, so a timer-driven helper finds it and clicks a button. Launch work
 * goes through the thread pool and the event loop, so tests settle both before checking that
 * something did not happen. Other tests cover splitting a desktop entry's command and matching a
 * path to a running application.
 */
#include "actions/AppActivator.h"

#include "platform/DesktopEntry.h"
#include "platform/Services.h"
#include "platform/fake/FakeApplications.h"
#include "platform/fake/FakeWindowSystem.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

// Receives the URLs that the application opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // QDesktopServices calls the handler by its name, "open", so the method has to be invokable
    // through the meta-object.
    Q_INVOKABLE void open(const QUrl& url) { urls.append(url); }
};

// Answers the access alert with the named button and remembers what it showed.
class AlertAnswerer : public QObject {
    Q_OBJECT
public:
    // Create it before the call that may show the alert: that call does not return until the alert
    // is answered, and the timer is what gets in meanwhile.
    explicit AlertAnswerer(const QString& button) : button_(button)
    {
        connect(&timer_, &QTimer::timeout, this, &AlertAnswerer::look);
        timer_.start(10);
    }
    // Counts the looks that found the alert. This equals the number of alerts only if the click
    // closes it; with a button text that matches nothing it would go up every 10 ms.
    int shown = 0;
    QString text, informativeText;
    QStringList buttons;

private:
    void look()
    {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget* widget : widgets) {
            // Other windows may be open, so only a visible message box with this object name
            // counts.
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String("accessibilityAlert"))
                continue;
            ++shown;
            text = box->text();
            informativeText = box->informativeText();
            buttons.clear();
            QAbstractButton* chosen = nullptr;
            const QList<QAbstractButton*> all = box->buttons();
            for (QAbstractButton* b : all) {
                buttons.append(b->text());
                if (b->text() == button_)
                    chosen = b;
            }
            // The default button is added as an extra entry, so an alert with two buttons gives a
            // list of three.
            if (box->defaultButton())
                buttons.append(QStringLiteral("default: ") + box->defaultButton()->text());
            // Clicked last, after everything has been read, because the click ends the alert and
            // the box may not outlive it.
            if (chosen)
                chosen->click();
            // The widget list was taken before the click and may now hold dead pointers, so the
            // search stops here.
            return;
        }
    }
    QString button_;
    QTimer timer_;
};

class AppActivatorTest : public QObject {
    Q_OBJECT

    platform::FakeApplications* apps_ = nullptr;
    // Borrowed like apps_: the service registry owns both fakes from init until cleanup resets
    // them.
    platform::FakeWindowSystem* windows_ = nullptr;
    // Made anew for each test, since the "already shown" flag lives in its defaults and would
    // silence the alert in later tests.
    std::unique_ptr<TestEnvironment> env_;

    // The pid is what ties a window to its application; the id is what the recorded calls name.
    static platform::WindowInfo window(quint64 id, qint64 pid, bool minimised = false)
    {
        platform::WindowInfo info;
        info.id = id;
        info.pid = pid;
        info.minimised = minimised;
        return info;
    }
    // Everything is derived from the pid: app(200) has the path "/usr/bin/app200". Two calls with
    // the same pid therefore give equal values, which the comparison with activated() needs.
    static platform::RunningApplication app(qint64 pid)
    {
        return {pid, QStringLiteral("/usr/bin/app%1").arg(pid), QStringLiteral("App"), {}};
    }
    // Pool work may post results to the main thread, so the pool is drained first and events are
    // handled after it. The second round picks up what the first one led to. Pool work started by
    // those events is not waited for.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto apps = std::make_unique<platform::FakeApplications>();
        apps_ = apps.get();
        platform::installService<platform::Applications>(std::move(apps));
        auto windows = std::make_unique<platform::FakeWindowSystem>();
        windows_ = windows.get();
        platform::installService<platform::WindowSystem>(std::move(windows));
    }
    void cleanup()
    {
        // Comes first, so that a launch still under way finds the fakes and the environment in
        // place.
        settle();
        platform::resetService<platform::Applications>();
        platform::resetService<platform::WindowSystem>();
        env_.reset();
    }

    // The strings pass through three layers: C++ escapes, the escapes of the desktop file, then
    // the quoting rules of the command line. The expected list is what the program would receive.
    void commandLine_data()
    {
        QTest::addColumn<QString>("exec");  // as written in the file
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("valid");
        const QString entry = QStringLiteral("/apps/x.desktop");
        QTest::newRow("plain") << "gedit %U" << QStringList{"gedit"} << true;
        // No files are passed, so a word that is only a file code disappears completely and leaves
        // no empty argument.
        QTest::newRow("file codes vanish")
            << "app %f %F %u %U --x" << QStringList{"app", "--x"} << true;
        // Here just the code goes; the rest of the word stays, even though it ends in "=".
        QTest::newRow("file code inside a word") << "app --open=%f" << QStringList{"app", "--open="}
                                                 << true;
        // One code turns into two arguments, the option and the icon name from the entry.
        QTest::newRow("icon") << "app %i" << QStringList{"app", "--icon", "app-icon"} << true;
        // "%c" gives the entry's name, and its blank does not split the argument. "%k" gives the
        // path handed to commandLine.
        QTest::newRow("name and entry") << "app --title %c --entry %k"
                                        << QStringList{"app", "--title", "My App", "--entry", entry}
                                        << true;
        // "%%" is read as a pair from the left, so "%%f" becomes the text "%f" and not a file
        // code.
        QTest::newRow("literal percent") << "app 100%% %%f" << QStringList{"app", "100%", "%f"}
                                         << true;
        QTest::newRow("deprecated codes vanish") << "app %d %D %n %N %v %m" << QStringList{"app"}
                                                 << true;
        QTest::newRow("quoted blanks")
            << "\"/opt/my app/run\" \"two words\" x"
            << QStringList{"/opt/my app/run", "two words", "x"} << true;
        // The file's own escapes are resolved first: \\\\ in the file is one escaped backslash.
        QTest::newRow("escapes inside quotes")
            << "app \"a\\\\\\\\b\" \"say \\\\\"hi\\\\\"\" \"\\\\$HOME\" \"\\\\`x\\\\`\""
            << QStringList{"app", "a\\b", "say \"hi\"", "$HOME", "`x`"} << true;
        // The quotes make it an argument although nothing is inside them.
        QTest::newRow("empty quoted word kept") << "app \"\" x" << QStringList{"app", "", "x"}
                                                << true;
        QTest::newRow("single quotes") << "sh -c 'echo a  b'" << QStringList{"sh", "-c", "echo a  b"}
                                       << true;
        // The file holds a backslash and a "t" here. Resolving the file's escapes makes that a
        // tab, which then separates words like a blank.
        QTest::newRow("tab separates") << "app\\targ" << QStringList{"app", "arg"} << true;
        // No shell is involved, so ";", ">", "$" and "|" are ordinary characters.
        QTest::newRow("shell characters stay literal")
            << "app a;b >out $HOME |x" << QStringList{"app", "a;b", ">out", "$HOME", "|x"} << true;
        QTest::newRow("open quote") << "app \"abc" << QStringList{} << false;
        QTest::newRow("open single quote") << "app 'abc" << QStringList{} << false;
        QTest::newRow("unknown code") << "app %x" << QStringList{} << false;
        QTest::newRow("lone percent at the end") << "app 50%" << QStringList{} << false;
        // The code would need two arguments, which cannot fit inside one word, so the whole
        // command is refused.
        QTest::newRow("icon inside a word") << "app --icon=%i" << QStringList{} << false;
        QTest::newRow("empty") << "" << QStringList{} << false;
        // Once the code is gone no program is left to run, which is treated like an empty command.
        QTest::newRow("only a file code") << "%U" << QStringList{} << false;
    }

    void commandLine()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        QFETCH(bool, valid);
        // Name and Icon are there for "%c" and "%i" to expand to.
        const auto entry = platform::DesktopEntry::parse(
            QStringLiteral("[Desktop Entry]\nName=My App\nIcon=app-icon\nExec=") + exec
            + QStringLiteral("\n"));
        // Parsing succeeds even for the rows with a bad command; the refusal comes later, from
        // commandLine.
        QVERIFY(entry);
        const auto arguments = entry->commandLine(QStringLiteral("/apps/x.desktop"));
        QCOMPARE(arguments.has_value(), valid);
        // Dereferencing is fine here because the check above has already left the function if the
        // value and the flag disagree.
        if (valid)
            QCOMPARE(*arguments, expected);
    }

    void iconCodeWithoutIconVanishes()
    {
        // Without an Icon key both parts of the expansion are missing, the "--icon" option
        // included.
        const auto entry = platform::DesktopEntry::parse(
            QStringLiteral("[Desktop Entry]\nExec=app %i --x\n"));
        QCOMPARE(entry->commandLine({}), QStringList({"app", "--x"}));
    }

    void notRunningStartsWithoutTouchingWindows_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }

    void notRunningStartsWithoutTouchingWindows()
    {
        QFETCH(bool, trusted);
        windows_->trusted = trusted;
        // setLaunch says what opening the path starts; only setRunning makes an application count
        // as running already.
        apps_->setLaunch(QStringLiteral("/apps/new.desktop"), app(100));
        // No alert is expected. Should one come up, this closes it so that the test fails on the
        // count and does not hang.
        AlertAnswerer answerer(QStringLiteral("Not Now"));
        AppActivator::launch(QStringLiteral("/apps/new.desktop"));
        settle();
        QCOMPARE(apps_->opened(), QStringList{"/apps/new.desktop"});
        QVERIFY(windows_->calls().isEmpty());
        QCOMPARE(answerer.shown, 0);
        // The one-time alert must not be used up by a launch that needed no window access.
        QVERIFY(!env_->defaults().contains(QLatin1String(AppActivator::shownAccessibilityNudgeKey)));
    }

    void runningWithMinimisedWindowsRestoresRaisesAndActivates()
    {
        const QString path = QStringLiteral("/apps/running.desktop");
        apps_->setRunning(path, app(200));
        // Windows 1, 3 and 4 belong to pid 200. The minimised ones, 1 and 3, are restored in list
        // order, and 1 is raised as the first. Window 2 belongs to another process and must not be
        // touched.
        windows_->setWindows({window(1, 200, true), window(2, 300), window(3, 200, true),
                              window(4, 200)});
        AppActivator::launch(path);
        QTRY_COMPARE(apps_->activated(), QList<platform::RunningApplication>{app(200)});
        // The last raise is the activation bringing the application's focused window forward.
        QCOMPARE(windows_->calls(),
                 QStringList({"unminimise 1", "unminimise 3", "raise 1", "raise 1"}));
    }

    void runningWithoutMinimisedWindowsOnlyRaisesTheFirst()
    {
        const QString path = QStringLiteral("/apps/running.desktop");
        apps_->setRunning(path, app(201));
        windows_->setWindows({window(5, 201), window(6, 201)});
        AppActivator::launch(path);
        QTRY_COMPARE(windows_->calls(), QStringList{"raise 5"});
        // The raise may be seen before the launch has finished, so the rest is awaited before
        // checking that no activation followed.
        settle();
        QVERIFY(apps_->activated().isEmpty());
    }

    void withoutAccessTheFirstLaunchOfARunningAppNudgesOnce()
    {
        windows_->trusted = false;
        const QString path = QStringLiteral("/apps/running.desktop");
        apps_->setRunning(path, app(202));
        // A minimised window that would be restored with access, so an empty call list shows that
        // the launch left it alone.
        windows_->setWindows({window(7, 202, true)});
        AlertAnswerer answerer(QStringLiteral("Not Now"));

        AppActivator::launch(path);
        QTRY_COMPARE(answerer.shown, 1);
        QCOMPARE(answerer.text, QStringLiteral("Let Pallavoro bring minimized apps forward"));
        QCOMPARE(answerer.informativeText,
                 QStringLiteral(
                     "macOS won't let an app un-minimize another app's windows unless it has "
                     "Accessibility access. Grant Pallavoro access and your app tiles will restore "
                     "minimized apps just like clicking their Dock icon.\n\nSystem Settings "
                     "\u25B8 Privacy & Security \u25B8 Accessibility \u25B8 turn on Pallavoro, "
                     "then relaunch Pallavoro."));
        QCOMPARE(answerer.buttons,
                 QStringList({"Open Settings", "Not Now", "default: Open Settings"}));
        // This stored flag is what keeps the second launch below from asking again.
        QCOMPARE(env_->defaults().value(QLatin1String(AppActivator::shownAccessibilityNudgeKey)),
                 QVariant(true));

        AppActivator::launch(path);
        settle();
        // Gives the answerer several of its 10 ms looks, enough to catch a second alert if one
        // came up.
        QTest::qWait(50);
        QCOMPARE(answerer.shown, 1);
        // "Not Now" asks nothing of the desktop, and no window was touched.
        QVERIFY(windows_->calls().isEmpty());
    }

    void openSettingsAsksForAccessAndOpensThePane()
    {
        UrlCatcher catcher;
        // Sends this URL scheme to the catcher, so the test sees the address and no settings
        // window opens.
        QDesktopServices::setUrlHandler(QStringLiteral("x-apple.systempreferences"), &catcher,
                                        "open");
        AlertAnswerer answerer(QStringLiteral("Open Settings"));
        AppActivator::promptForAccess();
        // Removed before the checks, because a failing check returns at once and the handler would
        // then point to a destroyed local object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("x-apple.systempreferences"));
        // No waiting is needed: promptForAccess comes back only after the alert has been answered.
        QCOMPARE(answerer.shown, 1);
        QCOMPARE(windows_->calls(), QStringList{"requestAccess"});
        QCOMPARE(catcher.urls,
                 QList<QUrl>{QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference."
                                                 "security?Privacy_Accessibility"))});
    }

    void failedOpenEndsTheLaunch()
    {
        windows_->trusted = false;
        AlertAnswerer answerer(QStringLiteral("Not Now"));
        // Has to be announced before the launch. QtTest also fails the test if the message never
        // arrives, so this checks the log text as well.
        QTest::ignoreMessage(QtInfoMsg, "Pallavoro: couldn't open /apps/none.desktop: no such "
                                        "application");
        AppActivator::launch(QStringLiteral("/apps/none.desktop"));
        settle();
        // Access is missing, yet no alert appears, since the launch ends with the failed opening.
        QCOMPARE(answerer.shown, 0);
        QVERIFY(windows_->calls().isEmpty());
    }

    // The desktop's own matching of a path to a running application.
    void runningInstance_data()
    {
        QTest::addColumn<QString>("path");  // relative to the fixture folder
        QTest::addColumn<qint64>("pid");    // 0: not running
        QTest::newRow("entry by executable") << "byexe.desktop" << qint64(501);
        QTest::newRow("entry by window class") << "byclass.desktop" << qint64(502);
        QTest::newRow("entry by program name") << "byname.desktop" << qint64(503);
        // A window matches by class, but its pid is 0, so there is no process to report and the
        // entry counts as not running.
        QTest::newRow("window without a process") << "orphan.desktop" << qint64(0);
        QTest::newRow("entry not running") << "absent.desktop" << qint64(0);
        // From here on some paths name the program itself and not a desktop entry; both kinds must
        // lead to the same process.
        QTest::newRow("executable") << "tool" << qint64(501);
        QTest::newRow("executable, redundant components") << "./sub/../tool" << qint64(501);
        QTest::newRow("executable, trailing slash") << "tool/" << qint64(501);
        QTest::newRow("entry, trailing slash") << "byexe.desktop/" << qint64(501);
        QTest::newRow("executable not running") << "idle" << qint64(0);
        QTest::newRow("missing") << "missing" << qint64(0);
    }

    void runningInstance()
    {
        QFETCH(QString, path);
        QFETCH(qint64, pid);
        const QString dir = env_->tempPath();
        // The row "./sub/../tool" goes through this folder, so it has to exist for the path to
        // resolve on disk.
        QVERIFY(QDir(dir).mkpath(QStringLiteral("sub")));
        const auto write = [&](const QString& name, const QString& text, bool executable) {
            QFile file(dir + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            // The two scripts need the execute permission to count as programs; the desktop
            // entries are plain files.
            if (executable)
                file.setPermissions(file.permissions() | QFile::ExeOwner);
        };
        write(QStringLiteral("tool"), QStringLiteral("#!/bin/sh\n"), true);
        write(QStringLiteral("idle"), QStringLiteral("#!/bin/sh\n"), true);
        const QString head = QStringLiteral("[Desktop Entry]\nType=Application\n");
        // The command is quoted in case the temporary folder's path contains a blank.
        write(QStringLiteral("byexe.desktop"),
              head + QStringLiteral("Exec=\"%1/tool\" --flag %U\n").arg(dir), false);
        // The program does not exist, so the window class is the only thing that can match. The
        // orphan entry works the same way.
        write(QStringLiteral("byclass.desktop"),
              head + QStringLiteral("Exec=/nonexistent/other\nStartupWMClass=Special\n"), false);
        // A bare program name without a folder. The window says "mytool" and "Mytool", so the
        // match has to ignore upper and lower case.
        write(QStringLiteral("byname.desktop"), head + QStringLiteral("Exec=MyTool %U\n"), false);
        write(QStringLiteral("orphan.desktop"),
              head + QStringLiteral("Exec=/nonexistent/x\nStartupWMClass=Orphan\n"), false);
        write(QStringLiteral("absent.desktop"), head + QStringLiteral("Exec=/nonexistent/y\n"),
              false);

        platform::WindowInfo byExe = window(11, 501);
        // Resolved through symbolic links, because the temporary folder may be reached by one
        // while the window is given the real path.
        byExe.executable = QFileInfo(dir + QStringLiteral("/tool")).canonicalFilePath();
        platform::WindowInfo byClass = window(12, 502);
        byClass.wmClass = QStringLiteral("Special");
        byClass.executable = QStringLiteral("/usr/bin/special");
        platform::WindowInfo byName = window(13, 503);
        byName.wmInstance = QStringLiteral("mytool");
        byName.wmClass = QStringLiteral("Mytool");
        // Stands for a program run by an interpreter: the executable says nothing about the entry,
        // so the window's names must decide.
        byName.executable = QStringLiteral("/usr/bin/python3");
        platform::WindowInfo orphan = window(14, 0);
        orphan.wmClass = QStringLiteral("Orphan");
        windows_->setWindows({byExe, byClass, byName, orphan});

        // The real implementation, not the fake from init. It still sees the windows set above,
        // since the window system remains the fake one.
        const auto desktop = platform::Applications::createDefault();
        const auto running = desktop->runningInstance(dir + QLatin1Char('/') + path);
        QCOMPARE(running ? running->pid : 0, pid);
        // The look that serves many tiles at once agrees.
        const QString asked = dir + QLatin1Char('/') + path;
        // The result holds the path exactly as it was asked for, so "./sub/../tool" comes back
        // uncleaned. The missing path is there to show that it is filtered out.
        QCOMPARE(desktop->runningAmong({asked, dir + QStringLiteral("/missing")}),
                 pid ? QSet<QString>{asked} : QSet<QString>{});
    }
};

// The alert is a widget, so this needs an application object that supports widgets.
QTEST_MAIN(AppActivatorTest)
#include "tst_appactivator.moc"
