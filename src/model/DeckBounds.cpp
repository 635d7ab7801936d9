/*
 * Holds decks to fixed size limits at two stages. scanText() judges raw JSON text before it is
 * parsed, and Counter then walks the structure, either as parsed JSON or as finished tiles.
 * Counter adds every page to one running total, and tile() and action() call each other down
 * through folders and scenes, passing on the depth and the step count of the current top-level
 * tile. The JSON and Tile overloads must apply the same limits, or a deck could be written that is
 * refused when read back.
 */
#include "model/DeckBounds.h"

#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace DeckBounds {

// Goes over the bytes once, keeping only a stack of open containers. Each early return leaves ok
// false, and memberBytes is then not a finished measurement.
TextShape scanText(const QByteArray& bytes, QLatin1StringView member)
{
    TextShape shape;
    // One entry per open container: whether it is an array, and the commas in it so far.
    struct Open {
        bool array;
        qint64 commas;
    };
    std::vector<Open> open;
    open.reserve(maxJsonDepth);
    // Each opening bracket, comma and colon adds one, which comes close to the true number without
    // recognising the values themselves: {"a":[1,2]} counts 4.
    qint64 values = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype stringStart = 0;
    // Set while the member asked for is being read: where its value starts.
    qsizetype memberStart = -1;
    bool memberNext = false;

    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                // Each string directly in the root object overwrites memberNext, so at a colon it
                // speaks of the key just before it. The comparison uses the raw bytes, so a key
                // written with escapes does not match.
                inString = false;
                // A key of the root object: is it the member asked for?
                if (open.size() == 1 && !open.back().array && !member.isEmpty())
                    memberNext = QLatin1StringView(data + stringStart, i - stringStart) == member;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            stringStart = i + 1;
            break;
        case '{':
        case '[':
            // With the present limits 76 containers may be open at once; the next opening bracket
            // ends the scan.
            if (open.size() >= size_t(maxJsonDepth))
                return shape;
            open.push_back({c == '[', 0});
            ++values;
            break;
        case '}':
        case ']':
            // A closing bracket with nothing open fails, but whether its kind fits the opening one
            // is not looked at.
            if (open.empty())
                return shape;
            open.pop_back();
            break;
        case ',':
        case ':':
            ++values;
            // An array of n elements has n - 1 commas, so 1,200 elements pass with 1,199 commas
            // and the 1,200th comma fails.
            if (!open.empty() && open.back().array && c == ',' && ++open.back().commas >= maxJsonArray)
                return shape;
            // A comma at root level ends the member's value. Commas deeper inside the value do
            // not, since more than one container is open there.
            if (open.size() == 1 && memberStart >= 0 && c == ',') {
                shape.memberBytes += i - memberStart;
                memberStart = -1;
            }
            if (open.size() == 1 && c == ':' && memberNext) {
                memberStart = i + 1;
                memberNext = false;
            }
            break;
        default:
            break;
        }
        if (values > maxJsonValues)
            return shape;
        // The last member has no comma after it, so the root's closing bracket ends it. In
        // {"a":12} the value of a starts at offset 5 and the bracket is at 7, giving 2 bytes.
        if (open.empty() && memberStart >= 0) {
            shape.memberBytes += i - memberStart;
            memberStart = -1;
        }
    }
    shape.ok = true;
    return shape;
}

// Once the total passes the bound ok_ stays false, and startPage() refuses every later page.
// Exactly 16,000 is still accepted.
bool Counter::take(qsizetype count)
{
    tiles_ += count;
    if (tiles_ > maxTiles)
        ok_ = false;
    return ok_;
}

bool Counter::startPage(qsizetype slotCount)
{
    if (!ok_ || ++pages_ > maxPages || slotCount > maxSlotsPerPage)
        return ok_ = false;
    // A page with 3 tiles counts as 12 and one with 20 as 20.
    return take(std::max<qsizetype>(slotCount, paddedSlots));
}

bool Counter::addPage(const QJsonArray& tiles)
{
    if (!startPage(tiles.size()))
        return false;
    for (const QJsonValue& value : tiles) {
        // Steps start from zero for each top-level tile, whereas the total in tiles_ runs on
        // across the deck.
        int steps = 0;
        if (!tile(value, 0, steps))
            return ok_ = false;
    }
    return true;
}

bool Counter::addPage(const Page& tiles)
{
    if (!startPage(tiles.size()))
        return false;
    for (const Tile& value : tiles) {
        int steps = 0;
        if (!tile(value, 0, steps))
            return ok_ = false;
    }
    return true;
}

// The tile itself is counted by its parent; here only what it holds.
bool Counter::tile(const QJsonValue& value, int depth, int& steps)
{
    // Anything that is not an object, or has no action object, holds nothing further and passes;
    // its slot is already counted.
    const QJsonValue action = value.toObject().value(QLatin1StringView("action"));
    return !action.isObject() || this->action(action, depth, steps);
}

bool Counter::action(const QJsonValue& value, int depth, int& steps)
{
    // A top-level tile's own action has depth 0, so depth 16 is still accepted and 17 is refused.
    if (depth > maxNesting)
        return false;
    const QJsonObject action = value.toObject();
    const QJsonValue folder = action.value(QLatin1StringView("folder")).toObject().value(QLatin1StringView("tiles"));
    if (folder.isArray()) {
        const QJsonArray children = folder.toArray();
        // The children are counted before any is visited, so an oversized folder fails without a
        // descent into it.
        if (children.size() > maxFolderChildren || !take(children.size()))
            return false;
        for (const QJsonValue& child : children) {
            if (!tile(child, depth + 1, steps))
                return false;
        }
    }
    // Parsed JSON may carry both a folder and a sequence in one object, so both are examined,
    // unlike in the Tile overload, where the kind selects one.
    const QJsonValue list = action.value(QLatin1StringView("sequence")).toObject().value(QLatin1StringView("steps"));
    if (list.isArray()) {
        const QJsonArray stepValues = list.toArray();
        // The size is capped at 1,001 before narrowing to int, so the sum cannot overflow and
        // still exceeds the limit. The count is shared by reference: two tiles of one folder with
        // 600 steps each make 1,200 and fail.
        steps += int(std::min<qsizetype>(stepValues.size(), maxSceneSteps + 1));
        if (steps > maxSceneSteps || !take(stepValues.size()))
            return false;
        for (const QJsonValue& step : stepValues) {
            if (step.isObject() && !this->action(step, depth + 1, steps))
                return false;
        }
    }
    return true;
}

bool Counter::tile(const Tile& value, int depth, int& steps)
{
    return !value.action || action(*value.action, depth, steps);
}

// Mirrors the JSON overload for tiles already built; a limit changed in one has to change in the
// other.
bool Counter::action(const TileAction& value, int depth, int& steps)
{
    if (depth > maxNesting)
        return false;
    if (value.kind == TileAction::Kind::folder) {
        if (value.tiles.size() > maxFolderChildren || !take(value.tiles.size()))
            return false;
        for (const Tile& child : value.tiles) {
            if (!tile(child, depth + 1, steps))
                return false;
        }
    }
    if (value.kind == TileAction::Kind::sequence) {
        steps += int(std::min<qsizetype>(value.steps.size(), maxSceneSteps + 1));
        if (steps > maxSceneSteps || !take(value.steps.size()))
            return false;
        for (const TileAction& step : value.steps) {
            if (!action(step, depth + 1, steps))
                return false;
        }
    }
    return true;
}

// An empty deck fits; otherwise the walk stops at the first page that breaks a limit.
bool fits(const Pages& pages)
{
    Counter counter;
    for (const Page& page : pages) {
        if (!counter.addPage(page))
            return false;
    }
    return counter.ok();
}

}  // namespace DeckBounds
