/*
 * Sets up a window-modal dialog that deletes itself on closing and remembers that it closed.
 */
#include "editor/EditorSheet.h"

EditorSheet::EditorSheet(int width, int height, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
}

void EditorSheet::present()
{
    open();
}

void EditorSheet::done(int result)
{
    // Set before the base call, so handlers of its finished signal already see the sheet closed.
    closed_ = true;
    QDialog::done(result);
}
