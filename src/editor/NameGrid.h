#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

// The grid of the symbol and glyph pickers: six flexible columns of 56 × 56 cells, 8 apart, in a
// list view that paints only the cells in sight.
namespace NameGridMetrics {
inline constexpr int columns = 6;
inline constexpr int cell = 56;
inline constexpr int spacing = 8;
inline constexpr int padding = 10;
inline constexpr double radius = 10;
inline constexpr double selectedOpacity = 0.28;
inline constexpr double plainOpacity = 0.05;
// The width of one column (its cell and its share of the spacing) in a viewport `width` wide.
// With 8 points of spacing the six columns need 6 × 64 points; narrower, the cells come closer.
int columnWidth(int width);
}  // namespace NameGridMetrics

class NameGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setNames(const QStringList& names);
    const QStringList& names() const { return names_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList names_;
};

class NameCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Content { symbol, glyph };
    NameCellDelegate(Content content, const QString& selected, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Content content_;
    QString selected_;
};

class NameGridView : public QListView {
    Q_OBJECT
public:
    explicit NameGridView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
