/*
 * Maps the option enums to the text names they are stored under, and back. One name table per enum
 * feeds a constexpr EnumNames object, and a macro then generates the three lookup functions the
 * header declares for that option, which only forward to the object. Adding a case means touching
 * the enum, its table and, when the new case comes last, the size assertion. The few predicates at
 * the end sort styles, edges and corners into two groups.
 */
#include "model/DeckOptions.h"
#include "model/EnumNames.h"

#include <iterator>

namespace {

// These texts are what DeckSettings writes to the defaults, so renaming one makes a value saved
// under the old name unknown, and the setting loads as its fallback.
constexpr const char* kDeckStyles[] = {"grid", "list", "rail", "fan", "orbit", "fullScreen"};
constexpr const char* kRailEdges[] = {"left", "right", "top", "bottom"};
constexpr const char* kFanCorners[] = {"bottomLeft", "bottomRight", "topLeft", "topRight"};
constexpr const char* kOrbitSizes[] = {"small", "medium", "large"};
constexpr const char* kTileSizes[] = {"regular", "large"};
constexpr const char* kPageTransitions[] = {"ripple", "depth", "crossfade"};
constexpr const char* kChipStyles[] = {"light", "dark", "tinted", "clear"};

// Compares the table length with the last enumerator plus one: fullScreen is 5, so six names are
// needed. Only the length is checked; keeping the names in enum order is up to the editor.
static_assert(std::size(kDeckStyles) == std::size_t(DeckStyle::fullScreen) + 1);
static_assert(std::size(kRailEdges) == std::size_t(RailEdge::bottom) + 1);
static_assert(std::size(kFanCorners) == std::size_t(FanCorner::topRight) + 1);
static_assert(std::size(kOrbitSizes) == std::size_t(OrbitSize::large) + 1);
static_assert(std::size(kTileSizes) == std::size_t(TileSizeOption::large) + 1);
static_assert(std::size(kPageTransitions) == std::size_t(PageTransitionOption::crossfade) + 1);
static_assert(std::size(kChipStyles) == std::size_t(ChipStyleOption::clear) + 1);

constexpr EnumNames<DeckStyle, std::size(kDeckStyles)> deckStyles{kDeckStyles};
constexpr EnumNames<RailEdge, std::size(kRailEdges)> railEdges{kRailEdges};
constexpr EnumNames<FanCorner, std::size(kFanCorners)> fanCorners{kFanCorners};
constexpr EnumNames<OrbitSize, std::size(kOrbitSizes)> orbitSizes{kOrbitSizes};
constexpr EnumNames<TileSizeOption, std::size(kTileSizes)> tileSizes{kTileSizes};
constexpr EnumNames<PageTransitionOption, std::size(kPageTransitions)> pageTransitions{kPageTransitions};
constexpr EnumNames<ChipStyleOption, std::size(kChipStyles)> chipStyles{kChipStyles};

}  // namespace

// Space must match a namespace in the header, and table is the constexpr object above, not the raw
// name array.
#define PALLAVORO_OPTION_NAMES(Space, Type, table)                                                 \
    namespace Space {                                                                              \
    const QList<Type>& allCases() { return table.all(); }                                          \
    QString rawValue(Type value) { return table.rawValue(value); }                                 \
    std::optional<Type> fromRawValue(const QString& raw) { return table.fromRawValue(raw); }       \
    }

PALLAVORO_OPTION_NAMES(DeckStyles, DeckStyle, deckStyles)
PALLAVORO_OPTION_NAMES(RailEdges, RailEdge, railEdges)
PALLAVORO_OPTION_NAMES(FanCorners, FanCorner, fanCorners)
PALLAVORO_OPTION_NAMES(OrbitSizes, OrbitSize, orbitSizes)
PALLAVORO_OPTION_NAMES(TileSizeOptions, TileSizeOption, tileSizes)
PALLAVORO_OPTION_NAMES(PageTransitionOptions, PageTransitionOption, pageTransitions)
PALLAVORO_OPTION_NAMES(ChipStyleOptions, ChipStyleOption, chipStyles)

#undef PALLAVORO_OPTION_NAMES

namespace DeckStyles {
bool usesDeckWindow(DeckStyle style)
{
    return style == DeckStyle::grid || style == DeckStyle::list;
}
}  // namespace DeckStyles

namespace RailEdges {
bool isVertical(RailEdge edge)
{
    return edge == RailEdge::left || edge == RailEdge::right;
}
}  // namespace RailEdges

namespace FanCorners {
bool isBottom(FanCorner corner)
{
    return corner == FanCorner::bottomLeft || corner == FanCorner::bottomRight;
}
}  // namespace FanCorners
