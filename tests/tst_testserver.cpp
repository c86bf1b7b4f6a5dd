// The loopback server every network test stands on: if it misbehaves, those
// tests lie, so its own promises are checked here with a bare socket.

#include "testserver.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QtTest>

using qb::test::TestServer;

namespace {

// Sends the bytes (in the given pieces) and collects everything until the
// server closes or the wait runs out.
struct Client {
    QTcpSocket sock;
    QByteArray got;
    bool closed = false;
    // UnknownSocketError doubles as "no error yet", which is what stallsAndResets waits to see
    // change.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;

    explicit Client(quint16 port)
    {
        // The handlers are attached before connecting, so that no early data, close or error is
        // missed.
        QObject::connect(&sock, &QTcpSocket::readyRead, [this] { got += sock.readAll(); });
        QObject::connect(&sock, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&sock, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            // Keeps the first error, so a later one cannot hide the cause.
            if (error == QAbstractSocket::UnknownSocketError)
                error = e;
        });
        sock.connectToHost(QHostAddress::LocalHost, port);
        sock.waitForConnected(2000);
    }
    void send(const QByteArray& b)
    {
        sock.write(b);
        // Pushes the bytes out now instead of waiting for the event loop, so that two calls can
        // reach the server as separate pieces.
        sock.flush();
    }
};

// The smallest usable request: the blank line ends the head, and no Connection header is sent, so
// whether the connection closes is up to the server's reply.
QByteArray get(const QByteArray& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

} // namespace

class TestTestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersRoutesAndUnknownPaths_data()
    {
        QTest::addColumn<TestServer::Reply>("reply");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expectStart");
        QTest::addColumn<QByteArray>("expectEnd");
        QTest::newRow("ok") << TestServer::ok("<p>hi</p>") << QByteArray("/a")
                            << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("\r\n\r\n<p>hi</p>");
        QTest::newRow("unknown") << TestServer::ok("x") << QByteArray("/nope")
                                 << QByteArray("HTTP/1.1 404 Not Found\r\n")
                                 << QByteArray("Not Found</body></html>");
        // Chunk sizes are hexadecimal: the 15 letters from c to q are announced as f. The empty
        // piece has to be left out, because a chunk of size 0 would end the body before them.
        QTest::newRow("chunked") << TestServer::chunked({ "ab", "", "cdefghijklmnopq" }) << QByteArray("/a")
                                 << QByteArray("HTTP/1.1 200 OK\r\n")
                                 << QByteArray("\r\n\r\n2\r\nab\r\nf\r\ncdefghijklmnopq\r\n0\r\n\r\n");
        TestServer::Reply split = TestServer::ok("0123456789");
        // However the reply is cut and delayed, the client has to end up with the same bytes in
        // the same order.
        split.splitAt = { 3, 40, 41 };
        split.delayMs = 20;
        QTest::newRow("split") << split << QByteArray("/a") << QByteArray("HTTP/1.1 200 OK\r\n")
                               << QByteArray("\r\n\r\n0123456789");
    }
    void answersRoutesAndUnknownPaths()
    {
        QFETCH(TestServer::Reply, reply);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expectStart);
        QFETCH(QByteArray, expectEnd);
        TestServer srv;
        QVERIFY(srv.listen());
        srv.route("/a", reply);
        Client c(srv.port());
        // The head arrives in two packets.
        const QByteArray req = get(path);
        // Seven bytes are "GET /a " for the known route but "GET /no" for the unknown one, so
        // there the cut falls inside the path. The server has to join the pieces before it looks
        // up a route.
        c.send(req.left(7));
        QTest::qWait(20);
        c.send(req.mid(7));
        QTRY_VERIFY(c.closed);
        QVERIFY2(c.got.startsWith(expectStart), c.got.constData());
        QVERIFY2(c.got.endsWith(expectEnd), c.got.constData());
        // Unknown paths are counted too, and the request is recorded once, joined, not once per
        // piece.
        QCOMPARE(srv.hits(path), 1);
        QCOMPARE(srv.requests(), QList<QByteArray> { req });
    }

    void keepsConnectionForSeveralRequests()
    {
        TestServer srv;
        QVERIFY(srv.listen());
        TestServer::Reply r;
        r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nA";
        // With the connection left open, the reply needs its Content-Length to mark where the body
        // ends; the close that the test waits for comes from "/last".
        r.closeAfter = false;
        srv.route("/k", r);
        srv.route("/last", TestServer::ok("B"));
        Client c(srv.port());
        // All three requests go out in one write, so the server has to find where each head ends
        // and answer them in order on the same connection.
        c.send(get("/k") + get("/k") + get("/last"));
        QTRY_VERIFY(c.closed);
        QCOMPARE(c.got.count("HTTP/1.1 200 OK"), 3);
        QVERIFY(c.got.endsWith("\r\n\r\nB"));
        QCOMPARE(srv.hits("/k"), 2);
        QCOMPARE(srv.requests().size(), 3);
    }

    void servesSeveralConnectionsAtOnce()
    {
        TestServer srv;
        QVERIFY(srv.listen());
        TestServer::Reply slow = TestServer::ok("slow");
        // The slow request is sent first. A server that handled one connection at a time would
        // hold the fast reply back until the slow one was done, and the check that a is still open
        // would fail.
        slow.delayMs = 150;
        srv.route("/slow", slow);
        srv.route("/fast", TestServer::ok("fast"));
        Client a(srv.port()), b(srv.port());
        a.send(get("/slow"));
        b.send(get("/fast"));
        QTRY_VERIFY(b.closed);
        QVERIFY(!a.closed);
        QTRY_VERIFY(a.closed);
        QVERIFY(a.got.endsWith("slow"));
        QCOMPARE(srv.connections(), 2);
    }

    void stallsAndResets()
    {
        TestServer srv;
        QVERIFY(srv.listen());
        TestServer::Reply stall;
        stall.stall = true;
        srv.route("/stall", stall);
        TestServer::Reply reset;
        // The head promises 100 bytes but only the 7 of "partial" follow, so the reply breaks off
        // in mid-body.
        reset.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial";
        reset.resetAfter = true;
        srv.route("/reset", reset);

        Client s(srv.port());
        s.send(get("/stall"));
        // Waits until the stalled request has arrived; otherwise its missing answer below would
        // prove nothing.
        QTRY_COMPARE(srv.hits("/stall"), 1);

        Client r(srv.port());
        r.send(get("/reset"));
        QTRY_VERIFY(r.error != QAbstractSocket::UnknownSocketError);
        QVERIFY(r.got.endsWith("partial"));
        // The stalled request, served before the reset one, still has no answer.
        QVERIFY(s.got.isEmpty());
        QCOMPARE(s.sock.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(r.error, QAbstractSocket::RemoteHostClosedError);
    }

    void streamsLargeBodies()
    {
        TestServer srv;
        QVERIFY(srv.listen());
        // 5,000,007 bytes, an odd size, so the last piece of the stream is unlikely to be a full
        // one.
        const qint64 n = 5 * 1000 * 1000 + 7;
        TestServer::Reply r
            = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(n) + "\r\n\r\n");
        // The raw part is just the head; these bytes follow it as a generated body, which has to
        // match the announced length.
        r.streamBytes = n;
        srv.route("/big", r);
        Client c(srv.port());
        c.send(get("/big"));
        QTRY_VERIFY_WITH_TIMEOUT(c.closed, 20000);
        // The body starts after the blank line, whose four bytes are skipped.
        const qsizetype body = c.got.indexOf("\r\n\r\n") + 4;
        QCOMPARE(c.got.size() - body, n);
        QVERIFY(c.got.mid(body) == TestServer::pattern(0, n));
        // The pattern depends on the absolute offset: 10 bytes taken from 1000 equal bytes 1000 to
        // 1009 of the whole. A body made piece by piece can therefore be compared with one made at
        // once.
        QCOMPARE(TestServer::pattern(1000, 10), TestServer::pattern(0, 1010).mid(1000));
    }

    void servesOverTls()
    {
        TestServer srv;
        QVERIFY2(srv.listenTls(), "the TLS backend (OpenSSL) is part of the set-up");
        QVERIFY(srv.url("/a").startsWith("https://127.0.0.1:"));
        srv.route("/a", TestServer::ok("secret"));
        // Trust is granted before the first client socket is created and withdrawn before the
        // second, so the same server and certificate give both outcomes: an encrypted exchange,
        // then a failed handshake.
        TestServer::trustCertificate();
        QSslSocket c;
        QByteArray got;
        QObject::connect(&c, &QSslSocket::readyRead, [&] { got += c.readAll(); });
        c.connectToHostEncrypted("127.0.0.1", srv.port());
        QTRY_VERIFY2(c.isEncrypted(), qPrintable(c.errorString()));
        c.write(get("/a"));
        QTRY_VERIFY(got.endsWith("\r\n\r\nsecret"));
        TestServer::distrustCertificate();

        QSslSocket untrusting;
        untrusting.connectToHostEncrypted("127.0.0.1", srv.port());
        QTRY_COMPARE(untrusting.error(), QAbstractSocket::SslHandshakeFailedError);
        QVERIFY(!untrusting.isEncrypted());
    }
};

QTEST_GUILESS_MAIN(TestTestServer)
#include "tst_testserver.moc"
