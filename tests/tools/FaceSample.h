/*
 * Prepares what the faces draw from before it returns the tiles that refer to it: pictures in the
 * icons folder, a launcher entry in `scratch` and a playing track. gradientSquare() paints each
 * picture, and page() varies colours, size and corners. Part of this goes into shared state,
 * namely the icons folder and the now-playing model, so a call also affects other users of these
 * in the same process.
 */
#pragma once

// One page of twelve tiles with every kind of face, for the face gallery and the bench. Needs
// the data folder and the icon theme service installed; writes its pictures into the icons
// folder and `scratch`.
#include "actions/NowPlayingModel.h"
#include "model/Tile.h"
#include "model/TileStore.h"
#include "platform/fake/FakeIconTheme.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace faceSample {

// `cornerFraction` is a share of the side. At 256 pixels, 0.45 gives a radius of 115.2, which is
// nearly a circle, while 0 fills the square to its corners.
inline QImage gradientSquare(QColor top, QColor bottom, int side, double cornerFraction)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it keeps the area outside the rounded shape
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, side);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, side, side), side * cornerFraction, side * cornerFraction);
    p.fillPath(shape, g);
    // The ring scales with the picture: at 256 pixels the pen is 16 wide and the circle spans 76.8
    // to 179.2.
    p.setPen(QPen(QColor(255, 255, 255, 200), side / 16.0));
    p.drawEllipse(QRectF(side * 0.3, side * 0.3, side * 0.4, side * 0.4));
    return image;
}

// `theme` may be null, and then no icon is registered for the Notes entry. The pointer is only
// used during the call.
inline QList<Tile> page(const QString& scratch, platform::FakeIconTheme* theme)
{
    // QImage::save() doesn't create folders, so this has to come before the pictures are written.
    QDir().mkpath(TileStore::iconsDir());
    const QString icons = TileStore::iconsDir() + QLatin1Char('/');
    gradientSquare(QColor(255, 94, 58), QColor(255, 42, 104), 256, 0).save(icons + QStringLiteral("plate.png"));
    gradientSquare(QColor(90, 200, 250), QColor(0, 122, 255), 256, 0.45).save(icons + QStringLiteral("free.png"));
    gradientSquare(QColor(52, 199, 89), QColor(48, 176, 199), 128, 0).save(icons + QStringLiteral("child.png"));

    // This one string is the file's path, the key in the theme and the target of the Notes tile.
    // The three must stay equal for the tile to find its icon.
    const QString app = scratch + QStringLiteral("/Notes.desktop");
    QFile entry(app);
    if (entry.open(QIODevice::WriteOnly))
        entry.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=true\n");
    entry.close();
    if (theme)
        theme->icons.insert(app, gradientSquare(QColor(255, 214, 10), QColor(255, 159, 10), 256, 0.22));
    // Gives the "Now" tile artwork and a playing state to show.
    NowPlayingModel::shared().setArtwork(gradientSquare(QColor(175, 82, 222), QColor(88, 86, 214), 300, 0));
    NowPlayingModel::shared().setIsPlaying(true);

    const auto url = TileAction::openURL(QStringLiteral("https://example.com"));
    // This tile appears only inside the folder, beside one automatic and one builder icon.
    const Tile child(QStringLiteral("Child"), TileIcon::custom(QStringLiteral("child.png")), url);
    // The "Missing" tile points at an entry that isn't created here, and the last tile is a
    // default one.
    return {
        Tile(QStringLiteral("Symbol"), TileIcon::symbol(QStringLiteral("globe"), QStringLiteral("#64D2FF")), url),
        Tile(QStringLiteral("Builder"), TileIcon::builder(QStringLiteral("#FF9F0A"), QStringLiteral("star")), url),
        Tile(QStringLiteral("Light"), TileIcon::builder(QStringLiteral("#F2F2F7"), QStringLiteral("lightning")), url),
        Tile(QStringLiteral("Plate"), TileIcon::custom(QStringLiteral("plate.png")), url),
        Tile(QStringLiteral("Free"), TileIcon::custom(QStringLiteral("free.png")), url),
        Tile(QStringLiteral("Now"), TileIcon::automatic(), TileAction::nowPlaying()),
        Tile(QStringLiteral("Folder"), TileIcon::automatic(),
             TileAction::folder({child, Tile(QStringLiteral("G"), TileIcon::automatic(), url),
                                 Tile(QStringLiteral("B"), TileIcon::builder(QStringLiteral("#30D158"), QStringLiteral("leaf")), url)})),
        Tile(QStringLiteral("Notes"), TileIcon::automatic(), TileAction::launchApp(app)),
        Tile(QStringLiteral("Mute"), TileIcon::automatic(), TileAction::systemAction(SystemAction::muteToggle)),
        Tile(QStringLiteral("Missing"), TileIcon::automatic(), TileAction::launchApp(scratch + QStringLiteral("/gone.desktop"))),
        Tile(QStringLiteral("Shortcut"), TileIcon::automatic(), TileAction::runShortcut(QStringLiteral("Backup"))),
        Tile(),
    };
}

}  // namespace faceSample
