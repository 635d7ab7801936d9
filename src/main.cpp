#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "platform/MemoryRelease.h"
#include "platform/QuitSignals.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <cstdio>

#ifndef PALLAVORO_VERSION
#define PALLAVORO_VERSION ""
#endif

int main(int argc, char* argv[])
{
    // The deck relies on X11 services (global keys, other applications' windows); under
    // Wayland it runs on XWayland unless the user asked for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Without a display the toolkit would abort with advice that does not apply.
    QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            platformName = argv[i + 1];
    }
    if ((platformName == "xcb" || platformName.startsWith("xcb:")) && !platform::WindowSystem::displayReachable()) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "Pallavoro needs an X11 display (XWayland counts), and %s.\n",
                     display.isEmpty() ? "DISPLAY is not set"
                                       : qPrintable(QStringLiteral("%1 cannot be opened").arg(QString::fromLocal8Bit(display))));
        return 1;
    }

    platform::returnLargeBlocksAtOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallavoro"));
    QApplication::setApplicationVersion(QStringLiteral(PALLAVORO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running deck forward and ends.
    SingleInstance instance(SingleInstance::defaultName());
    if (instance.claim() == SingleInstance::Role::secondary)
        return 0;

    // Ends through quit, so that the pending save is written.
    platform::quitOnTerminationSignals();

    AppDelegate& delegate = AppDelegate::shared();
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, &AppDelegate::applicationShouldHandleReopen);
    AppDelegate::wireServices();
    delegate.setLaunchSteps(delegate.defaultLaunchSteps(&instance));
    delegate.applicationDidFinishLaunching();

    return QApplication::exec();
}
