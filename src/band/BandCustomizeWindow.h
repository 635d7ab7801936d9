#pragma once

#include "model/BandModule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// What the Customize Band window shows, as pure functions of the band list and capacity.
namespace BandCustomize {

// The 21 time zones the world clock offers, in menu order.
const QStringList& commonZones();
// "America/New_York" → "New York": after the last "/", "_" as space.
QString zoneLabel(const QString& zone);
// The units the band lacks for `module`: used + its width − capacity.
int over(const QList<BandModule>& band, BandModule module, int capacity);
// The help of the "Add" button.
QString addHelp(BandModule module, int over);
// Every module not on the band, in catalogue order.
QList<BandModule> available(const QList<BandModule>& band);
// The capacity of the page the settings describe.
int capacity();

}  // namespace BandCustomize

// The content of the Customize Band window: which modules the band shows and in which order,
// the units they need against the band's capacity, and the world clock's and countdown's
// options. Every change goes straight to the settings.
class BandCustomizeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 420;
    static constexpr int height = 480;

    explicit BandCustomizeView(QWidget* parent = nullptr);

private:
    void rebuild();
    void addSectionHeader(const QString& text);
    QWidget* moduleRow(BandModule module);
    void writeBand(const QList<BandModule>& band);

    QVBoxLayout* sections_ = nullptr;
    QWidget* body_ = nullptr;
};

// The single "Customize Band" window, made on first use and kept for the run.
namespace BandCustomizeWindowController {

// Shows the window in front and active; centred only when first made.
void show();
// The window once made (tests); null before the first show().
QWidget* window();

}  // namespace BandCustomizeWindowController
