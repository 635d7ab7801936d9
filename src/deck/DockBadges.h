#pragma once

#include "model/Tile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// Turns what the desktop says about launcher icons into short badge texts.
namespace DockBadgeParse {

// One launcher item as read: the application's key and its raw label, either may be missing.
struct Item {
    std::optional<QString> key;
    std::optional<QString> label;
};

// The key of an application path: the desktop file id of its entry (the file name), with the
// path cleaned and trailing slashes dropped first.
QString key(const QString& path);
// Badge text by key; items without key or label, or with a blank label, give none. A later item
// with the same key replaces an earlier one.
QHash<QString, QString> counts(const QList<Item>& items);
// The text shown for a trimmed label: a number above 999 (digit separators allowed) is
// "999+"; other numbers stay as they are; a text of five or more characters is cut to three
// and "…".
QString shown(const QString& label);

}  // namespace DockBadgeParse

// The unread badges of the applications that tiles launch, by application key. Published on
// the main thread; while badges are off the table is empty.
class DockBadges : public QObject {
    Q_OBJECT
    Q_PROPERTY(QHash<QString, QString> counts READ counts NOTIFY countsChanged)

public:
    static DockBadges& shared();

    const QHash<QString, QString>& counts() const { return counts_; }
    // Once at launch: follows the badge setting and the desktop's counts.
    void start();
    // Re-decides from the setting and the latest counts; publishes only a changed table.
    void reconsider();
    // The badge of a tile that launches an application, if that application shows one.
    std::optional<QString> badge(const std::optional<TileAction>& action) const;

signals:
    void countsChanged();

private:
    DockBadges() = default;
    void setCounts(const QHash<QString, QString>& counts);

    QHash<QString, QString> counts_;
    bool started_ = false;
};
