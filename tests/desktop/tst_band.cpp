// The band in the session: volume cells on the sound server's null sink, the Customize Band
// window as one real window, and a change made there reaching the strip and the settings file.
#include "app/DesktopPanelController.h"
#include "band/AccessoryBandView.h"
#include "band/BandCells.h"
#include "band/BandCustomizeWindow.h"
#include "deck/DeckLayout.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "styles/StyleCoordinator.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QGraphicsView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

namespace {

const QString sink = QStringLiteral("pallavoro_sink_a");

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int volume()
{
    // Reads this sink by name, whichever is the default; the first channel's percentage counts,
    // and -1 means that no number was found.
    const auto match = QRegularExpression(QStringLiteral("/\\s*(\\d+)%")).match(pactl({"get-sink-volume", sink}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Callbacks that do nothing, so a strip under test starts no clock and no monitoring through them,
// while each can still be called.
AccessoryBandView::Engines noEngines()
{
    AccessoryBandView::Engines e;
    e.startClock = [] {};
    e.refreshMicMute = [] {};
    e.sync = [](const QList<BandModule>&) {};
    e.stopAll = [] {};
    return e;
}

}  // namespace

class BandDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

private slots:
    void initTestCase() { env_ = std::make_unique<TestEnvironment>(); }
    // Also runs after a failed row, so a changed volume does not carry over to the next test.
    void cleanup() { pactl({"set-sink-volume", sink, "100%"}); }

    void volumeCellsOnTheNullSink_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // One click moves the volume by 10 points within 0 to 100, so 95 ends at 100 and 5 at 0.
        QTest::newRow("up 40 → 50") << true << 40 << 50;
        QTest::newRow("up stops at 100") << true << 95 << 100;
        QTest::newRow("down 40 → 30") << false << 40 << 30;
        QTest::newRow("down stops at 0") << false << 5 << 0;
    }
    void volumeCellsOnTheNullSink()
    {
        QFETCH(bool, up);
        QFETCH(int, start);
        QFETCH(int, end);
        // The click names no sink, while volume() reads this one by name; making it the default
        // brings the two together.
        pactl({"set-default-sink", sink});
        pactl({"set-sink-volume", sink, QString::number(start) + "%"});
        QCOMPARE(volume(), start);

        // This order fixes the indexes used for the click: cell 0 lowers the volume, cell 1 raises
        // it.
        DeckSettings::shared().setBandModules({BandModule::volumeDown, BandModule::volumeUp});
        DeckScene scene;
        StyleCoordinator styles;
        AccessoryBandView strip(332, noEngines(), &styles);
        scene.addItem(&strip);
        DeckSceneView view(&scene);
        view.resize(332, 44);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The cell's centre goes from scene to view coordinates, and the click goes to the
        // viewport, the widget where a QGraphicsView receives its mouse events.
        const QPointF centre = strip.cells()[up ? 1 : 0]->sceneBoundingRect().center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(centre));
        // The new volume reaches the sound server some time after the click returns, so it is
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(volume(), end, 10000);
        // addItem() made the scene the owner of `strip`, which is a local variable. Removing it
        // gives the ownership back before the two are destroyed.
        scene.removeItem(&strip);
    }

    void customizeWindowIsOneAndWritesAtOnce()
    {
        DeckSettings::shared().setBandModules({BandModule::micMute});
        DeckScene scene;
        StyleCoordinator styles;
        AccessoryBandView strip(332, noEngines(), &styles);
        scene.addItem(&strip);

        BandCustomizeWindowController::show();
        // The second call has to bring up the same window, which the count below checks.
        BandCustomizeWindowController::show();
        QWidget* window = BandCustomizeWindowController::window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Counts visible top-level windows by title; each comparison adds 1 or 0.
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += w->isVisible() && w->windowTitle() == QLatin1String("Customize Band");
        QCOMPARE(windows, 1);
        // Centred on the screen the first time.
        const QPoint centre = window->frameGeometry().center();
        // manhattanLength() is |dx| + |dy|: a centre off by 15 and 20 gives 35 and passes, one off
        // by 20 and 20 does not.
        QVERIFY((centre - window->screen()->availableGeometry().center()).manhattanLength() < 40);

        // The button is found by its object name, "add:" and the module's stored name, so a
        // renamed module or prefix ends in a null pointer here.
        auto* add = window->findChild<QPushButton*>("add:keepAwake");
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        // The strip already on the scene grows from one cell to two while the window is still
        // open, with the new module at the end; the settings hold the same order.
        QCOMPARE(strip.cells().size(), 2);
        QCOMPARE(strip.cells()[1]->module(), BandModule::keepAwake);
        QCOMPARE(env_->defaults().values.value("bandModules").toStringList(), (QStringList{"micMute", "keepAwake"}));
        window->close();
        scene.removeItem(&strip);
    }

    void stripUnderTheGrid()
    {
        DeckSettings::shared().setShowBand(true);
        DeckSettings::shared().setBandModules(DeckSettings::defaultBandModules());
        // The strip and the measuring function are set before showPanel(), so the panel's size
        // already counts the band when it opens.
        AccessoryBandView::installInDeck();
        DesktopPanelController::shared().setMeasure(&AccessoryBandView::panelSize);
        DesktopPanelController::shared().showPanel();
        QWidget* window = DesktopPanelController::shared().window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The size of the grid alone. The panel has to be taller by the stack spacing and the
        // strip's 44.
        const QSizeF withoutBand = DeckLayout::fittingSize(DeckLayout::Metrics::current());
        QCOMPARE(DesktopPanelController::shared().expandedSize().height(),
                 withoutBand.height() + DeckLayout::stackSpacing + 44);
        auto* view = window->findChild<QGraphicsView*>();
        QVERIFY(view);
        AccessoryBandView* strip = nullptr;
        // Keeps the first strip found; dynamic_cast gives null for the other items, and the loop
        // then goes on looking.
        for (QGraphicsItem* item : view->scene()->items())
            strip = strip ? strip : dynamic_cast<AccessoryBandView*>(item);
        QVERIFY(strip);
        QCOMPARE(strip->cells().size(), 5);
        QCOMPARE(AccessoryBandView::liveVisibleModules(), DeckSettings::defaultBandModules());
        // The whole strip lies inside the window.
        const QRectF inView = view->mapFromScene(strip->sceneBoundingRect()).boundingRect();
        // Checked in the view's own coordinates, so a strip cut off at an edge fails; the message
        // gives its bottom and the view's height.
        QVERIFY2(QRectF(view->rect()).contains(inView), qPrintable(QString("%1 %2").arg(inView.bottom()).arg(view->height())));
    }

    void cleanupTestCase()
    {
        // Jobs of the clicks may still be running on the pool, so they end first. The window is
        // deleted while the application exists, as widgets require; deleting a null pointer does
        // nothing.
        QThreadPool::globalInstance()->waitForDone();
        delete BandCustomizeWindowController::window();
    }
};

QTEST_MAIN(BandDesktopTest)
#include "tst_band.moc"
