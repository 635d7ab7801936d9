#include "settings/StyleTab.h"
StyleTab::StyleTab(QWidget* parent) : QWidget(parent) { setFixedSize(460, 300); }
