/*
 * Holds the deck's preferences as typed fields, loaded from the defaults once at construction and
 * written back on each change. The constructor passes raw variants through the helpers below,
 * which turn a missing, mistyped or out-of-range value into a default instead of failing. A setter
 * updates the field, writes the key at once and then emits its signal, so a connected slot already
 * reads the new value. Range checks belong to loading; setters store what they are given. The tile
 * measurements are computed on demand from the grid and tile size fields.
 */
#include "model/DeckSettings.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Bool is left out on purpose of the callers: a stored true must not pass as the count 1.
bool isIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumberType(const QVariant& v)
{
    return isIntegerType(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Converting a double outside the int range is undefined in C++, so the limits are tested before
// the cast. NaN gives 0, infinity gives the nearest limit, and 3.9 is cut to 3.
int clampToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(d);
}

// A number of any kind, a Boolean not counted.
double number(const QVariant& v, double fallback)
{
    return isNumberType(v) ? v.toDouble() : fallback;
}

// Only a whole number that fits; a fraction, a text of digits or a Boolean is no count.
std::optional<int> integer(const QVariant& v)
{
    double d = 0.0;
    // Unsigned 64-bit values are read on their own path, since the upper half of their range does
    // not fit a signed long long and could come out negative.
    if (v.typeId() == QMetaType::ULongLong)
        d = double(v.toULongLong());
    else if (isIntegerType(v))
        d = double(v.toLongLong());
    else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        d = v.toDouble();
    else
        return std::nullopt;
    // NaN fails the first test because it is unequal to itself; infinity passes that one and is
    // stopped by the limits. 4.0 is accepted as 4, while 4.5 is refused rather than rounded.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

// A grid needs at least one column and one row; anything less has no tile side, and a count
// far above the presets (3 and 4) would pad every page to more slots than memory holds.
int gridCount(const QVariant& v)
{
    const auto n = integer(v);
    // A count above the maximum is replaced by 3, not clamped to the maximum.
    return n && *n >= 1 && *n <= DeckSettings::maxGridCount ? *n : 3;
}

// Strict reading for settings whose default may be true: a stored 1 or "YES" gives the fallback
// here, where defaultsBool would give true.
bool boolean(const QVariant& v, bool fallback)
{
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

// No conversion takes place: a stored number is not turned into its digits but counts as no
// string.
std::optional<QString> string(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// The list only when every element is a string.
std::optional<QStringList> stringArray(const QVariant& v)
{
    // Both list shapes are accepted; stringList and bandModuleStrings below write the QVariantList
    // one.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(item.toString());
    }
    // An empty list comes back as an empty QStringList, not nullopt, which lets bandModuleList
    // tell a list the user emptied from one never stored.
    return strings;
}

// The leading number of a text, the way the defaults read text as a number: leading white
// space skipped, trailing characters ignored, 0 when there is none.
double leadingNumber(const QString& text, bool whole)
{
    // The byte array needs a name of its own, because begin points into it and must stay valid
    // through the parsing below.
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    // Whole reading stops at the decimal point, so "3.7 px" gives 3 here and 3.7 through strtod. A
    // text too long for 64 bits saturates in strtoll, and clampToInt later brings it down to an
    // int.
    if (whole)
        return double(std::strtoll(begin, &end, 10));
    const double d = std::strtod(begin, &end);
    // strtod also accepts "inf" and "nan", and returns infinity for a number such as 1e999; these
    // become 0.
    return std::isfinite(d) ? d : 0.0;
}

// The defaults' own Boolean reading: a missing or unusable value is false.
bool defaultsBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumberType(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // Signs and zeros are skipped, then the next character alone decides. "-007" stops at 7
        // and is true, "yes" is true, and "0.5" stops at the point and is false.
        int i = 0;
        while (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-' || t.at(i) == u'0'))
            ++i;
        // Nothing but signs and zeros, or an empty text, counts as false.
        if (i >= t.size())
            return false;
        const QChar c = t.at(i);
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    return false;
}

// A Boolean counts as 1 or 0 here, unlike in number(), and a text such as "12.5 days" gives 12.5.
double defaultsDouble(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool || isNumberType(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return leadingNumber(v.toString(), false);
    return 0.0;
}

// Fractions are cut toward zero and large values held at the int limits, so any stored number or
// text gives a usable int. Whether it suits the preference is for inRange to decide.
int defaultsInteger(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumberType(v))
        return clampToInt(v.toDouble());
    if (v.typeId() == QMetaType::QString)
        return clampToInt(leadingNumber(v.toString(), true));
    return 0;
}

// A stored number outside the range its preference can use is read as the default, so that no
// reader meets an opacity past 1, an infinite date or a button no mouse has.
template <class T>
T inRange(T value, T low, T high, T fallback, const char* key, QStringList& outOfRange)
{
    // Both ends are allowed. The key is noted for the log, but the stored value is left as it is
    // until a setter writes over it.
    if (value >= low && value <= high)  // false for NaN
        return value;
    outOfRange.append(QString::fromLatin1(key));
    return fallback;
}

// 31 December 9999, the last day a date can be shown.
constexpr double latestCountdownDate = 253402300799.0;
// Upper limit for both mouse button settings; 0 is the lower limit and also the fallback.
constexpr int highestMouseButton = 31;

// A missing value, a value that is not text and an unknown name all end at the fallback. E is
// deduced from the fromRawValue function passed in, so the fallback has to be of the same enum.
template <class E>
E option(const QVariant& v, std::optional<E> (*fromRawValue)(const QString&), E fallback)
{
    const auto raw = string(v);
    return raw ? fromRawValue(*raw).value_or(fallback) : fallback;
}

// The one option matched against a single text.
TileSizeOption tileSizeOption(const QVariant& v)
{
    // An empty optional never equals a text, so a missing value falls to regular without a
    // separate test.
    return string(v) == QStringLiteral("large") ? TileSizeOption::large : TileSizeOption::regular;
}

// A missing or malformed list gives the default modules, while a well-formed one is taken as
// stored, even when nothing in it is recognised.
QList<BandModule> bandModuleList(const QVariant& v)
{
    const auto names = stringArray(v);
    if (!names)
        return DeckSettings::defaultBandModules();
    // Unknown names are skipped; what remains is used even when empty.
    QList<BandModule> modules;
    // Stored order and duplicates are kept; three names with one unknown give two modules.
    for (const QString& name : *names) {
        if (const auto module = BandModules::fromRawValue(name))
            modules.append(*module);
    }
    return modules;
}

// Counterpart of storeCombo: the shortcut is kept as JSON bytes, so a value of another type is
// read as no shortcut.
std::optional<KeyCombo> combo(const QVariant& v)
{
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return KeyCombo::fromJson(v.toByteArray());
}

QVariant stringList(const QStringList& strings)
{
    QVariantList list;
    for (const QString& s : strings)
        list.append(s);
    return list;
}

// Stores names rather than enum numbers, so reordering the enum does not change the meaning of a
// saved list.
QVariant bandModuleStrings(const QList<BandModule>& modules)
{
    QVariantList list;
    for (BandModule m : modules)
        list.append(BandModules::rawValue(m));
    return list;
}

// Written through at once; an invalid value removes the key.
void write(const QString& key, const QVariant& value)
{
    platform::UserDefaults& defaults = platform::userDefaults();
    // An empty list or empty text is still a valid variant and is stored; only a
    // default-constructed QVariant clears the key.
    if (value.isValid())
        defaults.setValue(key, value);
    else
        defaults.remove(key);
    defaults.sync();
}

// No combo is passed on as an invalid variant, which removes the key, and combo() then finds
// nothing at the next load.
void storeCombo(const std::optional<KeyCombo>& value, const QString& key)
{
    write(key, value ? QVariant(value->toJson()) : QVariant());
}

}  // namespace

// The instance is built on the first call, and the defaults are read at that moment; later changes
// made directly in the store do not reach its fields.
DeckSettings& DeckSettings::shared()
{
    static DeckSettings settings;
    return settings;
}

// The list is built once and lives until the program ends, so the returned reference can be kept.
const QList<BandModule>& DeckSettings::defaultBandModules()
{
    static const QList<BandModule> modules{BandModule::micMute, BandModule::volumeDown, BandModule::volumeUp,
                                           BandModule::dateTime, BandModule::focus};
    return modules;
}

DeckSettings::DeckSettings(QObject* parent)
    : QObject(parent)
{
    const platform::UserDefaults& defaults = platform::userDefaults();
    const auto v = [&defaults](const char* key) { return defaults.value(QString::fromLatin1(key)); };
    QStringList outOfRange;
    // Out of range means the default, not the nearest end: a stored -0.2 loads as 1.0, not 0.0.
    backgroundOpacity_ = inRange(number(v("backgroundOpacity"), 1.0), 0.0, 1.0, 1.0, "backgroundOpacity", outOfRange);
    isPinned_ = defaultsBool(v("isPinned"));
    gridColumns_ = gridCount(v("gridColumns"));
    gridRows_ = gridCount(v("gridRows"));
    // Settings that default to true must use boolean(), because defaultsBool reads a missing key
    // as false. Choose between the two by the default when adding a setting.
    clickSoundEnabled_ = boolean(v("clickSoundEnabled"), true);
    isCompact_ = defaultsBool(v("isCompact"));
    showDockIcon_ = boolean(v("showDockIcon"), true);
    chipStyle_ = option(v("chipStyle"), ChipStyleOptions::fromRawValue, ChipStyleOption::light);
    tileSize_ = tileSizeOption(v("tileSize"));
    showBand_ = boolean(v("showBand"), true);
    bandModules_ = bandModuleList(v("bandModules"));
    meetingCalendars_ = stringArray(v("meetingCalendars")).value_or(QStringList());
    pageTransition_ = option(v("pageTransition"), PageTransitionOptions::fromRawValue, PageTransitionOption::ripple);
    dealAnimation_ = boolean(v("dealAnimation"), true);
    chameleonGlass_ = boolean(v("chameleonGlass"), true);
    // The fallback applies only when no text is stored; an empty stored text is kept.
    worldClockTimeZone_ = string(v("worldClockTimeZone")).value_or(QStringLiteral("America/New_York"));
    worldClockLabel_ = string(v("worldClockLabel")).value_or(QString());
    countdownDate_ = inRange(defaultsDouble(v("countdownDate")), -latestCountdownDate, latestCountdownDate, 0.0,
                             "countdownDate", outOfRange);
    countdownLabel_ = string(v("countdownLabel")).value_or(QStringLiteral("Countdown"));
    deckStyle_ = option(v("deckStyle"), DeckStyles::fromRawValue, DeckStyle::grid);
    railEdge_ = option(v("railEdge"), RailEdges::fromRawValue, RailEdge::left);
    railAutoHide_ = defaultsBool(v("railAutoHide"));
    // No fallback here: an unset display stays nullopt, which is distinct from an empty name.
    railDisplay_ = string(v("railDisplay"));
    fanCorner_ = option(v("fanCorner"), FanCorners::fromRawValue, FanCorner::bottomLeft);
    fanDisplay_ = string(v("fanDisplay"));
    orbitSize_ = option(v("orbitSize"), OrbitSizes::fromRawValue, OrbitSize::medium);
    showUnreadBadges_ = boolean(v("showUnreadBadges"), true);
    orbitShortcut_ = combo(v("orbitShortcut"));
    fullScreenShortcut_ = combo(v("fullScreenShortcut"));
    orbitMouseButton_ = inRange(defaultsInteger(v("orbitMouseButton")), 0, highestMouseButton, 0, "orbitMouseButton",
                                outOfRange);
    summonMouseButton_ = inRange(defaultsInteger(v("summonMouseButton")), 0, highestMouseButton, 0,
                                 "summonMouseButton", outOfRange);
    // One log line names the rejected keys together, after all of them have been read.
    if (!outOfRange.isEmpty())
        logLine(QStringLiteral("settings out of range read as their defaults: ") + outOfRange.join(QStringLiteral(", ")));
}

// Clamping each factor keeps the product from going negative and bounds it by maxGridCount
// squared. A 3 by 4 grid gives 12 slots; a count of 0 gives none, although tileSide measures it as
// 3 columns.
int DeckSettings::slotsPerPage() const
{
    return std::clamp(gridColumns_, 0, maxGridCount) * std::clamp(gridRows_, 0, maxGridCount);
}

// Large tiles gain their size from thinner padding and gaps, since the panel width in tileSide
// depends on the column count alone.
double DeckSettings::tilePadding() const
{
    return tileSize_ == TileSizeOption::large ? 8.0 : 14.0;
}

double DeckSettings::tileGap() const
{
    return tileSize_ == TileSizeOption::large ? 4.0 : 10.0;
}

double DeckSettings::tileSide() const
{
    // An assigned count below 1 is measured as the default grid rather than divided by.
    const int columns = gridColumns_ >= 1 ? gridColumns_ : 3;
    // Three regular columns give (360 - 2*10 - 2*14) / 3 = 104, and three large ones (360 - 2*4 -
    // 2*8) / 3 = 112. Four regular columns use the wider panel: (540 - 3*10 - 28) / 4 = 120.5.
    const double width = columns <= 3 ? 360.0 : 540.0;
    return (width - (columns - 1) * tileGap() - 2 * tilePadding()) / columns;
}

// Pass a value from 0 to 1; anything else is kept for this run but read as 1.0 at the next start.
// As in the other setters, an unchanged value is written and signalled again.
void DeckSettings::setBackgroundOpacity(double value)
{
    backgroundOpacity_ = value;
    write(QStringLiteral("backgroundOpacity"), QVariant(value));
    emit backgroundOpacityChanged();
}

void DeckSettings::setIsPinned(bool value)
{
    isPinned_ = value;
    write(QStringLiteral("isPinned"), QVariant(value));
    emit isPinnedChanged();
}

void DeckSettings::setGridColumns(int value)
{
    gridColumns_ = value;
    write(QStringLiteral("gridColumns"), QVariant(value));
    emit gridColumnsChanged();
    // tileSide depends on the column count, so listeners to the measurements must be told as well.
    emit metricsChanged();
}

// Rows do not enter tileSide, tileGap or tilePadding, so metricsChanged is not emitted.
// slotsPerPage does change; code that uses it has to listen to gridRowsChanged.
void DeckSettings::setGridRows(int value)
{
    gridRows_ = value;
    write(QStringLiteral("gridRows"), QVariant(value));
    emit gridRowsChanged();
}

// Both fields are set before the first signal, so no slot sees a half-changed grid. Going from 3
// by 3 to 4 by 4 takes slotsPerPage straight from 9 to 16, where two separate setters would pass
// through 12.
void DeckSettings::setGrid(int columns, int rows)
{
    gridColumns_ = columns;
    gridRows_ = rows;
    write(QStringLiteral("gridColumns"), QVariant(columns));
    write(QStringLiteral("gridRows"), QVariant(rows));
    emit gridColumnsChanged();
    emit gridRowsChanged();
    emit metricsChanged();
}

void DeckSettings::setClickSoundEnabled(bool value)
{
    clickSoundEnabled_ = value;
    write(QStringLiteral("clickSoundEnabled"), QVariant(value));
    emit clickSoundEnabledChanged();
}

void DeckSettings::setIsCompact(bool value)
{
    isCompact_ = value;
    write(QStringLiteral("isCompact"), QVariant(value));
    emit isCompactChanged();
}

void DeckSettings::setShowDockIcon(bool value)
{
    showDockIcon_ = value;
    write(QStringLiteral("showDockIcon"), QVariant(value));
    emit showDockIconChanged();
}

void DeckSettings::setChipStyle(ChipStyleOption value)
{
    chipStyle_ = value;
    write(QStringLiteral("chipStyle"), QVariant(ChipStyleOptions::rawValue(value)));
    emit chipStyleChanged();
}

void DeckSettings::setTileSize(TileSizeOption value)
{
    tileSize_ = value;
    write(QStringLiteral("tileSize"), QVariant(TileSizeOptions::rawValue(value)));
    emit tileSizeChanged();
    // Padding and gap both follow the tile size, and tileSide is computed from them.
    emit metricsChanged();
}

void DeckSettings::setShowBand(bool value)
{
    showBand_ = value;
    write(QStringLiteral("showBand"), QVariant(value));
    emit showBandChanged();
}

// The order given is the order stored. An empty list is written as a list, not removed, so it does
// not turn back into the default modules.
void DeckSettings::setBandModules(const QList<BandModule>& value)
{
    bandModules_ = value;
    write(QStringLiteral("bandModules"), bandModuleStrings(value));
    emit bandModulesChanged();
}

// Unlike the band modules, an empty list and a missing key mean the same here: both load as no
// calendars.
void DeckSettings::setMeetingCalendars(const QStringList& value)
{
    meetingCalendars_ = value;
    write(QStringLiteral("meetingCalendars"), stringList(value));
    emit meetingCalendarsChanged();
}

void DeckSettings::setPageTransition(PageTransitionOption value)
{
    pageTransition_ = value;
    write(QStringLiteral("pageTransition"), QVariant(PageTransitionOptions::rawValue(value)));
    emit pageTransitionChanged();
}

void DeckSettings::setDealAnimation(bool value)
{
    dealAnimation_ = value;
    write(QStringLiteral("dealAnimation"), QVariant(value));
    emit dealAnimationChanged();
}

void DeckSettings::setChameleonGlass(bool value)
{
    chameleonGlass_ = value;
    write(QStringLiteral("chameleonGlass"), QVariant(value));
    emit chameleonGlassChanged();
}

void DeckSettings::setWorldClockTimeZone(const QString& value)
{
    worldClockTimeZone_ = value;
    write(QStringLiteral("worldClockTimeZone"), QVariant(value));
    emit worldClockTimeZoneChanged();
}

void DeckSettings::setWorldClockLabel(const QString& value)
{
    worldClockLabel_ = value;
    write(QStringLiteral("worldClockLabel"), QVariant(value));
    emit worldClockLabelChanged();
}

void DeckSettings::setCountdownDate(double value)
{
    countdownDate_ = value;
    write(QStringLiteral("countdownDate"), QVariant(value));
    emit countdownDateChanged();
}

// Clearing the text does not restore "Countdown"; that label is used only while no text is stored.
void DeckSettings::setCountdownLabel(const QString& value)
{
    countdownLabel_ = value;
    write(QStringLiteral("countdownLabel"), QVariant(value));
    emit countdownLabelChanged();
}

void DeckSettings::setDeckStyle(DeckStyle value)
{
    deckStyle_ = value;
    write(QStringLiteral("deckStyle"), QVariant(DeckStyles::rawValue(value)));
    emit deckStyleChanged();
}

void DeckSettings::setRailEdge(RailEdge value)
{
    railEdge_ = value;
    write(QStringLiteral("railEdge"), QVariant(RailEdges::rawValue(value)));
    emit railEdgeChanged();
}

void DeckSettings::setRailAutoHide(bool value)
{
    railAutoHide_ = value;
    write(QStringLiteral("railAutoHide"), QVariant(value));
    emit railAutoHideChanged();
}

// Passing nullopt removes the key, so the setting loads as unset again.
void DeckSettings::setRailDisplay(const std::optional<QString>& value)
{
    railDisplay_ = value;
    write(QStringLiteral("railDisplay"), value ? QVariant(*value) : QVariant());
    emit railDisplayChanged();
}

void DeckSettings::setFanCorner(FanCorner value)
{
    fanCorner_ = value;
    write(QStringLiteral("fanCorner"), QVariant(FanCorners::rawValue(value)));
    emit fanCornerChanged();
}

void DeckSettings::setFanDisplay(const std::optional<QString>& value)
{
    fanDisplay_ = value;
    write(QStringLiteral("fanDisplay"), value ? QVariant(*value) : QVariant());
    emit fanDisplayChanged();
}

void DeckSettings::setOrbitSize(OrbitSize value)
{
    orbitSize_ = value;
    write(QStringLiteral("orbitSize"), QVariant(OrbitSizes::rawValue(value)));
    emit orbitSizeChanged();
}

void DeckSettings::setShowUnreadBadges(bool value)
{
    showUnreadBadges_ = value;
    write(QStringLiteral("showUnreadBadges"), QVariant(value));
    emit showUnreadBadgesChanged();
}

void DeckSettings::setOrbitShortcut(const std::optional<KeyCombo>& value)
{
    orbitShortcut_ = value;
    storeCombo(value, QStringLiteral("orbitShortcut"));
    emit orbitShortcutChanged();
}

void DeckSettings::setFullScreenShortcut(const std::optional<KeyCombo>& value)
{
    fullScreenShortcut_ = value;
    storeCombo(value, QStringLiteral("fullScreenShortcut"));
    emit fullScreenShortcutChanged();
}

// 0 is accepted and is also what a missing or out-of-range button loads as.
void DeckSettings::setOrbitMouseButton(int value)
{
    orbitMouseButton_ = value;
    write(QStringLiteral("orbitMouseButton"), QVariant(value));
    emit orbitMouseButtonChanged();
}

void DeckSettings::setSummonMouseButton(int value)
{
    summonMouseButton_ = value;
    write(QStringLiteral("summonMouseButton"), QVariant(value));
    emit summonMouseButtonChanged();
}
