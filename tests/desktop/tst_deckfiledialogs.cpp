// Export and import through the real file panels and alerts, driven with xdotool on the test
// desktop; the import's trust warning is saved as a screenshot.
#include "deck/CommandUi.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"
#include "sync/DeckCommands.h"
#include "sync/DeckTransfer.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Once a modal window of ours is up and focused, runs `steps` (xdotool argument lists) against it.
void driveNextModal(const QList<QStringList>& steps, std::function<void(QWidget*)> before = {})
{
    // On the heap because this function returns before any modal exists. The caller then enters a
    // blocking dialog, and that dialog's own event loop is what makes the timer fire.
    auto* poll = new QTimer;
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [poll, steps, before] {
        QWidget* modal = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isModal())
                modal = top;
        }
        if (!modal)
            return;
        // xdotool types into whichever window has the focus, so nothing is sent yet; the next
        // tick, 100 ms later, looks again.
        if (!modal->isActiveWindow()) {
            modal->activateWindow();
            return;
        }
        // Stopped before the delay below, so the steps run once for each call.
        poll->stop();
        poll->deleteLater();
        // `before` runs while the modal is still open, ahead of the keys that may close it. Each
        // step blocks until xdotool exits, which keeps the steps in order.
        QTimer::singleShot(300, [modal, steps, before] {
            if (before)
                before(modal);
            for (const QStringList& step : steps)
                QProcess::execute(QStringLiteral("xdotool"), step);
        });
    });
    poll->start();
}

}  // namespace

// The panels and alerts block the call that opens them, so the test arms driveNextModal first and
// calls the command afterwards. When the command returns, the dialogs are over and the results can
// be checked directly.
class DeckFileDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private slots:
    void initTestCase()
    {
        // Qt's own dialogs are widgets of this process, which driveNextModal needs to find them
        // among the top-level widgets.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        CommandUi::resetRunners();
        // The deck starts with a different label, so "Imported" at the end can come only from the
        // import.
        TileStore::shared().replace({page({app("Before")})}, {});
    }

    void exportThenImportThroughThePanels()
    {
        const QString path = env->tempPath() + QStringLiteral("/Typed Deck.pallavoro");
        // Ctrl+A selects the text already in the name field, so the typed path replaces it; Return
        // accepts the panel.
        driveNextModal({{QStringLiteral("key"), QStringLiteral("ctrl+a")},
                        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), path},
                        {QStringLiteral("key"), QStringLiteral("Return")}});
        DeckCommands::exportDeck();
        QVERIFY(QFile::exists(path));

        // A deck with a script tile to import.
        const QString incoming = env->tempPath() + QStringLiteral("/incoming.pallavoro");
        QFile out(incoming);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // One of the two tiles runs a script, which is the "1 of them" expected in the warning.
        out.write(DeckTransfer::encode(DeckTransfer::snapshot(
            {page({app("Imported"), Tile(QStringLiteral("Run"), TileIcon(), TileAction::runScript(QStringLiteral("echo"), false))})},
            {}, 3, 3)));
        out.close();

        driveNextModal({{QStringLiteral("key"), QStringLiteral("ctrl+a")},
                        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), incoming},
                        {QStringLiteral("key"), QStringLiteral("Return")}});
        QString warningText;
        // The file panel is modal too. Armed at once, this second driver would find the panel and
        // press Return there; the delay leaves time for the path to be typed and the panel to
        // close.
        QTimer::singleShot(1500, [&warningText] {
            driveNextModal({{QStringLiteral("key"), QStringLiteral("Return")}}, [&warningText](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    warningText = box->informativeText();
                    box->grab().save(QStringLiteral("/tmp/deckfile-script-warning.png"));
                }
            });
        });
        DeckCommands::importDeck();
        QVERIFY(warningText.contains(QStringLiteral("1 of them runs a script on your computer.")));
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Imported"));
    }
};

QTEST_MAIN(DeckFileDialogsTest)
#include "tst_deckfiledialogs.moc"
