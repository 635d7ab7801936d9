/*
 * Builds a fixed-size dialog once and moves it between three looks: ready, not ready with shortcut
 * files to add, and not ready with written steps. rebuild() picks the look from the engine's
 * readiness and the files on disk, at construction and after each readiness answer. The leading
 * button either opens the desktop's setup or hands the files to the workspace one after the other.
 * Adding ends in a delayed readiness check, whose answer returns through the engine's signal and
 * updates the dialog.
 */
#include "band/FocusSetupView.h"

#include "band/FocusEngine.h"
#include "platform/DoNotDisturb.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString readyText = QStringLiteral("You're set — the moon button turns Do Not Disturb on and off.");
const QString notReadyText = QStringLiteral("This desktop doesn't let Pallavoro switch Do Not Disturb.");

// A check mark in a filled green circle, or a dashed circle while not ready.
QPixmap statusSymbol(bool ready, const QPalette& palette, qreal ratio)
{
    const int side = 18;
    // Sized in device pixels and tagged with the ratio, so the drawing below stays in 18-unit
    // coordinates: at ratio 2 the pixmap has 36 pixels a side and still shows as 18.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the dashed outline, whose 1.5-wide pen reaches 0.75 beyond the
    // path and would be cut off at the edge.
    const QRectF circle(1.5, 1.5, side - 3, side - 3);
    if (ready) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(52, 199, 89));
        p.drawEllipse(circle);
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{{5.5, 9.5}, {8, 12}, {12.5, 6.5}});
    } else {
        QPen pen(palette.color(QPalette::PlaceholderText), 1.5, Qt::DashLine);
        p.setPen(pen);
        p.drawEllipse(circle);
    }
    return pixmap;
}

}  // namespace

FocusSetupView::FocusSetupView(FocusEngine& engine, QString resourceFolder, QWidget* parent)
    : QDialog(parent), engine_(engine), folder_(resourceFolder.isEmpty() ? defaultResourceFolder() : resourceFolder)
{
    setFixedSize(width, height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 20, 20, 12);
    formLayout->setSpacing(12);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    symbol_ = new QLabel;
    status_ = new QLabel;
    status_->setWordWrap(true);
    statusRow->addWidget(symbol_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1, Qt::AlignVCenter);
    formLayout->addLayout(statusRow);

    // One container for all the steps, so rebuild() shows or hides them with a single call.
    instructions_ = new QWidget;
    auto* steps = new QVBoxLayout(instructions_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    auto* header = new QLabel(QStringLiteral("Create them once"));
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    steps->addWidget(header);
    for (const QString& line : {QStringLiteral("Two one-action shortcuts, named exactly:"),
                                QStringLiteral("• “Do Not Disturb On” — Set Focus · Do Not Disturb · On"),
                                QStringLiteral("• “Do Not Disturb Off” — Set Focus · Do Not Disturb · Off")})
        steps->addWidget(new QLabel(line));
    formLayout->addWidget(instructions_);
    formLayout->addStretch(1);
    column->addWidget(form, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    leading_ = new QPushButton;
    checkAgain_ = new QPushButton(QStringLiteral("Check Again"));
    buttons->addWidget(leading_);
    buttons->addStretch(1);
    buttons->addWidget(checkAgain_);
    column->addLayout(buttons);

    connect(leading_, &QPushButton::clicked, this, [this] {
        // The folder is looked up again at the click: if the files have gone since the last
        // rebuild(), the setup opens instead of nothing being added.
        if (engine_.shortcutReady() || bundledShortcuts(folder_).isEmpty())
            platform::service<platform::DoNotDisturb>().openSetup();
        else
            addShortcuts();
    });
    connect(checkAgain_, &QPushButton::clicked, this, [this] { engine_.refreshShortcuts(); });
    connect(&engine_, &FocusEngine::shortcutReadyChanged, this, &FocusSetupView::rebuild);
    // Has to follow the creation of the widgets, since it writes to the symbol, the status, the
    // steps and the leading button.
    rebuild();
}

QString FocusSetupView::defaultResourceFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/shortcuts");
}

QList<QUrl> FocusSetupView::bundledShortcuts(const QString& folder)
{
    QList<QUrl> files;
    // This order is also the order in which addShortcuts() opens the files. A missing one is
    // skipped, so the list holds none, one or two.
    for (const QString& name : {QStringLiteral("Do Not Disturb On"), QStringLiteral("Do Not Disturb Off")}) {
        const QFileInfo info(folder + QLatin1Char('/') + name + QStringLiteral(".shortcut"));
        if (info.isFile())
            files.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return files;
}

QString FocusSetupView::statusText() const
{
    return status_->text();
}

bool FocusSetupView::showsInstructions() const
{
    // isHidden() tells the explicit flag, so the answer holds before the dialog is on screen, when
    // isVisible() would be false regardless.
    return !instructions_->isHidden();
}

void FocusSetupView::rebuild()
{
    const bool ready = engine_.shortcutReady();
    const bool haveFiles = !bundledShortcuts(folder_).isEmpty();
    symbol_->setPixmap(statusSymbol(ready, palette(), devicePixelRatioF()));
    status_->setText(ready ? readyText : notReadyText);
    // A single file found is enough to hide the written steps.
    instructions_->setHidden(ready || haveFiles);
    const bool add = !ready && haveFiles;
    leading_->setText(add ? QStringLiteral("Add Do Not Disturb Shortcuts") : QStringLiteral("Open Shortcuts Folder"));
    // Return starts the adding only while there is something to add. Auto-default follows along,
    // because a dialog lets an auto-default button take Return by itself.
    leading_->setDefault(add);
    leading_->setAutoDefault(add);
}

void FocusSetupView::addShortcuts()
{
    const QList<QUrl> files = bundledShortcuts(folder_);
    for (int i = 0; i < files.size(); ++i) {
        const QUrl file = files.at(i);
        // The first file opens on the next turn of the event loop and the second 600 ms later, so
        // the two requests do not arrive together. The URL is captured by value because the list
        // is gone by then.
        QTimer::singleShot(i * openSpacingMs, this, [file] { platform::service<platform::Workspace>().open(file); });
    }
    QPointer<FocusEngine> engine(&engine_);
    // Counted from the click, not from the last file: with two files, 3400 ms remain after the
    // second one opens.
    QTimer::singleShot(recheckAfterAddMs, this, [engine] {
        if (engine)
            engine->refreshShortcuts();
    });
}
