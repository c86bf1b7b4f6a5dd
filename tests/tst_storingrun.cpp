#include "base/vocab.h"
#include "collector/downloadqueue.h"

#include "storingrun.h"

#include <QtTest>

using namespace qb;
using test::batchDoneText;
using test::fileUrls;
using test::StoringRun;

// How the store command starts a run and how a batch's end hands over.
class TestStoringRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noStorageFolder()
    {
        StoringRun run(fileUrls(2));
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
        QCOMPARE(run.w.s.dl.queue.listed, 0);
        QVERIFY(!run.w.fileTimer.armed());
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
        StoringRun run(fileUrls(2), 2);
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
        QCOMPARE(w.list.rowIcon(2), RowIcon::Failed);
        run.serve(0);
        run.pump();
        QCOMPARE(w.s.dl.failedCount, 1);
        QCOMPARE(w.prompt.beeps, 1);
        if (automatic) {
            QCOMPARE(w.status.messages().at(w.status.messages().size() - 2), batchDoneText(1, 2));
            QCOMPARE(run.lastMessage(), QStringLiteral(u"ファイル1/2個を取得して処理を完了しました"));
            QCOMPARE(w.s.cur.crawlLevel, 2);
            QVERIFY(!w.s.has(flag::rangeOpen));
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
        w.s.dl.batchTotal = 6;
        w.shell.busy = true;
        w.shell.progress = Stage::Downloading;
        arm(w.watchdog, 64000);
        collector::finishStoringRun(w.ctx);
        QVERIFY(!w.watchdog.isEnabled());
        QCOMPARE(w.shell.progress, Stage::None);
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
        StoringRun run(fileUrls(3));
        test::World& w = run.w;
        w.s.sw.treeChecks = true;
        w.s.dl.batchFrom = RowId(7); // left by an earlier run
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
        QCOMPARE(w.s.dl.batchFrom, RowId::None);
        QCOMPARE(w.s.dl.failedCount, 2);
        QVERIFY(!w.fileTimer.armed());
    }
};

QTEST_GUILESS_MAIN(TestStoringRun)
#include "tst_storingrun.moc"
