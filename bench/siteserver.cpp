// The loopback site of the window benchmark (bench/window.sh): serves one
// named site on 127.0.0.1, on a port the system picks, until it is ended.
//
//   siteserver SCENARIO LOG MANIFEST
//
// Once it listens it prints the site's facts, one "key value" a line:
// url (the start URL), mode (crawl or store), hold (ms each reply is held
// back), pages, files, bytes (of the files), ideal_ms (0 when there is none),
// then "ready". MANIFEST gets a line "page|file PATH BYTES" for every path of
// the site; LOG a line "SECONDS site|outside TARGET" for every request as it
// arrives (SECONDS since the epoch, to the nanosecond). Replies keep the
// connection alive; any number of connections are served at once. Links to
// "another host" go to a second port, which answers every page with an empty
// one and logs it as outside.

#include "sites.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>

using namespace qb;
using qb::bench::Site;
using qb::bench::SiteEntry;
using qb::test::TestServer;

namespace {

struct Scenario {
    bool crawl = true;
    int holdMs = 0;
    std::function<Site(const QByteArray& outsideBase)> make;
};

const std::map<std::string, Scenario>& scenarios()
{
    constexpr qint64 kMiB = 1024 * 1024;
    static const std::map<std::string, Scenario> all {
        { "site300",
            { true, 20,
                [](const QByteArray& o) { return bench::crawlSite(bench::siteLevels(300), false, o); } } },
        { "site300same",
            { true, 20,
                [](const QByteArray& o) { return bench::crawlSite(bench::siteLevels(300), true, o); } } },
        { "site3000",
            { true, 20,
                [](const QByteArray& o) { return bench::crawlSite(bench::siteLevels(3000), false, o); } } },
        { "big200", { false, 0, [](const QByteArray&) { return bench::bulkSite(1, 200 * kMiB); } } },
        { "big20x20", { false, 0, [](const QByteArray&) { return bench::bulkSite(20, 20000000); } } },
        { "small2000", { false, 0, [](const QByteArray&) { return bench::fileSite(2000, 4000); } } },
        { "small200", { false, 50, [](const QByteArray&) { return bench::fileSite(200, 20000); } } },
    };
    return all;
}

// A reply that keeps the connection open, as servers do.
TestServer::Reply keptAlive(const SiteEntry& e, int holdMs)
{
    TestServer::Reply r;
    r.raw
        = "HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(e.page ? "text/html" : "application/octet-stream")
        + "\r\nContent-Length: " + QByteArray::number(e.size()) + "\r\n\r\n" + e.body;
    r.streamBytes = e.streamBytes;
    r.closeAfter = false;
    r.delayMs = holdMs;
    return r;
}

// Logs each request's target with the time it came in.
TestServer::Watcher logTo(std::FILE* log, const char* where)
{
    return [log, where](const QByteArray& head) {
        timespec t {};
        clock_gettime(CLOCK_REALTIME, &t);
        const QList<QByteArray> parts = head.left(head.indexOf('\n')).trimmed().split(' ');
        std::fprintf(log, "%lld.%09ld %s %s\n", static_cast<long long>(t.tv_sec), t.tv_nsec, where,
            parts.value(1, "-").constData());
        std::fflush(log);
    };
}

bool writeManifest(const char* path, const Site& site)
{
    std::FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    for (const SiteEntry& e : site.entries)
        std::fprintf(f, "%s %s %lld\n", e.page ? "page" : "file", e.path.constData(),
            static_cast<long long>(e.size()));
    return std::fclose(f) == 0;
}

// Pages one at a time beside files four at a time, each reply held back.
long long idealMs(const Scenario& s, const Site& site)
{
    const long long files = static_cast<long long>(site.files) * s.holdMs / 4;
    return s.crawl ? std::max<long long>(static_cast<long long>(site.pages) * s.holdMs, files) : files;
}

void printFacts(const Scenario& s, const Site& site, const TestServer& server)
{
    std::printf("url %s\nmode %s\nhold %d\npages %d\nfiles %d\nbytes %lld\nideal_ms %lld\nready\n",
        qPrintable(server.url(QString::fromLatin1(site.start))), s.crawl ? "crawl" : "store", s.holdMs,
        site.pages, site.files, static_cast<long long>(site.fileBytes), idealMs(s, site));
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: siteserver SCENARIO LOG MANIFEST\nscenarios:");
    for (const auto& [name, s] : scenarios())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto it = argc == 4 ? scenarios().find(argv[1]) : scenarios().end();
    if (it == scenarios().end())
        return usage();
    const Scenario& scenario = it->second;
    std::FILE* log = std::fopen(argv[2], "w");
    TestServer site, outside;
    if (!log || !site.listen() || !outside.listen()) {
        std::fprintf(stderr, "siteserver: cannot open the log or listen\n");
        return 1;
    }
    const Site made = scenario.make(outside.url(QStringLiteral("/")).toLatin1());
    // Files of one body share one reply: 15,000 copies would cost 300 MB.
    QHash<const char*, TestServer::Reply> replies;
    for (const SiteEntry& e : made.entries) {
        auto r = replies.find(e.body.constData());
        if (e.page || e.body.isEmpty() || r == replies.end())
            r = replies.insert(e.page ? nullptr : e.body.constData(), keptAlive(e, scenario.holdMs));
        site.route(e.path, *r);
    }
    for (int o = 0; o < 5; ++o)
        outside.route("/x" + QByteArray::number(o) + ".html", keptAlive({ {}, "<html></html>", 0, true }, 0));
    site.watch(logTo(log, "site"));
    outside.watch(logTo(log, "outside"));
    if (!writeManifest(argv[3], made)) {
        std::fprintf(stderr, "siteserver: cannot write the manifest\n");
        return 1;
    }
    printFacts(scenario, made, site);
    return QCoreApplication::exec();
}
