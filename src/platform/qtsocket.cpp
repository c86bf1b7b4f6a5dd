#include "platform/qtsocket.h"

#include <QSslSocket>

#include <algorithm>

namespace qb {

namespace {
// Bytes taken from the system per read: large enough for the wire's speed,
// small enough that one block is handled well within a frame.
constexpr qint64 kReadBufferBytes = 512 * 1024;
} // namespace

QtSocket::QtSocket(QObject* parent)
    : QObject(parent)
{
}

QtSocket::~QtSocket()
{
    close();
}

void QtSocket::loadTls()
{
    (void)QSslSocket::supportsSsl();
}

void QtSocket::connectTo(const QString& host, quint16 port, bool tls)
{
    close();
    const quint64 gen = ++gen_;
    up_ = false;
    done_ = false;
    sock_ = new QSslSocket(this);
    QSslSocket* s = sock_;
    s->setReadBufferSize(kReadBufferBytes);

    const auto opened = [this, gen] {
        if (gen != gen_ || done_)
            return;
        up_ = true;
        if (const auto cb = onConnected)
            cb();
    };
    if (tls)
        connect(s, &QSslSocket::encrypted, this, opened);
    else
        connect(s, &QSslSocket::connected, this, opened);
    connect(s, &QSslSocket::readyRead, this, [this, gen, s] {
        if (gen != gen_ || done_ || !up_ || s->bytesAvailable() <= 0)
            return;
        if (const auto cb = onData)
            cb(s->bytesAvailable());
    });
    connect(s, &QSslSocket::errorOccurred, this, [this, gen](QAbstractSocket::SocketError e) {
        // The peer's close comes as this error first and as disconnected
        // after; the close is handled there.
        if (e != QAbstractSocket::RemoteHostClosedError)
            handleError(gen, int(e));
    });
    connect(s, &QSslSocket::disconnected, this, [this, gen] { handleClose(gen); });

    if (tls)
        s->connectToHostEncrypted(host, port);
    else
        s->connectToHost(host, port);
}

void QtSocket::handleError(quint64 gen, int code)
{
    if (gen != gen_ || done_)
        return;
    done_ = true;
    silence();
    if (const auto cb = onError)
        cb(code);
}

void QtSocket::handleClose(quint64 gen)
{
    if (gen != gen_ || done_)
        return;
    // Closed before the connection was up (a TLS peer that hangs up during
    // the handshake): that is a failed connect, not the end of a reply.
    if (!up_) {
        handleError(gen, int(QAbstractSocket::RemoteHostClosedError));
        return;
    }
    done_ = true;
    silence();
    if (const auto cb = onRemoteClose)
        cb();
}

void QtSocket::send(const QByteArray& bytes)
{
    if (sock_ && !done_) {
        sock_->write(bytes);
        // Out now, not at the next turn of the event loop: the request is
        // what the next file waits for.
        sock_->flush();
    }
}

qint64 QtSocket::read(char* into, qint64 max)
{
    if (!sock_ || max <= 0)
        return 0;
    return std::max<qint64>(sock_->read(into, max), 0);
}

void QtSocket::close()
{
    if (!sock_)
        return;
    ++gen_;
    silence();
    QSslSocket* s = sock_;
    sock_ = nullptr;
    s->abort();
    // We may be inside one of its signals.
    s->deleteLater();
}

void QtSocket::silence()
{
    if (sock_)
        disconnect(sock_, nullptr, this, nullptr);
}

} // namespace qb
