#include "app/storing.h"
#include "app/wiring.h"
#include "base/vocab.h"
#include "base/watchdogarm.h"
#include "collector/dispatch.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "crawler/readwatch.h"
#include "crawler/walkpoint.h"
#include "platform/qttimer.h"

#include "fakes.h"

#include <QDirIterator>
#include <QtTest>

using namespace qb;

namespace {

const QString kSilent = QStringLiteral(u"サーバーの応答が途絶えました");

// A manual session after a start page with two page links, nodes 2 and 3,
// neither read yet.
void twoPages(test::World& w)
{
    Shared& s = w.s;
    s.table.links = { { QStringLiteral("http://h/"), QStringLiteral("root"), 1, 2, 0 },
        { QStringLiteral("http://h/a.html"), QStringLiteral("a"), 0, 0, 0 },
        { QStringLiteral("http://h/b.html"), QStringLiteral("b"), 0, 0, 0 } };
    s.table.count = 3;
    growLinkTable(s.table);
    s.table.nodeLink = { 0, 1, 2 };
    w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
    w.tree.addNode(1, QStringLiteral("a"), NodeIcon::Found);
    w.tree.addNode(1, QStringLiteral("b"), NodeIcon::Found);
    s.set(flag::resultsReady);
}

// The page of node is asked for: a click on it, or the retry that follows a
// stall, and the crawl tick after it.
void fetchOf(test::World& w, int node)
{
    if (!w.urlTimer.armed())
        w.tree.onNodeClick(node);
    w.urlTimer.fire();
}

// A page read in flight, in the middle of a storing run (a click would
// change the list the run works from).
void pageInFlight(test::World& w)
{
    w.placeWalk([](crawler::WalkPoint& at) { at.linkRead = true; });
    w.fetcher.outstanding.insert(PageRead::Link);
    restartWatchdog(w.watchdog, w.timing);
}

QStringList filesIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestWatchdog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageStallCycle_data()
    {
        QTest::addColumn<int>("retry");
        QTest::newRow("optRetry 1") << 1;
        QTest::newRow("optRetry 2") << 2;
        QTest::newRow("optRetry 3") << 3;
    }
    // A page that never answers is tried optRetry + 1 times, then marked failed.
    void pageStallCycle()
    {
        QFETCH(int, retry);
        test::World w;
        w.s.opt.retry = retry;
        twoPages(w);

        int fires = 0;
        while (w.tree.image(2) != NodeIcon::Failed && fires < 20) {
            fetchOf(w, 2); // the crawl tick fetches the page (again)
            QVERIFY(w.walk().linkRead);
            QCOMPARE(w.tree.image(2), NodeIcon::OpenFetching);
            w.tree.setEnabled(false);
            w.commands.setEnabled(Command::FileAdd, false);
            w.commands.setEnabled(Command::ViewNew, false);
            w.watchdog.fire();
            ++fires;
            QVERIFY(!w.watchdog.isEnabled());
            QVERIFY(!w.walk().linkRead);
            QVERIFY(w.tree.enabled);
            QVERIFY(w.commands.isEnabled(Command::FileAdd));
            QVERIFY(w.commands.isEnabled(Command::ViewNew));
            if (w.tree.image(2) != NodeIcon::Failed) {
                QVERIFY(w.walk().retryPending);
                QVERIFY(w.urlTimer.armed()); // retried
                QCOMPARE(w.urlTimer.interval(), 10);
                QCOMPARE(crawler::walkPoint(w.crawler).pageRetryCount, fires);
            }
        }
        QCOMPARE(fires, retry + 1);
        QCOMPARE(w.fetcher.cancels, std::vector<PageRead>(static_cast<std::size_t>(fires), PageRead::Link));
        QVERIFY(!w.urlTimer.armed());
    }

    // A page given up ends its own cycle: the next page that stalls is retried
    // as a first failure, not given up at its first stall.
    void nextPageStartsItsOwnCycle()
    {
        test::World w;
        w.s.opt.retry = 1;
        twoPages(w);
        for (int stall = 0; stall < 2; ++stall) {
            fetchOf(w, 2);
            w.watchdog.fire();
        }
        QCOMPARE(w.tree.image(2), NodeIcon::Failed);
        QVERIFY(!w.walk().retryPending);

        fetchOf(w, 3);
        QVERIFY(w.walk().linkRead);
        w.watchdog.fire();
        QCOMPARE(w.tree.image(3), NodeIcon::OpenFetching); // not given up: retried
        QVERIFY(w.urlTimer.armed());
        QCOMPARE(crawler::walkPoint(w.crawler).pageRetryCount, 1);
    }

    void pageGivenUpInAutomaticMode()
    {
        test::World w;
        w.s.opt.retry = 1;
        w.s.set(flag::autoMode);
        crawler::WalkPoint at;
        at.retryPending = true;
        at.pageRetryCount = 1;
        at.autoNode = 3;
        crawler::placeWalk(w.crawler, at);
        w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
        w.tree.addNode(1, QStringLiteral("a"), NodeIcon::Found);
        w.tree.addNode(1, QStringLiteral("b"), NodeIcon::OpenFetching);
        w.placeWalk([](crawler::WalkPoint& p) { p.clickedNode = 2; });
        pageInFlight(w);
        w.watchdog.fire();
        QCOMPARE(w.tree.image(3), NodeIcon::Failed);
        QCOMPARE(w.tree.image(2), NodeIcon::Found);
    }

    // A page read and a transfer are timed apart: each one's silence ends
    // that one alone, at its own time.
    void pageTimedApartFromTransfers()
    {
        test::World w;
        QTemporaryDir dir;
        w.timing = Timing {};
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        w.s.opt.retry = 2;
        w.s.opt.multi = 1;
        const QString a = QStringLiteral("http://h.test/a.jpg");
        w.addRow(a);
        beginStoring(w.house); // the transfer starts at 0 s
        w.clock.advance(30000);
        pageInFlight(w); // the page at 30 s
        w.clock.advance(34000); // 64 s: the transfer has been silent for its wait
        QCOMPARE(collector::fileView(w.collector, a).stage, collector::FileView::Stage::Paused);
        QVERIFY(w.walk().linkRead);
        QVERIFY(w.fetcher.cancels.empty());
        w.clock.advance(1000); // the retry goes out at 65 s
        QVERIFY(collector::slotView(w.collector, 0).busy);
        w.list.iconLog.clear();
        w.status.history.clear();
        w.clock.advance(29000); // 94 s: the page's turn
        QCOMPARE(w.fetcher.cancels, std::vector<PageRead> { PageRead::Link });
        QVERIFY(w.walk().retryPending);
        QVERIFY(collector::slotView(w.collector, 0).busy);
        QCOMPARE(collector::fileView(w.collector, a).retry, 1);
        QCOMPARE(w.wire(0).connects, 2);
        QVERIFY(w.list.iconLog.empty());
        QVERIFY(w.status.messages().isEmpty());
    }

    // Each transfer is timed on its own: one that stays silent fails its
    // attempts while another keeps receiving and is stored. optRetry 1: the
    // silent file is retried once, then given up.
    void oneStallHoldsNoOther()
    {
        QTemporaryDir dir;
        test::World w;
        w.timing = Timing {};
        w.s.opt.retry = 1;
        w.s.opt.multi = 2;
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        const QString a = QStringLiteral("http://h.test/a.jpg");
        const QString b = QStringLiteral("http://h.test/b.jpg");
        w.addRow(a);
        w.addRow(b);
        beginStoring(w.house);
        // Socket 1 gets part of b's body; socket 0 never hears of a.
        w.wire(1).onConnected();
        w.wire(1).deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        QVERIFY(!filesIn(dir.path()).isEmpty()); // the attempt's file, beside its target
        w.clock.advance(40000);
        w.wire(1).deliver("de");

        w.clock.advance(24000); // 64 s: a's wait is up, b's is not
        QCOMPARE(collector::fileView(w.collector, a).stage, collector::FileView::Stage::Paused);
        QVERIFY(!w.wire(0).open);
        QCOMPARE(collector::fileView(w.collector, b).stage, collector::FileView::Stage::Travelling);
        QCOMPARE(collector::fileView(w.collector, b).retry, 0);
        w.clock.advance(1000); // a's retry, after its pause
        QCOMPARE(w.wire(0).connects, 2);
        w.wire(1).deliver("fghij");
        QCOMPARE(w.list.rowIcon(2), RowIcon::Stored);

        w.clock.advance(64000); // a silent once more: given up
        QCOMPARE(w.list.rowIcon(1), RowIcon::Failed);
        QCOMPARE(collector::tally(w.collector).failed, 1);
        QVERIFY(w.status.messages().contains(kSilent));
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"ファイル1/2個の取得を完了しました"));
        QVERIFY(!w.stallTimer.isEnabled());
        QVERIFY(!w.fileTimer.armed());
        QCOMPARE(filesIn(dir.path()), QStringList { dir.path() + "/h.test/b.jpg" }); // no partial file
    }

    // The 64 s wait runs on the clock: each block starts it again, and the
    // silence after the last one fails the attempt, whose retry comes after its pause.
    void transferSilenceOnTheClock()
    {
        QTemporaryDir dir;
        test::World w;
        w.timing = Timing {};
        w.s.opt.multi = 1;
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        const QString a = QStringLiteral("http://h.test/a.jpg");
        w.addRow(a);
        beginStoring(w.house);
        w.wire(0).onConnected();
        w.clock.advance(30000);
        w.wire(0).deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        w.clock.advance(63999);
        QVERIFY(collector::slotView(w.collector, 0).busy);
        w.clock.advance(1);
        QVERIFY(!collector::slotView(w.collector, 0).busy);
        QCOMPARE(collector::fileView(w.collector, a).retry, 1);
        QCOMPARE(filesIn(dir.path()), QStringList()); // the attempt's part file went with it
        w.clock.advance(999);
        QCOMPARE(w.wire(0).connects, 1);
        w.clock.advance(1);
        QCOMPARE(w.wire(0).connects, 2);
        QCOMPARE(w.stallTimer.dueMs(), w.clock.nowMs() + 64000);
    }

    // Files that fall silent every time do not keep good ones waiting with
    // their retries: a retry after a silence goes behind the batch's fresh
    // files, so a good file waits only for the first attempts of the files
    // listed before it (one silence period per round of sockets), and the
    // stalled files still get all their attempts.
    void silentRetriesGoBehindFreshFiles_data()
    {
        QTest::addColumn<int>("stalled"); // listed before the good files
        QTest::addColumn<int>("multi");
        QTest::addColumn<qint64>("goodByMs"); // every good file is stored by then
        QTest::newRow("one round of sockets") << 4 << 4 << qint64(64000);
        QTest::newRow("two rounds") << 8 << 4 << qint64(128000);
        QTest::newRow("one socket") << 3 << 1 << qint64(192000);
    }
    void silentRetriesGoBehindFreshFiles()
    {
        QFETCH(int, stalled);
        QFETCH(int, multi);
        QFETCH(qint64, goodByMs);
        QTemporaryDir dir;
        test::World w;
        w.timing = Timing {};
        w.s.opt.multi = multi;
        w.s.opt.retry = 2;
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        QStringList good;
        for (int i = 0; i < stalled; ++i)
            w.addRow(QStringLiteral("http://h.test/stall%1.jpg").arg(i));
        for (int i = 0; i < 4; ++i) {
            good << QStringLiteral("http://h.test/good%1.jpg").arg(i);
            w.addRow(good.last());
        }
        std::array<int, collector::kMaxMulti> seen {};
        QHash<QString, int> attempts;
        qint64 goodDoneAt = -1;
        // Each new connection is a new attempt: a good file is answered at once, a stalled one never.
        const auto answer = [&] {
            for (int k = 0; k < multi; ++k) {
                test::FakeWire& so = w.wire(k);
                const QString url = collector::slotView(w.collector, k).entryUrl;
                if (so.connects == seen[static_cast<std::size_t>(k)] || url.isEmpty())
                    continue;
                seen[static_cast<std::size_t>(k)] = so.connects;
                ++attempts[url];
                so.onConnected();
                if (url.contains(u"good")) {
                    so.deliver("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 4\r\n\r\ndata");
                    k = -1; // the socket's next file may have begun at once
                }
            }
        };
        beginStoring(w.house);
        while (collector::storingRunning(w.collector) && w.clock.nowMs() < 3600000) {
            answer();
            const bool allGood = std::all_of(good.cbegin(), good.cend(), [&](const QString& u) {
                return collector::fileView(w.collector, u).stage == collector::FileView::Stage::Stored;
            });
            if (allGood && goodDoneAt < 0)
                goodDoneAt = w.clock.nowMs();
            w.clock.advance(500);
        }
        QVERIFY(!collector::storingRunning(w.collector));
        QVERIFY2(goodDoneAt >= 0 && goodDoneAt <= goodByMs, qPrintable(QString::number(goodDoneAt)));
        for (int i = 0; i < stalled; ++i)
            QCOMPARE(attempts.value(QStringLiteral("http://h.test/stall%1.jpg").arg(i)), 3);
        QCOMPARE(collector::tally(w.collector).failed, stalled);
    }

    // On a real timer with a short wait: a server that accepts and never
    // answers is timed out on the first attempt and on its retry as well.
    void realTimerEndsSilentRetry()
    {
        QtTimer stallTimer;
        test::RealPorts real;
        real.stallTimer = &stallTimer;
        test::World w(real);
        w.timing = Timing { 10, 30 };
        QTemporaryDir dir;
        w.s.opt.retry = 1;
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        const QString a = QStringLiteral("http://h.test/a.jpg");
        w.addRow(a);
        beginStoring(w.house);
        QVERIFY(stallTimer.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(collector::fileView(w.collector, a).retry, 1, 5000);
        QVERIFY(w.fileTimer.armed());
        w.fileTimer.fire(); // the retry reconnects
        QCOMPARE(w.wire(0).connects, 2);
        QTRY_COMPARE_WITH_TIMEOUT(w.list.rowIcon(1), RowIcon::Failed, 5000);
        QCOMPARE(collector::tally(w.collector).failed, 1);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"ファイル0/1個の取得を完了しました"));
        QVERIFY(!stallTimer.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestWatchdog)
#include "tst_watchdog.moc"
