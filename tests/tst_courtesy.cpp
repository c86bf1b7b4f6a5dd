#include "app/storing.h"
#include "base/courtesy.h"
#include "base/gate.h"
#include "collector/dispatch.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "crawler/robotsgate.h"

#include "storingrun.h"

#include "views/storedfiles.h"

#include <QtTest>

using namespace qb;
using test::StoringRun;

namespace {

// The hosts the slots sent requests to, in slot order.
QStringList connectedHosts(test::World& w)
{
    QStringList out;
    for (const test::FakeWire& so : w.allWires())
        if (so.connects > 0)
            out << so.host;
    return out;
}

} // namespace

// The delay between two requests to one host, on the fake clock; and what a
// robots.txt answer means.
class TestCourtesy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two files of one host: the second waits out the delay, while the file
    // of another host goes at once. Without a delay all go in their order and
    // no timer waits.
    void filesOfOneHostWait_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("none") << 0;
        QTest::newRow("2 s") << 2;
        QTest::newRow("10 s") << 10;
    }
    void filesOfOneHostWait()
    {
        QFETCH(int, delay);
        StoringRun run({ "http://a.test/1.jpg", "http://A.test:8080/2.jpg", "http://b.test/3.jpg" });
        test::World& w = run.w;
        w.s.opt.delay = delay;
        beginStoring(w.house);
        if (delay == 0) {
            QCOMPARE(connectedHosts(w), (QStringList { "a.test", "a.test", "b.test" }));
            QVERIFY(!w.fileTimer.armed());
            return;
        }
        QCOMPARE(connectedHosts(w), (QStringList { "a.test", "b.test" }));
        QVERIFY(w.fileTimer.armed());
        QCOMPARE(collector::filesWaiting(w.collector), 1);
        w.clock.advance(delay * 1000 - 1);
        QCOMPARE(run.connects(), 2);
        w.clock.advance(1);
        QCOMPARE(connectedHosts(w), (QStringList { "a.test", "b.test", "a.test" }));
        // It went out as a file of its own, not as a retry.
        QCOMPARE(w.list.rowIcon(2), RowIcon::Travelling);
        QCOMPARE(run.lastMessage(), QStringLiteral(u"2/3番目のファイルを取得しています"));
    }

    // With a delay, one request at a time to a host: the next waits for the
    // delay from the request before it, and for that request's end.
    void delayOneRequestAtATime()
    {
        StoringRun run({ "http://a.test/1.jpg", "http://a.test/2.jpg", "http://a.test/3.jpg" });
        test::World& w = run.w;
        w.s.opt.delay = 1;
        beginStoring(w.house);
        QCOMPARE(run.connects(), 1);
        w.clock.advance(300);
        run.serve(0); // answered at 300 ms
        w.clock.advance(699);
        QCOMPARE(run.connects(), 1);
        w.clock.advance(1);
        QCOMPARE(run.connects(), 2);
        w.clock.advance(2000); // the second still travels at 3 s: the third waits for it
        QCOMPARE(run.connects(), 2);
        run.serve(0);
        QCOMPARE(run.connects(), 3);
    }

    // Pages and files share the book: a page and a file of one host keep the
    // delay between them, whichever went first.
    void pageAndFileOfOneHost_data()
    {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("page, then file") << true;
        QTest::newRow("file, then page") << false;
    }
    void pageAndFileOfOneHost()
    {
        QFETCH(bool, pageFirst);
        StoringRun run({});
        test::World& w = run.w;
        w.s.opt.delay = 3;
        const auto storeFile = [&] {
            w.addRow(QStringLiteral("http://a.test/f.jpg"));
            beginStoring(w.house);
        };
        if (pageFirst) {
            crawler::startCrawl(w.crawler, QStringLiteral("http://a.test/index.html"));
            w.drain();
            QCOMPARE(w.fetcher.reads.size(), 1u);
            w.clock.advance(1000);
            storeFile();
            QCOMPARE(run.connects(), 0);
            w.clock.advance(1999);
            QCOMPARE(run.connects(), 0);
            w.clock.advance(1);
            QCOMPARE(run.connects(), 1);
            return;
        }
        storeFile();
        QCOMPARE(run.connects(), 1);
        w.clock.advance(1000);
        crawler::startCrawl(w.crawler, QStringLiteral("http://a.test/index.html"));
        w.drain();
        QVERIFY(w.fetcher.reads.empty());
        QVERIFY(w.walk().startRead); // the start page is on its way: Enter does not start another
        w.clock.advance(1999);
        QVERIFY(w.fetcher.reads.empty());
        w.clock.advance(1);
        QCOMPARE(w.fetcher.reads.size(), 1u);
        QCOMPARE(w.fetcher.reads[0].read, PageRead::Start);
    }

    // Stop while the start page waits for its host: it is not asked for later.
    void stopEndsTheWait()
    {
        StoringRun run({ "http://a.test/f.jpg" });
        test::World& w = run.w;
        w.s.opt.delay = 5;
        beginStoring(w.house);
        crawler::startCrawl(w.crawler, QStringLiteral("http://a.test/index.html"));
        w.drain();
        crawler::stopCrawl(w.crawler);
        w.drain();
        w.clock.advance(10000);
        QVERIFY(w.fetcher.reads.empty());
        QVERIFY(!w.walk().startRead);
    }

    // What a robots.txt answer lets through.
    void robotsAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("privateAllowed");
        QTest::addColumn<bool>("publicAllowed");
        const QByteArray rules = "User-agent: *\nDisallow: /private/\n";
        QTest::newRow("rules") << 200 << rules << false << false << false << true;
        QTest::newRow("missing file") << 404 << rules << false << false << true << true;
        QTest::newRow("forbidden file") << 403 << rules << false << false << true << true;
        QTest::newRow("too large to read whole") << 200 << rules << true << false << true << true;
        QTest::newRow("server error") << 503 << QByteArray() << false << false << false << false;
        QTest::newRow("no answer") << 0 << QByteArray() << false << false << false << false;
        QTest::newRow("empty file") << 200 << QByteArray() << false << false << true << true;
        // The rules that would forbid may be in the part that did not come.
        QTest::newRow("cut within its body")
            << 200 << QByteArray("User-agent: *\n") << false << true << false << false;
        QTest::newRow("missing file, cut") << 404 << rules << false << true << false << false;
    }
    void robotsAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cut);
        QFETCH(bool, broken);
        const crawler::RobotsRules r
            = crawler::rulesOf({ QStringLiteral("http://h.test/robots.txt"), status, body, cut, broken });
        QTEST(r.allowed(u"/private/a.jpg"), "privateAllowed");
        QTEST(r.allowed(u"/index.html"), "publicAllowed");
    }

    void robotsOrigin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::newRow("default port") << "http://H.test/a/b.html?x"
                                      << "http://h.test:80";
        QTest::newRow("https") << "https://h.test/"
                               << "https://h.test:443";
        QTest::newRow("own port") << "http://h.test:8080/"
                                  << "http://h.test:8080";
        QTest::newRow("no host") << "file:///etc/passwd"
                                 << "";
        QTest::newRow("not a URL") << "ページ"
                                   << "";
    }
    void robotsOrigin()
    {
        QFETCH(QString, url);
        QTEST(robotsOriginOf(url), "origin");
    }

    // One read per host, one at a time; files of a host wait for it, files
    // of other hosts keep their place in the line.
    void robotsReadOncePerHost()
    {
        StoringRun run({ "http://a.test/p/1.jpg", "http://a.test/2.jpg", "http://b.test/3.jpg" });
        test::World& w = run.w;
        w.s.opt.robots = true;
        beginStoring(w.house);
        QCOMPARE(w.robotsFetcher.fetches.size(), 1u);
        QCOMPARE(w.robotsFetcher.fetches[0].first, QStringLiteral("http://a.test:80/robots.txt"));
        QCOMPARE(run.connects(), 0);
        w.robotsFetcher.onDone(
            { w.robotsFetcher.fetches[0].first, 200, "User-agent: *\nDisallow: /p/\n", false });
        // a.test's rules are in: 1.jpg is left out, 2.jpg goes; b.test's file is asked for.
        QCOMPARE(connectedHosts(w), (QStringList { "a.test" }));
        QCOMPARE(w.list.rowIcon(1), RowIcon::Failed);
        QCOMPARE(textOf(collector::failReasonOf(w.collector, "http://a.test/p/1.jpg")), kRobotsExcluded);
        QCOMPARE(w.robotsFetcher.fetches.size(), 2u);
        w.robotsFetcher.onDone({ w.robotsFetcher.fetches[1].first, 404, {}, false });
        QCOMPARE(connectedHosts(w), (QStringList { "a.test", "b.test" }));
        QCOMPARE(w.robotsFetcher.fetches.size(), 2u);
    }

    // A host whose robots.txt could not be read (its server failed, or did
    // not answer) is left alone: its files say so, not that robots.txt forbade them.
    void unreadRobotsLeavesTheHostAlone()
    {
        StoringRun run(
            { "http://a.test/1.jpg", "http://b.test/2.jpg", "http://d.test/4.jpg", "http://c.test/3.jpg" });
        test::World& w = run.w;
        w.s.opt.robots = true;
        beginStoring(w.house);
        w.robotsFetcher.onDone({ w.robotsFetcher.fetches[0].first, 503, {}, false });
        QCOMPARE(w.status.text(panel::Message), kRobotsUnreadable);
        w.robotsFetcher.onDone({ w.robotsFetcher.fetches[1].first, 0, {}, false });
        // A 200 that breaks off within its body: its rules may be the ones missing.
        w.robotsFetcher.onDone(
            { w.robotsFetcher.fetches[2].first, 200, "User-agent: *\nAllow: /", false, true });
        w.robotsFetcher.onDone({ w.robotsFetcher.fetches[3].first, 404, {}, false });
        QCOMPARE(connectedHosts(w), (QStringList { "c.test" }));
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(w.list.rowIcon(row), RowIcon::Failed);
            const QString tip = views::rowTip(w.views, w.list.idAt(row)).text;
            QVERIFY2(tip.endsWith(QStringLiteral(u"\n取得できませんでした： ") + kRobotsUnreadable),
                qPrintable(tip));
        }
    }
};

QTEST_GUILESS_MAIN(TestCourtesy)
#include "tst_courtesy.moc"
