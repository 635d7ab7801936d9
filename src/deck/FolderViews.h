#pragma once

#include "deck/DeckControls.h"
#include "deck/DeckLayout.h"
#include "deck/FolderState.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <functional>

// The capsule back control with the folder's name.
class FolderBackChip : public DeckControl {
    Q_OBJECT

public:
    FolderBackChip(const QString& name, double fontSize, std::function<void()> onBack, QGraphicsItem* parent = nullptr);
    const QString& name() const { return name_; }
    // Text of the chip for assistive technology.
    QString accessibleLabel() const override { return QStringLiteral("Back from ") + name_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QString name_;
    double fontSize_;
};

// The strip of an open folder: its back chip, centred, and "Done" at the trailing edge.
class FolderBarView : public QGraphicsObject {
    Q_OBJECT

public:
    FolderBarView(const TileAddress& folder, double width, QGraphicsItem* parent = nullptr);

    // The folder's label, else its action's default label, else "Add".
    static QString name(const Tile& tile);
    FolderBackChip* chip() const { return chip_; }
    QRectF boundingRect() const override { return {0, 0, width_, 24}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    double width_;
    FolderBackChip* chip_;
};

// The open folder's children laid out like a page; cells from the child count on all address
// the first free position.
class FolderGridView : public QGraphicsObject {
    Q_OBJECT

public:
    static inline const QString emptyText = QStringLiteral("No tiles in this folder");

    FolderGridView(const TileAddress& folder, const DeckLayout::Metrics& metrics, QGraphicsItem* parent = nullptr);

    const TileAddress& folder() const { return folder_; }
    // The addresses of the cells in slot order.
    QList<TileAddress> cellAddresses() const { return addresses_; }
    bool showsEmptyText() const;
    QRectF boundingRect() const override { return {0, 0, metrics_.pageWidth(), metrics_.pageHeight()}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void rebuild();

    TileAddress folder_;
    DeckLayout::Metrics metrics_;
    int childCount_ = -1;
    QList<TileAddress> addresses_;
    QList<QGraphicsObject*> cells_;
};

// A surface's compact back control (the rail): a chevron with a hover tooltip of the name.
class SurfaceFolderBack : public DeckControl {
    Q_OBJECT

public:
    SurfaceFolderBack(const QString& name, FolderHost host, QGraphicsItem* parent = nullptr);
    static constexpr double nameFontSize = 11;

    QString accessibleLabel() const override { return QStringLiteral("Back from ") + name_; }
    QRectF frameInSpace() const;
    // The name as drawn after the chevron at the control's size: cut with an ellipsis where it
    // does not fit, empty when nothing of it does. A control taller than wide (across a top or
    // bottom rail) runs its name downwards.
    QString shownName() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QString name_;
    FolderHost host_;
};
