#pragma once

// A scriptable HTTP server on 127.0.0.1 for the network tests. Each route
// answers with exact bytes, optionally cut into pieces, delayed, stalled or
// ended with a reset, so tests can play any server behaviour deterministically.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QSslCertificate;
class QTcpServer;
class QTcpSocket;

namespace qb::test {

class TestServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QByteArray raw; // the exact bytes to send (status line, header, body)
        QList<int> splitAt; // cut raw at these offsets; each piece its own write, ~5 ms apart
        int delayMs = 0; // hold the whole reply back this long
        bool closeAfter = true; // close the connection after the last byte
        bool stall = false; // read the request, never answer, keep the connection open
        bool resetAfter = false; // abort the connection (RST) after writing raw
        // After raw: this many bytes of pattern(), made as the peer takes
        // them, so a huge body costs the server no memory.
        qint64 streamBytes = 0;
    };
    using Handler = std::function<Reply(const QByteArray& requestHead)>;
    using Watcher = std::function<void(const QByteArray& requestHead)>;

    explicit TestServer(QObject* parent = nullptr);
    ~TestServer() override;

    bool listen(); // 127.0.0.1, a free port
    // The same over TLS, with a self-signed certificate for "localhost" and
    // 127.0.0.1 that clients reject unless it is trusted (trustCertificate).
    bool listenTls();
    quint16 port() const;
    QString url(const QString& path) const; // "http://127.0.0.1:<port>" + path ("https" over TLS)

    static QSslCertificate certificate();
    // Adds the server's certificate to the process's default TLS
    // configuration, which every socket and page fetcher made after it uses.
    static void trustCertificate();
    static void distrustCertificate();

    // Routes match the request target exactly ("/a/b.html?x=1").
    void route(const QByteArray& path, const Reply& r);
    void route(const QByteArray& path, Handler fn);
    // Called with every request head as it arrives, routed or not.
    void watch(Watcher fn);

    // Exactly these bytes, then close.
    static Reply raw(const QByteArray& bytes);
    // 200 with Content-Length and Connection: close.
    static Reply ok(const QByteArray& body, const QByteArray& contentType = "text/html",
        const QByteArray& extraHeaders = {});
    // Any status with Content-Length and Connection: close.
    static Reply status(int code, const QByteArray& body = {}, const QByteArray& extraHeaders = {});
    // 200 with Transfer-Encoding: chunked, one chunk per entry, then the last chunk.
    static Reply chunked(const QList<QByteArray>& chunks, const QByteArray& contentType = "text/html",
        const QByteArray& extraHeaders = {});
    // 200 without a length: the body ends when the connection closes.
    static Reply noLength(const QByteArray& body, const QByteArray& contentType = "text/html",
        const QByteArray& extraHeaders = {});
    // 206 with bytes first..last of whole, its Content-Range and Content-Length,
    // and Connection: close; it answers whatever the request's If-Range says.
    static Reply partial(
        const QByteArray& whole, qint64 first, qint64 last, const QByteArray& extraHeaders = {});
    // A redirect with a Location header.
    static Reply redirect(int code, const QByteArray& location);

    // Bytes offset .. offset + n - 1 of a streamed body.
    static QByteArray pattern(qint64 offset, qint64 n);

    int hits(const QByteArray& path) const; // requests seen for that target
    // Every request head in arrival order: the exact bytes up to and including
    // the empty line.
    QList<QByteArray> requests() const;
    int connections() const; // connections accepted so far
    int openConnections() const;

private:
    struct Conn;
    bool start(QTcpServer* server);
    void accept();
    void readMore(Conn* c);
    void takeRequest(Conn* c);
    void sendReply(Conn* c, const Reply& r);
    void sendPiece(Conn* c);
    void pump(Conn* c);
    void finishReply(Conn* c);
    void whenDrained(Conn* c, std::function<void()> then);
    void drop(Conn* c);

    QTcpServer* server_ = nullptr;
    bool tls_ = false;
    QMap<QByteArray, Handler> routes_;
    Watcher watcher_;
    QMap<QByteArray, int> hits_;
    QList<QByteArray> requests_;
    QList<Conn*> conns_;
    int accepted_ = 0;
};

} // namespace qb::test
