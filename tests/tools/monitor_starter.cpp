// Starts the deck's long-lived monitors as the deck does, with whatever `gsettings` and `pactl`
// the PATH gives, and keeps them for the run: never destroyed, as in the deck. Quits on SIGTERM
// or when its standard input closes.
#include "platform/DoNotDisturb.h"
#include "platform/QuitSignals.h"
#include "platform/linux/MonitorProcess.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::quitOnTerminationSignals();
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [input] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
        }
    });
    // Held past the end of main, like the deck's services: nothing of theirs is destroyed.
    static platform::MonitorProcess* sound = new platform::MonitorProcess(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    sound->start();
    static platform::DoNotDisturb* doNotDisturb = platform::DoNotDisturb::createDefault().release();
    doNotDisturb->setWatching(true);
    return app.exec();
}
