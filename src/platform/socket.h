#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qb {

// An event-driven TCP client socket (TLS when asked).
class Socket {
public:
    virtual ~Socket() = default;
    virtual void connectTo(const QString& host, quint16 port, bool tls) = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // Moves up to max received bytes into the caller's buffer; 0 when none wait.
    virtual qint64 read(char* into, qint64 max) = 0;
    // Closing an idle socket has no effect; a closed socket reports nothing more.
    virtual void close() = 0;

    std::function<void()> onConnected;
    std::function<void(qint64 pending)> onData;
    std::function<void()> onRemoteClose;
    std::function<void(int code)> onError;
};

} // namespace qb
