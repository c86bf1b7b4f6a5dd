#pragma once

// A whole crawl against the loopback server: the real page fetcher, timers
// and sockets, the recording fakes for the views, files landing in a
// temporary storage folder. Sites are maps of path -> page; every path not a
// page is served as a small file.

#include "app/wiring.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"
#include "fakes.h"
#include "platform/qtclock.h"
#include "platform/qtpagefetcher.h"
#include "platform/qtsocket.h"
#include "platform/qttextfetcher.h"
#include "platform/qttimer.h"
#include "testserver.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <array>

namespace qb::test {

// An anchor per target, in order.
inline QByteArray pageOf(const QList<QByteArray>& targets)
{
    QByteArray b = "<html><head><title>t</title></head><body>\r\n";
    for (const QByteArray& t : targets)
        b += "<a href=\"" + t + "\">" + t + "</a>\r\n";
    return b + "</body></html>\r\n";
}

struct CrawlRig {
    explicit CrawlRig(int holdMs = 0)
        : hold(holdMs)
        , w(RealPorts { &urlTimer, &fileTimer, &watchdog, &stallTimer, &clock, &fetcher,
              { &socks[0], &socks[1], &socks[2], &socks[3] }, nullptr, &robotsFetcher, &drainTimer })
    {
        server.listen();
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        w.s.opt = { 1, 2, 4 };
        w.s.set(flag::ignoreOtherSites);
    }

    QString url(const QString& path) const { return server.url(path); }
    QByteArray base() const { return server.url(QString()).toLatin1(); }

    void page(const QByteArray& path, const QByteArray& html)
    {
        TestServer::Reply r = TestServer::ok(html);
        r.delayMs = hold;
        server.route(path, r);
    }
    void file(const QByteArray& path, const QByteArray& bytes = "data")
    {
        TestServer::Reply r = TestServer::ok(bytes, "application/octet-stream");
        r.delayMs = hold;
        server.route(path, r);
    }

    void setMode(bool automatic, bool treeChecks = false)
    {
        setSwitches(w.s, w.status, { automatic, treeChecks, false });
    }

    // Starts an automatic crawl and waits for its end ("処理を完了しました").
    bool crawl(const QString& path, int timeoutMs = 20000)
    {
        setMode(true);
        crawler::startCrawl(w.crawler, url(path));
        w.drain();
        return waitRunOver(timeoutMs);
    }
    // Runs a plain event loop until the run is over. (QTest's waits sleep
    // between rounds, which would hide what a tick that comes at once gains.)
    bool waitRunOver(int timeoutMs = 20000)
    {
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (runOver() || waited.elapsed() > timeoutMs)
                loop.quit();
        });
        poll.start(2);
        loop.exec();
        return runOver();
    }
    bool runOver() const
    {
        return w.status.text(panel::Message).endsWith(QStringLiteral(u"処理を完了しました"));
    }

    // Requests the server saw, as paths, in order.
    QStringList requested() const
    {
        QStringList out;
        for (const QByteArray& head : server.requests()) {
            const QList<QByteArray> parts = head.left(head.indexOf('\r')).split(' ');
            out << QString::fromLatin1(parts.value(1));
        }
        return out;
    }
    // The stored files, relative to the storage folder, sorted.
    QStringList stored() const
    {
        QStringList out;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(dir.path().size() + 1);
        out.sort();
        return out;
    }

    int hold;
    QTemporaryDir dir;
    QtTimer urlTimer, fileTimer, watchdog, stallTimer, drainTimer;
    QtClock clock;
    QtPageFetcher fetcher;
    QtTextFetcher robotsFetcher;
    std::array<QtSocket, collector::kSocketCount> socks;
    World w;
    TestServer server;
};

} // namespace qb::test
