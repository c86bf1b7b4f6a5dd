/*
 * Drives the store command and the end of a batch against a fake world, then reads the outcome
 * from the tallies, status messages, boxes, timers and walk point. Some tests first push a small
 * batch through the fake wires, so the counters already hold one stored and one failed file when
 * the real check begins. Control normally runs from beginStoring through the wires to the end of
 * the batch and on into the crawler; handBack skips the first part and calls the crawler's entry
 * directly. The earlier batch has to come before a test lists its own rows, because it leaves the
 * list empty.
 */
#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "crawler/handover.h"
#include "crawler/walkpoint.h"

#include "storingrun.h"

#include <QtTest>

using namespace qb;
using test::batchDoneText;
using test::fileUrls;
using test::StoringRun;

namespace {

// A manual batch of two files, the first stored and the second not found;
// afterwards the fakes record afresh.
void storeOneOfTwo(test::World& w, const QString& folder)
{
    // Two callers pass storeFolder itself as the folder, so the next line can be a
    // self-assignment, which QString takes unharmed. The copy is what brings the setting back for
    // handBack, which passes a temporary directory.
    const QString kept = w.s.str.storeFolder;
    w.s.str.storeFolder = folder;
    w.addRow(QStringLiteral("http://h.test/one.jpg"));
    w.addRow(QStringLiteral("http://h.test/two.jpg"));
    beginStoring(w.house);
    w.wire(0).onConnected();
    // One byte of body meets the announced length of 1, so the first file is complete without
    // closing the connection.
    w.wire(0).deliver("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
    w.wire(1).onConnected();
    w.wire(1).deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // Only the rows go. The tallies survive this, and the callers rely on them: stored 1 and
    // failed 1.
    clearRows(w.s.rows, w.list);
    w.s.str.storeFolder = kept;
    // Without this reset, the beeps and boxes of this batch would be counted with those of the
    // test proper. The connection count is not reset.
    w.prompt.beeps = 0;
    w.prompt.boxes.clear();
    w.status.history.clear();
}

} // namespace

// How the store command starts a run and how a batch's end hands over.
class TestStoringRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The command is refused before anything connects, but it has already begun a new count of
    // stored files.
    void noStorageFolder()
    {
        StoringRun run({});
        storeOneOfTwo(run.w, run.w.s.str.storeFolder);
        // Shows that there is a count to lose; otherwise the zero checked after the refusal would
        // prove nothing.
        QCOMPARE(collector::tally(run.w.collector).stored, 1);
        run.add(fileUrls(2));
        run.w.s.str.storeFolder.clear();
        beginStoring(run.w.house);
        QCOMPARE(run.w.prompt.beeps, 1);
        QCOMPARE(run.w.prompt.boxes.size(), std::size_t(1));
        const auto& box = run.w.prompt.boxes[0];
        QCOMPARE(box.icon, MsgIcon::Information);
        QCOMPARE(box.title, QStringLiteral(u"格納開始"));
        QCOMPARE(box.text, QStringLiteral(u"取得ファイルの格納フォルダを指定して下さい。"));
        QCOMPARE(collector::tally(run.w.collector).stored, 0);
        QCOMPARE(run.connects(), 2); // the earlier batch's two: nothing more went out
        QVERIFY(!run.w.fileTimer.armed());
    }

    void endOfRunReport_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("warned");
        QTest::newRow("automatic run") << true << true;
        QTest::newRow("manual run") << false << false;
    }
    // File 2 fails on both its attempts while file 1 is stored, so both runs end at 1 of 2. Only
    // the automatic run adds a closing text and the warning box; the manual run stops at the
    // batch's own text.
    void endOfRunReport()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, warned);
        StoringRun run(fileUrls(2), 2);
        test::World& w = run.w;
        // One retry means two attempts, hence the two failures of connection 1 below.
        w.s.opt.retry = 1;
        w.s.opt.level = 1;
        // The start page's batch closes the last level.
        w.placeWalk([automatic](crawler::WalkPoint& at) {
            // The walk stands on level 1 with the option also at 1, so the end of the batch moves
            // it to 2, past the last level, and the run closes.
            at.crawlLevel = 1;
            at.rangeOpen = automatic;
        });
        if (automatic)
            w.s.set(flag::autoMode);
        beginStoring(w.house);
        run.pump();
        run.fail(1);
        run.pump();
        run.fail(1); // the last attempt
        QCOMPARE(w.list.rowIcon(2), RowIcon::Failed);
        run.serve(0);
        run.pump();
        QCOMPARE(collector::tally(w.collector).failed, 1);
        QCOMPARE(w.prompt.beeps, 1);
        if (automatic) {
            // The batch reports first and the run after it, so the batch's text is the last but
            // one.
            QCOMPARE(w.status.messages().at(w.status.messages().size() - 2), batchDoneText(1, 2));
            QCOMPARE(run.lastMessage(), QStringLiteral(u"ファイル1/2個を取得して処理を完了しました"));
            QCOMPARE(w.walk().crawlLevel, 2);
            QVERIFY(!w.walk().rangeOpen);
            QVERIFY(w.commands.isEnabled(Command::FileAdd));
        } else {
            QCOMPARE(run.lastMessage(), batchDoneText(1, 2));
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
        // rangeLast 4, optLevel 2 throughout; one file of two stored.
        QTest::newRow("next link") << true << 10 << 2 << 1 << true << 3 << 1 << false;
        // Link 4 is already the last of the range, so the level rises from 1 to 2. That is still
        // within the option's 2, and the timer is armed with the cursor left at 4.
        QTest::newRow("next level") << true << 10 << 4 << 1 << true << 4 << 2 << false;
        // The same end of range on level 2 gives level 3, above the option's 2: no timer, and the
        // final text appears.
        QTest::newRow("run over") << true << 10 << 4 << 2 << false << 4 << 3 << true;
        // The range is open here too, so it is the missing run bit alone that keeps cursor, level
        // and timer as they were.
        QTest::newRow("manual") << false << 10 << 2 << 1 << false << 2 << 1 << false;
        QTest::newRow("past 32000 links") << true << 32001 << 2 << 1 << true << 3 << 1 << false;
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
        QTemporaryDir dir;
        // Supplies the 1 of 2 that the final text quotes and the missing file that brings up the
        // warning box.
        storeOneOfTwo(w, dir.path());
        w.s.opt.level = 2;
        w.s.table.count = links;
        crawler::WalkPoint at;
        at.curLink = curLink;
        at.rangeLast = 4;
        at.rangeOpen = true;
        at.crawlLevel = crawlLevel;
        crawler::placeWalk(w.crawler, at);
        if (automatic)
            w.s.set(flag::autoMode);
        crawler::batchEnded(w.crawler);
        w.drain();
        QCOMPARE(w.urlTimer.armed(), armed);
        QCOMPARE(w.walk().curLink, curLinkAfter);
        QCOMPARE(w.walk().crawlLevel, levelAfter);
        QCOMPARE(w.status.messages().contains(QStringLiteral(u"ファイル1/2個を取得して処理を完了しました")),
            finalText);
        QCOMPARE(w.prompt.beeps, finalText ? 1 : 0);
        QCOMPARE(w.prompt.boxes.size(), finalText ? 1u : 0u); // one file was not had
    }

    // With the tree's boxes shown, the same command starts a walk over pages instead of storing
    // the listed files: the list is emptied, the command is disabled and the crawl timer is armed
    // in place of the file timer.
    void tickedPagesRun()
    {
        StoringRun run({});
        test::World& w = run.w;
        storeOneOfTwo(w, w.s.str.storeFolder);
        run.add(fileUrls(3));
        w.s.sw.treeChecks = true;
        crawler::WalkPoint at;
        // A stale row id from before must not outlive the start; it is checked below to be None.
        at.batchFrom = RowId(7); // left by an earlier run
        crawler::placeWalk(w.crawler, at);
        beginStoring(w.house);
        QCOMPARE(w.list.rowCount(), 0);
        QVERIFY(!w.commands.isEnabled(Command::FileBegin));
        QVERIFY(w.s.has(flag::autoMode));
        QVERIFY(w.walk().rangeOpen);
        QCOMPARE(w.walk().curLink, 0);
        QVERIFY(w.urlTimer.armed());
        QCOMPARE(w.urlTimer.interval(), 10);
        // The run bit is set, yet the mode panel still reads manual, because the panel follows the
        // switches and not the bit.
        QCOMPARE(w.status.text(panel::Mode), panel::Manual);
        QCOMPARE(crawler::walkPoint(w.crawler).batchFrom, RowId::None);
        QCOMPARE(collector::tally(w.collector).failed, 1); // a run counts on from the crawl's start
        QCOMPARE(collector::tally(w.collector).stored, 0); // but stores afresh
        QVERIFY(!w.fileTimer.armed());
    }
};

QTEST_GUILESS_MAIN(TestStoringRun)
#include "tst_storingrun.moc"
