// A stand-in for "another application" in the desktop tests: one plain window whose title is
// the first argument. Always on X11, whatever the environment says.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QWidget window;
    window.setWindowTitle(arguments.size() > 1 ? arguments.at(1) : QStringLiteral("test window"));
    window.setMinimumSize(40, 30);
    window.resize(320, 240);
    window.show();
    return app.exec();
}
