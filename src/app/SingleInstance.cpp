#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray showRequest = "show\n";
const QByteArray shownAnswer = "shown\n";
constexpr int answerWaitMs = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &programFolder) : programFolder_(programFolder)
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    // Closing the descriptor lets the lock go; the file stays for the next start.
    if (lockDescriptor_ >= 0)
        ::close(lockDescriptor_);
}

QString SingleInstance::lockFile() const
{
    return QDir(programFolder_).filePath(QStringLiteral("Kamvist.lock"));
}

QString SingleInstance::socketFile() const
{
    return QDir(programFolder_).filePath(QStringLiteral("Kamvist.socket"));
}

SingleInstance::Outcome SingleInstance::acquire()
{
    // Read-only is enough for the lock, so any operator can take it whoever
    // made the file; a link in its place is refused, not followed.
    const QByteArray path = QFile::encodeName(lockFile());
    lockDescriptor_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (lockDescriptor_ < 0) {
        failure_ = QStringLiteral("无法使用运行锁文件 %1：%2").arg(lockFile(), QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    if (::flock(lockDescriptor_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockDescriptor_);
        lockDescriptor_ = -1;
        if (error != EWOULDBLOCK) {
            failure_ = QStringLiteral("无法使用运行锁文件 %1：%2").arg(lockFile(), QString::fromLocal8Bit(std::strerror(error)));
            return Outcome::Failed;
        }
        return askTheFirstToShow() ? Outcome::AnotherShown : Outcome::AnotherRuns;
    }
    listenForLaterStarts();
    return Outcome::First;
}

bool SingleInstance::askTheFirstToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(socketFile(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(answerWaitMs))
        return false;
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(answerWaitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerWaitMs))
            return false;
    }
    return socket.readLine() == shownAnswer;
}

// Without the socket a later start only says the program runs: showing the
// window is a convenience, the lock is what keeps two programs apart.
void SingleInstance::listenForLaterStarts()
{
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption | QLocalServer::GroupAccessOption);
    // Holding the lock, any socket file left there is a dead program's.
    QLocalServer::removeServer(socketFile());
    if (!server_->listen(socketFile()))
        return;
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == showRequest) {
                    emit showRequested();
                    socket->write(shownAnswer);
                }
                socket->disconnectFromServer();
            });
        }
    });
}
