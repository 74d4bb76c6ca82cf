/*
 * Decides at start whether this process is the instance for its name. It first tries to connect
 * and send the reopen line to a running instance. Only when that fails does it become the listener
 * itself, calling the reopen callback whenever a peer sends that line.
 */
#include "platform/x11/x11_single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace quillop {

namespace {

constexpr int handOverTimeoutMs = 2000;
const QByteArray reopenMessage = "reopen\n";

}  // namespace

X11SingleInstance::X11SingleInstance(std::string name) : name_(std::move(name)) {}

X11SingleInstance::~X11SingleInstance() = default;

std::string X11SingleInstance::nameForDisplay(const std::string& display) {
    std::string safe;
    // Every byte that is not a letter or digit becomes an underscore, so ":0.1" gives "_0_1" and
    // the name holds no path separator.
    for (const char c : display) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return "quillop-" + std::to_string(getuid()) + "-" + safe;
}

bool X11SingleInstance::handOver(std::function<void()> onReopen) {
    const QString name = QString::fromStdString(name_);
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(handOverTimeoutMs)) {
            socket.write(reopenMessage);
            socket.waitForBytesWritten(handOverTimeoutMs);
            socket.disconnectFromServer();
            return true;
        }
    }
    // No instance answers: a socket left by one that crashed is stale.
    QLocalServer::removeServer(name);
    // Stored before listening so that a peer arriving right away finds the callback set.
    onReopen_ = std::move(onReopen);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // Drains all pending connections on each signal, since one newConnection can stand for
        // several peers.
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                // Only the one message is understood; anything else is ignored.
                if (peer->readAll().startsWith(reopenMessage) && onReopen_) onReopen_();
            });
        }
    });
    server_->listen(name);
    return false;
}

}  // namespace quillop
