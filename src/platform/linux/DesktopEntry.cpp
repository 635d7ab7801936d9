/*
 * Turns desktop entry files into launchable command lines and caches the parsed result per path.
 * DesktopEntryCache::entry() compares a file's stamp with the cached one and on a mismatch goes
 * through read() and parse(), which unescapes the string values. commandLine() later splits the
 * stored Exec value into words and expands its field codes. Exec is thus decoded in two stages,
 * and the order matters: the file's general escapes go first, then Exec's own quoting.
 */
#include "platform/DesktopEntry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

// Decodes one level of escapes. A backslash at the very end has nothing to escape and is kept as
// it is.
QString unescapeValue(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default:
            // Unknown escapes (Exec's own quoting rules among them) are kept for the caller.
            out.append(QLatin1Char('\\'));
            out.append(next);
        }
    }
    return out;
}

// Splits an Exec value into words; nothing when a quote is left open.
std::optional<QStringList> splitWords(const QString& text)
{
    QStringList words;
    QString word;
    // Tells an empty quoted word from no word at all: a "" b gives three words, the middle one
    // empty, while repeated spaces add none.
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            bool closed = false;
            // Inside double quotes a backslash escapes only the four listed characters; before any
            // other it stays in the word. The closing quote does not end the word, so foo"bar baz"
            // gives the single word foobar baz.
            for (++i; i < text.size(); ++i) {
                const QChar q = text.at(i);
                if (q == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (q == QLatin1Char('\\') && i + 1 < text.size()
                    && QStringView(u"\"`$\\").contains(text.at(i + 1)))
                    word.append(text.at(++i));
                else
                    word.append(q);
            }
            if (!closed)
                return std::nullopt;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            // Single quotes take everything literally, backslashes included. For 'a b' starting at
            // 0 the end is 4, so three characters are copied; i then rests on the closing quote
            // and the loop steps past it.
            word.append(text.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word.append(text.at(++i));
        } else {
            word.append(c);
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

}  // namespace

// Splits before expanding, so a name such as Text Editor put in for %c stays one argument. Gives
// nothing for an open quote, an unknown or unfinished field code, or an empty program name.
std::optional<QStringList> DesktopEntry::commandLine(const QString& entryPath) const
{
    const std::optional<QStringList> words = splitWords(exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    QStringList arguments;
    for (const QString& word : *words) {
        // The only code that can become two arguments, so it is handled as a whole word. Inside a
        // longer word it reaches the default case and rejects the entry.
        if (word == QLatin1String("%i")) {
            if (!icon.isEmpty())
                arguments << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        // Separates a word emptied by its codes from one that was written empty: %f alone is
        // dropped, "" stays as an empty argument, and --file=%f becomes --file=.
        bool onlyCodes = !word.isEmpty();
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != QLatin1Char('%')) {
                expanded.append(word.at(i));
                onlyCodes = false;
                continue;
            }
            if (++i >= word.size())
                return std::nullopt;
            switch (word.at(i).unicode()) {
            case '%':
                expanded.append(QLatin1Char('%'));
                onlyCodes = false;
                break;
            case 'c': expanded.append(name); break;
            case 'k': expanded.append(entryPath); break;
            // No files are handed over; the deprecated codes are dropped.
            case 'f': case 'F': case 'u': case 'U':
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm':
                break;
            default:
                return std::nullopt;
            }
        }
        if (expanded.isEmpty() && onlyCodes)
            continue;
        arguments.append(expanded);
    }
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    return arguments;
}

// Only the main group is read, so keys of action groups cannot overwrite the entry's own. Keys
// must match exactly, which skips translated ones such as Name[de], and a repeated key takes its
// last value. Text without the main group gives nothing; a group without keys gives an entry with
// its defaults.
std::optional<DesktopEntry> DesktopEntry::parse(const QString& text)
{
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Trimmed before unescaping, so a space written as \s at either end survives.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = unescapeValue(value);
        else if (key == QLatin1String("Exec"))
            entry.exec = unescapeValue(value);
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = unescapeValue(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescapeValue(value);
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = unescapeValue(value);
        else if (key == QLatin1String("Path"))
            entry.path = unescapeValue(value);
        else if (key == QLatin1String("Type"))
            entry.type = unescapeValue(value);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Desktop entries are small; refuse anything that plainly is not one.
    if (file.size() > 1024 * 1024)
        return std::nullopt;
    return parse(QString::fromUtf8(file.readAll()));
}

// A missing file gives the default stamp, which entry() recognises by its negative size.
FileStamp FileStamp::of(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

std::optional<DesktopEntry> DesktopEntryCache::entry(const QString& path, FileStamp* stamp)
{
    // Taken before the read: if the file changes in between, the cached stamp is already out of
    // date and the next call reads again.
    const FileStamp now = FileStamp::of(path);
    if (stamp)
        *stamp = now;
    {
        QMutexLocker lock(&mutex_);
        if (auto it = cached_.constFind(path); it != cached_.constEnd() && it->stamp == now)
            return it->entry;
    }
    // Read outside the lock; two threads that both miss read once each.
    std::optional<DesktopEntry> entry = now.size < 0 ? std::nullopt : DesktopEntry::read(path);
    QMutexLocker lock(&mutex_);
    if (now.size >= 0)
        ++reads_;
    // Failures are cached too, so a missing or unparsable file is not tried again until its stamp
    // changes.
    cached_.insert(path, {now, entry});
    return entry;
}

int DesktopEntryCache::reads() const
{
    QMutexLocker lock(&mutex_);
    return reads_;
}

}  // namespace platform
