/*
 * Turns a symbol name into something to draw: a glyph of the icon font found through a name table,
 * or a stroked path for four line symbols. glyph() looks the name up, asks PhosphorFont for the
 * text and uses the fallback when either step yields nothing. The table is one shared hash that
 * extend() changes in place, so later lookups and names() see the additions. stroke() and
 * isMirrored() compare names themselves and do not consult the table.
 */
#include "deck/SystemSymbols.h"

#include "deck/PhosphorFont.h"
#include "platform/Log.h"

#include <QSet>

namespace SystemSymbols {
namespace {

// Built on first use, so it does not depend on the order in which globals are initialised, and
// returned by reference so that extend() can write to it. Several symbols may share one glyph, as
// "mic.slash" and "mic.slash.fill" do, but each symbol name can have just one entry: a repeated
// key would replace the earlier one.
QHash<QString, QString>& table()
{
    static QHash<QString, QString> t{
        // Faces, controls and the automatic symbol of every action.
        {"plus", "plus"},
        {"square.dashed", "selection"},
        {"globe", "globe"},
        {"music.note.list", "playlist"},
        {"opticaldisc", "vinyl-record"},
        {"play.circle", "play-circle"},
        {"play.fill", "play"},
        {"pause.fill", "pause"},
        {"folder", "folder"},
        {"speaker.wave.3.fill", "speaker-high"},
        {"speaker.wave.1.fill", "speaker-low"},
        {"speaker.slash.fill", "speaker-slash"},
        {"circle.lefthalf.filled", "circle-half"},
        {"lock.fill", "lock"},
        {"moon.fill", "moon"},
        {"rectangle.lefthalf.filled", "square-half"},
        {"rectangle.righthalf.filled", "square-half"},
        {"rectangle.fill", "rectangle"},
        {"rectangle.center.inset.filled", "frame-corners"},
        {"wand.and.stars", "magic-wand"},
        {"terminal", "terminal-window"},
        {"square.stack.3d.down.right", "stack"},
        {"hifispeaker", "speaker-hifi"},
        {"airplayaudio", "screencast"},
        {"doc.on.clipboard", "clipboard-text"},
        {"xmark", "x"},
        {"minus", "minus"},
        {"xmark.circle.fill", "x-circle"},
        {"magnifyingglass", "magnifying-glass"},
        {"chevron.left", "caret-left"},
        {"chevron.right", "caret-right"},
        {"chevron.up", "caret-up"},
        {"chevron.down", "caret-down"},
        {"questionmark", "question"},
        // The band's cells.
        {"arrow.down", "arrow-down"},
        {"arrow.up", "arrow-up"},
        {"arrow.up.arrow.down", "arrows-down-up"},
        {"battery.100", "battery-full"},
        {"bolt.fill", "lightning"},
        {"powerplug.fill", "plug"},
        {"bubble.left.and.bubble.right", "chats"},
        {"message.fill", "chat-circle"},
        {"calendar.badge.clock", "calendar-dot"},
        {"chart.bar.fill", "chart-bar"},
        {"checkmark.circle.fill", "check-circle"},
        {"circle.dashed", "circle-dashed"},
        {"clock.arrow.circlepath", "clock-counter-clockwise"},
        {"cloud", "cloud"},
        {"cloud.sun", "cloud-sun"},
        {"cup.and.saucer", "coffee"},
        {"cup.and.saucer.fill", "coffee"},
        {"list.bullet.rectangle", "list-bullets"},
        {"mic.fill", "microphone"},
        {"mic.slash", "microphone-slash"},
        {"mic.slash.fill", "microphone-slash"},
        {"minus.circle", "minus-circle"},
        {"plus.circle.fill", "plus-circle"},
        {"rectangle.3.group", "squares-four"},
        {"rectangle.inset.filled", "rectangle"},
        {"rectangle.stack", "stack-simple"},
        {"sidebar.left", "sidebar"},
        {"speaker.minus", "speaker-low"},
        {"speaker.minus.fill", "speaker-low"},
        {"speaker.plus", "speaker-high"},
        {"speaker.plus.fill", "speaker-high"},
        {"square.grid.3x3", "dots-nine"},
        {"square.grid.3x3.fill", "dots-nine"},
        {"trash", "trash"},
        {"trash.fill", "trash"},
        {"video.fill", "video-camera"},
        {"wifi", "wifi-high"},
        {"wifi.circle", "wifi-high"},
        {"wifi.slash", "wifi-slash"},
        {"cpu", "cpu"},
        {"memorychip", "memory"},
        {"network", "network"},
        {"internaldrive", "hard-drive"},
        {"clock", "clock"},
        {"timer", "timer"},
        {"hourglass", "hourglass"},
        {"sun.max.fill", "sun"},
        {"calendar", "calendar"},
        {"music.note", "music-note"},
        {"moon.zzz.fill", "moon-stars"},
    };
    return t;
}

}  // namespace

std::optional<QString> glyphName(const QString& symbolName)
{
    const auto it = table().constFind(symbolName);
    // A missing name is reported as absent rather than as an empty string, so glyph() can tell it
    // from a real entry.
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QString fallbackGlyph()
{
    const QString question = PhosphorFont::glyph(QStringLiteral("question"));
    return question == QLatin1String("?") ? QStringLiteral("?") : question;
}

QString glyph(const QString& symbolName)
{
    if (const auto name = glyphName(symbolName)) {
        const QString text = PhosphorFont::glyph(*name);
        // A "?" from the font counts as having no such glyph. An entry that names an unknown glyph
        // therefore ends in the fallback too, just like a name without an entry.
        if (text != QLatin1String("?"))
            return text;
    }
    // Keeps repeated requests for one name, such as on each repaint, from filling the log. Both
    // kinds of miss share the set.
    static QSet<QString> logged;
    if (!logged.contains(symbolName)) {
        logged.insert(symbolName);
        logLine(QStringLiteral("no icon-font glyph for the symbol \"%1\"").arg(symbolName));
    }
    return fallbackGlyph();
}

std::optional<Stroke> stroke(const QString& symbolName)
{
    // Coordinates are centred on the origin with y downwards, as in QPainter: the trash lid at
    // -0.25 lies above the base at 0.38.
    QPainterPath path;
    if (symbolName == QLatin1String("plus")) {
        path.moveTo(-0.4, 0);
        path.lineTo(0.4, 0);
        path.moveTo(0, -0.4);
        path.lineTo(0, 0.4);
    } else if (symbolName == QLatin1String("xmark")) {
        // Each diagonal is about 0.91 long (0.64 times the square root of 2), against 0.8 for a
        // bar of the plus.
        path.moveTo(-0.32, -0.32);
        path.lineTo(0.32, 0.32);
        path.moveTo(0.32, -0.32);
        path.lineTo(-0.32, 0.32);
    } else if (symbolName == QLatin1String("minus")) {
        path.moveTo(-0.4, 0);
        path.lineTo(0.4, 0);
    } else if (symbolName == QLatin1String("trash")) {
        // The font has only the filled can ("trash.fill"); the empty one is its outline.
        path.moveTo(-0.36, -0.25);
        path.lineTo(0.36, -0.25);
        // The handle is left open at the bottom, where the lid's line closes it.
        path.moveTo(-0.12, -0.25);
        path.lineTo(-0.12, -0.37);
        path.lineTo(0.12, -0.37);
        path.lineTo(0.12, -0.25);
        // The can narrows from 0.54 at the lid to 0.46 at the base. Its top is left open for the
        // same reason as the handle.
        path.moveTo(-0.27, -0.25);
        path.lineTo(-0.23, 0.38);
        path.lineTo(0.23, 0.38);
        path.lineTo(0.27, -0.25);
        // The two ribs lean inwards like the sides, from 0.08 to 0.07 off the centre.
        path.moveTo(-0.08, -0.1);
        path.lineTo(-0.07, 0.23);
        path.moveTo(0.08, -0.1);
        path.lineTo(0.07, 0.23);
    } else {
        // Names without a stroke form are drawn from their glyph() text.
        return std::nullopt;
    }
    return Stroke{path, 0.09};
}

bool isMirrored(const QString& symbolName)
{
    // Both half-filled rectangles map to "square-half", so the right one has to be flipped to
    // differ from the left. A name added through extend() is not mirrored unless it is listed
    // here.
    return symbolName == QLatin1String("rectangle.righthalf.filled");
}

QStringList names()
{
    QStringList all = table().keys();
    // QHash returns its keys in no dependable order; sorting gives callers a stable list.
    all.sort();
    return all;
}

void extend(const QHash<QString, QString>& entries)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        table().insert(it.key(), it.value());
}

}  // namespace SystemSymbols
