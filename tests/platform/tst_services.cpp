#include "platform/Services.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace {

// A service of the kind that talks through signals, with its default made in place.
class Probe : public QObject {
    Q_OBJECT

public:
    static std::unique_ptr<Probe> createDefault() { return std::make_unique<Probe>(); }
};

}  // namespace

class TestServices : public QObject {
    Q_OBJECT

private slots:
    void firstAskedOnWorkerLivesOnMainThread()
    {
        Probe* made = QtConcurrent::run([] { return &platform::service<Probe>(); }).result();
        QCOMPARE(made->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(&platform::service<Probe>(), made);
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
