/*
 * Checks the list of entries made from a page or from a folder's children: which tiles get one,
 * and the address, name, shortcut and number each carries. Empty slots give no entry, yet they
 * still count for the numbering, so an entry's place in the list and its slot number can differ.
 * The slot limit passed to each call cuts off the tiles beyond it.
 */
#include "model/PageEntry.h"

#include <QTest>

namespace {

Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/apps/") + label + QStringLiteral(".desktop")));
}

// The first count slots hold apps labelled with their index and the rest up to size are empty.
Page occupied(int count, int size)
{
    Page page;
    for (int i = 0; i < size; ++i)
        page.append(i < count ? app(QString::number(i)) : Tile());
    return page;
}

}  // namespace

class PageEntryTest : public QObject {
    Q_OBJECT

private slots:
    void shortcutsFollowTheSlotNumber()
    {
        Page page = occupied(12, 12);
        const Tile empty;
        page[1] = empty;
        const auto entries = PageEntry::entries(page, 2, 12);
        // Twelve slots less the emptied one give eleven entries.
        QCOMPARE(entries.size(), 11);
        QCOMPARE(entries.at(0).shortcut, std::optional<QString>(QStringLiteral("Ctrl+Alt+1")));
        // Slot 1 is empty: the entry of slot 2 still carries 3.
        QCOMPARE(entries.at(1).address, (TileAddress{2, 2, std::nullopt}));
        QCOMPARE(entries.at(1).shortcut, std::optional<QString>(QStringLiteral("Ctrl+Alt+3")));
        // From slot 2 on, entry n is slot n + 1. Slot 8 gets the last digit, 9; slot 9 would need
        // a tenth and has no shortcut.
        QCOMPARE(entries.at(7).address.index, 8);
        QCOMPARE(entries.at(7).shortcut, std::optional<QString>(QStringLiteral("Ctrl+Alt+9")));
        QCOMPARE(entries.at(8).address.index, 9);
        QVERIFY(!entries.at(8).shortcut);
    }

    void slotsLimitTheEntries()
    {
        QVERIFY(PageEntry::entries(occupied(0, 9), 0, 9).isEmpty());
        QVERIFY(PageEntry::entries(occupied(9, 9), 0, 0).isEmpty());
        QVERIFY(PageEntry::entries({}, 0, 9).isEmpty());
        Page page = occupied(0, 9);
        page[6] = app("late");
        // The only tile is in slot 6. A limit of 4 covers slots 0 to 3 and misses it, while 7
        // covers slots 0 to 6.
        QVERIFY(PageEntry::entries(page, 0, 4).isEmpty());
        QCOMPARE(PageEntry::entries(page, 0, 7).size(), 1);
    }

    void namesFallBackToTheDefaultLabel()
    {
        // Only an empty label is replaced by the action's default name. Two spaces count as a
        // label and stay.
        Page page{Tile(QString(), TileIcon::automatic(), TileAction::nowPlaying()),
                  Tile(QStringLiteral("  "), TileIcon::automatic(), TileAction::nowPlaying())};
        const auto entries = PageEntry::entries(page, 0, 9);
        QCOMPARE(entries.at(0).name, QStringLiteral("Now Playing"));
        QCOMPARE(entries.at(1).name, QStringLiteral("  "));
    }

    void folderEntriesCarryTheChildAndNoShortcut()
    {
        const QList<Tile> children{app("a"), Tile(), app("c")};
        // The child index 7 in the folder's address is not used: each entry puts in its own child
        // index, so c gets {1, 4, 2}.
        const auto entries = PageEntry::entriesOfFolder(children, TileAddress{1, 4, 7}, 9);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).address, (TileAddress{1, 4, 2}));
        QVERIFY(!entries.at(1).shortcut);
        QCOMPARE(entries.at(1).name, QStringLiteral("c"));
        QVERIFY(PageEntry::entriesOfFolder(children, TileAddress{1, 4, std::nullopt}, 0).isEmpty());
        QCOMPARE(PageEntry::entriesOfFolder(children, TileAddress{1, 4, std::nullopt}, 1).size(), 1);
    }

    void idsSeparateFolderChildrenFromTheirSlot()
    {
        // The id is (page * 1000 + slot) * 1000 plus the child index + 1, or plus 0 for the slot
        // itself. Page 3, slot 5 gives 3005000 and its first child 3005001; without the + 1 those
        // two would be equal.
        QCOMPARE((PageEntry{TileAddress{3, 5, 1}, {}, {}}).id(), qint64((3 * 1000 + 5) * 1000 + 2));
        QCOMPARE((PageEntry{TileAddress{3, 5, std::nullopt}, {}, {}}).id(), qint64((3 * 1000 + 5) * 1000));
        QCOMPARE((PageEntry{TileAddress{3, 5, 0}, {}, {}}).id(), qint64((3 * 1000 + 5) * 1000 + 1));
    }

    void fullestCountsWithinTheSlots()
    {
        Page second = occupied(7, 9);
        // This eighth tile sits at index 9, outside nine slots, so the result stays 7. With three
        // slots the fullest page can reach only 3.
        second.append(app("beyond"));
        const Pages pages{occupied(2, 9), second, occupied(5, 9)};
        QCOMPARE(PageEntry::fullest(pages, 9), 7);
        QCOMPARE(PageEntry::fullest(pages, 3), 3);
        QCOMPARE(PageEntry::fullest({}, 9), 0);
    }
};

QTEST_GUILESS_MAIN(PageEntryTest)
#include "tst_pageentry.moc"
