// The completion handler's decisions, driven by hand-made fetcher reports.

#include "base/vocab.h"
#include "crawler/crawlcontrol.h"
#include "crawler/decode.h"
#include "crawler/readpage.h"
#include "crawler/scanjob.h"
#include "crawler/scanpage.h"
#include "crawler/walkpoint.h"
#include "fakes.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace qb;
using namespace qb::crawler;

namespace {

const QString kNotFound = QStringLiteral(u"指定サイトが見つかりません");
// The number of links found follows this text as plain digits, so the tests append it themselves,
// as in kScanned + u'2' for two links.
const QString kScanned = QStringLiteral(u"リンク先を調べました。検出リンク数：　");
const QString kPage = QStringLiteral("http://h/a/index.html");
const QString kLinkPage = QStringLiteral("http://h/a/b.html");

// A world after a start page with one page link (node 2), now fetching that
// link: the node was clicked, and the crawl tick that followed sent the read.
void linkFetching(test::World& w)
{
    Shared& s = w.s;
    s.table.links.assign(2, LinkRecord {});
    s.table.links[0] = { kPage, QStringLiteral("T"), 1, 1, 0 };
    s.table.links[1].url = kLinkPage;
    s.table.count = 2;
    growLinkTable(s.table);
    s.table.nodeLink = { 0, 1 };
    w.tree.addNode(0, QStringLiteral("T"), NodeIcon::OpenScanned);
    w.tree.addNode(1, QStringLiteral("b"), NodeIcon::Found);
    s.set(flag::resultsReady);
    s.opt.retry = 2;
    w.tree.onNodeClick(2);
    w.urlTimer.fire();
    QVERIFY(w.walk().linkRead);
}

// A crawl whose start page has been asked for.
void startPageAsked(test::World& w)
{
    startCrawl(w.crawler, kPage);
    QVERIFY(w.walk().startRead);
}

QString pageFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    // The counter lives as long as the program, so each call gets a new name, even in the same
    // folder. The file closes when f goes out of scope on return, which puts the bytes on disk
    // before the handler opens the path.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("page%1.htm").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// A page of anchors and pictures a little larger than a worker's threshold.
QByteArray largePage()
{
    QByteArray page = "<html><head><title>Large</title></head><body>\r\n";
    for (int i = 0; page.size() < kWorkerPageBytes + 100; ++i) {
        const QByteArray n = QByteArray::number(i);
        page
            += "<a href=\"p" + n + ".html\">" + n + "</a> <img src=\"i" + n + ".jpg\" alt=\"" + n + "\">\r\n";
    }
    return page + "</body></html>";
}

// The byte counts are passed on as given and need not match the file, so a test can claim a short
// or long read without building one. The URL follows the kind of read. errorCode keeps its
// default; a test about a network error sets it on the returned report.
FetchReport report(PageRead read, const QString& file, qint64 expected, qint64 received)
{
    FetchReport r;
    r.read = read;
    r.url = read == PageRead::Start ? kPage : kLinkPage;
    r.filePath = file;
    r.expected = expected;
    r.received = received;
    r.step = FetchStep::EndDownload;
    return r;
}

} // namespace

class TestPageFetch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completeness_data()
    {
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<bool>("complete");
        QTest::newRow("equal") << qint64(40) << qint64(40) << true;
        QTest::newRow("sent without a length") << qint64(0) << qint64(40) << true;
        QTest::newRow("nothing at all") << qint64(0) << qint64(0) << false;
        QTest::newRow("nothing delivered") << qint64(40) << qint64(0) << false;
        QTest::newRow("short") << qint64(40) << qint64(39) << false;
        QTest::newRow("long") << qint64(40) << qint64(41) << false;
    }
    void completeness()
    {
        QFETCH(qint64, expected);
        QFETCH(qint64, received);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        test::World w;
        linkFetching(w);
        const QString file = pageFile(dir, "<a href=\"c.html\">C</a>");
        pageFetchComplete(w.crawler, report(PageRead::Link, file, expected, received));

        QVERIFY(!w.watchdog.isEnabled());
        QVERIFY(!w.walk().linkRead);
        QCOMPARE(w.walk().retryPending, !complete);
        QCOMPARE(w.urlTimer.armed(), !complete);
        QCOMPARE(w.s.table.count, complete ? 3 : 2);
        QCOMPARE(w.tree.image(2), complete ? NodeIcon::OpenScanned : NodeIcon::OpenFetching);
        QCOMPARE(w.status.text(panel::Message), complete ? kScanned + u'2' : kNotFound);
        if (!complete)
            QCOMPARE(walkPoint(w.crawler).pageRetryCount, 1);
    }

    // A page clicked in the tree that says "not found": only href=, src= and
    // refresh links make it a page; else it fails with nothing under it.
    void notFoundLinkPages_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("found");
        QTest::newRow("a background only")
            << QByteArray("<h1>Not Found</h1><div style=\"background:url(bg.jpg)\"></div>") << false;
        QTest::newRow("a picture") << QByteArray("<h1>Not Found</h1><img src=\"x.jpg\">") << true;
        QTest::newRow("a picture and a background")
            << QByteArray("Not Found<img src=\"x.jpg\"><div style=\"background:url(bg.jpg)\">") << true;
    }
    void notFoundLinkPages()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, found);
        QTemporaryDir dir;
        test::World w;
        linkFetching(w);
        pageFetchComplete(w.crawler, report(PageRead::Link, pageFile(dir, page), page.size(), page.size()));
        QCOMPARE(w.status.text(panel::Message),
            found ? kScanned + QString::number(w.s.table.count - 1) : kNotFound);
        QCOMPARE(w.tree.image(2), found ? NodeIcon::OpenScanned : NodeIcon::Failed);
        if (!found) {
            QCOMPARE(w.s.table.count, 2);
            QCOMPARE(w.s.table.links[1].firstChild, 0);
            QCOMPARE(w.list.rowCount(), 0);
        }
    }

    // An incomplete page is fetched optRetry + 1 times, then given up; an
    // automatic crawl then goes on with the next link, unless Stop came first.
    void retryCycle_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("manual") << false << false;
        QTest::newRow("automatic") << true << false;
        QTest::newRow("automatic, stopped") << true << true;
    }
    void retryCycle()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, stopped);
        test::World w;
        linkFetching(w);
        if (automatic) {
            w.s.set(flag::autoMode);
            WalkPoint at = walkPoint(w.crawler);
            at.autoNode = 2;
            at.rangeLast = 1;
            at.crawlLevel = 1;
            placeWalk(w.crawler, at);
            w.s.opt.level = 3;
        }
        for (int failure = 1; failure <= 3; ++failure) {
            if (failure > 1)
                w.urlTimer.fire(); // the retry's tick asks again
            QVERIFY(w.walk().linkRead);
            if (failure == 3 && stopped)
                w.s.set(flag::stopRequested);
            pageFetchComplete(w.crawler, report(PageRead::Link, QString(), 0, 0));
            QCOMPARE(w.status.text(panel::Message), kNotFound);
            QCOMPARE(w.urlTimer.armed(), failure <= 2 || (automatic && !stopped));
        }
        QCOMPARE(walkPoint(w.crawler).pageRetryCount, 2);
        QCOMPARE(w.tree.image(2), NodeIcon::Failed);
        QVERIFY(w.commands.isEnabled(Command::ViewNew));
        if (automatic)
            QCOMPARE(w.walk().crawlLevel, stopped ? 1 : 2);
    }

    // A host that does not resolve gets one retry whatever optRetry says.
    void unresolvedGetsOneRetry()
    {
        test::World w;
        linkFetching(w);
        w.s.opt.retry = 5;
        WalkPoint at = walkPoint(w.crawler);
        at.pageRetryCount = 3;
        placeWalk(w.crawler, at);
        FetchReport r = report(PageRead::Link, QString(), 10, 10);
        r.errorCode = kUnresolvedHost;
        pageFetchComplete(w.crawler, r);
        QVERIFY(w.urlTimer.armed());
        QVERIFY(w.walk().retryPending);
        QCOMPARE(walkPoint(w.crawler).pageRetryCount, 3);
        w.urlTimer.fire();
        QVERIFY(w.walk().linkRead);
        pageFetchComplete(w.crawler, r);
        QVERIFY(!w.urlTimer.isEnabled());
        QCOMPARE(w.tree.image(2), NodeIcon::Failed);
    }

    // A page this large is scanned on a worker: the completion returns at
    // once, and once the findings are in, the table is the one the scan on
    // the spot gives and the step goes on.
    void largePageScannedOnAWorker()
    {
        QTemporaryDir dir;
        const QByteArray page = largePage();
        test::World w;
        linkFetching(w);
        pageFetchComplete(w.crawler, report(PageRead::Link, pageFile(dir, page), page.size(), page.size()));
        QVERIFY(pageScanning(w.crawler));
        QCOMPARE(w.s.table.count, 2);
        QVERIFY(w.shell.busy);
        QTRY_VERIFY(!pageScanning(w.crawler));
        QVERIFY(!w.shell.busy); // finishCrawlStep ran

        test::World inl;
        linkFetching(inl);
        const ScannedPage at { kLinkPage, 0 };
        QCOMPARE(applyFindings(inl.crawler, scanPage(decodePage(page), at, scanOptionsOf(inl.s, at)), at).end,
            ScanEnd::Done);
        QVERIFY(w.s.table.count > 1000);
        QCOMPARE(w.s.table.count, inl.s.table.count);
        for (std::size_t i = 0; i < inl.s.table.links.size(); ++i) {
            const LinkRecord& a = w.s.table.links[i];
            const LinkRecord& b = inl.s.table.links[i];
            QCOMPARE(a.url, b.url);
            QCOMPARE(a.title, b.title);
            QCOMPARE(a.ticked, b.ticked);
        }
        QCOMPARE(w.s.table.links[1].firstChild, 2);
        QCOMPARE(w.s.table.links[1].lastChild, w.s.table.count - 1);
        // Its pages show under its node.
        int pages = 0;
        for (int i = 2; i < inl.s.table.count; ++i)
            pages += inl.s.table.links[static_cast<std::size_t>(i)].url.endsWith(u".html") ? 1 : 0;
        QCOMPARE(w.tree.nodeCount(), 2 + pages);
    }

    // Stop, or a new crawl, while a worker scans: nothing waits for it, the
    // run ends at once, and what it finds later is thrown away.
    void workerScanOvertaken_data()
    {
        QTest::addColumn<bool>("startPage");
        QTest::addColumn<bool>("newCrawl");
        QTest::newRow("start page, Stop") << true << false;
        QTest::newRow("link page, Stop") << false << false;
        QTest::newRow("link page, a new crawl") << false << true;
    }
    void workerScanOvertaken()
    {
        QFETCH(bool, startPage);
        QFETCH(bool, newCrawl);
        QTemporaryDir dir;
        const QByteArray page = largePage();
        test::World w;
        if (startPage) {
            startPageAsked(w);
        } else {
            linkFetching(w);
        }
        const int before = w.s.table.count;
        const int nodes = w.tree.nodeCount();
        const PageRead read = startPage ? PageRead::Start : PageRead::Link;
        pageFetchComplete(w.crawler, report(read, pageFile(dir, page), page.size(), page.size()));
        QVERIFY(pageScanning(w.crawler));
        if (newCrawl)
            startCrawl(w.crawler, QStringLiteral("http://n/index.html"));
        else
            stopCrawl(w.crawler);
        w.drain();
        QVERIFY(!pageScanning(w.crawler));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        if (newCrawl) {
            QCOMPARE(w.s.table.count, 1);
            QCOMPARE(w.s.table.links[0].url, QStringLiteral("http://n/index.html"));
            QCOMPARE(w.tree.nodeCount(), 1);
            return;
        }
        QCOMPARE(w.s.table.count, before);
        QCOMPARE(w.tree.nodeCount(), nodes);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"停止しました"));
        QVERIFY(!w.shell.busy);
        if (startPage) {
            QCOMPARE(w.tree.image(kRootNode), NodeIcon::Failed);
            QCOMPARE(w.tree.node(kRootNode).text, kPage); // no title taken
            QVERIFY(!w.walk().startRead);
        }
    }

    void startPages_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("message");
        QTest::addColumn<NodeIcon>("image");
        QTest::newRow("links, though it reads not found")
            << QByteArray("NOT FOUND <a href=\"b.html\">B</a>") << kScanned + u'1' << NodeIcon::OpenScanned;
        QTest::newRow("no link, some text")
            << QByteArray("hello") << kScanned + u'0' << NodeIcon::OpenScanned;
        QTest::newRow("no link, not found")
            << QByteArray("<h1>Not Found</h1>") << kNotFound << NodeIcon::Failed;
        QTest::newRow("empty") << QByteArray() << kNotFound << NodeIcon::Failed;
        // Only href=, src= and refresh links make a missing page a site.
        QTest::newRow("not found, only embedded links")
            << QByteArray("<h1>Not Found</h1><body style=\"background:url(bg.jpg)\"><img srcset=\"s.jpg\">")
            << kNotFound << NodeIcon::Failed;
        QTest::newRow("not found, a picture") << QByteArray("<h1>Not Found</h1><img src=\"x.jpg\">")
                                              << kScanned + u'1' << NodeIcon::OpenScanned;
    }
    void startPages()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, message);
        QFETCH(NodeIcon, image);
        QTemporaryDir dir;
        test::World w;
        startPageAsked(w);
        // An open range: a page found closes it, one not found leaves the frontier alone.
        w.placeWalk([](WalkPoint& at) { at.rangeOpen = true; });
        pageFetchComplete(w.crawler, report(PageRead::Start, pageFile(dir, page), page.size(), page.size()));
        QCOMPARE(w.status.text(panel::Message), message);
        QCOMPARE(w.tree.image(1), image);
        QVERIFY(!w.walk().startRead);
        QCOMPARE(w.s.has(flag::resultsReady), image == NodeIcon::OpenScanned);
        QCOMPARE(w.walk().rangeOpen, image != NodeIcon::OpenScanned);
        QVERIFY(w.commands.isEnabled(Command::ViewNew));
        if (message == kNotFound) // what the missing page named is no part of the table
            QCOMPARE(w.s.table.count, 1);
        QVERIFY(!w.shell.busy);
    }

    void progress()
    {
        test::World w;
        FetchReport r = report(PageRead::Start, QString(), 0, 0);
        r.step = FetchStep::EndDownload;
        pageFetchProgress(w.crawler, r);
        QVERIFY(w.status.history.empty()); // no read is busy
        startPageAsked(w);
        pageFetchProgress(w.crawler, r);
        QCOMPARE(w.shell.progress, Stage::EndDownload);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"接続しました。リンクを調べる準備をします"));
        r.step = FetchStep::Error;
        pageFetchProgress(w.crawler, r);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"エラーが発生しました。転送を中断します"));
        // The completion that follows decides; nothing is stopped here.
        QVERIFY(!w.s.has(flag::stopRequested));
        QVERIFY(w.fetcher.cancels.empty());
    }

    // A read the server cut short (an error after the body began) is a failed
    // page: the start page is not found, a link page goes round its retry
    // cycle; "停止しました" is never shown, since nobody stopped.
    void brokenRead_data()
    {
        QTest::addColumn<bool>("startPage");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("start page, announced length") << true << qint64(500);
        QTest::newRow("start page, no length") << true << qint64(0);
        QTest::newRow("link page, announced length") << false << qint64(500);
        QTest::newRow("link page, no length") << false << qint64(0);
    }
    void brokenRead()
    {
        QFETCH(bool, startPage);
        QFETCH(qint64, expected);
        test::World w;
        if (startPage) {
            startPageAsked(w);
        } else {
            linkFetching(w);
        }
        FetchReport r = report(startPage ? PageRead::Start : PageRead::Link, QString(), expected, 200);
        r.step = FetchStep::Error;
        pageFetchProgress(w.crawler, r);
        r.errorCode = -2147012865; // the connection broke off
        pageFetchComplete(w.crawler, r);

        QCOMPARE(w.status.text(panel::Message), kNotFound);
        QVERIFY(!w.status.messages().contains(QStringLiteral(u"停止しました")));
        QVERIFY(!w.s.has(flag::stopRequested));
        QVERIFY(w.commands.isEnabled(Command::ViewNew));
        if (startPage) {
            QCOMPARE(w.tree.image(1), NodeIcon::Failed);
            QVERIFY(!w.walk().startRead && !w.s.has(flag::resultsReady));
            QVERIFY(!w.urlTimer.armed());
        } else {
            QVERIFY(w.urlTimer.armed()); // fetched again
            QVERIFY(w.walk().retryPending);
            QCOMPARE(walkPoint(w.crawler).pageRetryCount, 1);
            QCOMPARE(w.s.table.count, 2);
        }
    }
};

// The fakes need no window, so a core application without GUI is enough. The moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPageFetch)
#include "tst_pagefetch.moc"
