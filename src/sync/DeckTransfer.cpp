/*
 * Turns a deck into one JSON file and back, and moves an imported deck into the store. Export goes
 * from snapshot through encode to a size check and an atomic write. Import goes through read and
 * decode, which refuse the whole file at the first malformed part and touch neither the store nor
 * the icons folder. Apply then vets the icons, stores them, points the tiles at the stored names
 * and replaces the pages. A bad icon costs its tile the custom picture, not the user the import.
 */
#include "sync/DeckTransfer.h"

#include "deck/IconResolver.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/DeckBounds.h"
#include "model/TileJson.h"
#include "model/TileStore.h"
#include "model/TileWalk.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstring>
#include <memory>

namespace DeckTransfer {
namespace {

// Lower case only, and the lookup is case-sensitive: "a.PNG" is not a plain name and its icon is
// stored under a hash name.
const QSet<QString>& imageExtensions()
{
    static const QSet<QString> set = {
        QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("webp"), QStringLiteral("icns"),
    };
    return set;
}

// The picture types an icon may be, told by their first bytes: the decoder to use and the
// extension a file of that type gets.
struct ImageType {
    // The format name handed to QImageReader, which can differ from the extension: "heif" against
    // "heic".
    QByteArray decoder;
    QString extension;
};

// Anything not recognised here gives nullopt, and vet refuses it without starting a decoder.
std::optional<ImageType> sniffImageType(const QByteArray& bytes)
{
    // An offset past the end yields fewer bytes, so short input simply fails to match. The length
    // comes from strlen, so a signature with a zero byte cannot go through here.
    const auto at = [&](qsizetype offset, const char* magic) {
        return bytes.mid(offset, qsizetype(std::strlen(magic))) == QByteArray(magic);
    };
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return ImageType{"png", QStringLiteral("png")};
    if (bytes.startsWith(QByteArray("\xff\xd8\xff", 3)))
        return ImageType{"jpeg", QStringLiteral("jpeg")};
    if (at(0, "GIF87a") || at(0, "GIF89a"))
        return ImageType{"gif", QStringLiteral("gif")};
    // Both byte orders of TIFF contain a zero byte, hence the explicit lengths.
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return ImageType{"tiff", QStringLiteral("tiff")};
    if (at(0, "BM"))
        return ImageType{"bmp", QStringLiteral("bmp")};
    // RIFF is a container that sound files use too, so the form name at byte 8 decides.
    if (at(0, "RIFF") && at(8, "WEBP"))
        return ImageType{"webp", QStringLiteral("webp")};
    if (at(0, "icns"))
        return ImageType{"icns", QStringLiteral("icns")};
    // The box type stands at byte 4 and the major brand at byte 8. Only the major brand is
    // compared, so a file whose major brand is "avif" is refused.
    if (at(4, "ftyp")) {
        for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
            if (at(8, brand))
                return ImageType{"heif", QStringLiteral("heic")};
        }
    }
    return std::nullopt;
}

// The same three grids as DeckCommands::gridPresets; applyStored ignores any other grid in a file.
bool isSupportedGrid(int columns, int rows)
{
    return (columns == 3 && rows == 3) || (columns == 4 && rows == 3) || (columns == 3 && rows == 4);
}

// Base64 length of the largest icon we take: icons longer than this are not decoded at all.
constexpr qsizetype maxIconBase64 = ((maxIconBytes + 2) / 3) * 4;

// The internet date-time form: whole seconds, "Z" or an offset.
std::optional<QDateTime> parseDate(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // Qt's own ISO parsing takes more forms than this, so the shape is checked first. A time such
    // as 10:20:30.5Z, or one without a zone, is refused.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks digits and not the calendar: month 13 passes it and is caught here.
    if (!date.isValid())
        return std::nullopt;
    // An offset is folded in: 10:00:00+02:00 becomes 08:00:00Z.
    return date.toUTC();
}

// Writes what parseDate reads back: UTC makes the text end in "Z", and the fraction of a second is
// dropped.
QString dateText(const QDateTime& date)
{
    QDateTime utc = date.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // JSON numbers arrive as doubles. The range stays below 2^53, where a double still holds whole
    // numbers exactly, so 3.0 is taken while 3.5 and 1e16 are refused.
    if (d != std::floor(d) || d < -9.0e15 || d > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

std::optional<int> smallInteger(const QJsonValue& value)
{
    const auto n = integer(value);
    // 3000000000 is a valid integer above but does not fit an int, and is refused rather than
    // wrapped.
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return std::nullopt;
    return int(*n);
}

// Standard base64: the 64 letters, padded to a multiple of four, no white space.
bool isStrictBase64(const QString& text)
{
    // The empty text passes, as its length is a multiple of four.
    if (text.size() % 4 != 0)
        return false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (letter)
            continue;
        // "=" may stand in the last two places, and in the last but one only when the last is "="
        // too: "QQ==" and "QUI=" pass, "QQ=A" and "Q=Q=" do not.
        if (c == '=' && i >= n - 2 && (i == n - 1 || text.at(n - 1) == u'='))
            continue;
        return false;
    }
    return true;
}

// Stores the reason if the caller wants it and returns the empty result, so each refusal in decode
// is a single return.
std::optional<DeckFile> fail(TransferError* error, TransferError reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

}  // namespace

QString description(TransferError error)
{
    switch (error) {
    case TransferError::unreadable:
        return QStringLiteral("That file isn't a Pallavoro deck, or it's damaged.");
    case TransferError::newerFormat:
        return QStringLiteral("That deck was made by a newer version of Pallavoro. Update Pallavoro, then import it again.");
    case TransferError::empty:
        return QStringLiteral("That deck doesn't have any tiles in it.");
    }
    return QString();
}

// Optional members are left out when unset rather than written as null; decode reads both as
// absent.
QByteArray encode(const DeckFile& file)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), file.format);
    root.insert(QStringLiteral("app"), file.app);
    if (file.appVersion)
        root.insert(QStringLiteral("appVersion"), *file.appVersion);
    root.insert(QStringLiteral("exportedAt"), dateText(file.exportedAt));
    root.insert(QStringLiteral("gridColumns"), file.gridColumns);
    root.insert(QStringLiteral("gridRows"), file.gridRows);
    QJsonArray pages;
    for (const Page& page : file.pages)
        pages.append(TileJson::encodePage(page));
    root.insert(QStringLiteral("pages"), pages);
    if (file.pageNames) {
        QJsonArray names;
        // An unnamed page is written as null to hold its place, so the names after it keep
        // matching their pages.
        for (const auto& name : *file.pageNames)
            names.append(name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null));
        root.insert(QStringLiteral("pageNames"), names);
    }
    QJsonObject icons;
    for (auto it = file.icons.cbegin(); it != file.icons.cend(); ++it)
        icons.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    root.insert(QStringLiteral("icons"), icons);
    // JSON has no 64-bit integer, so the value goes through a double; decode accepts whole numbers
    // up to 9.0e15 either way from zero.
    if (file.revision)
        root.insert(QStringLiteral("revision"), double(*file.revision));
    if (file.sourceDevice)
        root.insert(QStringLiteral("sourceDevice"), *file.sourceDevice);
    if (file.sourceName)
        root.insert(QStringLiteral("sourceName"), *file.sourceName);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The checks run from cheap to costly: size, a scan of the raw text, parsing, then the members.
// `error` may be null and is written only on refusal.
std::optional<DeckFile> decode(const QByteArray& bytes, TransferError* error)
{
    using E = TransferError;
    if (bytes.size() > maxFileBytes)
        return fail(error, E::unreadable);
    // The icons' text is the part of a file that is not the deck's layout; measured on the
    // text itself, before parsing, without copying it.
    const DeckBounds::TextShape shape = DeckBounds::scanText(bytes, QLatin1StringView("icons"));
    if (!shape.ok)
        return fail(error, E::unreadable);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(error, E::unreadable);
    const QJsonObject root = document.object();

    // The format is judged before the other members, since a newer format may shape them
    // differently and should be reported as newer, not as damaged.
    const auto format = smallInteger(root.value(QStringLiteral("format")));
    if (!format)
        return fail(error, E::unreadable);
    if (*format > 2)
        return fail(error, E::newerFormat);

    // A file of 10,000 bytes with 9,000 counted for the icons has a layout of 1,000. This comes
    // after the format check, so a newer file with a large layout is still reported as newer.
    if (bytes.size() - shape.memberBytes > maxLayoutBytes)
        return fail(error, E::unreadable);

    DeckFile file;
    file.format = *format;
    const QJsonValue app = root.value(QStringLiteral("app"));
    if (!app.isString())
        return fail(error, E::unreadable);
    file.app = app.toString();
    // An optional member has three outcomes: a string is taken, a missing or null one stays unset,
    // and any other type refuses the file.
    const QJsonValue version = root.value(QStringLiteral("appVersion"));
    if (version.isString())
        file.appVersion = version.toString();
    else if (!version.isUndefined() && !version.isNull())
        return fail(error, E::unreadable);
    const auto exportedAt = parseDate(root.value(QStringLiteral("exportedAt")));
    // Here the grid only has to be two ints; whether it is one the deck supports is decided in
    // applyStored.
    const auto columns = smallInteger(root.value(QStringLiteral("gridColumns")));
    const auto rows = smallInteger(root.value(QStringLiteral("gridRows")));
    if (!exportedAt || !columns || !rows)
        return fail(error, E::unreadable);
    file.exportedAt = *exportedAt;
    file.gridColumns = *columns;
    file.gridRows = *rows;

    const QJsonValue pagesValue = root.value(QStringLiteral("pages"));
    if (!pagesValue.isArray())
        return fail(error, E::unreadable);
    // All pages are counted before the first is decoded, so a deck over the bounds is refused
    // without building its tiles. toArray gives an empty array for a page that is not one, which
    // leaves that page for decodePage to judge.
    DeckBounds::Counter counter;
    for (const QJsonValue& pageValue : pagesValue.toArray()) {
        if (!counter.addPage(pageValue.toArray()))
            return fail(error, E::unreadable);
    }
    for (const QJsonValue& pageValue : pagesValue.toArray()) {
        auto page = TileJson::decodePage(pageValue);
        if (!page)
            return fail(error, E::unreadable);
        file.pages.append(std::move(*page));
    }

    // The number of names is not compared with the number of pages here.
    const QJsonValue namesValue = root.value(QStringLiteral("pageNames"));
    if (namesValue.isArray()) {
        PageNames names;
        for (const QJsonValue& name : namesValue.toArray()) {
            if (name.isString())
                names.append(name.toString());
            else if (name.isNull())
                names.append(std::nullopt);
            else
                return fail(error, E::unreadable);
        }
        file.pageNames = names;
    } else if (!namesValue.isUndefined() && !namesValue.isNull()) {
        return fail(error, E::unreadable);
    }

    const QJsonValue iconsValue = root.value(QStringLiteral("icons"));
    if (!iconsValue.isObject())
        return fail(error, E::unreadable);
    const QJsonObject icons = iconsValue.toObject();
    // Needs the decoded pages, so the icons have to be handled after them.
    const QSet<QString> used = customIconNames(file.pages);
    for (auto it = icons.constBegin(); it != icons.constEnd(); ++it) {
        // The form is checked for unused icons too: one malformed entry refuses the whole file,
        // while a well-formed one that no tile shows is skipped.
        if (!it.value().isString())
            return fail(error, E::unreadable);
        const QString text = it.value().toString();
        if (!isStrictBase64(text))
            return fail(error, E::unreadable);
        // Only icons a tile shows are decoded, and none past the size vetting would refuse.
        if (!used.contains(it.key()) || text.size() > maxIconBase64)
            continue;
        file.icons.insert(it.key(), QByteArray::fromBase64(text.toLatin1()));
    }

    const QJsonValue revision = root.value(QStringLiteral("revision"));
    if (!revision.isUndefined() && !revision.isNull()) {
        const auto n = integer(revision);
        if (!n)
            return fail(error, E::unreadable);
        file.revision = *n;
    }
    // The pointers lead into `file`, so the loop fills both optional members under one rule.
    for (const auto& [key, field] : {std::pair{QStringLiteral("sourceDevice"), &file.sourceDevice},
                                     std::pair{QStringLiteral("sourceName"), &file.sourceName}}) {
        const QJsonValue value = root.value(key);
        if (value.isString())
            *field = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            return fail(error, E::unreadable);
    }
    return file;
}

// Applies decode's size limits before a deck is written, so that an export does not produce a file
// the import would refuse for its size. An empty result means it fits.
QString sizeProblem(const DeckFile& file, const QByteArray& bytes)
{
    qint64 iconText = 0;
    for (const QByteArray& icon : file.icons)
        iconText += (icon.size() + 2) / 3 * 4;
    if (bytes.size() > maxFileBytes || bytes.size() - iconText > maxLayoutBytes || !DeckBounds::fits(file.pages))
        return QStringLiteral("Your deck is larger than one deck file can hold.");
    return QString();
}

// A set, so an icon shared by several tiles is exported, vetted and stored once.
QSet<QString> customIconNames(const Pages& pages)
{
    QSet<QString> names;
    for (const Tile& tile : TileWalk::allTiles(pages)) {
        if (tile.icon.kind == TileIcon::Kind::custom)
            names.insert(tile.icon.fileName);
    }
    return names;
}

// Counts scripts rather than tiles: a sequence with two script steps gives 2. Sequences inside
// sequences are followed, and other kinds, folders included, give 0 here.
int scriptCount(const std::optional<TileAction>& action)
{
    if (!action)
        return 0;
    if (action->kind == TileAction::Kind::runScript)
        return 1;
    if (action->kind != TileAction::Kind::sequence)
        return 0;
    int count = 0;
    for (const TileAction& step : action->steps)
        count += scriptCount(step);
    return count;
}

// Copies the given deck into a DeckFile together with its icon bytes. An icon that is missing,
// unreadable or over the size limit is left out while its tile keeps the name; on import such a
// tile gets the automatic icon.
DeckFile snapshot(const Pages& pages, const PageNames& names, int gridColumns, int gridRows)
{
    DeckFile file;
    const QString iconsDir = TileStore::iconsDir();
    for (const QString& name : customIconNames(pages)) {
        // Only a regular file directly inside the icons folder, never a path out of it.
        if (!IconResolver::isPlainFileName(name))
            continue;
        const QString path = iconsDir + u'/' + name;
        if (QFileInfo(path).isSymLink())
            continue;
        const platform::FileRead icon = platform::readRegularFile(path, maxIconBytes);
        if (icon.ok())
            file.icons.insert(name, icon.bytes);
    }
    // The names are normalised first because the format number is worked out from them as well as
    // from the pages.
    const PageNames normalized = DeckFormat::normalizedNames(names, int(pages.size()));
    file.format = DeckFormat::requiredFormat(pages, normalized);
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        file.appVersion = version;
    file.exportedAt = QDateTime::currentDateTimeUtc();
    file.gridColumns = gridColumns;
    file.gridRows = gridRows;
    file.pages = pages;
    // When no page has a name the list is left out altogether.
    if (std::any_of(normalized.cbegin(), normalized.cend(), [](const auto& n) { return n.has_value(); }))
        file.pageNames = normalized;
    return file;
}

bool exportTo(const QString& path, QString* error)
{
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    const DeckFile file = snapshot(store.pages(), store.pageNames(), settings.gridColumns(), settings.gridRows());
    const QByteArray bytes = encode(file);
    // Measured on the encoded bytes, so encoding has to come first; on refusal nothing is written
    // to the path.
    if (const QString problem = sizeProblem(file, bytes); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    return platform::writeFileAtomically(path, bytes, std::nullopt, error);
}

// Reads and checks a file without changing anything, and returns the deck with the counts the
// confirmation shows.
std::optional<Prepared> read(const QString& path, TransferError* error)
{
    auto refuse = [&](TransferError reason) -> std::optional<Prepared> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // A pipe or device chosen in the panel is refused before anything waits on it.
    const platform::FileRead in = platform::readRegularFile(path, maxFileBytes);
    if (!in.ok())
        return refuse(TransferError::unreadable);
    TransferError reason = TransferError::unreadable;
    auto deck = decode(in.bytes, &reason);
    if (!deck)
        return refuse(reason);
    Prepared prepared;
    for (const Tile& tile : TileWalk::allTiles(deck->pages)) {
        // Tiles without an action are empty places. A deck made of nothing else ends with a count
        // of 0 and is refused as empty below, however many pages it has.
        if (!tile.action)
            continue;
        ++prepared.tileCount;
        prepared.scriptTileCount += scriptCount(tile.action);
    }
    if (prepared.tileCount == 0)
        return refuse(TransferError::empty);
    // Taken before the deck is moved away on the next line.
    prepared.pageCount = int(deck->pages.size());
    prepared.deck = std::move(*deck);
    return prepared;
}

// Decides whether icon bytes may be stored, and in which form. A first pass reads the frames'
// sizes from their headers, and pixels are decoded only once those are within limits. Small
// pictures keep their bytes; larger ones are reduced to a single PNG frame.
std::optional<VettedIcon> vet(const QByteArray& bytes)
{
    if (bytes.size() > maxIconBytes)
        return std::nullopt;
    const auto type = sniffImageType(bytes);
    if (!type)
        return std::nullopt;

    // The decoder is the one for the type the bytes show, and only that one: no other reader
    // (among them one that renders documents naming other files) ever sees the bytes.
    auto pinnedReader = [&](QBuffer& buffer) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader keeps a pointer to the buffer, so callers declare the buffer first and it
        // outlives the reader.
        auto reader = std::make_unique<QImageReader>(&buffer, type->decoder);
        // Naming a format is not enough: with detection left on, Qt may still try another plugin
        // when the named one does not fit.
        reader->setAutoDetectImageFormat(false);
        reader->setDecideFormatFromContent(false);
        // This limit is a static setting of QImageReader and holds for the whole process, not for
        // this reader alone.
        reader->setAllocationLimit(IconNormalizer::kAllocationLimitMB);
        return reader;
    };

    QBuffer buffer;
    const auto reader = pinnedReader(buffer);
    if (!reader->canRead())
        return std::nullopt;
    int frames = reader->imageCount();
    if (frames == 0)
        frames = 1;  // the format does not count its frames: one picture
    // A negative count, Qt's sign of an error, is refused here as well.
    if (frames < 1 || frames > maxFrames)
        return std::nullopt;

    // Every frame's size from its header; the largest frame is the one kept.
    int chosen = 0;
    qint64 chosenPixels = 0;
    int largestSide = 0;
    for (int i = 0; i < frames; ++i) {
        // The reader starts on the first frame, so jumping begins with the second. If a jump
        // fails, the choice is made among the frames seen so far.
        if (i > 0 && !reader->jumpToNextImage())
            break;
        const QSize size = reader->size();
        // A reader that cannot tell the size from the header returns an invalid QSize, which is
        // refused here rather than decoded to find out.
        if (size.width() <= 0 || size.height() <= 0)
            return std::nullopt;
        // Widened before multiplying: 60000 by 60000 is 3.6 billion, more than an int holds.
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > maxFramePixels)
            return std::nullopt;
        // Strictly greater, so the first of equally large frames wins. Frames of 16, 256 and 32
        // pixels square give chosen = 1.
        if (pixels > chosenPixels) {
            chosen = i;
            chosenPixels = pixels;
        }
        // Taken over all the frames seen, because keeping the original bytes keeps all its frames.
        largestSide = std::max({largestSide, size.width(), size.height()});
    }

    // Starts a fresh reader, since the first one has moved past the chosen frame, and steps
    // forward to it again.
    auto readChosen = [&](bool reduce) -> QImage {
        QBuffer again;
        const auto frameReader = pinnedReader(again);
        for (int i = 0; i < chosen; ++i) {
            if (!frameReader->jumpToNextImage())
                return QImage();
        }
        if (reduce) {
            // The orientation stored in the picture is applied now, because the image is written
            // anew as a PNG.
            frameReader->setAutoTransform(true);
            const QSize size = frameReader->size();
            // Scaled down and never up, with the proportions kept: a 4:1 picture ends with its
            // long side at the limit and its short side at a quarter of it.
            if (size.width() > largestReencodedSide || size.height() > largestReencodedSide)
                frameReader->setScaledSize(size.scaled(largestReencodedSide, largestReencodedSide, Qt::KeepAspectRatio));
        }
        return frameReader->read();
    };

    if (largestSide <= largestKeptSide) {
        // Decoded as a test and then thrown away: a good header does not prove the pixels can be
        // read. The bytes returned are the original ones.
        if (readChosen(false).isNull())
            return std::nullopt;
        return VettedIcon{bytes, type->extension};
    }
    const QImage reduced = readChosen(true);
    if (reduced.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(reduced))
        return std::nullopt;
    // The extension follows the new bytes, whatever type the original had.
    return VettedIcon{png, QStringLiteral("png")};
}

// Accepts one base of ASCII letters, digits, "-" and "_", then a known extension. "icon-2.png"
// passes; "a.b.png", ".png" and "../a.png" do not, as the base may hold neither dots nor slashes
// and may not be empty.
bool isPlainFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString base = name.left(dot);
    const QString extension = name.mid(dot + 1);
    if (base.isEmpty() || base.size() > maxPlainBaseLength || !imageExtensions().contains(extension))
        return false;
    auto isAsciiAlnum = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    // The first character must be a letter or digit, so "-a.png" and "_a.png" fail.
    if (!isAsciiAlnum(base.front()))
        return false;
    return std::all_of(base.cbegin(), base.cend(),
                       [&](QChar c) { return isAsciiAlnum(c) || c == u'-' || c == u'_'; });
}

// Tries the name from the file first, then a name made from the content, and returns the one that
// now holds these bytes. A file with other content is not overwritten; the next candidate is tried
// instead.
std::optional<QString> storeIcon(const VettedIcon& icon, const QString& nameInFile)
{
    QStringList candidates;
    if (isPlainFileName(nameInFile))
        candidates.append(nameInFile);
    // Half of the SHA-256 digest, 16 bytes, gives 32 hex digits. Equal bytes and type give the
    // same name, so importing a deck again finds the earlier copy.
    const QByteArray digest = QCryptographicHash::hash(icon.bytes, QCryptographicHash::Sha256).left(16).toHex();
    candidates.append(QString::fromLatin1(digest) + u'.' + icon.extension);

    const QString iconsDir = TileStore::iconsDir();
    QDir().mkpath(iconsDir);
    for (const QString& candidate : candidates) {
        const QString path = iconsDir + u'/' + candidate;
        const QFileInfo info(path);
        // exists() follows links and is false for one that leads nowhere, so links are asked about
        // separately.
        if (!info.exists() && !info.isSymLink()) {
            QString error;
            if (platform::writeFileAtomically(path, icon.bytes, std::nullopt, &error))
                return candidate;
            logLine(QStringLiteral("deck import couldn't write an icon: ") + error);
            continue;
        }
        // Something is there: ours to reuse only when it is a regular file with the same bytes.
        // Reading is all the comparison needs, so a read-only copy is reused too.
        if (info.isSymLink() || !info.isFile() || info.size() != icon.bytes.size())
            continue;
        const platform::FileRead existing = platform::readRegularFile(path, icon.bytes.size());
        if (!existing.ok() || existing.bytes != icon.bytes)
            continue;
        // Only a hint for the icon clean-up: a file whose date cannot be set is still the icon.
        platform::touchFile(path);
        return candidate;
    }
    // No candidate worked; storeIcons then gives the tiles of this icon the automatic one.
    return std::nullopt;
}

// Returns a copy of the pages whose custom icons point at files in the icons folder; `file` itself
// stays unchanged.
Pages storeIcons(const DeckFile& file)
{
    struct Job {
        QString name;
        QByteArray bytes;
        std::optional<VettedIcon> vetted;
    };
    QList<Job> jobs;
    for (const QString& name : customIconNames(file.pages)) {
        const auto bytes = file.icons.constFind(name);
        // A name without bytes in the file gets no job and so no entry in `stored`.
        if (bytes != file.icons.cend())
            jobs.append({name, *bytes, std::nullopt});
    }
    // Decoding dominates: vet side by side, then store one after another.
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), jobs, [](Job& job) { job.vetted = vet(job.bytes); });
    QHash<QString, QString> stored;
    for (const Job& job : jobs) {
        if (!job.vetted)
            continue;
        if (const auto storedName = storeIcon(*job.vetted, job.name))
            stored.insert(job.name, *storedName);
    }
    // A std::function, because the lambda has to call itself by name for the tiles inside folders.
    std::function<void(Tile&)> rewrite = [&](Tile& tile) {
        if (tile.icon.kind == TileIcon::Kind::custom) {
            const auto it = stored.constFind(tile.icon.fileName);
            // An icon that was missing, refused or not written falls back to the automatic one, so
            // no tile keeps a custom name that was not stored.
            tile.icon = it != stored.cend() ? TileIcon::custom(*it) : TileIcon::automatic();
        }
        if (tile.action && tile.action->kind == TileAction::Kind::folder) {
            for (Tile& child : tile.action->tiles)
                rewrite(child);
        }
    };
    Pages pages = file.pages;
    for (Page& page : pages) {
        for (Tile& tile : page)
            rewrite(tile);
    }
    return pages;
}

// Icons are stored before the pages are replaced, so the store does not receive a name whose file
// is still to be written.
bool apply(const DeckFile& file)
{
    return applyStored(file, storeIcons(file));
}

// Takes pages whose icons are already stored and returns whether the grid changed; rebuilding the
// panel is left to the caller.
bool applyStored(const DeckFile& file, const Pages& pages)
{
    DeckSettings& settings = DeckSettings::shared();
    bool gridChanged = false;
    // A grid outside the supported ones, such as 5 by 5, is ignored and the current one stays,
    // while the pages are still replaced.
    if (isSupportedGrid(file.gridColumns, file.gridRows)
        && (file.gridColumns != settings.gridColumns() || file.gridRows != settings.gridRows())) {
        // Set before replace, so the new pages arrive when their own grid is already in force.
        settings.setGrid(file.gridColumns, file.gridRows);
        gridChanged = true;
    }
    // A deck without names passes an empty list, so the old page names are not carried over to the
    // new pages.
    TileStore::shared().replace(pages, file.pageNames.value_or(PageNames()));
    return gridChanged;
}

}  // namespace DeckTransfer
