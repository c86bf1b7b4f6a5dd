#include "app/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"

#include "fakes.h"

#include <QtTest>

#include <deque>

using namespace qb;

namespace {

const QString kFirstMessage = QStringLiteral(u"個のファイルを取得します");

// A storing run on the fakes, with its files landing in a temporary folder.
// The transfers go through the real socket handlers; the test plays the server.
struct Run {
    explicit Run(const QStringList& urls, int multi = 4)
    {
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        w.s.opt.multi = multi;
        add(urls);
    }
    void add(const QStringList& urls)
    {
        for (const QString& u : urls)
            w.list.addRow(QStringLiteral("-"), img::ListY, u);
    }
    // Lets the dispatch timer tick for as long as it is armed; returns the ticks.
    int pump()
    {
        int ticks = 0;
        while (w.fileTimer.armed() && ticks < 10000) {
            w.fileTimer.fire();
            ++ticks;
        }
        return ticks;
    }
    void serve(int k, const QByteArray& body = "data")
    {
        test::FakeSocket& so = w.sock(k);
        if (so.onConnected)
            so.onConnected();
        so.deliver(
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void fail(int k)
    {
        if (w.sock(k).onError)
            w.sock(k).onError(1);
    }
    bool busy(int k) const { return w.s.has(flag::socketBusy(k)); }
    int row(int k) const { return w.s.dl.sock[static_cast<std::size_t>(k)].row; }
    int connects() const
    {
        int n = 0;
        for (const auto& so : w.sockets)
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
    test::World w;
};

QStringList urls(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("http://h.test/f%1.jpg").arg(i);
    return out;
}

QString done(int stored, int of)
{
    return QStringLiteral(u"ファイル%1/%2個の取得を完了しました").arg(stored).arg(of);
}

} // namespace

class TestDownloadQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queueModes_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("listChecks");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("ticked"); // rows ticked (list check boxes)
        QTest::addColumn<int>("startRow"); // batchStartRow before
        QTest::addColumn<QList<int>>("queued"); // rows queued, in order
        QTest::addColumn<int>("startRowAfter");
        QTest::newRow("manual: every row")
            << false << false << 3 << QList<int> {} << 1 << QList<int> { 1, 2, 3 } << 3;
        QTest::newRow("manual: empty list")
            << false << false << 0 << QList<int> {} << 1 << QList<int> {} << 0;
        QTest::newRow("ticked rows") << false << true << 5 << QList<int> { 2, 4 } << 1 << QList<int> { 2, 4 }
                                     << 2;
        QTest::newRow("ticked: none") << false << true << 5 << QList<int> {} << 1 << QList<int> {} << 0;
        QTest::newRow("auto: first batch")
            << true << false << 3 << QList<int> {} << 1 << QList<int> { 1, 2, 3 } << 3;
        // A later batch starts again at the last row of the one before.
        QTest::newRow("auto: next batch")
            << true << false << 5 << QList<int> {} << 3 << QList<int> { 3, 4, 5 } << 5;
        QTest::newRow("auto: list shrank") << true << false << 2 << QList<int> {} << 4 << QList<int> {} << 2;
    }
    void queueModes()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, listChecks);
        QFETCH(int, rows);
        QFETCH(QList<int>, ticked);
        QFETCH(int, startRow);
        QFETCH(QList<int>, queued);
        QFETCH(int, startRowAfter);
        Run run(urls(rows));
        test::World& w = run.w;
        if (automatic) {
            w.s.set(flag::autoMode);
            w.status.setText(panel::Mode, panel::Automatic);
        }
        if (listChecks)
            w.status.setText(panel::ListChecks, panel::ListOn);
        for (int r : ticked)
            w.list.onItemCheck(r);
        w.s.dl.batchStartRow = startRow;
        w.s.dl.sock[2].retry = 2; // a new batch forgets pending retries

        collector::buildFileQueue(w.ctx);

        QList<int> got;
        for (int i = 0; i < w.s.dl.queueCount; ++i) {
            got << w.s.dl.fileQueueRow.at(static_cast<std::size_t>(i));
            QCOMPARE(w.s.dl.fileQueue.at(static_cast<std::size_t>(i)), w.list.rowUrl(got.last()));
        }
        QCOMPARE(got, queued);
        QCOMPARE(w.s.dl.batchStartRow, startRowAfter);
        QCOMPARE(w.s.dl.queueNext, 1);
        QCOMPARE(w.s.dl.sock[2].retry, 0);
        if (queued.isEmpty()) {
            QCOMPARE(run.lastMessage(), QStringLiteral(u"格納するファイルがありません"));
            QVERIFY(!w.fileTimer.armed());
        } else {
            QCOMPARE(run.lastMessage(), QString::number(queued.size()) + kFirstMessage);
            QVERIFY(w.fileTimer.armed());
            QCOMPARE(w.fileTimer.interval(), 10);
        }
    }

    void emptyAutomaticBatchMarksRoot()
    {
        Run run(urls(2));
        run.w.s.set(flag::autoMode);
        run.w.tree.addNode(0, QStringLiteral("root"), img::OpenR);
        run.w.s.dl.batchStartRow = 4;
        collector::buildFileQueue(run.w.ctx);
        QCOMPARE(run.w.tree.image(1), img::OpenG);
    }

    // An automatic batch over an empty list hands straight back to the crawl.
    void emptyAutomaticListHandsBack()
    {
        Run run({});
        run.w.s.set(flag::autoMode | flag::rangeOpen);
        run.w.s.cur.curLink = 1;
        run.w.s.cur.rangeLast = 3;
        collector::buildFileQueue(run.w.ctx);
        QCOMPARE(run.w.s.cur.curLink, 2);
        QVERIFY(run.w.urlTimer.armed());
        QVERIFY(run.w.status.messages().isEmpty());
    }

    void noStorageFolder()
    {
        Run run(urls(2));
        run.w.s.str.storeFolder.clear();
        run.w.s.dl.storedTotal = 7;
        collector::beginStoring(run.w.ctx);
        QCOMPARE(run.w.prompt.beeps, 1);
        QCOMPARE(run.w.prompt.boxes.size(), std::size_t(1));
        const auto& box = run.w.prompt.boxes[0];
        QCOMPARE(box.icon, MsgIcon::Information);
        QCOMPARE(box.title, QStringLiteral(u"格納開始"));
        QCOMPARE(box.text, QStringLiteral(u"取得ファイルの格納フォルダを指定して下さい。"));
        QCOMPARE(run.w.s.dl.storedTotal, 0);
        QCOMPARE(run.w.s.dl.queueCount, 0);
        QVERIFY(!run.w.fileTimer.armed());
    }

    void everyFileOnDisk()
    {
        Run run(urls(3));
        for (const QString& u : urls(3))
            run.putOnDisk(u);
        collector::beginStoring(run.w.ctx);
        run.pump();
        QCOMPARE(run.connects(), 0);
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(run.w.list.rowIcon(r), img::ListG);
        QCOMPARE(run.lastMessage(), done(0, 3));
        QCOMPARE(run.w.prompt.beeps, 1);
        QVERIFY(!run.w.shell.busy);
    }

    // Only a plain file counts as already stored, not a folder of that name.
    void folderIsNotAStoredFile()
    {
        const QString url = QStringLiteral("http://h.test/f.jpg");
        Run run({ url });
        QVERIFY(QDir().mkpath(collector::localPathOf(run.w.s, url)));
        collector::beginStoring(run.w.ctx);
        run.pump();
        QCOMPARE(run.connects(), 1);
        QCOMPARE(run.w.list.rowIcon(1), img::ListR);
    }

    void duplicateSkipped()
    {
        const QString a = QStringLiteral("http://h.test/a.jpg");
        Run run({ a, QStringLiteral("http://h.test/b.jpg"), a, QStringLiteral("http://h.test/A.jpg") });
        collector::beginStoring(run.w.ctx);
        run.pump();
        QCOMPARE(run.connects(), 3); // letter case counts: A.jpg is another file
        QCOMPARE(run.row(2), 4);
        for (int k = 0; k < 3; ++k)
            run.serve(k);
        run.pump();
        QCOMPARE(run.w.list.rowIcon(3), img::ListY);
        for (const auto& [r, key] : run.w.list.iconLog)
            QVERIFY2(r != 3, qPrintable(key));
        QCOMPARE(run.lastMessage(), done(3, 4));
    }

    void dispatchOrder_data()
    {
        QTest::addColumn<int>("multi");
        QTest::addColumn<QStringList>("starts"); // socket:row, in the order transfers start
        QTest::newRow("one at a time") << 1 << QStringList { "0:1", "0:2", "0:3", "0:4", "0:5", "0:6" };
        QTest::newRow("four") << 4 << QStringList { "0:1", "1:2", "2:3", "3:4", "0:5", "1:6" };
    }
    void dispatchOrder()
    {
        QFETCH(int, multi);
        QFETCH(QStringList, starts);
        Run run(urls(6), multi);
        collector::beginStoring(run.w.ctx);
        // The first n files go out in n consecutive ticks.
        QCOMPARE(run.pump(), multi);

        // The server answers the oldest transfer first.
        QStringList got;
        std::deque<int> inFlight;
        std::array<int, kSocketCount> seen {};
        int mostBusy = 0;
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < kSocketCount; ++k) {
                if (run.w.sock(k).connects != seen[static_cast<std::size_t>(k)]) {
                    seen[static_cast<std::size_t>(k)] = run.w.sock(k).connects;
                    got << QStringLiteral("%1:%2").arg(k).arg(run.row(k));
                    inFlight.push_back(k);
                }
            }
            mostBusy = std::max(mostBusy, static_cast<int>(inFlight.size()));
            if (inFlight.empty())
                break;
            run.serve(inFlight.front());
            inFlight.pop_front();
            run.pump();
        }
        QCOMPARE(got, starts);
        QCOMPARE(mostBusy, multi);
        QCOMPARE(run.lastMessage(), done(6, 6));
        QStringList progress
            = run.w.status.messages().filter(QStringLiteral(u"番目のファイルを取得しています"));
        QCOMPARE(progress.first(), QStringLiteral(u"1/6番目のファイルを取得しています"));
        QCOMPARE(progress.last(), QStringLiteral(u"6/6番目のファイルを取得しています"));
        QVERIFY(!run.w.commands.isEnabled(Command::FileSave));
        QVERIFY(!run.w.commands.isEnabled(Command::FileAdd)); // a manual run leaves Save As off
        QVERIFY(!run.w.watchdog.isEnabled());
    }

    // Store pressed again during a run: the queue starts over; stored files are skipped.
    void storeAgainDuringRun()
    {
        Run run(urls(3), 1);
        collector::beginStoring(run.w.ctx);
        run.pump();
        run.serve(0);
        run.pump();
        QCOMPARE(run.row(0), 2);
        collector::beginStoring(run.w.ctx);
        run.pump();
        QCOMPARE(run.w.list.rowIcon(1), img::ListG);
        QCOMPARE(run.w.sock(0).connects, 2);
        run.serve(0); // row 2, started before the restart
        run.pump();
        QCOMPARE(run.row(0), 3);
        run.serve(0);
        run.pump();
        QCOMPARE(run.w.sock(0).connects, 3);
        QCOMPARE(run.lastMessage(), done(2, 3));
    }

    // After Stop, with a retry still pending, a new run still completes.
    void storeAfterStop()
    {
        Run run(urls(3), 2);
        collector::beginStoring(run.w.ctx);
        run.pump();
        run.fail(0); // pending retry on socket 0
        crawler::stopCrawl(run.w.ctx);
        QCOMPARE(run.w.list.rowIcon(2), img::ListP);
        QVERIFY(!run.w.fileTimer.armed());

        collector::beginStoring(run.w.ctx);
        for (int round = 0; round < 10; ++round) {
            run.pump();
            for (int k = 0; k < kSocketCount; ++k)
                if (run.busy(k))
                    run.serve(k);
        }
        run.pump();
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(run.w.list.rowIcon(r), img::ListG);
        QCOMPARE(run.lastMessage(), done(3, 3));
    }

    // A retry waiting on a socket above a lowered optMulti is still served, and
    // its reconnect restarts the watchdog.
    void retryAboveLoweredMulti()
    {
        Run run(urls(4), 4);
        run.w.ctx.timing.watchdogMs = 500;
        collector::beginStoring(run.w.ctx);
        run.pump();
        run.fail(3);
        QVERIFY(!run.busy(3));
        run.w.s.opt.multi = 1;
        disarm(run.w.watchdog);
        run.pump();
        QVERIFY(run.busy(3));
        QCOMPARE(run.w.sock(3).connects, 2);
        QVERIFY(run.w.watchdog.armed());
        QCOMPARE(run.w.watchdog.interval(), 500);
        for (int k = 0; k < kSocketCount; ++k)
            run.serve(k);
        run.pump();
        QCOMPARE(run.lastMessage(), done(4, 4));
    }

    void endOfRunReport_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("warned");
        QTest::newRow("automatic run") << true << true;
        QTest::newRow("manual run") << false << false;
    }
    void endOfRunReport()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, warned);
        Run run(urls(2), 2);
        test::World& w = run.w;
        w.s.opt.retry = 1;
        w.s.opt.level = 1;
        w.s.cur.crawlLevel = 1; // the start page's batch closes the last level
        if (automatic)
            w.s.set(flag::autoMode | flag::rangeOpen);
        collector::beginStoring(w.ctx);
        run.pump();
        run.fail(1);
        run.pump();
        run.fail(1); // the last attempt
        QCOMPARE(w.list.rowIcon(2), img::ListP);
        run.serve(0);
        run.pump();
        QCOMPARE(w.s.dl.failedCount, 1);
        QCOMPARE(w.prompt.beeps, 1);
        if (automatic) {
            QCOMPARE(w.status.messages().at(w.status.messages().size() - 2), done(1, 2));
            QCOMPARE(run.lastMessage(), QStringLiteral(u"ファイル1/2個を取得して処理を完了しました"));
            QCOMPARE(w.s.cur.crawlLevel, 2);
            QVERIFY(!w.s.has(flag::rangeOpen));
            QVERIFY(w.commands.isEnabled(Command::FileAdd));
        } else {
            QCOMPARE(run.lastMessage(), done(1, 2));
        }
        QCOMPARE(!w.prompt.boxes.empty(), warned);
        if (warned) {
            QCOMPARE(w.prompt.boxes[0].title, QStringLiteral(u"注意！"));
            QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Exclamation);
            QCOMPARE(w.prompt.boxes[0].text,
                QStringLiteral(u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。"));
        }
        QVERIFY(!w.urlTimer.armed());
    }

    void handBack_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("curLink");
        QTest::addColumn<int>("crawlLevel");
        QTest::addColumn<bool>("armed"); // the crawl timer
        QTest::addColumn<int>("curLinkAfter");
        QTest::addColumn<int>("levelAfter");
        QTest::addColumn<bool>("finalText");
        // rangeLast 4, optLevel 2 throughout.
        QTest::newRow("next link") << true << 10 << 2 << 1 << true << 3 << 1 << false;
        QTest::newRow("next level") << true << 10 << 4 << 1 << true << 4 << 2 << false;
        QTest::newRow("run over") << true << 10 << 4 << 2 << false << 4 << 3 << true;
        QTest::newRow("manual") << false << 10 << 2 << 1 << false << 2 << 1 << false;
        QTest::newRow("table too big") << true << 32001 << 2 << 1 << false << 2 << 1 << false;
        QTest::newRow("table at the limit") << true << 32000 << 2 << 1 << true << 3 << 1 << false;
    }
    void handBack()
    {
        QFETCH(bool, automatic);
        QFETCH(int, links);
        QFETCH(int, curLink);
        QFETCH(int, crawlLevel);
        QFETCH(bool, armed);
        QFETCH(int, curLinkAfter);
        QFETCH(int, levelAfter);
        QFETCH(bool, finalText);
        test::World w;
        w.s.opt.level = 2;
        w.s.table.count = links;
        w.s.cur.curLink = curLink;
        w.s.cur.rangeLast = 4;
        w.s.cur.crawlLevel = crawlLevel;
        if (automatic)
            w.s.set(flag::autoMode);
        w.s.dl.storedTotal = 5;
        w.s.dl.batchStartRow = 6;
        w.shell.busy = true;
        w.shell.progress = 5;
        arm(w.watchdog, 64000);
        collector::finishStoringRun(w.ctx);
        QVERIFY(!w.watchdog.isEnabled());
        QCOMPARE(w.shell.progress, 0);
        QCOMPARE(w.urlTimer.armed(), armed);
        QCOMPARE(w.s.cur.curLink, curLinkAfter);
        QCOMPARE(w.s.cur.crawlLevel, levelAfter);
        QCOMPARE(w.status.messages().contains(QStringLiteral(u"ファイル5/6個を取得して処理を完了しました")),
            finalText);
        QCOMPARE(w.prompt.beeps, finalText ? 1 : 0);
        QVERIFY(w.prompt.boxes.empty());
    }

    void tickedPagesRun()
    {
        Run run(urls(3));
        test::World& w = run.w;
        w.status.setText(panel::TreeChecks, panel::TreeOn);
        w.s.dl.batchStartRow = 7; // left by an earlier manual run
        w.s.dl.failedCount = 2;
        collector::beginStoring(w.ctx);
        QCOMPARE(w.list.rowCount(), 0);
        QVERIFY(!w.commands.isEnabled(Command::FileBegin));
        QVERIFY(w.s.has(flag::autoMode));
        QVERIFY(w.s.has(flag::rangeOpen));
        QCOMPARE(w.s.cur.curLink, 0);
        QVERIFY(w.urlTimer.armed());
        QCOMPARE(w.urlTimer.interval(), 10);
        QCOMPARE(w.status.text(panel::Mode), panel::Manual);
        QCOMPARE(w.s.dl.batchStartRow, 1);
        QCOMPARE(w.s.dl.failedCount, 2);
        QVERIFY(!w.fileTimer.armed());
    }
};

QTEST_GUILESS_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
