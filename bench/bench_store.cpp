// Storing runs over the real file fetcher, each next to its ideal time and, when
// curl is installed, next to `curl --parallel --parallel-max 4` fetching the
// same files from the same loopback server in the same run:
//   200 files of 20 kB, each reply held back 50 ms, optMulti 4 and 1;
//   2000 files of 4 kB without delay, optMulti 4;
//   one 200 MiB file, with the peak memory of this process;
//   20 files of 20 MB, optMulti 4.
// The small files and the 20 MB ones come from a server on its own thread that
// keeps connections alive; the 200 MiB one from a server in a child process.

#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "realstore.h"
#include "sites.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <semaphore>

using namespace qb;
using qb::test::TestServer;

namespace {

// CPU time of the calling thread (the window's, in the program), in ms.
qint64 threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What the window's thread spent of the latest store(): the time it could
// not paint or parse.
qint64 lastWindowCpuMs = 0;

long maxRssKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A server in a child process that answers every request on every connection
// with `size` bytes of TestServer::pattern() and a Content-Length. Forked before Qt starts;
// returns the port.
quint16 forkBulkServer(qint64 size, pid_t& child)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    child = ::fork();
    if (child != 0) {
        ::close(fd);
        return ntohs(a.sin_port);
    }
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
    for (;;) {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0)
            continue;
        for (bool open = true; open;) {
            QByteArray req;
            char buf[4096];
            while (open && !req.contains("\r\n\r\n")) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                open = n > 0;
                if (open)
                    req.append(buf, n);
            }
            if (!open
                || ::write(c, head.constData(), static_cast<std::size_t>(head.size()))
                    != static_cast<ssize_t>(head.size()))
                break;
            for (qint64 at = 0; open && at < size;) {
                const qint64 n = std::min<qint64>(1 << 16, size - at);
                const QByteArray block = TestServer::pattern(at, n);
                for (qint64 done = 0; open && done < n;) {
                    const ssize_t w = ::write(c, block.constData() + done, static_cast<size_t>(n - done));
                    open = w > 0;
                    done += std::max<ssize_t>(w, 0);
                }
                at += n;
            }
        }
        ::close(c);
    }
}

// The loopback server for the small files, on a thread of its own so that it
// does not share the event loop of the program it serves.
class ServerThread {
public:
    struct Route {
        QByteArray path;
        TestServer::Reply reply;
    };
    explicit ServerThread(const QList<Route>& routes)
    {
        thread_ = QThread::create([this, routes] {
            TestServer server;
            for (const Route& r : routes)
                server.route(r.path, r.reply);
            port_ = server.listen() ? server.port() : 0;
            QEventLoop loop;
            loop_ = &loop;
            ready_.release();
            loop.exec();
        });
        thread_->start();
        ready_.acquire();
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        thread_->wait();
        delete thread_;
    }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromLatin1(path);
    }
    quint16 port() const { return port_; }

private:
    QThread* thread_ = nullptr;
    QEventLoop* loop_ = nullptr;
    std::binary_semaphore ready_ { 0 };
    quint16 port_ = 0;
};

bool waitForBatch(test::RealStore& rig, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Sleeps between events as the program's own loop does; the timer only
    // bounds the wait. (processEvents with a time limit would poll instead.)
    QTimer wake;
    wake.start(20);
    while (!rig.w.status.text(panel::Message).endsWith(u"個の取得を完了しました")) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Stores the URLs into folder; the run's wall time in ms, or -1.
qint64 store(const QStringList& urls, const QString& folder, int multi, int& stored)
{
    test::RealStore rig;
    rig.w.s.opt.retry = 1;
    rig.w.s.opt.multi = multi;
    rig.w.s.str.storeFolder = folder;
    for (const QString& u : urls)
        rig.w.addRow(u, QStringLiteral("-"));
    QElapsedTimer t;
    t.start();
    const qint64 cpu = threadCpuMs();
    beginStoring(rig.w.house);
    if (!waitForBatch(rig, 600000))
        return -1;
    const qint64 ms = t.elapsed();
    lastWindowCpuMs = threadCpuMs() - cpu;
    stored = collector::tally(rig.w.collector).stored;
    return ms;
}

// curl fetching the same URLs into folder, four at a time; ms, or -1 without curl.
qint64 curlStore(const QStringList& urls, const QString& folder)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        return -1;
    QFile config(folder + QStringLiteral("/curl.config"));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    for (qsizetype i = 0; i < urls.size(); ++i)
        config.write("url = \"" + urls[i].toLatin1() + "\"\noutput = \"" + folder.toLocal8Bit() + "/c"
            + QByteArray::number(i) + "\"\n");
    config.close();
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(curl,
        { QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("4"),
            QStringLiteral("-s"), QStringLiteral("-K"), config.fileName() });
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return t.elapsed();
}

QString vsCurl(qint64 ms, qint64 curlMs)
{
    if (curlMs <= 0)
        return QStringLiteral("curl: not installed");
    return QStringLiteral("curl %1 ms, %2 x curl").arg(curlMs).arg(double(ms) / double(curlMs), 0, 'f', 2);
}

void smallFiles(int files, int size, int holdMs, const QList<int>& multis)
{
    QList<ServerThread::Route> routes;
    for (const bench::SiteEntry& e : bench::fileSite(files, size).entries) {
        if (e.page)
            continue; // the files are listed directly, as rows
        TestServer::Reply r;
        r.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(e.body.size()) + "\r\n\r\n" + e.body;
        r.closeAfter = false; // a kept-alive connection, as servers do
        r.delayMs = holdMs;
        routes << ServerThread::Route { e.path, r };
    }
    ServerThread server(routes);
    QStringList urls;
    for (const auto& r : routes)
        urls << server.url(r.path);
    std::printf("%d files of %d bytes, each reply held back %d ms\n", files, size, holdMs);
    qint64 curlMs = -1;
    {
        QTemporaryDir dir;
        curlMs = curlStore(urls, dir.path());
    }
    for (const int multi : multis) {
        QTemporaryDir dir;
        int stored = 0;
        const qint64 ms = store(urls, dir.path(), multi, stored);
        const double ideal = files * holdMs / double(multi);
        std::printf("  optMulti %d: %lld ms for %d files, window thread %lld ms", multi,
            static_cast<long long>(ms), stored, static_cast<long long>(lastWindowCpuMs));
        if (holdMs > 0)
            std::printf(" (ideal %.0f ms, %.3f x ideal)", ideal, static_cast<double>(ms) / ideal);
        if (multi == 4)
            std::printf("; %s", qPrintable(vsCurl(ms, curlMs)));
        std::printf("\n");
    }
}

// count files of size bytes, streamed by the threaded server, stored four at
// a time next to curl doing the same; the sizes on disk are checked.
void largeFiles(int count, qint64 size)
{
    QList<ServerThread::Route> routes;
    for (const bench::SiteEntry& e : bench::bulkSite(count, size).entries) {
        if (e.page)
            continue;
        TestServer::Reply r;
        r.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(e.streamBytes) + "\r\n\r\n";
        r.streamBytes = e.streamBytes;
        r.closeAfter = false;
        routes << ServerThread::Route { e.path, r };
    }
    ServerThread server(routes);
    QStringList urls;
    for (const auto& r : routes)
        urls << server.url(r.path);
    qint64 curlMs = -1;
    {
        QTemporaryDir dir;
        curlMs = curlStore(urls, dir.path());
    }
    QTemporaryDir dir;
    int stored = 0;
    const qint64 ms = store(urls, dir.path(), 4, stored);
    qint64 onDisk = 0;
    for (const auto& r : routes)
        onDisk += QFileInfo(
            dir.path() + QStringLiteral("/127.0.0.1:%1").arg(server.port()) + QString::fromLatin1(r.path))
                      .size();
    const double mib = static_cast<double>(count) * static_cast<double>(size) / 1048576.0;
    const auto rate = [mib](qint64 t) { return t > 0 ? mib / (static_cast<double>(t) / 1000.0) : 0.0; };
    std::printf("%d files of %lld bytes, optMulti 4: %lld ms (%.0f MiB/s), window thread %lld ms, %d stored, "
                "%s on disk, "
                "max RSS %ld kB",
        count, static_cast<long long>(size), static_cast<long long>(ms), rate(ms),
        static_cast<long long>(lastWindowCpuMs), stored,
        onDisk == count * size ? "every byte" : "NOT every byte", maxRssKb());
    if (curlMs > 0)
        std::printf("; curl %lld ms (%.0f MiB/s), %.2f x curl's throughput\n", static_cast<long long>(curlMs),
            rate(curlMs), rate(ms) / rate(curlMs));
    else
        std::printf("; curl: not installed\n");
}

} // namespace

int main(int argc, char** argv)
{
    constexpr qint64 kBulk = 200LL * 1024 * 1024;
    pid_t bulkChild = 0;
    const quint16 bulkPort = forkBulkServer(kBulk, bulkChild);
    if (bulkPort == 0) {
        std::fprintf(stderr, "cannot start the bulk server\n");
        return 1;
    }

    QCoreApplication app(argc, argv);
    smallFiles(200, 20000, 50, { 4, 1 });
    smallFiles(2000, 4000, 0, { 4 });
    const long rssBefore = maxRssKb();
    std::printf("  max RSS after the small files: %ld kB\n", rssBefore);

    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(bulkPort);
    qint64 curlMs = -1;
    {
        QTemporaryDir dir;
        curlMs = curlStore({ url }, dir.path());
    }
    QTemporaryDir dir;
    int stored = 0;
    const qint64 ms = store({ url }, dir.path(), 1, stored);
    const QString path = dir.path() + QStringLiteral("/127.0.0.1:%1/big.bin").arg(bulkPort);
    bool same = QFileInfo(path).size() == kBulk;
    QFile f(path);
    if (same && f.open(QIODevice::ReadOnly)) {
        qint64 at = 0;
        while (same && !f.atEnd()) {
            const QByteArray b = f.read(1 << 20);
            same = b == TestServer::pattern(at, b.size());
            at += b.size();
        }
    }
    const auto rate
        = [](qint64 t) { return t > 0 ? (kBulk / 1048576.0) / (static_cast<double>(t) / 1000.0) : 0.0; };
    const qint64 windowMs = lastWindowCpuMs;
    std::printf("one %lld MiB file: %lld ms (%.0f MiB/s), window thread %lld ms, on disk %s, max RSS %ld kB "
                "(grew %ld kB)",
        kBulk >> 20, static_cast<long long>(ms), rate(ms), static_cast<long long>(windowMs),
        same ? "byte-identical" : "WRONG", maxRssKb(), maxRssKb() - rssBefore);
    if (!same)
        std::printf(
            " [stored %d, %lld bytes on disk]", stored, static_cast<long long>(QFileInfo(path).size()));
    if (curlMs > 0)
        std::printf("; curl %lld ms (%.0f MiB/s), %.2f x curl's throughput\n", static_cast<long long>(curlMs),
            rate(curlMs), rate(ms) / rate(curlMs));
    else
        std::printf("; curl: not installed\n");
    ::kill(bulkChild, SIGTERM);
    ::waitpid(bulkChild, nullptr, 0);
    largeFiles(20, 20000000);
    return 0;
}
