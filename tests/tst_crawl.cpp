// The crawl loop as a whole: start page, crawl ticks, page completions,
// storing batches and the hand-back between them, against a generated site
// on the loopback server with the real fetcher, timers and sockets.

#include "app/storing.h"
#include "base/vocab.h"
#include "collector/dispatch.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "crawler/nextstep.h"
#include "crawler/scanjob.h"
#include "crawler/walkpoint.h"
#include "crawlrig.h"
#include "files.h"
#include "realstore.h"
#include "tools/linkfile.h"
#include "views/treeinteractions.h"

#include <QtTest>

using namespace qb;
using qb::test::CrawlRig;
using qb::test::pageOf;
using qb::test::TestServer;

namespace {

// A site in /s/ whose pages chain down to depth 5 (a -> a2 -> ... -> a5),
// with duplicates in both letter cases, other folders and hosts, and links
// that are no pages. Pages are served on the rig's host as "localhost".
void buildSite(CrawlRig& r)
{
    const QByteArray port = QByteArray::number(r.server.port());
    r.page("/s/index.html",
        pageOf({ "a.html", "a.html", "A.html", "b.html", "HTTP://LOCALHOST:" + port + "/s/c.html",
            "/other/x.html", "http://127.0.0.1:" + port + "/s/d.html", "e.html?x=1", "f.php", "f0.jpg",
            "sub/f0b.jpg", "n.gif" }));
    r.page("/s/a.html", pageOf({ "index.html", "a.html", "a2.html", "fa.jpg" }));
    r.page("/s/A.html", pageOf({ "fA.jpg" }));
    r.page("/s/b.html", pageOf({ "b2.html", "fb.jpg", "a.html" }));
    r.page("/s/c.html", pageOf({ "fc.jpg" }));
    r.page("/s/a2.html", pageOf({ "a3.html", "fa2.jpg" }));
    r.page("/s/b2.html", pageOf({ "a2.html", "fb2.jpg" }));
    r.page("/s/a3.html", pageOf({ "a4.html", "fa3.jpg" }));
    r.page("/s/a4.html", pageOf({ "a5.html", "fa4.jpg" }));
    r.page("/s/a5.html", pageOf({ "fa5.jpg" }));
    for (const char* f : { "f0", "sub/f0b", "fa", "fA", "fb", "fc", "fa2", "fb2", "fa3", "fa4", "fa5" })
        r.file("/s/" + QByteArray(f) + ".jpg");
    r.file("/s/n.gif");
}

QString siteUrl(const CrawlRig& r, const QString& path)
{
    return QStringLiteral("http://localhost:%1%2").arg(r.server.port()).arg(path);
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

QStringList prefixed(const QString& prefix, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    return out;
}

// The page of the tree node with this text, and its node.
int nodeWithText(const test::FakeTree& t, const QString& text)
{
    for (int i = 1; i <= t.nodeCount(); ++i)
        if (t.node(i).text == text)
            return i;
    return 0;
}

// The tree as "parent|URL of its link" (with "|image" when asked) per node, in
// node order.
QStringList treeOf(const test::World& w, bool images = false)
{
    QStringList out;
    for (int node = 1; node <= w.tree.nodeCount(); ++node) {
        const auto& n = w.tree.node(node);
        const int link = views::linkOfNode(w.s, node);
        const QString url = link < 0 ? QString() : w.s.table.links[static_cast<std::size_t>(link)].url;
        out << QString::number(n.parent) + u'|' + url + (images ? u'|' + test::keyOf(n.image) : QString());
    }
    return out;
}

// A click on an unscanned node in manual mode fetches its page.
void clickToFetch(CrawlRig& r, int node)
{
    views::treeNodeClick(r.w.views, node);
    r.w.drain();
    QVERIFY(r.urlTimer.isEnabled());
}

// A fake world in the middle of an automatic walk of http://h/s/: the start
// page and the given links in the table, the cursor on `cur`, and the walk
// has had the start page and visited.
void midWalk(test::World& w, const QStringList& urls, int cur, const QStringList& visited = {})
{
    Shared& s = w.s;
    s.table.links.assign(1, LinkRecord {});
    s.table.links[0].url = QStringLiteral("http://h/s/index.html");
    for (const QString& u : urls)
        s.table.links.push_back({ u, QString(), 0, 0, 0 });
    s.table.count = static_cast<int>(s.table.links.size());
    growLinkTable(s.table);
    s.table.nodeLink = { 0 };
    w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
    s.str.siteBase = QStringLiteral("http://h/s/");
    s.opt = { 3, 2, 4 };
    crawler::WalkPoint at;
    at.crawlLevel = 1;
    at.curLink = cur;
    at.rangeOpen = true;
    at.rangeLast = s.table.count - 1;
    at.visited = { s.table.links[0].url };
    for (const QString& v : visited)
        at.visited.insert(v);
    at.listBatched = true; // the empty list went to storing
    crawler::placeWalk(w.crawler, at);
    s.set(flag::autoMode | flag::ignoreOtherSites);
    s.sw.automatic = true;
}

// A site in /p/ whose start page's files are held back while the pages are
// answered at once: index -> a, b, c; a -> a1, a2; b -> b1; every page
// gives files of its own. Returns the files in page order.
QStringList buildLayeredSite(CrawlRig& r, int holdStartFilesMs)
{
    r.page("/p/index.html", pageOf({ "a.html", "i1.jpg", "b.html", "i2.jpg", "c.html", "i3.jpg", "i4.jpg" }));
    r.page("/p/a.html", pageOf({ "a1.html", "fa.jpg", "a2.html", "index.html" }));
    r.page("/p/b.html", pageOf({ "b1.html", "fb.jpg", "a.html" }));
    r.page("/p/c.html", pageOf({ "fc.jpg" }));
    r.page("/p/a1.html", pageOf({ "fa1.jpg", "deep.html" }));
    r.page("/p/a2.html", pageOf({ "fa2.jpg" }));
    r.page("/p/b1.html", pageOf({ "fb1.jpg" }));
    const QStringList files { "i1.jpg", "i2.jpg", "i3.jpg", "i4.jpg", "fa.jpg", "fb.jpg", "fc.jpg", "fa1.jpg",
        "fa2.jpg", "fb1.jpg" };
    for (const QString& f : files) {
        TestServer::Reply reply = TestServer::ok("data-" + f.toLatin1(), "application/octet-stream");
        if (f.startsWith(u'i'))
            reply.delayMs = holdStartFilesMs;
        r.server.route("/p/" + f.toLatin1(), reply);
    }
    return files;
}

// An automatic crawl of a site over the fake fetcher, whose link reads are
// answered newest first while several are in flight (reverse: the pages
// come back in the reverse order of asking). What the crawl made of it:
// the table (URL and child range of each link), the tree, the list and the
// link file a save writes.
struct FakeCrawl {
    QStringList table;
    QStringList tree;
    QStringList list;
    QByteArray linkFile;
    int mostInFlight = 0;
};

FakeCrawl crawlFakeSite(const QMap<QString, QByteArray>& site, int atOnce, int delay = 0)
{
    QTemporaryDir dir;
    test::World w;
    w.fetcher.atOnce = atOnce;
    w.s.opt.level = 3;
    w.s.opt.delay = delay;
    w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
    w.s.sw.automatic = true;
    crawler::startCrawl(w.crawler, QStringLiteral("http://h/s/index.html"));
    FakeCrawl out;
    int written = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        if (w.urlTimer.armed()) {
            // A step waits out its host's delay on the clock.
            if (w.urlTimer.atOnce)
                w.urlTimer.fire();
            else
                w.clock.advance(w.urlTimer.interval());
            continue;
        }
        // The reads still out, in the order they were asked for.
        std::vector<test::FakeFetcher::Read> out_;
        for (std::size_t i = 0; i < w.fetcher.reads.size(); ++i) {
            const auto& r = w.fetcher.reads[i];
            const bool latest = std::none_of(w.fetcher.reads.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                w.fetcher.reads.end(),
                [&](const auto& later) { return later.read == r.read && later.slot == r.slot; });
            if (latest && w.fetcher.live.count({ r.read, r.slot }) != 0)
                out_.push_back(r);
        }
        if (out_.empty())
            break;
        out.mostInFlight = std::max(out.mostInFlight, static_cast<int>(out_.size()));
        const test::FakeFetcher::Read r = out_.back();
        w.fetcher.live.erase({ r.read, r.slot });
        const QByteArray body = site.value(QUrl(r.url).path());
        const QString file = dir.filePath(QStringLiteral("page%1.htm").arg(++written));
        if (!test::writeFile(file, body))
            return out;
        FetchReport rep;
        rep.read = r.read;
        rep.slot = r.slot;
        rep.url = r.url;
        rep.filePath = file;
        rep.expected = rep.received = body.size();
        rep.status = 200;
        rep.contentType = QStringLiteral("text/html");
        rep.step = FetchStep::EndDownload;
        w.fetcher.onComplete(rep);
    }
    for (int i = 0; i < w.s.table.count; ++i) {
        const LinkRecord& r = w.s.table.links[static_cast<std::size_t>(i)];
        out.table << QStringLiteral("%1 %2..%3").arg(r.url).arg(r.firstChild).arg(r.lastChild);
    }
    for (const auto& n : w.tree.nodes)
        out.tree << QStringLiteral("%1|%2|%3").arg(n.parent).arg(n.text).arg(int(n.image));
    for (const auto& row : w.list.rows)
        out.list << row.url;
    w.s.str.linkFilePath = dir.filePath(QStringLiteral("site.nod"));
    if (tools::saveLinkFile(w.tools))
        out.linkFile = test::readFile(w.s.str.linkFilePath);
    return out;
}
} // namespace

class TestCrawl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages down to depth level - 1 are fetched once each, files down to
    // depth level stored once each, nothing outside the start folder.
    void depth_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("files");
        const QStringList d0 { "index.html" }, f1 { "f0.jpg", "sub/f0b.jpg" };
        // e.html?x=1 and f.php do not say what they are: they are asked once,
        // and their answer (not found) drops them.
        const QStringList d1 { "a.html", "A.html", "b.html", "c.html", "e.html?x=1", "f.php" },
            f2 { "fa.jpg", "fA.jpg", "fb.jpg", "fc.jpg" };
        const QStringList d2 { "a2.html", "b2.html" }, f3 { "fa2.jpg", "fb2.jpg" };
        const QStringList d34 { "a3.html", "a4.html" }, f45 { "fa3.jpg", "fa4.jpg" };
        QTest::newRow("level 1") << 1 << d0 << f1;
        QTest::newRow("level 2") << 2 << d0 + d1 << f1 + f2;
        QTest::newRow("level 3") << 3 << d0 + d1 + d2 << f1 + f2 + f3;
        QTest::newRow("level 5") << 5 << d0 + d1 + d2 + d34 << f1 + f2 + f3 + f45;
    }
    void depth()
    {
        QFETCH(int, level);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, files);
        CrawlRig r;
        buildSite(r);
        r.w.s.opt.level = level;
        r.setMode(true);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QVERIFY(r.waitRunOver());

        QStringList expected = prefixed(QStringLiteral("/s/"), pages + files);
        QCOMPARE(sorted(r.requested()), sorted(expected)); // each once, nothing else
        QCOMPARE(r.stored(), sorted(files)); // below the start folder
        QCOMPARE(r.w.status.text(panel::Message),
            QStringLiteral(u"ファイル%1/%2個を取得して処理を完了しました")
                .arg(files.size())
                .arg(r.w.list.rowCount()));
        QVERIFY(r.w.prompt.boxes.empty());
        QVERIFY(!r.urlTimer.isEnabled() && !r.fileTimer.isEnabled() && !r.watchdog.isEnabled());
    }

    // The same files into the same paths whichever way the site is walked:
    // the automatic crawl, or every page the tree shows ticked and stored.
    void bothModesStoreTheSameFiles_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("automatic crawl") << true;
        QTest::newRow("ticked pages") << false;
    }
    void bothModesStoreTheSameFiles()
    {
        QFETCH(bool, automatic);
        CrawlRig r;
        buildSite(r);
        r.w.s.opt.level = 3;
        r.setMode(automatic);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        if (!automatic) {
            QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
            r.setMode(false, true);
            for (int node = 1; node <= r.w.tree.nodeCount(); ++node)
                r.w.s.table.links[static_cast<std::size_t>(views::linkOfNode(r.w.s, node))].ticked = 1;
            beginStoring(r.w.house);
        }
        QVERIFY(r.waitRunOver());
        QCOMPARE(r.stored(),
            sorted(
                { "f0.jpg", "sub/f0b.jpg", "fa.jpg", "fA.jpg", "fb.jpg", "fc.jpg", "fa2.jpg", "fb2.jpg" }));
        QVERIFY(r.w.prompt.boxes.empty());
    }

    // A gallery whose full-size images are named only in srcset, data-src and
    // CSS, its src= images placeholders: the crawl lists and stores them all,
    // and of an image's sizes only the largest unless every size is asked for.
    void galleryOfEmbeddedImages_data()
    {
        QTest::addColumn<bool>("allSizes");
        QTest::newRow("largest") << false;
        QTest::newRow("all sizes") << true;
    }
    void galleryOfEmbeddedImages()
    {
        CrawlRig r;
        r.page("/g/index.html",
            "<html><head><title>g</title><style>.hero{background:url(hero.jpg)}</style></head><body>\r\n"
            "<img src=\"thumb1.gif\" srcset=\"s1.jpg 480w, full1.jpg 1600w\" alt=\"One\">\r\n"
            "<picture><source srcset=\"full2.jpg 2x\"><img src=\"thumb2.gif\"></picture>\r\n"
            "<img src=\"blank.gif\" data-src=\"full3.jpg\" alt=\"Three\">\r\n"
            "<div style=\"background-image:url('img/full4.jpg')\" title=\"Four\"></div></body></html>\r\n");
        QFETCH(bool, allSizes);
        QStringList files { "full1.jpg", "full2.jpg", "full3.jpg", "hero.jpg", "img/full4.jpg", "s1.jpg" };
        for (const QString& f : files)
            r.file("/g/" + f.toLatin1());
        r.w.s.opt.level = 1;
        r.w.s.opt.allSizes = allSizes;
        QVERIFY(r.crawl(QStringLiteral("/g/index.html")));
        if (!allSizes)
            files.removeOne(QStringLiteral("s1.jpg"));
        QCOMPARE(r.stored(), files);
        QStringList rows;
        for (const auto& row : r.w.list.rows)
            rows << row.text + u'|' + row.url.mid(row.url.lastIndexOf(u'/') + 1);
        QStringList expected { "Three|full3.jpg", "-|hero.jpg", "One|s1.jpg", "One|full1.jpg", "-|full2.jpg",
            "Four|full4.jpg" };
        if (!allSizes)
            expected.removeOne(QStringLiteral("One|s1.jpg"));
        QCOMPARE(rows, expected);
    }

    // One crawl tick's verdict on the link at the cursor.
    void decision_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<int>("cur");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("fetched"); // empty: not fetched
        const QString a = QStringLiteral("http://h/s/a.html");
        QTest::newRow("page") << QStringList { a } << 1 << QStringList {} << true << a;
        QTest::newRow("https, manual")
            << QStringList { "https://h/s/a.html" } << 1 << QStringList {} << false << "https://h/s/a.html";
        QTest::newRow("capitals in scheme and host")
            << QStringList { "HTTP://H/S/a.html" } << 1 << QStringList {} << true << "HTTP://H/S/a.html";
        QTest::newRow("https in capitals, manual")
            << QStringList { "HTTPS://h/s/a.html" } << 1 << QStringList {} << false << "HTTPS://h/s/a.html";
        QTest::newRow("not http, manual") << QStringList { "ftp://h/s/a.html" } << 1 << QStringList {}
                                          << false << "http://ERRORftp://h/s/a.html";
        QTest::newRow("duplicate, last entry")
            << QStringList { a, a } << 2 << QStringList { a } << true << "";
        QTest::newRow("duplicate of the start page")
            << QStringList { "http://h/s/index.html" } << 1 << QStringList {} << true << "";
        QTest::newRow("same page in other case") << QStringList { a, "http://h/s/A.html" } << 2
                                                 << QStringList { a } << true << "http://h/s/A.html";
        QTest::newRow("manual fetches a duplicate")
            << QStringList { a, a } << 2 << QStringList { a } << false << a;
        QTest::newRow("other folder")
            << QStringList { "http://h/t/a.html" } << 1 << QStringList {} << true << "";
        QTest::newRow("other host") << QStringList { "http://g/s/a.html" } << 1 << QStringList {} << true
                                    << "";
        QTest::newRow("query after .html")
            << QStringList { "http://h/s/a.html?x=1" } << 1 << QStringList {} << true << "";
        QTest::newRow("not a page") << QStringList { "http://h/s/a.php" } << 1 << QStringList {} << true
                                    << "";
        QTest::newRow("cursor past the table") << QStringList { a } << 7 << QStringList {} << true << "";
    }
    void decision()
    {
        QFETCH(QStringList, urls);
        QFETCH(int, cur);
        QFETCH(QStringList, visited);
        QFETCH(bool, automatic);
        QFETCH(QString, fetched);
        test::World w;
        midWalk(w, urls, cur, visited);
        if (!automatic) {
            w.s.clear(flag::autoMode);
            w.s.sw.automatic = false;
        }
        w.urlTimer.fire();
        QCOMPARE(w.fetcher.reads.size(), fetched.isEmpty() ? 0u : 1u);
        if (fetched.isEmpty()) {
            // Skipped without a batch or a wait: the range closes and the
            // walk, with nothing more to fetch, goes on to its end at once.
            QVERIFY(!w.fileTimer.armed());
            QVERIFY(!w.walk().rangeOpen);
            QCOMPARE(w.walk().crawlLevel, w.s.opt.level + 1);
            QCOMPARE(
                w.status.text(panel::Message), QStringLiteral(u"ファイル0/0個を取得して処理を完了しました"));
            return;
        }
        QCOMPARE(w.fetcher.reads[0].url, fetched);
        QCOMPARE(w.fetcher.reads[0].read, PageRead::Link);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"リンク先に接続しています"));
        QCOMPARE(w.status.text(panel::Folder), panel::UrlPrefix + fetched);
        QVERIFY(w.watchdog.armed());
        QCOMPARE(w.watchdog.interval(), 64000);
        QVERIFY(w.walk().linkRead);
    }

    // The walk does not wait for the files: while the start page's files
    // are held back, every further page is asked for, breadth-first and
    // once each, and its files join the list in page order. The run ends when
    // the last file is in, and its text counts the whole run.
    void pagesGoAheadOfTheFiles()
    {
        CrawlRig r;
        const QStringList files = buildLayeredSite(r, 2000);
        QStringList pages;
        bool allWhileFilesTravel = true;
        r.server.watch([&](const QByteArray& head) {
            const QString path = QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
            if (!path.endsWith(QLatin1String(".html")))
                return;
            pages << path.mid(3);
            if (pages.size() > 1)
                allWhileFilesTravel = allWhileFilesTravel && collector::anyTransferBusy(r.w.collector);
        });
        r.w.s.opt.level = 3;
        QVERIFY(r.crawl(QStringLiteral("/p/index.html")));

        QCOMPARE(pages,
            QStringList({ "index.html", "a.html", "b.html", "c.html", "a1.html", "a2.html", "b1.html" }));
        QVERIFY(allWhileFilesTravel);
        QStringList rows;
        for (const auto& row : r.w.list.rows)
            rows << row.url.mid(row.url.lastIndexOf(u'/') + 1);
        QCOMPARE(rows, files);
        QCOMPARE(r.stored(), sorted(files));
        QCOMPARE(r.w.status.text(panel::Message),
            QStringLiteral(u"ファイル%1/%1個を取得して処理を完了しました").arg(files.size()));
        QVERIFY(r.w.prompt.boxes.empty());
        QVERIFY(!r.urlTimer.isEnabled() && !r.fileTimer.isEnabled() && !r.stallTimer.isEnabled()
            && !r.watchdog.isEnabled());
    }

    // A file a later page lists again while its transfer is still under way
    // is the same file: asked for once, one entry of the queue, stored once
    // and counted once, while both of its rows show it stored.
    void fileListedAgainInFlight()
    {
        CrawlRig r;
        r.page("/d/index.html", pageOf({ "a.jpg", "sub.html" }));
        r.page("/d/sub.html", pageOf({ "a.jpg", "b.jpg" }));
        TestServer::Reply slow = TestServer::ok("slow data", "application/octet-stream");
        slow.delayMs = 800; // still travelling when sub.html's files are listed
        r.server.route("/d/a.jpg", slow);
        r.file("/d/b.jpg");
        bool relistedInFlight = false;
        r.server.watch([&](const QByteArray& head) {
            if (head.startsWith("GET /d/b.jpg "))
                relistedInFlight
                    = collector::transferOf(r.w.collector, r.url(QStringLiteral("/d/a.jpg"))).has_value();
        });
        r.w.s.opt.level = 2;
        QVERIFY(r.crawl(QStringLiteral("/d/index.html")));
        QVERIFY(relistedInFlight);
        QCOMPARE(r.server.hits("/d/a.jpg"), 1);
        const std::vector<QString> queued = collector::queuedUrls(r.w.collector);
        QCOMPARE(std::count(queued.cbegin(), queued.cend(), r.url(QStringLiteral("/d/a.jpg"))), 1);
        QCOMPARE(r.stored(), QStringList({ "a.jpg", "b.jpg" }));
        QCOMPARE(r.w.list.rowCount(), 3);
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(r.w.list.rowIcon(row), RowIcon::Stored);
        QCOMPARE(collector::tally(r.w.collector).stored, 2);
        QCOMPARE(
            r.w.status.text(panel::Message), QStringLiteral(u"ファイル2/3個を取得して処理を完了しました"));
    }

    // Stop while pages are read ahead and files travel: the transfers end
    // shown failed and leave no partial file behind, the files still waiting
    // keep their rows as they are, nothing is counted, and nothing is left
    // running that could go on.
    void stopDuringOverlappedWork()
    {
        CrawlRig r;
        buildLayeredSite(r, 0);
        // The start page's files come in part and then nothing more; a1.html not at all.
        TestServer::Reply part
            = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(4096, 'x'));
        part.closeAfter = false;
        for (const char* f : { "/p/i1.jpg", "/p/i2.jpg", "/p/i3.jpg", "/p/i4.jpg" })
            r.server.route(f, part);
        TestServer::Reply stall;
        stall.stall = true;
        r.server.route("/p/a1.html", stall);
        r.w.s.opt.level = 3;
        r.setMode(true);
        crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/p/index.html")));
        r.w.drain();
        QTRY_VERIFY_WITH_TIMEOUT(
            r.server.hits("/p/a1.html") == 1 && test::filesBelow(r.dir.path()).size() == 4, 10000);
        QVERIFY(r.w.walk().linkRead);
        const std::vector<QString> queued = collector::queuedUrls(r.w.collector);
        const int links = r.w.s.table.count;

        crawler::stopCrawl(r.w.crawler);
        r.w.drain();

        QCOMPARE(r.w.status.text(panel::Message), QStringLiteral(u"停止しました"));
        QStringList icons;
        for (const auto& row : r.w.list.rows)
            icons << row.url.mid(row.url.lastIndexOf(u'/') + 1) + u'|' + test::keyOf(row.icon);
        QCOMPARE(icons,
            QStringList({ "i1.jpg|ListS", "i2.jpg|ListS", "i3.jpg|ListS", "i4.jpg|ListS", "fa.jpg|ListY",
                "fb.jpg|ListY", "fc.jpg|ListY" }));
        QCOMPARE(test::filesBelow(r.dir.path()), (QMap<QString, QByteArray> {}));
        QCOMPARE(collector::tally(r.w.collector).failed, 0);
        QCOMPARE(collector::queuedUrls(r.w.collector), queued);
        QCOMPARE(r.w.s.table.count, links);
        QVERIFY(r.w.s.has(flag::autoMode));
        QVERIFY(!collector::anyTransferBusy(r.w.collector));
        QVERIFY(!r.fetcher.isReading(PageRead::Link) && !r.fetcher.isReading(PageRead::Start));
        QVERIFY(!r.urlTimer.isEnabled() && !r.fileTimer.isEnabled() && !r.stallTimer.isEnabled()
            && !r.watchdog.isEnabled());
        QVERIFY(r.w.commands.isEnabled(Command::ViewNew) && r.w.commands.isEnabled(Command::FileBegin));
    }

    // Several pages in flight, answered in the reverse order of asking, are
    // applied breadth-first: the table, the tree, the list and the link file
    // are those of a crawl that reads one page at a time.
    void pagesInFlightKeepTheOrder()
    {
        const auto page = [](std::initializer_list<const char*> links) {
            QByteArray b = "<html><body>";
            for (const char* l : links)
                b += QByteArray("<a href=\"") + l + "\">" + l + "</a> ";
            return b + "</body></html>";
        };
        const QMap<QString, QByteArray> site {
            { "/s/index.html", page({ "a.html", "i.jpg", "b.html", "c.html", "d.html", "e.html" }) },
            { "/s/a.html", page({ "a1.html", "a.jpg", "b.html", "a2.html" }) },
            { "/s/b.html", page({ "b1.html", "b.jpg", "a1.html" }) },
            { "/s/c.html", page({ "c.jpg", "c1.html" }) },
            { "/s/d.html", page({ "d.jpg" }) },
            { "/s/e.html", page({ "e1.html", "e.jpg", "a.html" }) },
            { "/s/a1.html", page({ "a1.jpg", "deep.html" }) },
            { "/s/a2.html", page({ "a2.jpg" }) },
            { "/s/b1.html", page({ "b1.jpg" }) },
            { "/s/c1.html", page({ "c1.jpg", "a2.html" }) },
            { "/s/e1.html", page({ "e1.jpg" }) },
        };
        const FakeCrawl one = crawlFakeSite(site, 1);
        const FakeCrawl several = crawlFakeSite(site, 4);
        QCOMPARE(one.mostInFlight, 1);
        QVERIFY(several.mostInFlight > 2);
        QVERIFY(one.table.size() > 20);
        QCOMPARE(several.table, one.table);
        QCOMPARE(several.tree, one.tree);
        QCOMPARE(several.list, one.list);
        QVERIFY(!one.linkFile.isEmpty());
        QCOMPARE(several.linkFile, one.linkFile);

        // A delay per host means one request at a time to it.
        const FakeCrawl paced = crawlFakeSite(site, 4, 1);
        QCOMPARE(paced.mostInFlight, 1);
        QCOMPARE(paced.table, one.table);
    }

    // Stop ends the pages read ahead too: their reads are cancelled and a
    // report that came before its turn leaves no file behind.
    void stopEndsThePagesReadAhead()
    {
        QTemporaryDir dir;
        test::World w;
        w.fetcher.atOnce = 4;
        midWalk(w,
            { QStringLiteral("http://h/s/a.html"), QStringLiteral("http://h/s/x.jpg"),
                QStringLiteral("http://h/s/b.html"), QStringLiteral("http://h/s/a.html"),
                QStringLiteral("http://h/s/c.html") },
            1);
        w.urlTimer.fire();
        // a.html in hand; b.html and c.html ahead, the second a.html being a duplicate.
        QCOMPARE(w.fetcher.reads.size(), std::size_t(3));
        QCOMPARE(w.fetcher.reads[1].url, QStringLiteral("http://h/s/b.html"));
        QCOMPARE(w.fetcher.reads[2].url, QStringLiteral("http://h/s/c.html"));
        QVERIFY(w.fetcher.reads[0].slot != w.fetcher.reads[1].slot
            && w.fetcher.reads[1].slot != w.fetcher.reads[2].slot
            && w.fetcher.reads[0].slot != w.fetcher.reads[2].slot);
        const QString file = dir.filePath(QStringLiteral("c.htm"));
        QVERIFY(test::writeFile(file, "<a href=\"c1.html\">C1</a>"));
        FetchReport c;
        c.read = PageRead::Link;
        c.slot = w.fetcher.reads[2].slot;
        c.url = w.fetcher.reads[2].url;
        c.filePath = file;
        c.expected = c.received = QFileInfo(file).size();
        c.step = FetchStep::EndDownload;
        w.fetcher.live.erase({ PageRead::Link, c.slot });
        w.fetcher.onComplete(c);
        QVERIFY(QFileInfo::exists(file)); // kept for its turn
        QCOMPARE(w.s.table.count, 6); // nothing of it applied before its turn

        crawler::stopCrawl(w.crawler);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(w.fetcher.live.empty());
        QVERIFY(!crawler::cursorBusy(w.crawler));
    }

    // The look-ahead is bounded: with more than a few hundred files waiting
    // for a socket the walk holds its next page back, and goes on once the
    // sockets have worked the queue down to half of that.
    void lookAheadIsBounded()
    {
        test::World w;
        QTemporaryDir dir;
        midWalk(w, { QStringLiteral("http://h/s/a.html"), QStringLiteral("http://h/s/b.html") }, 1);
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        for (int i = 0; i < 300; ++i)
            w.addRow(QStringLiteral("http://h/s/f%1.jpg").arg(i));
        crawler::finishCrawlStep(w.crawler); // a.html gave the 300 files
        w.drain();
        QVERIFY(!w.urlTimer.armed());
        QCOMPARE(w.walk().curLink, 2);
        int stored = 0;
        while (!w.urlTimer.armed() && stored < 300) {
            for (int k = 0; k < collector::kMaxMulti && !w.urlTimer.armed(); ++k) {
                w.wire(k).onConnected();
                w.wire(k).deliver("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx");
                ++stored;
            }
        }
        // 300 queued, 4 on their way at the start: the walk went on at 128 waiting.
        QCOMPARE(300 - collector::kMaxMulti - stored, 128);
        w.urlTimer.fire();
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        QCOMPARE(w.fetcher.reads[0].url, QStringLiteral("http://h/s/b.html"));
    }

    // Past 32,000 links the walk goes on as before: the table holds them and
    // the next page of the range is fetched.
    void walkGoesOnPast32000Links()
    {
        test::World w;
        QStringList urls;
        for (int i = 1; i < 33000; ++i)
            urls << QStringLiteral("http://h/s/f%1.jpg").arg(i);
        urls[32100 - 1] = QStringLiteral("http://h/s/deep.html");
        midWalk(w, urls, 32001);
        for (int ticks = 0; w.fetcher.reads.empty() && ticks < 200; ++ticks) {
            QVERIFY(w.urlTimer.armed() || ticks == 0);
            w.urlTimer.fire();
        }
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        QCOMPARE(w.fetcher.reads[0].url, QStringLiteral("http://h/s/deep.html"));
        QCOMPARE(w.walk().curLink, 32100);
    }

    // One page of more anchors than 16 bits count is read whole: the file
    // after them is stored, and no warning comes.
    void pageOfMoreLinksThan16Bits()
    {
        CrawlRig r;
        QByteArray page = "<html><body>\r\n";
        for (int i = 0; i < 32768; ++i)
            page += "<a href=\"p" + QByteArray::number(i) + ".html\">" + QByteArray::number(i) + "</a>\r\n";
        r.page("/big/index.html", page + "<img src=\"last.jpg\"></body></html>\r\n");
        r.file("/big/last.jpg");
        QVERIFY(r.crawl(QStringLiteral("/big/index.html")));
        QVERIFY(r.w.prompt.boxes.empty());
        QCOMPARE(r.w.s.table.count, 32770);
        QCOMPARE(r.stored(), QStringList { "last.jpg" });
        QCOMPARE(
            r.w.status.text(panel::Message), QStringLiteral(u"ファイル1/1個を取得して処理を完了しました"));
    }

    // A crawl that hands nothing to storing, after one that stored files:
    // its text counts its own files, and the start commands are on again.
    void runWithoutFilesAfterOneWithFiles()
    {
        CrawlRig r;
        r.page("/f/index.html", pageOf({ "a.jpg", "b.jpg", "c.jpg" }));
        for (const char* f : { "/f/a.jpg", "/f/b.jpg", "/f/c.jpg" })
            r.file(f);
        r.page("/e/index.html", pageOf({ "x.html", "y.gif" }));
        QVERIFY(r.crawl(QStringLiteral("/f/index.html")));
        QCOMPARE(
            r.w.status.text(panel::Message), QStringLiteral(u"ファイル3/3個を取得して処理を完了しました"));
        QVERIFY(r.crawl(QStringLiteral("/e/index.html")));
        QCOMPARE(
            r.w.status.text(panel::Message), QStringLiteral(u"ファイル0/0個を取得して処理を完了しました"));
        for (const Command c : { Command::FileOpen, Command::ViewAdd, Command::ViewNew })
            QVERIFY(r.w.commands.isEnabled(c));
    }

    // A read the fetcher refuses at once fails at once: optRetry + 1 tries a
    // tick apart, then the page is given up and the walk goes on.
    void refusedReadFailsAtOnce()
    {
        test::World w;
        midWalk(w, { QStringLiteral("http://h/s/a.html"), QStringLiteral("http://h/s/b.jpg") }, 1);
        w.addRow(QStringLiteral("http://h/s/b.jpg"), QStringLiteral("-"));
        w.fetcher.refuse = true;
        int ticks = 0;
        do
            w.urlTimer.fire();
        while (w.urlTimer.armed() && ++ticks < 20);
        QCOMPARE(w.status.messages().count(QStringLiteral(u"リンク先に接続しています")), w.s.opt.retry + 1);
        QVERIFY(
            w.status.messages().contains(QStringLiteral(u"1個のファイルを取得します"))); // the page's batch
        QVERIFY(!w.walk().retryPending && !w.walk().linkRead);
        QVERIFY(w.fetcher.reads.empty());
        QCOMPARE(w.walk().crawlLevel, w.s.opt.level + 1); // the walk went on to its end
    }

    // Pages whose reads the server cuts short are each fetched optRetry + 1
    // times and given up; the crawl goes on and ends as usual.
    void brokenLinkPagesAreRetriedThenGivenUp()
    {
        CrawlRig r;
        buildSite(r);
        const QByteArray cut
            = "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n<html><a href=";
        r.server.route("/s/b.html", TestServer::raw(cut));
        r.server.route("/s/c.html", TestServer::raw(cut));
        r.w.s.opt.level = 2;
        r.w.s.opt.retry = 2;
        r.setMode(true);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QVERIFY(r.waitRunOver());
        QCOMPARE(r.server.hits("/s/b.html"), 3);
        QCOMPARE(r.server.hits("/s/c.html"), 3);
        QCOMPARE(r.server.hits("/s/a.html"), 1);
        QCOMPARE(r.server.hits("/s/A.html"), 1);
        QCOMPARE(r.stored(), sorted({ "f0.jpg", "sub/f0b.jpg", "fa.jpg", "fA.jpg" }));
        QVERIFY(!r.w.status.messages().contains(QStringLiteral(u"停止しました")));
    }

    void stopDuringLinkFetch()
    {
        CrawlRig r;
        buildSite(r);
        TestServer::Reply stall;
        stall.stall = true;
        r.server.route("/s/a.html", stall);
        r.w.s.opt.level = 3;
        r.setMode(true);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QTRY_COMPARE_WITH_TIMEOUT(r.server.hits("/s/a.html"), 1, 10000);
        QVERIFY(r.w.walk().linkRead);
        crawler::stopCrawl(r.w.crawler);
        r.w.drain();
        QCOMPARE(r.w.status.text(panel::Message), QStringLiteral(u"停止しました"));
        QVERIFY(!r.fetcher.isReading(PageRead::Link));
        QVERIFY(!r.w.walk().linkRead && !r.w.walk().retryPending);
        QVERIFY(!r.urlTimer.isEnabled() && !r.fileTimer.isEnabled() && !r.watchdog.isEnabled());
        QVERIFY(r.w.commands.isEnabled(Command::ViewNew));
    }

    // Ticked pages: only they and the pages found on them are walked. A
    // second run starts afresh from the start page and reaches its full depth;
    // after each run the mode is manual again.
    void tickedPagesRuns()
    {
        CrawlRig r;
        buildSite(r);
        r.w.s.opt.level = 3;
        r.setMode(false);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
        r.setMode(false, true);
        const auto tick = [&r](const char* text) {
            const int node = nodeWithText(r.w.tree, QString::fromLatin1(text));
            QVERIFY(node > 0);
            r.w.s.table.links[static_cast<std::size_t>(views::linkOfNode(r.w.s, node))].ticked = 1;
        };
        const int before = static_cast<int>(r.requested().size());

        tick("b.html");
        beginStoring(r.w.house);
        QVERIFY(r.waitRunOver());
        // a.html is found on b, so it counts as ticked there.
        QCOMPARE(sorted(r.requested().mid(before)),
            sorted({ "/s/b.html", "/s/fb.jpg", "/s/b2.html", "/s/fb2.jpg", "/s/a.html", "/s/fa.jpg" }));
        QVERIFY(!r.w.s.has(flag::autoMode));

        const int second = static_cast<int>(r.requested().size());
        r.w.status.setText(panel::Message, QString());
        tick("a.html");
        beginStoring(r.w.house);
        QVERIFY(r.waitRunOver());
        // Its first range is the whole table found so far; the walk goes on
        // range by range down to a3 (found on a2 in this run), fetches no page
        // twice, and only lists again what was scanned before.
        QStringList got = r.requested().mid(second);
        QVERIFY(got.contains("/s/a.html") && got.contains("/s/a2.html") && got.contains("/s/a3.html"));
        QCOMPARE(got.removeDuplicates(), 0);
        QVERIFY(!got.contains("/s/b.html") && !got.contains("/s/b2.html") && !got.contains("/s/fb.jpg"));
        QVERIFY(r.stored().contains("fa2.jpg"));
        QVERIFY(!r.w.s.has(flag::autoMode));
    }

    // A link file saved after an automatic crawl, whose tree shows the root
    // alone, opens with the tree the same pages give when browsed by hand:
    // each page under the page that found it (the automatic crawl keeps no
    // labels of pages, so nodes are compared by their links). Its pages list
    // their files without a request.
    void savedCrawlReopensWhole()
    {
        CrawlRig r;
        buildSite(r);
        r.w.s.opt.level = 3;
        QTemporaryDir dir;
        const auto save = [&r, &dir](const QString& name) {
            r.w.prompt.fileAnswer = dir.filePath(name);
            return tools::saveLinkFileAs(r.w.tools);
        };

        // By hand, level by level, the pages the automatic crawl reads.
        r.setMode(false);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
        const auto fetch = [&r](int node, const QString& text) {
            QCOMPARE(r.w.tree.node(node).text, text);
            clickToFetch(r, node);
            QTRY_COMPARE(r.w.tree.image(node), NodeIcon::OpenScanned);
        };
        fetch(2, "a.html");
        fetch(4, "A.html");
        fetch(5, "b.html");
        fetch(6, QStringLiteral("HTTP://LOCALHOST:%1/s/c.html").arg(r.server.port()));
        // e.html?x=1 and f.php are pages to ask about (nodes 9 and 10) until clicked.
        fetch(13, "a2.html");
        fetch(14, "b2.html");
        const QStringList browsed = treeOf(r.w);
        QCOMPARE(browsed.size(), 17);
        QVERIFY(save(QStringLiteral("hand.nod")));

        r.setMode(true);
        crawler::startCrawl(r.w.crawler, siteUrl(r, QStringLiteral("/s/index.html")));
        r.w.drain();
        QVERIFY(r.waitRunOver());
        QCOMPARE(r.w.tree.nodeCount(), 1);
        QVERIFY(save(QStringLiteral("auto.nod")));

        test::World hand, automatic;
        QVERIFY(tools::loadLinkFile(hand.tools, dir.filePath(QStringLiteral("hand.nod"))));
        QVERIFY(tools::loadLinkFile(automatic.tools, dir.filePath(QStringLiteral("auto.nod"))));
        QCOMPARE(treeOf(automatic), browsed);
        QCOMPARE(treeOf(hand), browsed);
        QCOMPARE(treeOf(automatic, true), treeOf(hand, true));
        QCOMPARE(automatic.s.table.nodeLink, hand.s.table.nodeLink);

        // b.html, read by the crawl: its file is listed, nothing is fetched.
        views::treeNodeClick(automatic.views, 5);
        automatic.drain();
        QCOMPARE(automatic.list.rowCount(), 1);
        QCOMPARE(automatic.list.rowUrl(1), siteUrl(r, QStringLiteral("/s/fb.jpg")));
        QVERIFY(!automatic.urlTimer.armed());
    }

    // The start URL is no page by its name: nodes still map to their links,
    // so a click fetches the clicked page and its children land under it.
    void nodesMapThroughTheTreeMap()
    {
        CrawlRig r;
        r.page("/s/x.php", pageOf({ "p.html", "q.html", "f.jpg" }));
        r.page("/s/p.html", pageOf({ "p2.html", "fp.jpg" }));
        r.page("/s/q.html", pageOf({ "q2.html" }));
        r.setMode(false);
        crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/s/x.php")));
        r.w.drain();
        QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
        QCOMPARE(r.w.tree.nodeCount(), 3);

        clickToFetch(r, 3);
        QTRY_COMPARE(r.w.tree.image(3), NodeIcon::OpenScanned);
        QCOMPARE(r.requested().last(), QStringLiteral("/s/q.html"));
        QCOMPARE(r.w.tree.nodeCount(), 4);
        QCOMPARE(r.w.tree.node(4).parent, 3);
        QCOMPARE(r.w.tree.node(4).text, QStringLiteral("q2.html"));
        QCOMPARE(views::linkOfNode(r.w.s, 4), r.w.s.table.count - 1);
        QCOMPARE(r.w.s.table.links[static_cast<std::size_t>(r.w.s.table.count - 1)].url,
            r.url(QStringLiteral("/s/q2.html")));
    }

    // A crawl started while a link page is scanned on a worker drops that
    // scan: the new table holds its start page and that page's links only.
    void crawlStartedDuringLinkScan()
    {
        CrawlRig r;
        QList<QByteArray> many;
        for (int i = 0; i < 40000; ++i)
            many << "old" + QByteArray::number(i) + ".html";
        r.page("/old/index.html", pageOf({ "long.html" }));
        r.page("/old/long.html", pageOf(many));
        r.page("/new/index.html", pageOf({ "n1.html", "n1.jpg" }));
        r.setMode(false);
        crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/old/index.html")));
        r.w.drain();
        QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);

        bool started = false;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            if (crawler::pageScanning(r.w.crawler) && !started) {
                started = true;
                crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/new/index.html")));
                r.w.drain();
            }
        });
        watch.start();
        clickToFetch(r, 2);
        QTRY_VERIFY(started);
        QTRY_VERIFY(
            r.w.s.has(flag::resultsReady) && !r.w.walk().startRead && !crawler::pageScanning(r.w.crawler));
        QCOMPARE(r.w.s.table.count, 3);
        QCOMPARE(r.w.s.table.links[0].url, r.url(QStringLiteral("/new/index.html")));
        QCOMPARE(r.w.s.table.links[1].url, r.url(QStringLiteral("/new/n1.html")));
        QCOMPARE(r.w.tree.nodeCount(), 2);
        QCOMPARE(r.w.list.rowCount(), 1);
        QCOMPARE(r.w.list.rowUrl(1), r.url(QStringLiteral("/new/n1.jpg")));
    }

    // Links on a redirected start page mean the place it came from. On the
    // same host the site follows it; another host does not become the site.
    void redirectedStartPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("otherHost");
        QTest::newRow("folder without its slash") << "/g" << false;
        QTest::newRow("to another host") << "/away/start" << true;
    }
    void redirectedStartPage()
    {
        QFETCH(QString, typed);
        QFETCH(bool, otherHost);
        CrawlRig r;
        const QByteArray target
            = otherHost ? siteUrl(r, QStringLiteral("/g/")).toLatin1() : QByteArray("/g/");
        r.server.route(typed.toLatin1(), TestServer::redirect(301, target));
        r.page("/g/", pageOf({ "a.jpg", "sub.html" }));
        r.file("/g/a.jpg");
        r.setMode(false);
        crawler::startCrawl(r.w.crawler, r.url(typed));
        r.w.drain();
        QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
        const QString folder = otherHost ? siteUrl(r, QStringLiteral("/g/")) : r.url(QStringLiteral("/g/"));
        QCOMPARE(r.w.list.rowUrl(1), folder + QStringLiteral("a.jpg"));
        QCOMPARE(r.w.s.table.links[2].url, folder + QStringLiteral("sub.html"));
        QCOMPARE(r.w.s.str.siteBase, otherHost ? r.url(QStringLiteral("/away/")) : folder);
        QCOMPARE(r.w.s.table.links[0].url, r.url(typed)); // the table keeps what was typed

        beginStoring(r.w.house);
        QTRY_COMPARE(r.w.list.rowIcon(1), RowIcon::Stored);
        QCOMPARE(r.server.hits("/g/a.jpg"), 1);
    }

    // robots.txt in the crawl, read once before the site's first page: what
    // it forbids is neither fetched nor stored, and a forbidden file's row
    // says so and counts as not had; no file, or the option off, changes
    // nothing. A manual store run goes by it too.
    void robotsInTheCrawl_data()
    {
        QTest::addColumn<bool>("robots");
        QTest::addColumn<QByteArray>("robotsTxt"); // empty: none (404)
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QStringList>("stored");
        const QByteArray forbid = "User-agent: *\nDisallow: /r/private/\n";
        const QStringList all { "ok.jpg", "private/x.jpg", "private/y.jpg", "s.jpg" };
        QTest::newRow("forbidden page and file")
            << true << forbid << false << QStringList { "ok.jpg", "s.jpg" };
        QTest::newRow("our own group over *")
            << true
            << QByteArray("User-agent: *\nDisallow: /\n\nUser-agent: Quillbarrow\nDisallow: /r/private/\n")
            << false << QStringList { "ok.jpg", "s.jpg" };
        QTest::newRow("no robots file") << true << QByteArray() << false << all;
        QTest::newRow("robots off") << false << forbid << false << all;
        QTest::newRow("manual store run") << true << forbid << true << QStringList { "ok.jpg" };
    }
    void robotsInTheCrawl()
    {
        QFETCH(bool, robots);
        QFETCH(QByteArray, robotsTxt);
        QFETCH(bool, manual);
        QFETCH(QStringList, stored);
        CrawlRig r;
        r.page("/r/index.html", pageOf({ "ok.jpg", "private/x.jpg", "private/p.html", "sub.html" }));
        r.page("/r/private/p.html", pageOf({ "y.jpg" }));
        r.page("/r/sub.html", pageOf({ "s.jpg" }));
        for (const char* f : { "ok", "private/x", "private/y", "s" })
            r.file("/r/" + QByteArray(f) + ".jpg");
        if (!robotsTxt.isEmpty())
            r.server.route("/robots.txt", TestServer::ok(robotsTxt, "text/plain"));
        r.w.s.opt.level = 2;
        r.w.s.opt.robots = robots;
        if (manual) {
            r.setMode(false);
            crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/r/index.html")));
            r.w.drain();
            QTRY_VERIFY(r.w.s.has(flag::resultsReady) && !r.w.walk().startRead);
            beginStoring(r.w.house);
            QTRY_VERIFY(!collector::storingRunning(r.w.collector));
        } else {
            QVERIFY(r.crawl(QStringLiteral("/r/index.html")));
        }
        QCOMPARE(r.stored(), stored);
        const QStringList asked = r.requested();
        QCOMPARE(asked.count(QStringLiteral("/robots.txt")), robots ? 1 : 0);
        if (robots)
            QCOMPARE(asked.first(), QStringLiteral("/robots.txt"));
        const bool excluded = robots && !robotsTxt.isEmpty();
        QCOMPARE(asked.contains(QStringLiteral("/r/private/p.html")), !excluded && !manual);
        QCOMPARE(asked.contains(QStringLiteral("/r/private/x.jpg")), !excluded);
        const QString x = r.url(QStringLiteral("/r/private/x.jpg"));
        QCOMPARE(r.w.list.rowIcon(2), excluded ? RowIcon::Failed : RowIcon::Stored);
        QCOMPARE(textOf(collector::failReasonOf(r.w.collector, x)), excluded ? kRobotsExcluded : QString());
        if (manual)
            return;
        QCOMPARE(r.w.status.text(panel::Message),
            QStringLiteral(u"ファイル%1/%2個を取得して処理を完了しました")
                .arg(stored.size())
                .arg(r.w.list.rowCount()));
        // The box that says files could not be had counts a left-out one too.
        QCOMPARE(r.w.prompt.boxes.size(), excluded ? 1u : 0u);
    }

    // A robots.txt whose body stops short (a reset, a close before its
    // length, a stall) is no answer: the host is left alone, though the part
    // that came would allow everything.
    void robotsCutWithinItsBody_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("stall");
        QTest::newRow("reset") << true << false;
        QTest::newRow("closed before its length") << false << false;
        QTest::newRow("silent") << false << true;
    }
    void robotsCutWithinItsBody()
    {
        QFETCH(bool, reset);
        QFETCH(bool, stall);
        CrawlRig r;
        r.page("/r/index.html", pageOf({ "ok.jpg" }));
        r.file("/r/ok.jpg");
        TestServer::Reply cut = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                                "Content-Length: 200\r\n\r\nUser-agent: *\nAllow: /\n");
        cut.resetAfter = reset;
        cut.closeAfter = !stall;
        r.server.route("/robots.txt", cut);
        r.robotsFetcher.setTransferTimeout(300);
        r.w.s.opt.robots = true;
        r.setMode(true);
        crawler::startCrawl(r.w.crawler, r.url(QStringLiteral("/r/index.html")));
        r.w.drain();
        QVERIFY(r.w.walk().startRead);
        QTRY_VERIFY(!r.w.walk().startRead);
        QCOMPARE(r.requested(), QStringList { QStringLiteral("/robots.txt") });
        QCOMPARE(r.stored(), QStringList());
    }
};

QTEST_MAIN(TestCrawl)
#include "tst_crawl.moc"
