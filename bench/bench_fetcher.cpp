// The page fetcher's throughput and peak memory on one large page from the
// loopback server; the body streams to disk, so memory stays flat.

#include "platform/qtpagefetcher.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The server and the fetcher live in one process: main registers a reply of n bytes, starts the
// read and runs the event loop until the completion callback has saved its report and quit. The
// exit code is 0 only if the received count equals n and no error code is set.
long peakRssKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The argument is in units of 1,000,000 bytes, so 50 asks for 50,000,000; text that is not a
    // number gives 0.
    const qint64 n = argc > 1 ? QByteArray(argv[1]).toLongLong() * 1000 * 1000 : 200LL * 1000 * 1000;

    qb::test::TestServer srv;
    if (!srv.listen())
        return 1;
    auto r = qb::test::TestServer::raw(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(n) + "\r\nConnection: close\r\n\r\n");
    r.streamBytes = n;
    srv.route("/big.html", r);

    // The peak never falls, so growth after this point belongs to the transfer, the server's side
    // included.
    const long before = peakRssKb();
    qb::QtPageFetcher f;
    qb::FetchReport done;
    int blocks = 0;
    f.onProgress = [&](const qb::FetchReport& p) { blocks += p.step == qb::FetchStep::Downloading; };
    f.onComplete = [&](const qb::FetchReport& rep) {
        done = rep;
        app.quit();
    };
    QElapsedTimer t;
    t.start();
    f.asyncRead(srv.url("/big.html"), qb::PageRead::Start);
    app.exec();
    const qint64 ms = t.elapsed();

    std::printf("%lld bytes in %lld ms (%.0f MB/s), %d blocks, peak RSS %ld MB (before %ld MB)\n",
        static_cast<long long>(done.received), static_cast<long long>(ms),
        ms > 0 ? static_cast<double>(done.received) / 1e3 / static_cast<double>(ms) : 0.0, blocks,
        peakRssKb() / 1024, before / 1024);
    const bool ok = done.received == n && !done.errorCode;
    QFile::remove(done.filePath);
    return ok ? 0 : 1;
}
