// The file fetcher on the network stack against the loopback server: what it
// reports of an answer, in order, and what it does not.
#include "platform/netstack.h"
#include "platform/qtfilefetcher.h"
#include "testserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;

Q_DECLARE_METATYPE(qb::FileEnd)

namespace {

// Everything the fetcher reported of one request.
struct Heard {
    bool head = false;
    int status = 0;
    RawHeaders fields;
    QByteArray body;
    int pieces = 0;
    std::optional<FileEnd> end;
    bool afterEnd = false; // something came after the end
};

struct Rig {
    NetStack net;
    QtFileFetcher files { net };
    std::map<quint64, Heard> heard;

    Rig()
    {
        files.onHead = [this](quint64 id, const FileHead& h) {
            Heard& x = heard[id];
            x.afterEnd |= x.end.has_value();
            x.head = true;
            x.status = h.status;
            x.fields = h.headers;
        };
        files.onData = [this](quint64 id) {
            Heard& x = heard[id];
            x.afterEnd |= x.end.has_value();
            char buf[3000];
            for (qint64 n; (n = files.read(id, buf, sizeof buf)) > 0;)
                x.body += QByteArray(buf, static_cast<qsizetype>(n));
            ++x.pieces;
        };
        files.onEnd = [this](quint64 id, FileEnd e) {
            Heard& x = heard[id];
            x.afterEnd |= x.end.has_value();
            x.end = e;
        };
    }
    quint64 get(const QString& url, const RawHeaders& headers = {})
    {
        return files.start(FileAsk { url, headers });
    }
};

QByteArray fieldOf(const RawHeaders& fields, const QByteArray& name)
{
    for (const auto& [n, v] : fields)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

} // namespace

class TestPlatformFiles : public QObject {
    Q_OBJECT
private slots:
    // Head, the body as sent (never decoded), then one end; an error status
    // is an answer like any other.
    void answers_data()
    {
        QTest::addColumn<TestServer::Reply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<FileEnd>("end");
        const QByteArray big = TestServer::pattern(0, 200000);
        TestServer::Reply pieces = TestServer::ok(big, "image/jpeg");
        pieces.splitAt = { 100, 5000, 70000 };
        QTest::newRow("200 in pieces") << pieces << 200 << big << FileEnd::Done;
        QTest::newRow("chunked, unframed")
            << TestServer::chunked({ "ab", "cde" }) << 200 << QByteArray("abcde") << FileEnd::Done;
        QTest::newRow("gzip stays coded")
            << TestServer::ok("\x1f\x8b not really", "image/jpeg", "Content-Encoding: gzip\r\n") << 200
            << QByteArray("\x1f\x8b not really") << FileEnd::Done;
        QTest::newRow("404 with its body")
            << TestServer::status(404, "gone") << 404 << QByteArray("gone") << FileEnd::Done;
        QTest::newRow("302 not followed")
            << TestServer::redirect(302, "/elsewhere") << 302 << QByteArray() << FileEnd::Done;
        TestServer::Reply cut = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        QTest::newRow("cut after the head") << cut << 200 << QByteArray("abc") << FileEnd::Cut;
        QTest::newRow("no answer") << TestServer::raw("") << 0 << QByteArray() << FileEnd::Unreachable;
        QTest::newRow("not HTTP") << TestServer::raw("garbage\r\n\r\n") << 0 << QByteArray()
                                  << FileEnd::Unreachable;
    }
    void answers()
    {
        QFETCH(TestServer::Reply, reply);
        TestServer server;
        QVERIFY(server.listen());
        server.route("/f.jpg", reply);
        Rig rig;
        const quint64 id
            = rig.get(server.url("/f.jpg"), { { "Accept-Encoding", "identity" }, { "X-Mine", "1" } });
        QVERIFY(id != 0);
        QVERIFY(rig.heard.empty()); // nothing from inside start
        QTRY_VERIFY_WITH_TIMEOUT(rig.heard[id].end.has_value(), 10000);
        const Heard& h = rig.heard[id];
        QTEST(h.status, "status");
        QCOMPARE(h.head, h.status != 0);
        QTEST(h.body, "body");
        QTEST(*h.end, "end");
        QVERIFY(!h.afterEnd);
        if (h.status == 302)
            QCOMPARE(fieldOf(h.fields, "Location"), QByteArray("/elsewhere"));
        // The stack itself asks again on a connection that ended without an answer.
        QCOMPARE(server.requests().size() == 1, h.head);
        QVERIFY(server.requests().front().contains("\r\nX-Mine: 1\r\n"));
        QVERIFY(server.requests().front().contains("\r\nAccept-Encoding: identity\r\n"));
        QCOMPARE(rig.files.inFlight(), 0);
    }

    // A reader that paused (its disk behind) takes the rest in the end's
    // handler: the bytes the reply still holds are there to read.
    void endKeepsTheUnreadBody()
    {
        const QByteArray big = TestServer::pattern(0, 300000);
        TestServer server;
        QVERIFY(server.listen());
        server.route("/f.jpg", TestServer::ok(big, "image/jpeg"));
        Rig rig;
        rig.files.onData = [](quint64) {}; // paused: reads nothing
        QByteArray atEnd;
        rig.files.onEnd = [&](quint64 id, FileEnd e) {
            char buf[4096];
            for (qint64 n; (n = rig.files.read(id, buf, sizeof buf)) > 0;)
                atEnd += QByteArray(buf, static_cast<qsizetype>(n));
            rig.heard[id].end = e;
        };
        const quint64 id = rig.get(server.url("/f.jpg"), { { "Accept-Encoding", "identity" } });
        QTRY_VERIFY_WITH_TIMEOUT(rig.heard[id].end.has_value(), 10000);
        QCOMPARE(*rig.heard[id].end, FileEnd::Done);
        QCOMPARE(atEnd.size(), big.size());
        QVERIFY(atEnd == big);
        QCOMPARE(rig.files.inFlight(), 0);
    }

    // Nothing listens: no way to the server.
    void refused()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        Rig rig;
        const quint64 id = rig.get(QStringLiteral("http://127.0.0.1:%1/f.jpg").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(rig.heard[id].end.has_value(), 10000);
        QCOMPARE(*rig.heard[id].end, FileEnd::Unreachable);
        QVERIFY(!rig.heard[id].head);
    }

    // An aborted request reports nothing more, also when its answer was whole;
    // the next one goes on.
    void abortSilences()
    {
        TestServer server;
        QVERIFY(server.listen());
        TestServer::Reply slow = TestServer::ok("late");
        slow.delayMs = 50;
        server.route("/slow.jpg", slow);
        server.route("/f.jpg", TestServer::ok("data"));
        Rig rig;
        const quint64 gone = rig.get(server.url("/slow.jpg"));
        rig.files.abort(gone);
        const quint64 next = rig.get(server.url("/f.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.heard[next].end.has_value(), 10000);
        QTest::qWait(100);
        QVERIFY(!rig.heard.count(gone));
        QCOMPARE(rig.heard[next].body, QByteArray("data"));
    }

    // A released request reports nothing more, and the stack finishes it
    // on its own: nothing is cut, nothing is left open.
    void releaseLetsGo()
    {
        TestServer server;
        QVERIFY(server.listen());
        TestServer::Reply slow = TestServer::ok("late");
        slow.delayMs = 50;
        server.route("/slow.jpg", slow);
        Rig rig;
        const quint64 id = rig.get(server.url("/slow.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
        rig.files.release(id);
        QCOMPARE(rig.files.inFlight(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.net.manager().findChildren<QNetworkReply*>().size(), 0, 10000);
        QVERIFY(!rig.heard.count(id));
    }
};

QTEST_GUILESS_MAIN(TestPlatformFiles)
#include "tst_platform_files.moc"
