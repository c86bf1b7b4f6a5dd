#include "app/storing.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "crawler/handover.h"
#include "crawler/walkpoint.h"

#include "storingrun.h"

#include <QtTest>

#include <deque>

using namespace qb;
using namespace Qt::StringLiterals;
using test::batchDoneText;
using test::fileUrls;
using test::StoringRun;

namespace {
const QString kFirstMessage = QStringLiteral(u"個のファイルを取得します");
} // namespace

// Building a batch's queue and handing its entries to the sockets.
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
        QTest::addColumn<bool>("rebuilt"); // the list changed since the last batch (a type change)
        QTest::addColumn<QList<int>>("queued"); // rows queued, in order
        QTest::addColumn<int>("startRowAfter");
        QTest::addColumn<int>("total"); // the M of the batch's texts
        QTest::newRow("manual: every row")
            << false << false << 3 << QList<int> {} << 1 << false << QList<int> { 1, 2, 3 } << 1 << 3;
        QTest::newRow("manual: empty list")
            << false << false << 0 << QList<int> {} << 1 << false << QList<int> {} << 1 << 0;
        QTest::newRow("ticked rows") << false << true << 5 << QList<int> { 2, 4 } << 1 << false
                                     << QList<int> { 2, 4 } << 1 << 2;
        QTest::newRow("ticked: none")
            << false << true << 5 << QList<int> {} << 1 << false << QList<int> {} << 1 << 0;
        QTest::newRow("auto: first batch")
            << true << false << 3 << QList<int> {} << 1 << false << QList<int> { 1, 2, 3 } << 4 << 3;
        // A later batch starts at the row after the last one of the batch before,
        // so a file that failed there is not asked for again.
        QTest::newRow("auto: next batch")
            << true << false << 5 << QList<int> {} << 3 << false << QList<int> { 3, 4, 5 } << 6 << 5;
        QTest::newRow("auto: nothing new")
            << true << false << 3 << QList<int> {} << 4 << false << QList<int> {} << 4 << 3;
        // A type change rebuilt the list: the crawl goes on from its first row.
        QTest::newRow("auto: list shrank")
            << true << false << 2 << QList<int> {} << 4 << true << QList<int> { 1, 2 } << 3 << 2;
        QTest::newRow("auto: list rebuilt, as long")
            << true << false << 5 << QList<int> {} << 3 << true << QList<int> { 1, 2, 3, 4, 5 } << 6 << 5;
    }
    void queueModes()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, listChecks);
        QFETCH(int, rows);
        QFETCH(QList<int>, ticked);
        QFETCH(int, startRow);
        QFETCH(bool, rebuilt);
        QFETCH(QList<int>, queued);
        QFETCH(int, startRowAfter);
        QFETCH(int, total);
        StoringRun run({});
        test::World& w = run.w;
        // The list the batch before saw; a type change empties and fills it anew.
        const int before = rebuilt ? std::max(rows, startRow - 1) : 0;
        for (int r = 1; r <= before; ++r)
            w.addRow(QStringLiteral("http://h.test/old%1.gif").arg(r));
        const RowId from = RowId(w.s.rows.firstId + startRow - 1);
        if (rebuilt)
            clearRows(w.s.rows, w.list);
        run.add(fileUrls(rows));
        crawler::WalkPoint at;
        at.batchFrom = from;
        if (automatic) {
            w.s.set(flag::autoMode);
            w.s.sw.automatic = true;
            at.rangeLast = 5;
        }
        crawler::placeWalk(w.crawler, at);
        if (listChecks)
            w.s.sw.listChecks = true;
        for (int r : ticked)
            w.list.check(r);

        beginStoring(w.house);

        std::vector<QString> want;
        for (int r : queued)
            want.push_back(w.list.rowUrl(r));
        QCOMPARE(collector::queuedUrls(w.collector), want);
        if (automatic)
            QCOMPARE(crawler::walkPoint(w.crawler).batchFrom, RowId(w.s.rows.firstId + startRowAfter - 1));
        QCOMPARE(collector::tally(w.collector).batchTotal, total);
        // The first pass hands out as many entries as there are sockets, at once.
        const int started = std::min<int>(static_cast<int>(queued.size()), collector::kMaxMulti);
        QCOMPARE(run.connects(), started);
        QVERIFY(!w.fileTimer.armed());
        if (queued.isEmpty()) {
            QCOMPARE(run.lastMessage(), QStringLiteral(u"格納するファイルがありません"));
            QCOMPARE(w.urlTimer.armed(), automatic); // an automatic crawl goes on
        } else {
            QCOMPARE(w.status.messages().first(), QString::number(queued.size()) + kFirstMessage);
            QVERIFY(!w.urlTimer.armed());
        }
    }

    // A new batch forgets the retries still waiting from the one before.
    void newBatchForgetsPendingRetries()
    {
        StoringRun run(fileUrls(1), 1);
        const QString url = fileUrls(1).front();
        beginStoring(run.w.house);
        run.fail(0);
        QCOMPARE(collector::fileView(run.w.collector, url).stage, collector::FileView::Stage::Paused);
        QCOMPARE(collector::fileView(run.w.collector, url).retry, 1);
        beginStoring(run.w.house);
        QCOMPARE(collector::fileView(run.w.collector, url).stage, collector::FileView::Stage::Travelling);
        QCOMPARE(collector::fileView(run.w.collector, url).retry, 0);
        QCOMPARE(run.connects(), 2); // the file goes out again as the new batch's entry
    }

    void emptyAutomaticBatchMarksRoot()
    {
        StoringRun run(fileUrls(2));
        run.w.s.set(flag::autoMode);
        run.w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenFetching);
        crawler::WalkPoint at;
        at.batchFrom = run.w.s.rows.nextId(); // both rows went to an earlier batch
        crawler::placeWalk(run.w.crawler, at);
        crawler::storeNewRows(run.w.crawler);
        run.w.drain();
        QCOMPARE(run.w.tree.image(1), NodeIcon::OpenScanned);
    }

    // An automatic batch over an empty list hands straight back to the crawl.
    void emptyAutomaticListHandsBack()
    {
        StoringRun run({});
        run.w.s.set(flag::autoMode);
        crawler::WalkPoint at;
        at.curLink = 1;
        at.rangeOpen = true;
        at.rangeLast = 3;
        crawler::placeWalk(run.w.crawler, at);
        crawler::storeNewRows(run.w.crawler);
        run.w.drain();
        QCOMPARE(run.w.walk().curLink, 2);
        QVERIFY(run.w.urlTimer.armed());
        QVERIFY(run.w.status.messages().isEmpty());
    }

    // A file of the name on disk is asked about once: of the size the server
    // names it is this file, not stored again nor counted; the run knows it
    // afterwards and asks no more.
    void everyFileOnDisk()
    {
        StoringRun run(fileUrls(3));
        for (const QString& u : fileUrls(3))
            run.putOnDisk(u);
        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.connects(), 3);
        for (int k = 0; k < 3; ++k)
            run.serve(k, "old");
        run.pump();
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(run.w.list.rowIcon(r), RowIcon::Stored);
        QCOMPARE(run.lastMessage(), batchDoneText(0, 3));
        QCOMPARE(run.w.prompt.beeps, 1);
        QVERIFY(!run.w.shell.busy);
        QCOMPARE(
            collector::storedFileOf(run.w.collector, fileUrls(3)[0])->how, collector::StoredFile::How::Found);

        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.connects(), 3);
        QCOMPARE(run.lastMessage(), batchDoneText(0, 3));
    }

    // A file an earlier version stored under its escaped name is this one's,
    // judged as a file under its own name is: found at the same size.
    void escapedSpellingCountsAsStored()
    {
        const QString url = QStringLiteral("http://h.test/%E6%A1%9C.jpg?v=1");
        StoringRun run({ url });
        const QString old = collector::escapedPathOf(run.w.s, url);
        const QString fresh = collector::localPathOf(run.w.s, url);
        QVERIFY(fresh.endsWith(u"/桜_v=1.jpg"_s));
        collector::makeFoldersOf(old);
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.connects(), 1);
        run.serve(0, "old");
        run.pump();
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Stored);
        const std::optional<collector::StoredFile> stored = collector::storedFileOf(run.w.collector, url);
        QVERIFY(stored);
        QCOMPARE(stored->path, old);
        QCOMPARE(stored->how, collector::StoredFile::How::Found);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // Only a plain file counts as already stored, not a folder of that name.
    void folderIsNotAStoredFile()
    {
        const QString url = QStringLiteral("http://h.test/f.jpg");
        StoringRun run({ url });
        QVERIFY(QDir().mkpath(collector::localPathOf(run.w.s, url)));
        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.connects(), 1);
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Travelling);
    }

    void duplicateSkipped()
    {
        const QString a = QStringLiteral("http://h.test/a.jpg");
        StoringRun run(
            { a, QStringLiteral("http://h.test/b.jpg"), a, QStringLiteral("http://h.test/A.jpg") });
        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.connects(), 3); // letter case counts: A.jpg is another file
        QCOMPARE(run.row(2), 4);
        for (int k = 0; k < 3; ++k)
            run.serve(k);
        run.pump();
        // Both rows of a.jpg show what became of the one file.
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Stored);
        QCOMPARE(run.w.list.rowIcon(3), RowIcon::Stored);
        QCOMPARE(run.lastMessage(), batchDoneText(3, 4));
    }

    // Each file's end is told once, as a value: what became of it, where it
    // is or why it is not; the rows' icons follow from it. A later batch that
    // lists a file on disk tells its end again, as that batch's.
    void fileEndsAreValues()
    {
        const QStringList urls = fileUrls(4);
        StoringRun run(urls);
        run.w.s.opt.retry = 0;
        run.w.s.str.pageUrl = QStringLiteral("http://h.test/index.html");
        run.putOnDisk(urls[1]);
        std::vector<FileResult> ends;
        std::function<void(const FileResult&)>& told = run.w.house.collectorHooks.fileEnded;
        told = [&ends, shown = told](const FileResult& r) {
            shown(r);
            ends.push_back(r);
        };
        beginStoring(run.w.house);
        QCOMPARE(run.connects(), 4);
        run.serve(0, "data");
        run.serve(1, "old");
        run.w.wire(2).onConnected();
        run.w.wire(2).deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        collector::stopAllTransfers(run.w.collector);
        run.w.drain();

        QCOMPARE(ends.size(), std::size_t(4));
        const FileStatus want[]
            = { FileStatus::Stored, FileStatus::AlreadyThere, FileStatus::Failed, FileStatus::Stopped };
        const RowIcon icons[] = { RowIcon::Stored, RowIcon::Stored, RowIcon::Failed, RowIcon::Stopped };
        for (int i = 0; i < 4; ++i) {
            const FileResult& r = ends[static_cast<std::size_t>(i)];
            QCOMPARE(r.job.url, urls[i]);
            QCOMPARE(r.job.referer, run.w.s.str.pageUrl);
            QCOMPARE(r.job.batch, 1);
            QCOMPARE(r.status, want[i]);
            QCOMPARE(run.w.list.rowIcon(i + 1), icons[i]);
        }
        QCOMPARE(ends[0].path, collector::localPathOf(run.w.s, urls[0]));
        QCOMPARE(ends[0].bytes, qint64(4));
        QVERIFY(!ends[0].renamed);
        QCOMPARE(ends[1].path, collector::localPathOf(run.w.s, urls[1]));
        QCOMPARE(ends[1].bytes, qint64(3));
        QCOMPARE(ends[2].reason.kind, FailKind::NotFound);
        QVERIFY(ends[2].path.isEmpty());
        QVERIFY(!ends[3].reason.failed());

        ends.clear();
        beginStoring(run.w.house);
        QCOMPARE(ends.size(), std::size_t(2));
        QCOMPARE(ends[0].job.url, urls[0]);
        QCOMPARE(ends[0].status, FileStatus::Stored);
        QCOMPARE(ends[1].status, FileStatus::AlreadyThere);
        QCOMPARE(ends[1].job.batch, 2);
        QCOMPARE(run.w.list.rowIcon(3), RowIcon::Travelling);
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
        StoringRun run(fileUrls(6), multi);
        beginStoring(run.w.house);
        // The first n files go out at once, without a tick.
        QCOMPARE(run.pump(), 0);
        QCOMPARE(run.connects(), multi);

        // The server answers the oldest transfer first.
        QStringList got;
        std::deque<int> inFlight;
        std::array<int, collector::kMaxMulti> seen {};
        int mostBusy = 0;
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < collector::kMaxMulti; ++k) {
                if (run.w.wire(k).connects != seen[static_cast<std::size_t>(k)]) {
                    seen[static_cast<std::size_t>(k)] = run.w.wire(k).connects;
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
        QCOMPARE(run.lastMessage(), batchDoneText(6, 6));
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
        StoringRun run(fileUrls(3), 1);
        beginStoring(run.w.house);
        run.pump();
        run.serve(0);
        run.pump();
        QCOMPARE(run.row(0), 2);
        beginStoring(run.w.house);
        run.pump();
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Stored);
        QCOMPARE(run.w.wire(0).connects, 2);
        run.serve(0); // row 2, started before the restart
        run.pump();
        QCOMPARE(run.row(0), 3);
        run.serve(0);
        run.pump();
        QCOMPARE(run.w.wire(0).connects, 3);
        QCOMPARE(run.lastMessage(), batchDoneText(2, 3));
    }

    // While files travel the count is followed by the batch's bytes, its speed
    // over the last seconds and the time the rest will take: the rest of the
    // announced length, and for the files still waiting the mean length known.
    void bytesSpeedAndTimeLeft()
    {
        StoringRun run(fileUrls(3), 1);
        test::World& w = run.w;
        beginStoring(w.house);
        w.wire(0).onConnected();
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
        w.wire(0).deliver(head + QByteArray(2000, 'a'));
        // No speed yet: the count alone.
        QCOMPARE(run.lastMessage(), QStringLiteral(u"1/3番目のファイルを取得しています"));
        QCOMPARE(w.shell.note, QString());

        w.clock.advance(1000);
        w.wire(0).deliver(QByteArray(2000, 'b'));
        const QString note
            = QStringLiteral(u"3.9 KB\u3000残り 約13秒\u30002.0 KB/秒"); // (6000 + 2 × 10000) / 2000
        QCOMPARE(w.shell.note, note);
        QCOMPARE(run.lastMessage(), QStringLiteral(u"1/3番目のファイルを取得しています\u3000") + note);
        QCOMPARE(w.shell.bar, (std::pair<qint64, qint64> { 0, 3 })); // the bar still counts files

        // Shown twice a second at most; the file's rows keep their own bytes in the tooltip.
        w.clock.advance(200);
        w.wire(0).deliver(QByteArray(2000, 'c'));
        QCOMPARE(w.shell.note, note);
        QCOMPARE(collector::transferOf(w.collector, fileUrls(3)[0])->received, 6000);
        w.clock.advance(300);
        w.wire(0).deliver(QByteArray(4000, 'd'));
        QVERIFY2(w.shell.note.startsWith(QStringLiteral(u"9.8 KB\u3000")), qPrintable(w.shell.note));
        QCOMPARE(collector::byteProgress(w.collector).bytes, 10000);

        // The batch's end leaves its final text and an empty note.
        run.serve(0);
        run.pump();
        run.serve(0);
        run.pump();
        QCOMPARE(run.lastMessage(), batchDoneText(3, 3));
        QCOMPARE(w.shell.note, QString());
    }
    void sizesAndSpeedsAsText()
    {
        QCOMPARE(collector::sizeText(1023), QStringLiteral(u"1023 バイト"));
        QCOMPARE(collector::sizeText(1536), QStringLiteral("1.5 KB"));
        QCOMPARE(collector::sizeText(5 * 1024 * 1024), QStringLiteral("5.0 MB"));
        QCOMPARE(collector::sizeText(839 * 1024 + 900), QStringLiteral("840 KB"));
        QCOMPARE(collector::byteProgressText({ 2048, 512, 3725 }),
            QStringLiteral(u"2.0 KB\u3000残り 約1時間2分\u3000512 バイト/秒"));
        QCOMPARE(collector::byteProgressText({ 2048, 512, 75 }),
            QStringLiteral(u"2.0 KB\u3000残り 約1分15秒\u3000512 バイト/秒"));
        QCOMPARE(collector::byteProgressText({ 10, 0, -1 }), QStringLiteral(u"10 バイト\u30000 バイト/秒"));
    }

    // After Stop, with a retry still pending, a new run still completes.
    void storeAfterStop()
    {
        StoringRun run(fileUrls(3), 2);
        beginStoring(run.w.house);
        run.pump();
        run.fail(0); // pending retry on socket 0
        crawler::stopCrawl(run.w.crawler);
        run.w.drain();
        QCOMPARE(run.w.list.rowIcon(2), RowIcon::Stopped);
        QVERIFY(!run.w.fileTimer.armed());

        beginStoring(run.w.house);
        for (int round = 0; round < 10; ++round) {
            run.pump();
            for (int k = 0; k < collector::kMaxMulti; ++k)
                if (run.busy(k))
                    run.serve(k);
        }
        run.pump();
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(run.w.list.rowIcon(r), RowIcon::Stored);
        QCOMPARE(run.lastMessage(), batchDoneText(3, 3));
    }

    // A retry left after optMulti was lowered goes out as soon as fewer
    // transfers than the new optMulti travel: it is never stranded.
    void retryAfterLoweredMulti()
    {
        StoringRun run(fileUrls(4), 4);
        const QString f4 = fileUrls(4).back();
        beginStoring(run.w.house);
        run.fail(3);
        run.w.s.opt.multi = 1;
        run.pump(); // its pause is over, but f1, f2 and f3 travel
        QCOMPARE(collector::fileView(run.w.collector, f4).stage, collector::FileView::Stage::Paused);
        QCOMPARE(run.connects(), 4);
        run.serve(0);
        run.serve(1);
        QCOMPARE(collector::fileView(run.w.collector, f4).stage, collector::FileView::Stage::Paused);
        run.serve(2);
        QCOMPARE(run.row(0), 4); // on the lowest free slot
        QCOMPARE(run.w.wire(0).connects, 2);
        QVERIFY(!run.busy(3));
        for (int k = 0; k < collector::kMaxMulti; ++k)
            if (run.busy(k))
                run.serve(k);
        QCOMPARE(run.lastMessage(), batchDoneText(4, 4));
    }

    // Store pressed again while four transfers run: those files are not asked
    // for a second time, and the counts stay within the batch.
    void storeAgainDuringFlights()
    {
        StoringRun run(fileUrls(10), 4);
        beginStoring(run.w.house);
        QCOMPARE(run.connects(), 4);
        beginStoring(run.w.house);
        QCOMPARE(run.connects(), 4);
        for (int round = 0; round < 20 && !run.lastMessage().endsWith(u"完了しました"); ++round)
            for (int k = 0; k < collector::kMaxMulti; ++k)
                if (run.busy(k))
                    run.serve(k);
        QCOMPARE(run.connects(), 10);
        QCOMPARE(run.lastMessage(), batchDoneText(10, 10));
    }

    // A failed attempt gives its socket up: the next file goes out at once,
    // and the failed one comes back when its pause is over (a pause that grows
    // with each retry, to the millisecond on the clock) and a socket is free,
    // ahead of the files still waiting. Stop ends the wait.
    void pausedFileLetsTheNextThrough()
    {
        StoringRun run(fileUrls(4), 1);
        const QString f1 = fileUrls(4).front();
        run.w.timing.retryPauseMs = 1000;
        run.w.timing.retryPauseCapMs = 8000;
        beginStoring(run.w.house);
        run.fail(0);
        QCOMPARE(run.row(0), 2); // at once, no tick
        run.w.clock.advance(1000); // f1's pause is over; the socket is not free
        QCOMPARE(collector::fileView(run.w.collector, f1).stage, collector::FileView::Stage::Paused);
        run.serve(0);
        QCOMPARE(run.row(0), 1); // before f3
        run.fail(0); // its second pause: 2 s
        QCOMPARE(run.row(0), 3);
        run.serve(0);
        QCOMPARE(run.row(0), 4);
        run.serve(0);
        QVERIFY(!run.busy(0));
        run.w.clock.advance(1999);
        QCOMPARE(run.w.wire(0).connects, 5);
        run.w.clock.advance(1);
        QCOMPARE(run.row(0), 1);
        QCOMPARE(run.w.wire(0).connects, 6);
        run.fail(0);
        run.w.clock.advance(3000);
        crawler::stopCrawl(run.w.crawler);
        run.w.drain();
        run.w.clock.advance(60000);
        QCOMPARE(run.w.wire(0).connects, 6);
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Stopped);
        for (int r = 2; r <= 4; ++r)
            QCOMPARE(run.w.list.rowIcon(r), RowIcon::Stored);
    }

    // A server's Retry-After stretches the pause; a transfer that ends in the
    // meantime does not shorten it.
    void retryAfterOnTheClock()
    {
        StoringRun run(fileUrls(2), 2);
        run.w.timing.retryPauseMs = 1000;
        run.w.timing.retryPauseCapMs = 8000;
        beginStoring(run.w.house);
        run.w.wire(0).onConnected();
        run.w.wire(0).deliver("HTTP/1.1 503 Busy\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n");
        QVERIFY(!run.busy(0));
        run.w.clock.advance(2000);
        run.serve(1);
        run.w.clock.advance(2999);
        QCOMPARE(run.w.wire(0).connects, 1);
        run.w.clock.advance(1);
        QCOMPARE(run.w.wire(0).connects, 2);
        run.serve(0);
        QCOMPARE(run.lastMessage(), batchDoneText(2, 2));
    }

    void retryPause_data()
    {
        QTest::addColumn<int>("retry");
        QTest::addColumn<int>("retryAfter"); // seconds; -1 = none
        QTest::addColumn<int>("pause");
        QTest::newRow("first") << 1 << -1 << 1000;
        QTest::newRow("second") << 2 << -1 << 2000;
        QTest::newRow("third") << 3 << -1 << 4000;
        QTest::newRow("capped") << 9 << -1 << 8000;
        QTest::newRow("Retry-After longer") << 1 << 5 << 5000;
        QTest::newRow("Retry-After shorter") << 3 << 1 << 4000;
        QTest::newRow("Retry-After capped") << 1 << 86400 << 30000;
    }
    void retryPause()
    {
        QFETCH(int, retry);
        QFETCH(int, retryAfter);
        QFETCH(int, pause);
        QCOMPARE(collector::retryPauseMs(Timing {}, retry, retryAfter), pause);
    }

    // Bytes that come in one event with the close still belong to the response.
    void closeCarriesTheRest_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc")
                                << QByteArray("abc");
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nabcd") << QByteArray("abcd");
        QTest::newRow("chunked") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")
                                 << QByteArray("ab");
    }
    void closeCarriesTheRest()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        StoringRun run(fileUrls(1), 1);
        beginStoring(run.w.house);
        test::FakeWire& so = run.w.wire(0);
        so.onConnected();
        so.inbox = answer; // no data event before the close
        so.onRemoteClose();
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Stored);
        QFile f(collector::localPathOf(run.w.s, fileUrls(1).front()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        QCOMPARE(run.lastMessage(), batchDoneText(1, 1));
    }

    // The list rebuilt under a running batch (a type change): the batch goes on
    // with its own entries, and no icon lands on a row that shows another file.
    void listRebuiltDuringBatch()
    {
        StoringRun run(fileUrls(3), 1);
        beginStoring(run.w.house);
        clearRows(run.w.s.rows, run.w.list);
        run.w.addRow(QStringLiteral("http://h.test/x.gif"), QStringLiteral("-"));
        run.w.addRow(QStringLiteral("http://h.test/y.gif"), QStringLiteral("-"));
        run.w.list.iconLog.clear();
        for (int i = 0; i < 3; ++i)
            run.serve(0);
        QCOMPARE(run.w.wire(0).connects, 3);
        QCOMPARE(run.lastMessage(), batchDoneText(3, 3));
        QVERIFY(run.w.list.iconLog.empty());
        for (const QString& u : fileUrls(3))
            QVERIFY(QFileInfo(collector::localPathOf(run.w.s, u)).isFile());
    }

    // At a batch's start each row shows what holds now.
    void rowStatesAtBatchStart()
    {
        StoringRun run(fileUrls(3), 1);
        setFileIcon(run.w.s.rows, run.w.list, fileUrls(3)[0], RowIcon::Stored); // stored once, deleted since
        run.putOnDisk(fileUrls(3)[1]);
        setFileIcon(run.w.s.rows, run.w.list, fileUrls(3)[2], RowIcon::Failed); // failed in an earlier run
        beginStoring(run.w.house);
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Travelling);
        QCOMPARE(run.w.list.rowIcon(2), RowIcon::Waiting); // a file of its name: to be asked about
        QCOMPARE(run.w.list.rowIcon(3), RowIcon::Waiting);
    }

    // A URL no request can be made for is given up at once, without retries.
    void unrequestableUrlGivenUp()
    {
        StoringRun run({ QStringLiteral("ftp://h.test/a.jpg"), QStringLiteral("http://h.test/b.jpg") }, 1);
        beginStoring(run.w.house);
        QCOMPARE(run.w.list.rowIcon(1), RowIcon::Failed);
        QCOMPARE(collector::tally(run.w.collector).failed, 1);
        QCOMPARE(run.row(0), 2);
        QCOMPARE(run.connects(), 1);
        QVERIFY(!run.w.fileTimer.armed());
        run.serve(0);
        QCOMPARE(run.lastMessage(), batchDoneText(1, 2));
    }
};

QTEST_GUILESS_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
