#pragma once

#include "model/Tile.h"

#include <QStringList>

// Small decks for tests: application tiles named by their label, folders of them, pages.
inline Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/apps/%1.desktop").arg(label)));
}

inline Tile folder(const QString& label, const QList<Tile>& tiles)
{
    return Tile(label, TileIcon::automatic(), TileAction::folder(tiles));
}

// A folder of application tiles with these labels.
inline Tile folderOfApps(const QString& label, const QStringList& children)
{
    QList<Tile> tiles;
    for (const QString& child : children)
        tiles.append(app(child));
    return folder(label, tiles);
}

// `count` application tiles labelled "in0", "in1", ...
inline QList<Tile> apps(int count)
{
    QList<Tile> out;
    for (int i = 0; i < count; ++i)
        out.append(app(QStringLiteral("in%1").arg(i)));
    return out;
}

// The tiles, padded with empty slots to a 3 x 3 page.
inline Page page(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}
