// screen_grab FILE.png [x y w h]: saves the screen (or a part of it) of $DISPLAY as a picture.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6)
        return 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    int x = 0, y = 0, w = -1, h = -1;
    if (argc == 6) {
        x = atoi(argv[2]);
        y = atoi(argv[3]);
        w = atoi(argv[4]);
        h = atoi(argv[5]);
    }
    return screen->grabWindow(0, x, y, w, h).toImage().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
