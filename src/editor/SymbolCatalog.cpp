/*
 * Keeps one fixed table that pairs symbol names with icon-font glyph names and answers the
 * pickers' questions from it. The table is turned once into a hash for lookups by name and once
 * into an ordered list for display. The list of available names comes from walking the ordered
 * list and keeping a name when the hash gives it a glyph and the font's name table holds that
 * glyph. Searching works on any list passed in and keeps its order. Installing is a separate step
 * that hands the glyph pairs to the deck's symbol table, and it must have run before a picked name
 * can draw its catalogue glyph there. The derived lists and the hash are function-local statics,
 * so each is built on first use and the references handed out stay valid afterwards.
 */
#include "editor/SymbolCatalog.h"

#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "platform/Text.h"

#include <QHash>

namespace SymbolCatalog {
namespace {

// One row of the catalogue. Both pointers refer to string literals, which live as long as the
// program, so the table can be constexpr and needs no cleanup. The relation is many to one:
// "gearshape" and "gearshape.fill" both give "gear-six", so a glyph name cannot be turned back
// into a single symbol name.
struct Entry {
    // Plain ASCII in lower case. The Latin-1 conversions further down rely on the first, and
    // filter relies on the second, because it lower-cases the search but not the name.
    const char* name;
    // Must be spelled exactly as the font's name table spells it. A misspelt glyph still compiles
    // and still reaches the hash, but buildAvailable then drops the symbol from the picker without
    // any message.
    const char* glyph;  // nullptr: nothing fitting in the font
};

// clang-format off
constexpr Entry kEntries[] = {
    {"gear", "gear"}, {"gearshape", "gear-six"}, {"gearshape.fill", "gear-six"},
    {"slider.horizontal.3", "sliders-horizontal"}, {"switch.2", "toggle-right"}, {"ellipsis", "dots-three"},
    {"ellipsis.circle", "dots-three-circle"}, {"plus", "plus"}, {"plus.circle", "plus-circle"},
    {"plus.circle.fill", "plus-circle"}, {"minus", "minus"}, {"minus.circle", "minus-circle"}, {"xmark", "x"},
    {"xmark.circle", "x-circle"}, {"xmark.circle.fill", "x-circle"}, {"checkmark", "check"},
    {"checkmark.circle", "check-circle"}, {"checkmark.circle.fill", "check-circle"},
    {"checkmark.seal", "seal-check"}, {"checkmark.seal.fill", "seal-check"}, {"questionmark", "question"},
    {"questionmark.circle", "question"}, {"exclamationmark", "exclamation-mark"},
    {"exclamationmark.triangle", "warning"}, {"exclamationmark.triangle.fill", "warning"},
    {"exclamationmark.circle", "warning-circle"}, {"info.circle", "info"}, {"info.circle.fill", "info"},
    {"magnifyingglass", "magnifying-glass"}, {"magnifyingglass.circle", "magnifying-glass"},
    {"trash", "trash"}, {"trash.fill", "trash"}, {"pencil", "pencil-simple"},
    {"pencil.circle", "pencil-circle"}, {"square.and.pencil", "note-pencil"}, {"highlighter", "highlighter"},
    {"eye", "eye"}, {"eye.fill", "eye"}, {"eye.slash", "eye-slash"}, {"hand.raised", "hand-palm"},
    {"hand.raised.fill", "hand-palm"}, {"hand.thumbsup", "thumbs-up"}, {"hand.thumbsup.fill", "thumbs-up"},
    {"hand.thumbsdown", "thumbs-down"}, {"hand.point.up.left", "hand-pointing"}, {"hand.tap", "hand-tap"},
    {"cursorarrow", "cursor"}, {"cursorarrow.click", "cursor-click"}, {"power", "power"},
    {"powersleep", "moon"}, {"restart", "arrow-clockwise"}, {"eject", "eject"}, {"eject.fill", "eject"},
    {"envelope", "envelope-simple"}, {"envelope.fill", "envelope-simple"},
    {"envelope.open", "envelope-simple-open"}, {"envelope.badge", "envelope"},
    {"paperplane", "paper-plane-tilt"}, {"paperplane.fill", "paper-plane-tilt"},
    {"paperplane.circle", "paper-plane-right"}, {"message", "chat-circle"}, {"message.fill", "chat-circle"},
    {"message.circle", "chat-circle-dots"}, {"bubble.left", "chat-teardrop"}, {"bubble.right", "chat"},
    {"bubble.left.and.bubble.right", "chats"}, {"text.bubble", "chat-text"}, {"phone", "phone"},
    {"phone.fill", "phone"}, {"phone.circle", "phone-call"}, {"phone.down", "phone-disconnect"},
    {"phone.arrow.up.right", "phone-outgoing"}, {"video", "video-camera"}, {"video.fill", "video-camera"},
    {"video.circle", "video-conference"}, {"mic", "microphone"}, {"mic.fill", "microphone"},
    {"mic.slash", "microphone-slash"}, {"mic.circle", "microphone-stage"}, {"bell", "bell"},
    {"bell.fill", "bell"}, {"bell.slash", "bell-slash"}, {"bell.badge", "bell-ringing"},
    {"megaphone", "megaphone"}, {"megaphone.fill", "megaphone"}, {"at", "at"}, {"quote.bubble", "quotes"},
    {"ellipsis.bubble", "chat-dots"}, {"play", "play"}, {"play.fill", "play"}, {"play.circle", "play-circle"},
    {"play.circle.fill", "play-circle"}, {"pause", "pause"}, {"pause.fill", "pause"},
    {"pause.circle", "pause-circle"}, {"stop", "stop"}, {"stop.fill", "stop"}, {"stop.circle", "stop-circle"},
    {"playpause", "play-pause"}, {"playpause.fill", "play-pause"}, {"forward", "fast-forward"},
    {"forward.fill", "fast-forward"}, {"backward", "rewind"}, {"backward.fill", "rewind"},
    {"forward.end", "skip-forward"}, {"backward.end", "skip-back"}, {"forward.end.fill", "skip-forward"},
    {"backward.end.fill", "skip-back"}, {"shuffle", "shuffle"}, {"repeat", "repeat"},
    {"repeat.1", "repeat-once"}, {"speaker", "speaker-none"}, {"speaker.fill", "speaker-none"},
    {"speaker.wave.1", "speaker-low"}, {"speaker.wave.2", "speaker-high"},
    {"speaker.wave.2.fill", "speaker-high"}, {"speaker.wave.3", "speaker-high"},
    {"speaker.wave.3.fill", "speaker-high"}, {"speaker.slash", "speaker-slash"},
    {"speaker.slash.fill", "speaker-slash"}, {"music.note", "music-note"}, {"music.note.list", "playlist"},
    {"music.mic", "microphone-stage"}, {"music.quarternote.3", "music-notes"}, {"guitars", "guitar"},
    {"pianokeys", "piano-keys"}, {"hifispeaker", "speaker-hifi"}, {"hifispeaker.fill", "speaker-hifi"},
    {"headphones", "headphones"}, {"airpods", "ear"}, {"airpodspro", "ear"}, {"airpodsmax", "headphones"},
    {"radio", "radio"}, {"radio.fill", "radio"}, {"film", "film-strip"}, {"film.fill", "film-strip"},
    {"tv", "television-simple"}, {"tv.fill", "television-simple"}, {"photo", "image"}, {"photo.fill", "image"},
    {"photo.on.rectangle", "images"}, {"camera", "camera"}, {"camera.fill", "camera"},
    {"camera.circle", "aperture"}, {"waveform", "waveform"}, {"waveform.circle", "waveform"},
    {"waveform.path", "wave-sine"}, {"waveform.path.ecg", "heartbeat"},
    {"dot.radiowaves.left.and.right", "broadcast"}, {"antenna.radiowaves.left.and.right", "cell-tower"},
    {"desktopcomputer", "desktop"}, {"laptopcomputer", "laptop"}, {"macbook", "laptop"},
    {"macpro.gen3", "computer-tower"}, {"macmini", "desktop-tower"}, {"display", "monitor"},
    {"display.2", "devices"}, {"keyboard", "keyboard"}, {"keyboard.fill", "keyboard"},
    {"magicmouse", "mouse-simple"}, {"computermouse", "mouse"}, {"computermouse.fill", "mouse"},
    {"iphone", "device-mobile"}, {"ipad", "device-tablet"}, {"applewatch", "watch"}, {"appletv", "television"},
    {"homepod", "speaker-hifi"}, {"airtag", "target"}, {"printer", "printer"}, {"printer.fill", "printer"},
    {"scanner", "scan"}, {"externaldrive", "hard-drive"}, {"externaldrive.fill", "hard-drive"},
    {"internaldrive", "hard-drive"}, {"opticaldiscdrive", "disc"}, {"memorychip", "memory"}, {"cpu", "cpu"},
    {"gamecontroller", "game-controller"}, {"gamecontroller.fill", "game-controller"}, {"powerplug", "plug"},
    {"cable.connector", "plugs-connected"}, {"battery.100", "battery-full"}, {"battery.75", "battery-high"},
    {"battery.50", "battery-medium"}, {"battery.25", "battery-low"}, {"battery.0", "battery-empty"},
    {"battery.100.bolt", "battery-charging"}, {"bolt", "lightning"}, {"bolt.fill", "lightning"},
    {"bolt.circle", "lightning"}, {"bolt.slash", "lightning-slash"}, {"wifi", "wifi-high"},
    {"wifi.slash", "wifi-slash"}, {"wifi.circle", "wifi-high"}, {"network", "network"},
    {"personalhotspot", "link"}, {"airplayaudio", "screencast"}, {"airplayvideo", "airplay"},
    {"cloud", "cloud"}, {"cloud.fill", "cloud"}, {"cloud.rain", "cloud-rain"},
    {"cloud.bolt", "cloud-lightning"}, {"icloud", "cloud"}, {"icloud.fill", "cloud"},
    {"icloud.and.arrow.up", "cloud-arrow-up"}, {"icloud.and.arrow.down", "cloud-arrow-down"},
    {"arrow.up.circle", "arrow-circle-up"}, {"arrow.down.circle", "arrow-circle-down"},
    {"arrow.up.arrow.down", "arrows-down-up"}, {"arrow.triangle.2.circlepath", "arrows-clockwise"},
    {"arrow.clockwise", "arrow-clockwise"}, {"arrow.counterclockwise", "arrow-counter-clockwise"},
    {"arrow.uturn.left", "arrow-u-up-left"}, {"arrow.uturn.right", "arrow-u-up-right"}, {"link", "link"},
    {"link.circle", "link-simple"}, {"lock", "lock"}, {"lock.fill", "lock"}, {"lock.open", "lock-open"},
    {"lock.open.fill", "lock-open"}, {"lock.shield", "lock-laminated"}, {"key", "key"}, {"key.fill", "key"},
    {"touchid", "fingerprint"}, {"faceid", "scan-smiley"}, {"shield", "shield"}, {"shield.fill", "shield"},
    {"shield.lefthalf.filled", "shield-checkered"}, {"checkmark.shield", "shield-check"},
    {"exclamationmark.shield", "shield-warning"}, {"folder", "folder"}, {"folder.fill", "folder"},
    {"folder.circle", "folder-simple"}, {"folder.badge.plus", "folder-plus"}, {"doc", "file"},
    {"doc.fill", "file"}, {"doc.text", "file-text"}, {"doc.text.fill", "file-text"}, {"doc.on.doc", "copy"},
    {"doc.on.clipboard", "clipboard-text"}, {"doc.richtext", "article"}, {"doc.plaintext", "file-txt"},
    {"note.text", "note"}, {"list.bullet", "list-bullets"}, {"list.bullet.rectangle", "list-bullets"},
    {"list.number", "list-numbers"}, {"list.dash", "list-dashes"}, {"tray", "tray"}, {"tray.fill", "tray"},
    {"tray.full", "archive-tray"}, {"tray.and.arrow.down", "tray-arrow-down"},
    {"tray.and.arrow.up", "tray-arrow-up"}, {"archivebox", "archive-box"}, {"archivebox.fill", "archive-box"},
    {"square.grid.2x2", "squares-four"}, {"square.grid.3x3", "dots-nine"}, {"rectangle.grid.1x2", "rows"},
    {"rectangle.stack", "stack-simple"}, {"rectangle.stack.fill", "stack-simple"}, {"books.vertical", "books"},
    {"book", "book-open"}, {"book.fill", "book-open"}, {"book.closed", "book"},
    {"bookmark", "bookmark-simple"}, {"bookmark.fill", "bookmark-simple"}, {"paperclip", "paperclip"},
    {"tag", "tag"}, {"tag.fill", "tag"}, {"calendar", "calendar"}, {"calendar.circle", "calendar-blank"},
    {"calendar.badge.plus", "calendar-plus"}, {"clock", "clock"}, {"clock.fill", "clock"}, {"alarm", "alarm"},
    {"alarm.fill", "alarm"}, {"stopwatch", "clock-countdown"}, {"timer", "timer"}, {"hourglass", "hourglass"},
    {"gauge", "gauge"}, {"speedometer", "speedometer"}, {"textformat", "text-aa"},
    {"textformat.size", "text-t"}, {"bold", "text-b"}, {"italic", "text-italic"},
    {"underline", "text-underline"}, {"strikethrough", "text-strikethrough"},
    {"text.alignleft", "text-align-left"}, {"text.aligncenter", "text-align-center"},
    {"text.alignright", "text-align-right"}, {"text.justify", "text-align-justify"},
    {"character", "text-a-underline"}, {"scissors", "scissors"}, {"paintbrush", "paint-brush"},
    {"paintbrush.fill", "paint-brush"}, {"paintpalette", "palette"}, {"paintpalette.fill", "palette"},
    {"eyedropper", "eyedropper"}, {"ruler", "ruler"}, {"pencil.tip", "pen-nib"},
    {"wand.and.stars", "magic-wand"}, {"wand.and.rays", "magic-wand"}, {"sparkles", "sparkle"},
    {"star", "star"}, {"star.fill", "star"}, {"star.circle", "star-four"}, {"heart", "heart"},
    {"heart.fill", "heart"}, {"heart.circle", "heart-straight"}, {"flag", "flag"}, {"flag.fill", "flag"},
    {"flag.circle", "flag-pennant"}, {"arrow.up", "arrow-up"}, {"arrow.down", "arrow-down"},
    {"arrow.left", "arrow-left"}, {"arrow.right", "arrow-right"}, {"arrow.up.left", "arrow-up-left"},
    {"arrow.up.right", "arrow-up-right"}, {"arrow.down.left", "arrow-down-left"},
    {"arrow.down.right", "arrow-down-right"}, {"arrow.up.right.square", "arrow-square-out"},
    {"arrow.right.circle", "arrow-circle-right"}, {"arrow.left.circle", "arrow-circle-left"},
    {"chevron.up", "caret-up"}, {"chevron.down", "caret-down"}, {"chevron.left", "caret-left"},
    {"chevron.right", "caret-right"}, {"chevron.right.circle", "caret-circle-right"},
    {"chevron.left.circle", "caret-circle-left"}, {"chevron.up.chevron.down", "caret-up-down"},
    {"arrowshape.turn.up.left", "arrow-bend-up-left"}, {"arrowshape.turn.up.right", "arrow-bend-up-right"},
    {"location", "navigation-arrow"}, {"location.fill", "navigation-arrow"}, {"location.circle", "gps-fix"},
    {"location.north", "compass-rose"}, {"map", "map-trifold"}, {"map.fill", "map-trifold"},
    {"mappin", "map-pin-simple"}, {"mappin.circle", "map-pin"}, {"mappin.and.ellipse", "map-pin-area"},
    {"safari", "compass"}, {"safari.fill", "compass"}, {"globe", "globe"},
    {"globe.americas", "globe-hemisphere-west"}, {"house", "house"}, {"house.fill", "house"},
    {"house.circle", "house-simple"}, {"building", "building"}, {"building.2", "buildings"},
    {"building.2.fill", "buildings"}, {"building.columns", "bank"}, {"sun.max", "sun"},
    {"sun.max.fill", "sun"}, {"sun.min", "sun-dim"}, {"sunrise", "sun-horizon"}, {"sunset", "sun-horizon"},
    {"moon", "moon"}, {"moon.fill", "moon"}, {"moon.stars", "moon-stars"}, {"moon.stars.fill", "moon-stars"},
    {"cloud.sun", "cloud-sun"}, {"cloud.moon", "cloud-moon"}, {"cloud.rain.fill", "cloud-rain"},
    {"cloud.snow", "cloud-snow"}, {"cloud.fog", "cloud-fog"}, {"wind", "wind"}, {"snowflake", "snowflake"},
    {"drop", "drop"}, {"drop.fill", "drop"}, {"flame", "flame"}, {"flame.fill", "fire"}, {"leaf", "leaf"},
    {"leaf.fill", "leaf"}, {"tortoise", nullptr}, {"hare", "rabbit"}, {"ant", "bug"},
    {"ladybug", "bug-beetle"}, {"pawprint", "paw-print"}, {"pawprint.fill", "paw-print"}, {"fish", "fish"},
    {"bird", "bird"}, {"atom", "atom"}, {"brain", "brain"}, {"brain.head.profile", "head-circuit"},
    {"cross", "cross"}, {"cross.fill", "cross"}, {"cross.case", "first-aid-kit"}, {"bandage", "bandaids"},
    {"pills", "pill"}, {"pills.fill", "pill"}, {"stethoscope", "stethoscope"},
    {"figure.walk", "person-simple-walk"}, {"figure.run", "person-simple-run"}, {"figure.stand", "person"},
    {"figure.wave", "hand-waving"}, {"person", "user"}, {"person.fill", "user"},
    {"person.circle", "user-circle"}, {"person.circle.fill", "user-circle"}, {"person.2", "users"},
    {"person.2.fill", "users"}, {"person.3", "users-three"}, {"person.crop.circle", "user-circle"},
    {"person.crop.circle.fill", "user-circle"}, {"person.badge.plus", "user-plus"},
    {"person.badge.minus", "user-minus"}, {"cart", "shopping-cart"}, {"cart.fill", "shopping-cart"},
    {"cart.circle", "shopping-cart-simple"}, {"bag", "bag"}, {"bag.fill", "bag"},
    {"creditcard", "credit-card"}, {"creditcard.fill", "credit-card"}, {"giftcard", "ticket"},
    {"gift", "gift"}, {"gift.fill", "gift"}, {"dollarsign.circle", "currency-circle-dollar"},
    {"dollarsign.circle.fill", "currency-circle-dollar"}, {"dollarsign.square", "currency-dollar-simple"},
    {"banknote", "money"}, {"wallet.pass", "wallet"}, {"bitcoinsign.circle", "currency-btc"},
    {"chart.bar", "chart-bar"}, {"chart.bar.fill", "chart-bar"}, {"chart.pie", "chart-pie"},
    {"chart.pie.fill", "chart-pie"}, {"chart.line.uptrend.xyaxis", "chart-line-up"},
    {"briefcase", "briefcase"}, {"briefcase.fill", "briefcase"}, {"shippingbox", "package"},
    {"shippingbox.fill", "package"}, {"cube", "cube"}, {"cube.fill", "cube"}, {"lightbulb", "lightbulb"},
    {"lightbulb.fill", "lightbulb"}, {"lamp.desk", "lamp"}, {"fanblades", "fan"},
    {"thermometer", "thermometer"}, {"thermometer.sun", "thermometer-hot"},
    {"thermometer.snowflake", "thermometer-cold"}, {"humidity", "drop-half"}, {"bed.double", "bed"},
    {"sofa", "couch"}, {"chair", "chair"}, {"washer", "washing-machine"}, {"refrigerator", nullptr},
    {"shower", "shower"}, {"bathtub", "bathtub"}, {"sink", "hand-soap"}, {"car", "car"}, {"car.fill", "car"},
    {"car.circle", "car-simple"}, {"bus", "bus"}, {"bus.fill", "bus"}, {"tram", "tram"}, {"tram.fill", "tram"},
    {"airplane", "airplane"}, {"airplane.circle", "airplane-tilt"}, {"ferry", "boat"},
    {"sailboat", "sailboat"}, {"bicycle", "bicycle"}, {"scooter", "scooter"}, {"fuelpump", "gas-pump"},
    {"fuelpump.fill", "gas-pump"}, {"parkingsign", "letter-circle-p"},
    {"figure.walk.circle", "person-simple-walk"},
};
// clang-format on

constexpr int kCount = int(sizeof(kEntries) / sizeof(kEntries[0]));
// Adding or removing a row stops the build until this number is changed too, which is the moment
// to update the count given in the header. The check counts rows, not distinct names, so a name
// entered twice passes it. The hash would then keep the later glyph, while the ordered list would
// show the name twice.
static_assert(kCount == 466);

// Name to glyph, holding only rows that have a glyph. "tortoise" and "refrigerator" have none and
// are therefore missing here, although all() still lists them. That is how glyphName can tell "no
// glyph" by a failed lookup alone, without storing empty values.
const QHash<QString, QString>& glyphs()
{
    // The lambda is called on the spot so that the finished hash can be const. Initialisation of a
    // local static runs once even when several threads arrive together, and after that the hash is
    // only read, so lookups from the thread pool and the main thread need no lock.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> made;
        // Room for every row, slightly more than needed because rows without a glyph are skipped.
        // It avoids rehashing while the table fills.
        made.reserve(kCount);
        for (const Entry& entry : kEntries)
            if (entry.glyph)
                made.insert(QString::fromLatin1(entry.name), QString::fromLatin1(entry.glyph));
        return made;
    }();
    return table;
}

// Does the work behind available(), which calls it once and keeps the result. It uses all() and
// glyphName(), defined further down but already declared in the header. Going through all() rather
// than the hash is what preserves catalogue order, since a QHash iterates in no useful order.
QStringList buildAvailable()
{
    // Used here only for its keys, the glyph names the font knows. The int values play no part in
    // deciding whether a symbol is available.
    const QHash<QString, int>& font = PhosphorFont::mapping();
    QStringList names;
    names.reserve(kCount);
    for (const QString& name : all()) {
        // A name can fail in two ways: the catalogue gives it no glyph, as with "hare" if its row
        // held nullptr, or it gives one that the font's table lacks.
        const auto glyph = glyphName(name);
        // The order of the two tests matters, because the optional may be dereferenced only once
        // it is known to hold a value.
        if (glyph && font.contains(*glyph))
            names.append(name);
    }
    return names;
}

}  // namespace

// Includes the names without a glyph, so the list can be longer than available(). Callers get a
// reference to the one shared list and should copy it if they need to change it.
const QStringList& all()
{
    // Built straight from the table and independent of the glyph hash, so the two can be
    // initialised in either order. The append order is the table's row order, and that is the
    // order users see in the picker, so moving a row moves the symbol.
    static const QStringList names = [] {
        QStringList made;
        made.reserve(kCount);
        for (const Entry& entry : kEntries)
            made.append(QString::fromLatin1(entry.name));
        return made;
    }();
    return names;
}

// An exact, case-sensitive lookup: "gear" gives "gear", while "Gear" gives nothing. An unknown
// name and a catalogue name without a glyph both come back as nullopt, so a caller that must tell
// them apart has to look in all() as well.
std::optional<QString> glyphName(const QString& symbolName)
{
    // The iterator is compared with the end taken from a second call to glyphs(). That is valid
    // because both calls return a reference to the same static hash; if glyphs() returned by
    // value, the iterators would belong to different containers.
    const auto it = glyphs().constFind(symbolName);
    if (it == glyphs().constEnd())
        return std::nullopt;
    // Dereferencing a QHash iterator gives the value, here the glyph name, not the key. The string
    // is copied into the optional, which is cheap because QString shares its data.
    return *it;
}

const QStringList& available()
{
    // The first caller pays for the whole walk, and the later ones just get the reference. Nothing
    // reached while building may call available() again, since re-entering the initialisation of a
    // local static is undefined behaviour. The result is also fixed from then on: a later change
    // to the font's mapping would not show up here.
    static const QStringList names = buildAvailable();
    return names;
}

// Kept apart from filter so that other code can normalise a search the same way. Only the ends are
// trimmed, so a space inside stays and has to match literally: "arrow up" finds nothing in the
// catalogue, whereas "arrow.up" does.
QString searchQuery(const QString& search)
{
    return platform::trimSpacesAndTabs(search).toLower();
}

// Matches a substring anywhere in the symbol name and never looks at the glyph. With the whole
// catalogue, " Moon " becomes "moon" and gives moon, moon.fill, moon.stars, moon.stars.fill and
// cloud.moon, in that order. "powersleep" is not among them, even though it is drawn with the moon
// glyph.
QStringList filter(const QStringList& names, const QString& search)
{
    // Normalised once before the loop. The comparison below is case-sensitive, so a list whose
    // names contain capitals would miss matches on those letters.
    const QString query = searchQuery(search);
    // Returning the list itself shares its data instead of building an equal one name by name,
    // which suits the common case of an open picker with nothing typed yet.
    if (query.isEmpty())
        return names;
    QStringList matches;
    for (const QString& name : names)
        if (name.contains(query))
            matches.append(name);
    return matches;
}

// Offers the symbol table only the names it cannot resolve yet, so a glyph it already has for a
// name wins over the catalogue's. Names without a catalogue glyph are not in the hash and so are
// never offered.
void installSymbols()
{
    // A plain flag without a lock, which is why calls must stay on one thread. It makes repeated
    // calls cheap, so the picker can call this each time it opens without knowing whether launch
    // already did.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The additions are gathered first and passed on in a single call, so the symbol table is not
    // changed while it is still being asked which names it knows.
    QHash<QString, QString> entries;
    for (auto it = glyphs().begin(); it != glyphs().end(); ++it)
        if (!SystemSymbols::glyphName(it.key()))
            entries.insert(it.key(), it.value());
    SystemSymbols::extend(entries);
}

}  // namespace SymbolCatalog
