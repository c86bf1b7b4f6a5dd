// The Qt socket against the loopback server: events in order, errors as
// errors, and a closed connection that never speaks again.

#include "platform/qtsocket.h"
#include "testserver.h"

#include <QAbstractSocket>
#include <QTcpServer>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;

namespace {

// See tst_platform_net: too long for any resolver, refused without DNS.
QString unresolvableHost()
{
    return QStringList(5, QString(60, u'a')).join(u'.') + QStringLiteral(".invalid");
}

quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Logs every event as a word; sends the request on connect.
struct Log {
    QStringList events;
    QByteArray got;
    QList<int> errors;
    QByteArray request = "GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    void attach(QtSocket& s)
    {
        s.onConnected = [this, &s] {
            events << "connected";
            s.send(request);
        };
        s.onData = [this, &s](qint64 pending) {
            events << "data";
            // Read in small steps: a buffer smaller than what waits takes it in turns.
            char buf[7];
            qint64 taken = 0;
            for (qint64 n; (n = s.read(buf, sizeof buf)) > 0; taken += n)
                got.append(buf, n);
            if (taken != pending)
                events << "count mismatch";
        };
        s.onRemoteClose = [this] { events << "close"; };
        s.onError = [this](int code) {
            events << "error";
            errors << code;
        };
    }
};

const QByteArray kReply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";

// A whole exchange on a fresh socket with the server: events a socket under
// test still had coming have been delivered by the time it ends.
bool roundTrip(TestServer& srv)
{
    srv.route("/barrier", TestServer::raw(kReply));
    QtSocket s;
    Log log;
    log.request = "GET /barrier HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    log.attach(s);
    s.connectTo("127.0.0.1", srv.port(), false);
    return QTest::qWaitFor([&] { return log.events.contains("close"); }, 5000) && log.got == kReply;
}

} // namespace

class TestPlatformSocket : public QObject {
    Q_OBJECT
    TestServer srv_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(srv_.listen()); }

    void talksInOrder_data()
    {
        QTest::addColumn<QList<int>>("split");
        QTest::newRow("one piece") << QList<int> {};
        QTest::newRow("header split") << QList<int> { 3, 20, 40 };
        QTest::newRow("byte by byte tail") << QList<int> { 41, 42, 43, 44, 45 };
    }
    void talksInOrder()
    {
        QFETCH(QList<int>, split);
        TestServer::Reply r;
        r.raw = kReply;
        r.splitAt = split;
        srv_.route("/s", r);
        const int before = srv_.hits("/s");

        QtSocket s;
        Log log;
        log.attach(s);
        s.connectTo("127.0.0.1", srv_.port(), false);
        QTRY_COMPARE(log.events.isEmpty() ? QString() : log.events.last(), QStringLiteral("close"));
        QCOMPARE(srv_.hits("/s"), before + 1);
        QCOMPARE(srv_.requests().last(), log.request);
        QVERIFY(roundTrip(srv_));
        QCOMPARE(log.events.first(), QStringLiteral("connected"));
        QCOMPARE(log.events.count("connected"), 1);
        QCOMPARE(log.events.count("close"), 1);
        QCOMPARE(log.events.last(), QStringLiteral("close"));
        QVERIFY(!log.events.contains("error"));
        QVERIFY(!log.events.contains("count mismatch"));
        QCOMPARE(log.got, kReply);
    }

    void failuresAreErrors_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << "127.0.0.1" << int(closedPort()) << false
                                 << int(QAbstractSocket::ConnectionRefusedError);
        QTest::newRow("unresolved") << unresolvableHost() << 80 << false
                                    << int(QAbstractSocket::HostNotFoundError);
        QTest::newRow("refused over tls")
            << "127.0.0.1" << int(closedPort()) << true << int(QAbstractSocket::ConnectionRefusedError);
    }
    void failuresAreErrors()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        QFETCH(int, code);
        QtSocket s;
        Log log;
        log.attach(s);
        s.connectTo(host, quint16(port), tls);
        QTRY_COMPARE(log.events, QStringList { "error" });
        QCOMPARE(log.errors, QList<int> { code });
        QVERIFY(roundTrip(srv_));
        QCOMPARE(log.events, QStringList { "error" });
    }

    // Certificates are checked: an untrusted one fails the connect, a trusted
    // one carries the same exchange as plain TCP.
    void tlsVerifiesThePeer()
    {
        TestServer tls;
        QVERIFY2(tls.listenTls(), "the TLS backend (OpenSSL) is part of the set-up");
        tls.route("/s", TestServer::raw(kReply));

        QtSocket s;
        Log log;
        log.attach(s);
        s.connectTo("127.0.0.1", tls.port(), true);
        QTRY_COMPARE(log.events, QStringList { "error" });
        QCOMPARE(log.errors, QList<int> { int(QAbstractSocket::SslHandshakeFailedError) });
        QCOMPARE(tls.hits("/s"), 0);

        TestServer::trustCertificate();
        Log ok;
        ok.attach(s);
        s.close();
        s.connectTo("localhost", tls.port(), true);
        QTRY_VERIFY(ok.events.contains("close") || ok.events.contains("error"));
        TestServer::distrustCertificate();
        QCOMPARE(ok.events.first(), QStringLiteral("connected"));
        QCOMPARE(ok.events.last(), QStringLiteral("close"));
        QCOMPARE(ok.got, kReply);
    }

    // A server that closes during the TLS handshake fails the connect; it is
    // not the end of a reply.
    void closeBeforeTlsIsAnError()
    {
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* c = plain.nextPendingConnection();
            c->disconnectFromHost();
        });
        QtSocket s;
        Log log;
        log.attach(s);
        s.connectTo("127.0.0.1", plain.serverPort(), true);
        QTRY_COMPARE(log.events, QStringList { "error" });
    }

    // close() ends the connection on the spot: nothing of it is reported
    // afterwards, even data already under way, and the socket connects again.
    void closeSilences_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while connecting") << "connecting";
        QTest::newRow("in the connect handler") << "connected";
        QTest::newRow("in the first data handler") << "data";
    }
    void closeSilences()
    {
        QFETCH(QString, when);
        TestServer::Reply r;
        r.raw = kReply;
        r.splitAt = { 10, 20, 30, 40 };
        srv_.route("/s", r);

        QtSocket s;
        Log log;
        log.attach(s);
        const auto connected = s.onConnected;
        const auto data = s.onData;
        if (when == "connected")
            s.onConnected = [&] {
                connected();
                s.close();
            };
        if (when == "data")
            s.onData = [&](qint64 n) {
                data(n);
                s.close();
            };
        s.close(); // idle: nothing happens
        s.connectTo("127.0.0.1", srv_.port(), false);
        if (when == "connecting")
            s.close();
        const QStringList expect = when == "connecting" ? QStringList {}
            : when == "connected"                       ? QStringList { "connected" }
                                                        : QStringList { "connected", "data" };
        QTRY_COMPARE(log.events, expect);
        QVERIFY(roundTrip(srv_)); // and nothing after the close
        QCOMPARE(log.events, expect);
        QVERIFY(!s.isActive());
        s.close();

        Log again;
        again.attach(s);
        srv_.route("/s", TestServer::raw(kReply));
        s.connectTo("127.0.0.1", srv_.port(), false);
        QTRY_COMPARE(again.events.isEmpty() ? QString() : again.events.last(), QStringLiteral("close"));
        QCOMPARE(again.got, kReply);
    }

    // A new connect drops the old connection without a word from it.
    void reconnectReplacesConnection()
    {
        TestServer::Reply stall;
        stall.stall = true;
        srv_.route("/stall", stall);
        srv_.route("/s", TestServer::raw(kReply));
        QtSocket s;
        Log log;
        log.request = "GET /stall HTTP/1.1\r\n\r\n";
        log.attach(s);
        s.connectTo("127.0.0.1", srv_.port(), false);
        QTRY_COMPARE(log.events, QStringList { "connected" });
        log.request = "GET /s HTTP/1.1\r\n\r\n";
        s.connectTo("127.0.0.1", srv_.port(), false);
        QTRY_COMPARE(log.events.last(), QStringLiteral("close"));
        QCOMPARE(log.events, (QStringList { "connected", "connected", "data", "close" }));
        QCOMPARE(log.got, kReply);
    }
};

QTEST_GUILESS_MAIN(TestPlatformSocket)
#include "tst_platform_socket.moc"
