#include "testserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>
#include <memory>
#include <utility>

#include <sys/socket.h>

namespace qb::test {

namespace {

constexpr int kPieceGapMs = 5;
// Time for the client to take the last bytes before the reset discards them.
constexpr int kResetGraceMs = 30;
constexpr qsizetype kMaxHead = 64 * 1024;

// Self-signed, valid 2000 to 2199, for DNS:localhost and IP:127.0.0.1.
constexpr char kCertPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBiTCCAS+gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAlsb2NhbGhv
c3QwIBcNMDAwMTAxMDAwMDAwWhgPMjE5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CWxvY2FsaG9zdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABKNZmHVVtOP+dJBf
IJv8DRbYQcxqq9QHorHGpThnYO0rmrTmtYfBsQuli82/802PKzTLmhulAG8rJn9h
XnFqobejcDBuMA8GA1UdEwEB/wQFMAMBAf8wGgYDVR0RBBMwEYIJbG9jYWxob3N0
hwR/AAABMAsGA1UdDwQEAwIChDATBgNVHSUEDDAKBggrBgEFBQcDATAdBgNVHQ4E
FgQUa1SzZ2IU9tWh5zgDSYS6cMs8CxAwCgYIKoZIzj0EAwIDSAAwRQIhAIgoCLQm
tORWtXRHiH+oZN/Cmp/UgWkbGsXboecgh2XeAiByxrlJzwrUoF+UO4Du6rnz5XU6
+NrC3FG/M2sAVs/DXQ==
-----END CERTIFICATE-----
)";
constexpr char kKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgY2ST1C+yLM5E9mLB
z3wPm3PK8kIhDtYCYSz+hjhvZBShRANCAASjWZh1VbTj/nSQXyCb/A0W2EHMaqvU
B6KxxqU4Z2DtK5q05rWHwbELpYvNv/NNjys0y5obpQBvKyZ/YV5xaqG3
-----END PRIVATE KEY-----
)";

QByteArray reasonOf(int code)
{
    switch (code) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray headerLines(const QByteArray& extra)
{
    if (extra.isEmpty() || extra.endsWith("\r\n"))
        return extra;
    return extra + "\r\n";
}

QByteArray statusLine(int code)
{
    return "HTTP/1.1 " + QByteArray::number(code) + ' ' + reasonOf(code) + "\r\n";
}

// Where the head ends (just past the empty line), or -1 while incomplete.
// Bare LF line ends are accepted too.
qsizetype headEnd(const QByteArray& buf)
{
    const qsizetype crlf = buf.indexOf("\r\n\r\n");
    const qsizetype lf = buf.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf + 2 <= lf))
        return crlf + 4;
    if (lf >= 0)
        return lf + 2;
    return -1;
}

QByteArray targetOf(const QByteArray& head)
{
    qsizetype eol = head.indexOf('\n');
    QByteArray line = head.left(eol < 0 ? head.size() : eol).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    return parts.size() >= 2 ? parts[1] : QByteArray();
}

qint64 contentLengthOf(const QByteArray& head)
{
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && n > 0 ? n : 0;
        }
    }
    return 0;
}

} // namespace

// Owns its socket; timers use it as their context, so a dropped connection
// cancels whatever was still scheduled for it.
struct TestServer::Conn : QObject {
    using QObject::QObject;
    QPointer<QTcpSocket> sock;
    QByteArray in;
    qint64 bodyToSkip = 0;
    bool busy = false; // a reply is being sent
    bool stalled = false; // answers nothing more
    // The reply being sent.
    Reply reply;
    QList<QByteArray> pieces;
    int next = 0;
    qint64 streamed = 0; // pattern bytes written so far
    bool pumping = false;
};

TestServer::TestServer(QObject* parent)
    : QObject(parent)
{
}

TestServer::~TestServer()
{
    if (server_)
        server_->close();
    const QList<Conn*> open = std::exchange(conns_, {});
    for (Conn* c : open) {
        if (c->sock) {
            QObject::disconnect(c->sock, nullptr, c, nullptr);
            c->sock->abort();
        }
        delete c;
    }
}

bool TestServer::start(QTcpServer* server)
{
    delete server_;
    server_ = server;
    // Over TLS a connection is pending only once its handshake is done.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &TestServer::accept);
    return server_->listen(QHostAddress::LocalHost, 0);
}

bool TestServer::listen()
{
    tls_ = false;
    return start(new QTcpServer(this));
}

bool TestServer::listenTls()
{
    if (!QSslSocket::supportsSsl())
        return false;
    auto* server = new QSslServer(this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificate());
    conf.setPrivateKey(QSslKey(QByteArray(kKeyPem), QSsl::Ec));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(conf);
    tls_ = true;
    return start(server);
}

QSslCertificate TestServer::certificate()
{
    return QSslCertificate(QByteArray(kCertPem));
}

void TestServer::trustCertificate()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(certificate());
    QSslConfiguration::setDefaultConfiguration(conf);
}

void TestServer::distrustCertificate()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = conf.caCertificates();
    cas.removeAll(certificate());
    conf.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
}

quint16 TestServer::port() const
{
    return server_ ? server_->serverPort() : 0;
}

QString TestServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? u"https" : u"http").arg(port()) + path;
}

void TestServer::route(const QByteArray& path, const Reply& r)
{
    routes_[path] = [r](const QByteArray&) { return r; };
}

void TestServer::route(const QByteArray& path, Handler fn)
{
    routes_[path] = std::move(fn);
}

void TestServer::watch(Watcher fn)
{
    watcher_ = std::move(fn);
}

TestServer::Reply TestServer::raw(const QByteArray& bytes)
{
    Reply r;
    r.raw = bytes;
    return r;
}

TestServer::Reply TestServer::ok(
    const QByteArray& body, const QByteArray& contentType, const QByteArray& extraHeaders)
{
    Reply r;
    r.raw = statusLine(200) + "Content-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n"
        + headerLines(extraHeaders) + "\r\n" + body;
    return r;
}

TestServer::Reply TestServer::status(int code, const QByteArray& body, const QByteArray& extraHeaders)
{
    Reply r;
    r.raw = statusLine(code) + "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n" + headerLines(extraHeaders) + "\r\n" + body;
    return r;
}

TestServer::Reply TestServer::chunked(
    const QList<QByteArray>& chunks, const QByteArray& contentType, const QByteArray& extraHeaders)
{
    Reply r;
    r.raw = statusLine(200) + "Content-Type: " + contentType
        + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n" + headerLines(extraHeaders) + "\r\n";
    for (const QByteArray& c : chunks) {
        if (c.isEmpty())
            continue; // an empty chunk would end the body early
        r.raw += QByteArray::number(c.size(), 16) + "\r\n" + c + "\r\n";
    }
    r.raw += "0\r\n\r\n";
    return r;
}

TestServer::Reply TestServer::noLength(
    const QByteArray& body, const QByteArray& contentType, const QByteArray& extraHeaders)
{
    Reply r;
    r.raw = statusLine(200) + "Content-Type: " + contentType + "\r\nConnection: close\r\n"
        + headerLines(extraHeaders) + "\r\n" + body;
    return r;
}

TestServer::Reply TestServer::partial(
    const QByteArray& whole, qint64 first, qint64 last, const QByteArray& extraHeaders)
{
    const QByteArray body = whole.mid(first, last - first + 1);
    Reply r;
    r.raw = statusLine(206) + "Content-Range: bytes " + QByteArray::number(first) + '-'
        + QByteArray::number(last) + '/' + QByteArray::number(whole.size())
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n"
        + headerLines(extraHeaders) + "\r\n" + body;
    return r;
}

TestServer::Reply TestServer::redirect(int code, const QByteArray& location)
{
    return status(code, {}, "Location: " + location);
}

int TestServer::hits(const QByteArray& path) const
{
    return hits_.value(path);
}

QList<QByteArray> TestServer::requests() const
{
    return requests_;
}

int TestServer::connections() const
{
    return accepted_;
}

int TestServer::openConnections() const
{
    return static_cast<int>(conns_.size());
}

void TestServer::accept()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        ++accepted_;
        auto* c = new Conn(this);
        c->sock = s;
        s->setParent(c);
        conns_ << c;
        connect(s, &QTcpSocket::readyRead, c, [this, c] { readMore(c); });
        connect(s, &QTcpSocket::disconnected, c, [this, c] { drop(c); });
        readMore(c);
    }
}

void TestServer::readMore(Conn* c)
{
    if (!c->sock)
        return;
    c->in += c->sock->readAll();
    takeRequest(c);
}

void TestServer::takeRequest(Conn* c)
{
    while (!c->busy && !c->stalled && c->sock) {
        if (c->bodyToSkip > 0) {
            const qint64 n = qMin<qint64>(c->bodyToSkip, c->in.size());
            c->in.remove(0, n);
            c->bodyToSkip -= n;
            if (c->bodyToSkip > 0)
                return;
        }
        const qsizetype end = headEnd(c->in);
        if (end < 0) {
            if (c->in.size() > kMaxHead)
                c->sock->abort();
            return;
        }
        const QByteArray head = c->in.left(end);
        c->in.remove(0, end);
        c->bodyToSkip = contentLengthOf(head);
        requests_ << head;
        if (watcher_)
            watcher_(head);
        const QByteArray target = targetOf(head);
        ++hits_[target];
        const auto it = routes_.constFind(target);
        const Reply r
            = it != routes_.constEnd() ? (*it)(head) : status(404, "<html><body>Not Found</body></html>");
        sendReply(c, r);
    }
}

void TestServer::sendReply(Conn* c, const Reply& r)
{
    if (r.stall) {
        c->stalled = true;
        return;
    }
    c->busy = true;
    c->reply = r;
    c->pieces.clear();
    c->next = 0;
    c->streamed = 0;
    qsizetype from = 0;
    for (int cut : r.splitAt) {
        const qsizetype at = qBound<qsizetype>(from, cut, r.raw.size());
        if (at > from)
            c->pieces << r.raw.mid(from, at - from);
        from = at;
    }
    if (from < r.raw.size() || c->pieces.isEmpty())
        c->pieces << r.raw.mid(from);
    QTimer::singleShot(qMax(0, r.delayMs), Qt::PreciseTimer, c, [this, c] { sendPiece(c); });
}

void TestServer::sendPiece(Conn* c)
{
    if (!c->sock)
        return;
    if (c->next < c->pieces.size()) {
        c->sock->write(c->pieces[c->next++]);
        c->sock->flush();
    }
    if (c->next < c->pieces.size()) {
        QTimer::singleShot(kPieceGapMs, c, [this, c] { sendPiece(c); });
        return;
    }
    if (c->reply.streamBytes > 0) {
        if (!c->pumping) {
            c->pumping = true;
            connect(c->sock, &QTcpSocket::bytesWritten, c, [this, c] { pump(c); });
        }
        pump(c);
        return;
    }
    finishReply(c);
}

void TestServer::pump(Conn* c)
{
    constexpr qint64 kChunk = 64 * 1024;
    if (!c->sock || !c->busy || c->reply.streamBytes <= 0)
        return;
    while (c->streamed < c->reply.streamBytes && c->sock->bytesToWrite() < 4 * kChunk) {
        const qint64 n = qMin(kChunk, c->reply.streamBytes - c->streamed);
        c->sock->write(pattern(c->streamed, n));
        c->streamed += n;
    }
    if (c->streamed == c->reply.streamBytes) {
        c->reply.streamBytes = 0; // done: later bytesWritten signals do nothing
        finishReply(c);
    }
}

QByteArray TestServer::pattern(qint64 offset, qint64 n)
{
    // Byte k depends on k mod 65536 alone, so one period made once is copied
    // from: the bulk benchmarks stream hundreds of MB through here.
    constexpr qsizetype kPeriod = 65536;
    static const QByteArray period = [] {
        QByteArray p(kPeriod, Qt::Uninitialized);
        for (qsizetype k = 0; k < kPeriod; ++k)
            p[k] = char((k * 131) ^ (k >> 8));
        return p;
    }();
    QByteArray out(n, Qt::Uninitialized);
    for (qint64 at = 0; at < n;) {
        const auto from = static_cast<qsizetype>(quint64(offset + at) % quint64(kPeriod));
        const qint64 len = qMin<qint64>(kPeriod - from, n - at);
        std::memcpy(out.data() + at, period.constData() + from, static_cast<std::size_t>(len));
        at += len;
    }
    return out;
}

void TestServer::finishReply(Conn* c)
{
    QTcpSocket* s = c->sock;
    if (c->reply.resetAfter) {
        c->stalled = true;
        whenDrained(c, [c] {
            QTimer::singleShot(kResetGraceMs, c, [c] {
                if (!c->sock)
                    return;
                // Linger 0 makes the close send a reset instead of a FIN.
                const linger l { 1, 0 };
                ::setsockopt(
                    static_cast<int>(c->sock->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
                c->sock->abort();
            });
        });
        return;
    }
    if (c->reply.closeAfter) {
        c->stalled = true;
        s->disconnectFromHost(); // sends what is still buffered, then FIN
        return;
    }
    c->busy = false;
    takeRequest(c);
}

void TestServer::whenDrained(Conn* c, std::function<void()> then)
{
    if (c->sock->bytesToWrite() == 0) {
        then();
        return;
    }
    auto fired = std::make_shared<bool>(false);
    connect(c->sock, &QTcpSocket::bytesWritten, c, [c, fired, then] {
        if (*fired || !c->sock || c->sock->bytesToWrite() > 0)
            return;
        *fired = true;
        then();
    });
}

void TestServer::drop(Conn* c)
{
    if (!conns_.removeOne(c))
        return;
    if (c->sock)
        QObject::disconnect(c->sock, nullptr, c, nullptr);
    c->deleteLater();
}

} // namespace qb::test
