#pragma once

#include "platform/socket.h"

#include <QObject>

class QSslSocket;

namespace qb {

// A client socket on QSslSocket, plain TCP or TLS with the peer's certificate
// verified against the host name. Each connection gets a socket of its own,
// so nothing of a closed connection ever reaches the handlers.
//
// onConnected comes when the connection (for TLS: the handshake) is up;
// onData for every block that arrives; onRemoteClose once the peer has closed
// and every byte it sent has been offered to onData; onError(code) for any
// other end (the code is a QAbstractSocket::SocketError value: refused, host
// not found, TLS or certificate failure, a close during the TLS handshake).
// After onRemoteClose or onError the connection reports nothing more; read
// still returns what is buffered until close().
//
// A reset from the peer after the connection is up reads as a remote close:
// Qt does not tell a reset from an orderly close.
class QtSocket : public QObject, public Socket {
    Q_OBJECT
public:
    explicit QtSocket(QObject* parent = nullptr);
    ~QtSocket() override;

    void connectTo(const QString& host, quint16 port, bool tls) override;
    void send(const QByteArray& bytes) override;
    qint64 read(char* into, qint64 max) override;
    void close() override;

    bool isActive() const { return sock_ != nullptr; }

    // Loads the TLS library now, in an idle moment, rather than in the first
    // connection of the first storing run, where it holds every request back.
    static void loadTls();

private:
    void silence();
    void handleError(quint64 gen, int code);
    void handleClose(quint64 gen);

    QSslSocket* sock_ = nullptr;
    quint64 gen_ = 0; // counts connections; a stale signal carries an old one
    bool up_ = false; // onConnected was reported
    bool done_ = false; // onRemoteClose or onError was reported
};

} // namespace qb
