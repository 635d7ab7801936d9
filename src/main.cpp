#include "platform/QuitSignals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The deck relies on X11 services (global keys, other applications' windows); under
    // Wayland it runs on XWayland unless the user asked for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallavoro"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::quitOnTerminationSignals();

    return QApplication::exec();
}
