// Another X client that holds global keys, for the hot-key desktop tests.
//   hotkey_holder KEYCODE:MODIFIERS...
// Grabs each combination (portable key codes and modifier bits) in order and prints
// "grabbed N", "refused N" or "unavailable N" for the N-th one (counting from 1), then
// "pressed N" whenever a grabbed one is pressed. Ends when its standard input closes.
#include "platform/HotKeys.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto keys = platform::HotKeys::createDefault();
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QStringList parts = args[i].split(u':');
        const quint32 id = quint32(i + 1);
        if (parts.size() != 2) {
            out << "unavailable " << id << Qt::endl;
            continue;
        }
        switch (keys->grab(id, parts[0].toUInt(), parts[1].toUInt())) {
        case platform::HotKeys::Grab::grabbed:
            out << "grabbed " << id << Qt::endl;
            break;
        case platform::HotKeys::Grab::alreadyUsed:
            out << "refused " << id << Qt::endl;
            break;
        case platform::HotKeys::Grab::notAvailable:
            out << "unavailable " << id << Qt::endl;
            break;
        }
    }
    QObject::connect(keys.get(), &platform::HotKeys::pressed, [&out](quint32 id) { out << "pressed " << id << Qt::endl; });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
