#pragma once

#include <QDialog>

// A sheet over the tile editor: window-modal, fixed in size, gone once closed. A pick calls its
// callback and then closes it; Cancel and Escape close it without one. Whatever answers after the
// sheet closed (a list loaded late, a queued click) finds `isClosed()` and does nothing.
class EditorSheet : public QDialog {
    Q_OBJECT

public:
    EditorSheet(int width, int height, QWidget* parent);

    bool isClosed() const { return closed_; }
    // Shows it window-modal over its parent and returns at once.
    void present();

    void done(int result) override;

private:
    bool closed_ = false;
};
