// Writing and reading the tiles file of a large deck: 100 pages of 12 tiles, every action kind,
// ten folders of six.
#include "Bench.h"

#include "model/DeckFormat.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds one deck in memory, then times two halves of a round trip apart: encoding it and writing
// the bytes to a temporary file, then reading that file back and decoding it. A single running
// counter numbers the tiles, and its remainders pick each tile's action, icon and label, so the
// deck comes out the same on every run. The write half has to go first, because the read half
// opens the file it leaves behind. The decoded pages must equal the built ones before any figures
// are returned.
constexpr int kPages = 100;
constexpr int kSlots = 12;
// Must not exceed kPages: largeDeck() puts a folder on each page whose index is a multiple of
// kPages / kFolders, here 10, so on pages 0, 10 and so on up to 90. A count that does not divide
// kPages gives another number of folders: 30 would make the step 3 and fill 34 pages.
constexpr int kFolders = 10;
constexpr int kFolderSize = 6;
constexpr int kRuns = 15;
constexpr double kTargetMs = 20.0;

// The thirteen kinds a folder may hold, made distinct by `n`.
TileAction actionOfKind(int kind, int n)
{
    const QString s = QString::number(n);
    switch (kind % 13) {
    case 0: return TileAction::launchApp("/usr/share/applications/org.example.App" + s + ".desktop");
    case 1: return TileAction::openFile("/home/user/Documents/report " + s + ".pdf");
    case 2: return TileAction::openURL("https://example.com/page/" + s + "?q=\"x\"");
    case 3: return TileAction::playPlaylist("Playlist " + s);
    case 4: return TileAction::playAlbum("Album " + s, n % 2 ? "Artist " + s : QString());
    case 5: return TileAction::nowPlaying();
    case 6: return TileAction::systemAction(SystemActions::allCases().at(n % 10));
    case 7: return TileAction::runShortcut("Shortcut " + s);
    case 8: return TileAction::runScript("#!/bin/sh\necho \"tile " + s + "\"\nexit 0\n", n % 2 == 0);
    case 9:
        return TileAction::sequence({TileAction::systemAction(SystemAction::muteToggle),
                                     TileAction::openURL("https://example.org/" + s),
                                     TileAction::snippet("step " + s)});
    // Called with kind equal to n, this case first comes up at n = 10, so right(2) always has two
    // digits to take: 10 ends the address in "10" and 101 ends it in "01".
    case 10: return TileAction::connectBluetooth("AA:BB:CC:DD:EE:" + s.right(2), "Headphones " + s);
    case 11: return TileAction::audioOutput("alsa_output.pci-0000_00_1f." + s, "Speakers " + s);
    default: return TileAction::snippet("Snippet line one " + s + "\nline two \u2014 caf\u00e9 \U0001F600");
    }
}

TileIcon iconFor(int n)
{
    switch (n % 4) {
    case 0: return TileIcon::automatic();
    case 1: return TileIcon::symbol("star.fill", "#FFCC00");
    case 2: return TileIcon::custom("icon-" + QString::number(n) + ".png");
    default: return TileIcon::builder("#336699", "house");
    }
}

Pages largeDeck()
{
    Pages pages;
    int n = 0;
    for (int p = 0; p < kPages; ++p) {
        Page page;
        // The counter moves on for the empty last slot too, and once more for each tile inside a
        // folder. Page 0 uses 0 to 5 for the inner tiles and 6 for the folder's icon, so its slot
        // 1 gets 7.
        for (int slot = 0; slot < kSlots; ++slot, ++n) {
            // One folder on every tenth page.
            if (slot == 0 && p % (kPages / kFolders) == 0) {
                QList<Tile> inside;
                for (int c = 0; c < kFolderSize; ++c, ++n)
                    inside.append(Tile("Inner " + QString::number(n), iconFor(n), actionOfKind(n, n)));
                page.append(Tile("Folder " + QString::number(p), iconFor(n), TileAction::folder(inside)));
            } else if (slot == kSlots - 1) {
                page.append(Tile());
            } else {
                page.append(Tile(n % 3 ? QString() : "Tile " + QString::number(n), iconFor(n), actionOfKind(n, n)));
            }
        }
        pages.append(page);
    }
    return pages;
}

QStringList deckFormatFigures()
{
    const Pages pages = largeDeck();
    PageNames names;
    for (int p = 0; p < kPages; ++p)
        names.append(p % 2 ? std::optional<QString>() : "Page name " + QString::number(p));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiles.json"));
    qint64 size = 0;
    const double write = bench::medianMs(kRuns, [&] {
        const QByteArray bytes = DeckFormat::tilesFileData(pages, names);
        // The file object lives inside the lambda, so its destructor flushes and closes it within
        // the measured time.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        size = bytes.size();
    });
    // Kept outside the lambda so that the last decoded result is still there to compare once the
    // timing is over.
    std::optional<TilesFileContents> contents;
    const double read = bench::medianMs(kRuns, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        contents = DeckFormat::readTilesFile(file.readAll());
    });
    if (!contents || contents->pages != pages)
        qFatal("the tiles file did not read back equal");

    return {
        QStringLiteral("deck of %1 pages x %2 tiles, %3 folders of %4; file %5 KiB; median of %6 runs")
            .arg(kPages).arg(kSlots).arg(kFolders).arg(kFolderSize).arg(size / 1024).arg(kRuns),
        QStringLiteral("encode+write %1").arg(bench::againstTarget(write, kTargetMs)),
        QStringLiteral("read+decode  %1").arg(bench::againstTarget(read, kTargetMs)),
    };
}

const bench::Registrar registrar("deckformat", deckFormatFigures);

}  // namespace
