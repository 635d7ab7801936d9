#include "app/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const QByteArray showRequest = "show\n";

// Whether a deck listens under the name; the request is sent to it, and its answer awaited.
bool askRunningDeck(const QString& name, const QByteArray& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // A deck that takes the connection but is too busy to answer still runs: a second deck
    // beside it would share its files.
    socket.write(request);
    if (socket.waitForBytesWritten(timeoutMs)) {
        while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) {
        }
    }
    return true;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("Pallavoro.instance"));
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    // Two starts at once must not both decide that nobody listens and remove each other's socket.
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(timeoutMs);

    if (askRunningDeck(name_, showRequest, timeoutMs)) {
        role_ = Role::secondary;
        return role_;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered: what is left under the name is a socket of a deck that ended.
    QLocalServer::removeServer(name_);
    if (!locked || !server_->listen(name_)) {
        logLine(QStringLiteral("cannot claim the instance socket %1 (%2); running without it")
                    .arg(name_, server_->errorString()));
        delete server_;
        server_ = nullptr;
        role_ = Role::unguarded;
        return role_;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    role_ = Role::primary;
    return role_;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (line == showRequest) {
                    socket->write("ok\n");
                    emit reopenRequested();
                } else {
                    socket->disconnectFromServer();
                    return;
                }
            }
            // A client that sends more than a request line is not one of ours.
            if (socket->bytesAvailable() > 64)
                socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::otherInstanceRuns()
{
    // A later start finds this deck through the socket and ends; only a deck that could not take
    // the socket, or lost it, may have company.
    return role_ != Role::primary || !server_ || !server_->isListening();
}
