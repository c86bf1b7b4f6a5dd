// Automatic crawls over the real fetchers and timers against a
// generated site on the loopback server:
//  1. 300 pages in five levels, each linking 30 pages of the site (most of
//     them met before), 5 files of 20 kB and 5 pages of another host; every
//     response held back 20 ms; optLevel 5, optMulti 4. Compared with
//     1.2 x (pages x 20 ms + files x 20 ms / 4) + the scan time.
//  2. A start page whose 10,000 links are all skipped (another host, or met
//     before): what the decisions add beyond the scan.
//  3. Tables of 8,000, 16,000 and 32,000 links walked the same way: time per
//     link (flat = nothing quadratic) and the peak resident memory.
//  4. The same kind of site with 3000 pages and 15,000 files (about 120,000
//     links): every page and file had, and the peak resident memory.
// "bench_crawl site" runs only 1, "bench_crawl table" only the largest table
// and "bench_crawl large" only 4, each with its own peak memory.

#include "base/vocab.h"
#include "crawler/decode.h"
#include "crawler/scanpage.h"
#include "crawlrig.h"
#include "fakes.h"
#include "sites.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace qb;
using qb::test::CrawlRig;
using qb::test::pageOf;
using qb::test::TestServer;

namespace {

constexpr int kHoldMs = 20;
constexpr int kQuietMs = 5000;

long maxRssKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The time the scanner alone takes for these pages, decoded as the crawl does.
double scanSeconds(const QList<QByteArray>& pages)
{
    QElapsedTimer t;
    qint64 ns = 0;
    for (const QByteArray& html : pages) {
        test::World w;
        w.s.table.count = 1;
        w.s.table.links.assign(2, LinkRecord {});
        w.s.table.links[0].url = QStringLiteral("http://127.0.0.1/site/index.html");
        const QString text = QString::fromLatin1(html);
        w.s.set(flag::autoMode);
        t.start();
        crawler::scanPage(w.crawler, text, { w.s.table.links[0].url, 0 });
        ns += t.nsecsElapsed();
    }
    return static_cast<double>(ns) / 1e9;
}

// A generated site (sites.h), routed into the rig's server; files of one
// body share one reply, so that the server's copies do not swell the peak
// memory. Returns the pages' html in page order.
QList<QByteArray> routeSite(CrawlRig& r, const bench::Site& site)
{
    QList<QByteArray> pages;
    QHash<const char*, TestServer::Reply> files;
    for (const bench::SiteEntry& e : site.entries) {
        if (e.page) {
            r.page(e.path, e.body);
            pages << e.body;
            continue;
        }
        auto it = files.find(e.body.constData());
        if (it == files.end()) {
            it = files.insert(e.body.constData(), TestServer::ok(e.body, "application/octet-stream"));
            it->delayMs = r.hold;
        }
        r.server.route(e.path, *it);
    }
    return pages;
}

// Crawls until the final text, or until the server has had no request for
// kQuietMs (a crawl that stops without a word), or timeoutMs. Returns whether
// the final text came, and in secs the time to it or to the last request.
bool crawlUntilQuiet(CrawlRig& r, const QString& path, int timeoutMs, double& secs)
{
    r.setMode(true);
    QElapsedTimer clock;
    clock.start();
    crawler::startCrawl(r.w.crawler, r.url(path));
    QEventLoop loop;
    QTimer poll;
    qsizetype seen = 0;
    qint64 lastNs = 0;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const qsizetype n = r.server.requests().size();
        if (n != seen) {
            seen = n;
            lastNs = clock.nsecsElapsed();
        }
        const qint64 quietMs = (clock.nsecsElapsed() - lastNs) / 1000000;
        if (r.runOver() || quietMs > kQuietMs || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    const bool over = r.runOver();
    secs = static_cast<double>(over ? clock.nsecsElapsed() : lastNs + kHoldMs * 1000000LL) / 1e9;
    return over;
}

// When each page and file was asked for, in ms since the crawl began.
struct Pacing {
    QElapsedTimer since;
    QList<double> pages, files;

    void watch(TestServer& server)
    {
        since.start();
        server.watch([this](const QByteArray& head) {
            const double ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
            (head.left(head.indexOf('\r')).contains(".jpg") ? files : pages) << ms;
        });
    }
    // Which side set the pace: the gaps between page requests (a page's
    // whole step: fetch, scan, hand-over and the decisions up to the next
    // page), and the file requests per second while both ran.
    void print() const
    {
        QList<double> gaps;
        for (qsizetype i = 1; i < pages.size(); ++i)
            gaps << pages[i] - pages[i - 1];
        std::sort(gaps.begin(), gaps.end());
        if (gaps.isEmpty() || files.isEmpty())
            return;
        double sum = 0;
        for (const double g : gaps)
            sum += g;
        const double p95 = gaps[static_cast<qsizetype>(static_cast<double>(gaps.size() - 1) * 0.95)];
        const double span = (files.last() - files.first()) / 1000.0;
        std::printf("  page to page: mean %.1f ms, p95 %.1f ms, max %.1f ms; files asked %.0f a second "
                    "(4 transfers at 20 ms: 200)\n",
            sum / static_cast<double>(gaps.size()), p95, gaps.last(),
            span > 0 ? static_cast<double>(files.size() - 1) / span : 0.0);
    }
};

void generatedSite(int size, bool shared)
{
    CrawlRig r(kHoldMs);
    const bench::Site site = bench::crawlSite(bench::siteLevels(size), shared, "http://other.invalid/");
    const QList<QByteArray> pageHtml = routeSite(r, site);
    r.w.s.opt = { 5, 2, 4 };
    Pacing pacing;
    pacing.watch(r.server);
    double secs = 0;
    const bool over = crawlUntilQuiet(r, QStringLiteral("/site/index.html"), 900000, secs);
    const int pages = site.pages;
    const double scan = scanSeconds(pageHtml);
    const double budget = 1.2 * (pages * kHoldMs + site.files * kHoldMs / 4.0) / 1000.0 + scan;
    int pageRequests = 0, fileRequests = 0;
    for (const QString& p : r.requested())
        (p.endsWith(QLatin1String(".jpg")) ? fileRequests : pageRequests) += 1;
    std::printf("generated site of %d pages, %s files: %s in %.2f s; %d page and %d file requests, %lld "
                "of %d files stored, table %d, peak RSS %ld MB\n",
        pages, shared ? "5 shared" : "5 own", over ? "done" : "STOPPED WITHOUT ITS FINAL TEXT", secs,
        pageRequests, fileRequests, static_cast<long long>(r.stored().size()), site.files, r.w.s.table.count,
        maxRssKb() / 1024);
    std::printf("  budget 1.2 x (%d x 20 ms + %d x 20 ms / 4) + scan %.2f s = %.2f s: %s\n", pages,
        site.files, scan, budget,
        !over || r.stored().size() < site.files ? "INCOMPLETE"
            : secs <= budget                    ? "within"
                                                : "OVER");
    pacing.print();
}

// A start page of n links, all skipped: pages of another host, or one page
// of the site met again and again. Returns the seconds the walk took beyond
// the scan of the start page.
double skippedLinks(int n, bool print)
{
    CrawlRig r;
    QList<QByteArray> links;
    for (int i = 0; i < n; ++i)
        links << (i % 2 ? "http://other.invalid/p" + QByteArray::number(i) + ".html"
                        : QByteArray("index.html"));
    const QByteArray html = pageOf(links);
    r.page("/site/index.html", html);
    r.w.s.opt = { 2, 2, 4 };
    QElapsedTimer t;
    t.start();
    const bool over = r.crawl(QStringLiteral("/site/index.html"), 300000);
    const double secs = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const double scan = scanSeconds({ html });
    if (print)
        std::printf("%6d skipped links: %s, %.3f s in all, scan %.3f s, decisions %.3f s (%.1f us a link), "
                    "table %d, peak RSS %ld MB\n",
            n, over ? "done" : "NOT DONE", secs, scan, secs - scan, (secs - scan) * 1e6 / n,
            r.w.s.table.count, maxRssKb() / 1024);
    return secs - scan;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("start: peak RSS %ld MB\n", maxRssKb() / 1024);
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 1 && QByteArray(argv[1]) == "same") {
        generatedSite(300, true);
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "site") {
        generatedSite(300, false);
        generatedSite(300, true);
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "large") {
        generatedSite(3000, false);
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "table") {
        skippedLinks(31999, true);
        return 0;
    }
    skippedLinks(10000, true);
    for (int n : { 7999, 15999, 31999 })
        skippedLinks(n, true);
    generatedSite(300, false);
    generatedSite(300, true);
    std::printf("end: peak RSS %ld MB\n", maxRssKb() / 1024);
    return 0;
}
