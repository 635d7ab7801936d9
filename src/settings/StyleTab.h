#pragma once
#include <QWidget>
class StyleTab : public QWidget {
    Q_OBJECT
public:
    explicit StyleTab(QWidget* parent = nullptr);
};
