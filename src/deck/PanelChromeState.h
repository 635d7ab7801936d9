#pragma once

#include <QObject>

// Which face the desktop panel shows: the deck (expanded) or, in compact mode, the chip.
// Written by the panel controller only. Main thread.
class PanelChromeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setIsExpanded NOTIFY isExpandedChanged)

public:
    static PanelChromeState& shared()
    {
        static PanelChromeState* state = new PanelChromeState;
        return *state;
    }

    bool isExpanded() const { return isExpanded_; }
    void setIsExpanded(bool value)
    {
        if (value == isExpanded_)
            return;
        isExpanded_ = value;
        emit isExpandedChanged();
    }

signals:
    void isExpandedChanged();

private:
    bool isExpanded_ = true;
};
