// A plain window that reports the mouse buttons it receives, for the mouse-button desktop tests.
// Prints "ready X Y" (the window's centre on the screen) once it is shown, then
// "press N" and "release N" with X's button numbers (1 left, 2 middle, 3 right, 8 back,
// 9 forward). Ends when its standard input closes.
#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <unistd.h>

namespace {

int xButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    case Qt::BackButton: return 8;
    case Qt::ForwardButton: return 9;
    default: return 0;
    }
}

class Counter : public QWidget {
public:
    Counter() { setWindowTitle(QStringLiteral("click counter")); }

protected:
    void mousePressEvent(QMouseEvent* event) override { report("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { report("release", event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { report("press", event); }

private:
    void report(const char* what, QMouseEvent* event)
    {
        QTextStream(stdout) << what << ' ' << xButton(event->button()) << Qt::endl;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Counter window;
    window.setGeometry(200, 200, 400, 300);
    window.show();
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!window.isVisible() || !window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        ready.stop();
        const QPoint centre = window.mapToGlobal(window.rect().center());
        QTextStream(stdout) << "ready " << centre.x() << ' ' << centre.y() << Qt::endl;
    });
    ready.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
