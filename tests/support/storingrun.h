#pragma once

// A storing run on the fakes, its files landing in a temporary folder. The
// transfers go through the collector's real handlers; the test plays the server.

#include "base/vocab.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "collector/storefolder.h"

#include "fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace qb::test {

struct StoringRun {
    explicit StoringRun(const QStringList& urls, int multi = 4)
    {
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        w.s.opt.multi = multi;
        // A retry waits for the dispatch timer's tick, never for the real clock.
        w.timing.retryPauseMs = 600000;
        w.timing.retryPauseCapMs = 600000;
        add(urls);
    }
    void add(const QStringList& urls)
    {
        for (const QString& u : urls)
            w.addRow(u, QStringLiteral("-"));
    }
    // Lets the dispatch timer (a retry's pause) tick for as long as it is armed; returns the ticks.
    int pump()
    {
        int ticks = 0;
        while (w.fileTimer.armed() && ticks < 10000) {
            w.fileTimer.fire();
            ++ticks;
        }
        return ticks;
    }
    // Answers slot k's request with body; the server then closes.
    void serve(int k, const QByteArray& body = "data")
    {
        FakeWire& so = w.wire(k);
        if (so.onConnected)
            so.onConnected();
        so.deliver("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void fail(int k)
    {
        if (w.wire(k).onError)
            w.wire(k).onError(1);
    }
    bool busy(int k) const { return collector::slotView(w.collector, k).busy; }
    // The list place of the file socket k carries; 0 = none.
    int row(int k) const
    {
        const QString url = collector::slotView(w.collector, k).entryUrl;
        for (int r = 1; r <= w.list.rowCount(); ++r)
            if (w.list.rowUrl(r) == url)
                return r;
        return 0;
    }
    int connects()
    {
        int n = 0;
        for (const auto& so : w.allWires())
            n += so.connects;
        return n;
    }
    void putOnDisk(const QString& url)
    {
        QFile f(collector::makeLocalPath(w.s, url));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString lastMessage() const { return w.status.text(panel::Message); }

    QTemporaryDir dir;
    World w;
};

// n file URLs of one host.
inline QStringList fileUrls(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("http://h.test/f%1.jpg").arg(i);
    return out;
}

// The text that closes a batch.
inline QString batchDoneText(int stored, int of)
{
    return QStringLiteral(u"ファイル%1/%2個の取得を完了しました").arg(stored).arg(of);
}

} // namespace qb::test
