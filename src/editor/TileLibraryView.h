#pragma once

#include "editor/EditorSheet.h"
#include "editor/TileLibrary.h"

#include <functional>

class QPushButton;

// One preset of the library: its builder icon, name, blurb, note and a plus; the whole row takes
// the click.
class PresetRow : public QWidget {
    Q_OBJECT
public:
    PresetRow(const TilePreset& preset, QWidget* parent);
    const TilePreset& preset() const { return preset_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TilePreset preset_;
    bool pressed_ = false;
    bool hovered_ = false;
};

// The tile library sheet: the three categories' presets; a pick hands the preset back.
class TileLibraryView : public EditorSheet {
    Q_OBJECT
public:
    static constexpr int width = 460;
    static constexpr int height = 520;

    TileLibraryView(std::function<void(const TilePreset&)> onPick, QWidget* parent,
                    TileLibrary::Side side = TileLibrary::Side::desktop);
    static TileLibraryView* open(QWidget* parent, std::function<void(const TilePreset&)> onPick);

    QList<PresetRow*> rows() const;
    QPushButton* cancelButton() const { return cancel_; }
    void pick(const TilePreset& preset);

private:
    std::function<void(const TilePreset&)> onPick_;
    QPushButton* cancel_ = nullptr;
};
