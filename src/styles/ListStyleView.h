#pragma once

#include "model/PageEntry.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <optional>

class ListEmptyRow;
class ListPageHeader;
class ListScrollArea;

// One line under the current page's header: a tile, a child of the open folder, or the note
// of an open folder without tiles (then `entry` is the folder's own).
struct ListLine {
    PageEntry entry;
    bool inFolder = false;
    std::optional<bool> folderOpen;
    bool emptyNote = false;

    // Unique among its siblings: the entry's id, plus 999 for the empty-folder note.
    qint64 id() const { return entry.id() + (emptyNote ? 999 : 0); }
    friend bool operator==(const ListLine&, const ListLine&) = default;
};

// The deck as a vertical list inside the desktop panel: every page's header, and under the
// current page's one row per occupied slot, an open folder's tiles following it indented. The
// height is fixed by the page count and `slotCount`: a page with more lines scrolls in its place.
class ListStyleView : public QGraphicsObject {
    Q_OBJECT

public:
    ListStyleView(double width, int slotCount, QGraphicsItem* parent = nullptr);
    ~ListStyleView() override;

    // pages × 26 + slotCount × 32 + 8.
    static double height(int pageCount, int slotCount);
    // The folder the list shows open: the deck's open folder on the current page, while its
    // tile is still a folder.
    static std::optional<TileAddress> openFolder();
    // The current page's lines for its entries, children of the open folder following it.
    static QList<ListLine> lines(const QList<PageEntry>& entries, int slotCount);
    // Where a newly shown scroll area starts: the offset that brings the open folder into view,
    // or absent to stay at the top.
    static std::optional<double> revealOffset(const QList<ListLine>& lines, int slotCount);

    double width() const { return width_; }
    int slotCount() const { return slots_; }
    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // What is showing, for tests and tools.
    QList<ListPageHeader*> headers() const { return headers_; }
    QList<ListLine> shownLines() const { return lines_; }
    QGraphicsObject* rowFor(qint64 lineId) const { return rows_.value(lineId); }
    ListEmptyRow* emptyRow() const { return emptyRow_; }
    ListScrollArea* scrollArea() const { return scroll_; }

signals:
    void heightChanged();

private:
    void rebuild();

    double width_;
    int slots_;
    int pageCount_ = -1;
    int shownPage_ = -1;
    std::optional<TileAddress> shownFolder_;
    QList<ListPageHeader*> headers_;
    QList<ListLine> lines_;
    QHash<qint64, QGraphicsObject*> rows_;
    ListEmptyRow* emptyRow_ = nullptr;
    ListScrollArea* scroll_ = nullptr;
};

// The clipped area a long page scrolls in: the wheel moves it, a thin indicator shows where.
class ListScrollArea : public QGraphicsObject {
    Q_OBJECT

public:
    ListScrollArea(const QSizeF& size, QGraphicsItem* parent = nullptr);
    QGraphicsObject* content() const { return content_; }
    void setContentHeight(double height);
    double contentHeight() const { return contentHeight_; }
    double offset() const { return offset_; }
    void setOffset(double offset);
    double maxOffset() const;

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    QSizeF size_;
    QGraphicsObject* content_;
    double contentHeight_ = 0;
    double offset_ = 0;
};
