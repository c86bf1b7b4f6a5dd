#include "base/gate.h"

#include "fakes.h"

#include <QtTest>

using namespace qb;
using Kind = GateVerdict::Kind;

namespace {

// What a robots.txt of these rules allows: "/p/" and below forbidden.
bool allowsAllButP(QStringView path)
{
    return !path.startsWith(u"/p/");
}

// A fetcher that cannot ask for anything.
class DeadFetcher : public test::FakeTextFetcher {
public:
    bool fetch(const QString& url, qint64 limit) override
    {
        fetches.push_back({ url, limit });
        return false;
    }
};

} // namespace

// The gate alone, on the fake clock: each host's delay, whoever asks, and
// what robots.txt lets through.
class TestGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A request holds back the next one to its host (any scheme or port) for
    // the delay; other hosts go at once; the wait ends on the due time.
    void pacePerHost_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("waits");
        QTest::newRow("same host") << "http://a.test/2.jpg" << true;
        QTest::newRow("same host, other port and case") << "https://A.test:8443/x" << true;
        QTest::newRow("other host") << "http://b.test/2.jpg" << false;
    }
    void pacePerHost()
    {
        QFETCH(QString, next);
        QFETCH(bool, waits);
        Options opt;
        opt.delay = 2;
        test::FakeTextFetcher fetcher;
        test::FakeClock clock;
        Gate gate(opt, fetcher, 100);
        clock.advance(500);
        QCOMPARE(gate.ask(QStringLiteral("http://a.test/1.jpg"), clock.nowMs()).kind, Kind::Go);
        gate.sent(QStringLiteral("http://a.test/1.jpg"), clock.nowMs());
        clock.advance(1999);
        const GateVerdict v = gate.ask(next, clock.nowMs());
        QCOMPARE(v.kind, waits ? Kind::Wait : Kind::Go);
        if (waits)
            QCOMPARE(v.untilMs, 2500);
        clock.advance(1);
        QCOMPARE(gate.ask(next, clock.nowMs()).kind, Kind::Go);
        QVERIFY(fetcher.fetches.empty());
    }

    // Without a delay nothing waits, however often a host is asked.
    void noDelayNoWait()
    {
        Options opt;
        test::FakeTextFetcher fetcher;
        Gate gate(opt, fetcher, 100);
        gate.sent(QStringLiteral("http://a.test/1"), 0);
        QCOMPARE(gate.ask(QStringLiteral("http://a.test/2"), 0).kind, Kind::Go);
    }

    // One robots.txt read at a time, once per origin; the URLs wait for it,
    // then go or are refused by its rules, or all are refused when it could
    // not be read. The read itself counts as a request to the host.
    void robotsWaitingAndRefused()
    {
        Options opt;
        opt.robots = true;
        opt.delay = 1;
        test::FakeTextFetcher fetcher;
        test::FakeClock clock;
        Gate gate(opt, fetcher, 1234);
        const QString a1 = QStringLiteral("http://a.test/p/1.jpg");
        const QString a2 = QStringLiteral("http://a.test/2.jpg");
        const QString b1 = QStringLiteral("http://b.test/1.jpg");
        QCOMPARE(gate.ask(a1, clock.nowMs()).kind, Kind::Robots);
        QCOMPARE(gate.ask(a2, clock.nowMs()).kind, Kind::Robots);
        QCOMPARE(gate.ask(b1, clock.nowMs()).kind, Kind::Robots);
        QCOMPARE(fetcher.fetches.size(), 1u);
        QCOMPARE(fetcher.fetches[0], qMakePair(QStringLiteral("http://a.test:80/robots.txt"), qint64(1234)));

        // A report of a file nobody asked for changes nothing.
        QVERIFY(!gate.robotsFetched(QStringLiteral("http://c.test:80"), allowsAllButP, clock.nowMs()));
        QCOMPARE(gate.ask(a2, clock.nowMs()).kind, Kind::Robots);

        clock.advance(300);
        QVERIFY(gate.robotsFetched(QStringLiteral("http://a.test:80"), allowsAllButP, clock.nowMs()));
        QCOMPARE(fetcher.fetches.size(), 2u);
        QCOMPARE(fetcher.fetches[1].first, QStringLiteral("http://b.test:80/robots.txt"));
        const GateVerdict refused = gate.ask(a1, clock.nowMs());
        QCOMPARE(refused.kind, Kind::Refused);
        QVERIFY(!refused.unread);
        // a.test's read went at 0: its delay is over at 1 s.
        QCOMPARE(gate.ask(a2, clock.nowMs()).kind, Kind::Wait);
        QCOMPARE(gate.ask(a2, clock.nowMs()).untilMs, 1000);
        clock.advance(700);
        QCOMPARE(gate.ask(a2, clock.nowMs()).kind, Kind::Go);

        QVERIFY(gate.robotsFetched(QStringLiteral("http://b.test:80"), {}, clock.nowMs()));
        const GateVerdict unread = gate.ask(QStringLiteral("http://b.test/"), clock.nowMs());
        QCOMPARE(unread.kind, Kind::Refused);
        QVERIFY(unread.unread);
        QCOMPARE(fetcher.fetches.size(), 2u);

        // A new crawl drops the read on its way and asks again.
        gate.forgetRobots();
        QCOMPARE(fetcher.cancels, 1);
        QCOMPARE(gate.ask(b1, clock.nowMs()).kind, Kind::Robots);
        QCOMPARE(fetcher.fetches.size(), 3u);
    }

    // With the option off, or for a URL without a host, nothing is read.
    void robotsNotAsked_data()
    {
        QTest::addColumn<bool>("robots");
        QTest::addColumn<QString>("url");
        QTest::newRow("option off") << false << "http://a.test/1.jpg";
        QTest::newRow("no host") << true << "file:///etc/passwd";
    }
    void robotsNotAsked()
    {
        QFETCH(bool, robots);
        QFETCH(QString, url);
        Options opt;
        opt.robots = robots;
        test::FakeTextFetcher fetcher;
        Gate gate(opt, fetcher, 100);
        QCOMPARE(gate.ask(url, 0).kind, Kind::Go);
        QVERIFY(fetcher.fetches.empty());
    }

    // A robots.txt the fetcher cannot ask for is no file: everything goes at once.
    void robotsUnaskable()
    {
        Options opt;
        opt.robots = true;
        DeadFetcher fetcher;
        Gate gate(opt, fetcher, 100);
        QCOMPARE(gate.ask(QStringLiteral("http://a.test/p/1.jpg"), 0).kind, Kind::Go);
        QCOMPARE(gate.ask(QStringLiteral("http://a.test/2.jpg"), 0).kind, Kind::Go);
        QCOMPARE(fetcher.fetches.size(), 1u);
    }
};

QTEST_GUILESS_MAIN(TestGate)
#include "tst_gate.moc"
