// A small window that drags files out of itself, as a file manager does, for the file-drop
// desktop tests:   file_dragger FILE...
// Prints "ready X Y" (the window's centre on the screen) once it is shown; a left press starts
// a drag of the files' URLs; prints "dragged ACTION" when the drag ends (0 none, 1 copy).
// Ends when its standard input closes.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <unistd.h>

namespace {

class Dragger : public QWidget {
public:
    explicit Dragger(const QList<QUrl>& urls) : urls_(urls) { setWindowTitle(QStringLiteral("file dragger")); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Started from the press itself: the pointer moves that follow drive the drag.
        QTimer::singleShot(0, this, [this] {
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setUrls(urls_);
            drag->setMimeData(data);
            const Qt::DropAction action = drag->exec(Qt::CopyAction);
            QTextStream(stdout) << "dragged " << int(action) << Qt::endl;
        });
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : app.arguments().mid(1))
        urls.append(QUrl::fromLocalFile(path));
    Dragger window(urls);
    window.setGeometry(500, 100, 200, 200);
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
