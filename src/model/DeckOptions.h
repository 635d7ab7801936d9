#pragma once

#include <QList>
#include <QString>
#include <optional>

// The choices that shape how the deck looks. Each is stored by its raw value, the case
// name; the declared order is the order menus and pickers list the choices in.

enum class DeckStyle { grid, list, rail, fan, orbit, fullScreen };
enum class RailEdge { left, right, top, bottom };
enum class FanCorner { bottomLeft, bottomRight, topLeft, topRight };
enum class OrbitSize { small, medium, large };
enum class TileSizeOption { regular, large };
enum class PageTransitionOption { ripple, depth, crossfade };
enum class ChipStyleOption { light, dark, tinted, clear };

namespace DeckStyles {
const QList<DeckStyle>& allCases();
QString rawValue(DeckStyle style);
std::optional<DeckStyle> fromRawValue(const QString& raw);
// A style is identified by its raw value.
inline QString id(DeckStyle style) { return rawValue(style); }
// Grid and list are shown in the desktop panel; the other four are pop-up surfaces.
bool usesDeckWindow(DeckStyle style);
}  // namespace DeckStyles

namespace RailEdges {
const QList<RailEdge>& allCases();
QString rawValue(RailEdge edge);
std::optional<RailEdge> fromRawValue(const QString& raw);
bool isVertical(RailEdge edge);
}  // namespace RailEdges

namespace FanCorners {
const QList<FanCorner>& allCases();
QString rawValue(FanCorner corner);
std::optional<FanCorner> fromRawValue(const QString& raw);
bool isBottom(FanCorner corner);
}  // namespace FanCorners

namespace OrbitSizes {
const QList<OrbitSize>& allCases();
QString rawValue(OrbitSize size);
std::optional<OrbitSize> fromRawValue(const QString& raw);
}  // namespace OrbitSizes

namespace TileSizeOptions {
const QList<TileSizeOption>& allCases();
QString rawValue(TileSizeOption size);
std::optional<TileSizeOption> fromRawValue(const QString& raw);
}  // namespace TileSizeOptions

namespace PageTransitionOptions {
const QList<PageTransitionOption>& allCases();
QString rawValue(PageTransitionOption transition);
std::optional<PageTransitionOption> fromRawValue(const QString& raw);
}  // namespace PageTransitionOptions

namespace ChipStyleOptions {
const QList<ChipStyleOption>& allCases();
QString rawValue(ChipStyleOption style);
std::optional<ChipStyleOption> fromRawValue(const QString& raw);
}  // namespace ChipStyleOptions
