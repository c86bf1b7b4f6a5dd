#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "views/storedfiles.h"

#include "storingrun.h"

#include <QDir>
#include <QtTest>

using namespace qb;
using test::fileUrls;
using test::StoringRun;

// Looking at what was stored, and the bar that shows where a batch stands.
class TestStoredFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The open commands address exactly the files on disk, and hand the
    // opener the path the file was stored under.
    void openCommandsFollowTheDisk_data()
    {
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("folder");
        QTest::newRow("stored") << true << false;
        QTest::newRow("stored, folder") << true << true;
        QTest::newRow("not stored") << false << false;
        QTest::newRow("not stored, folder") << false << true;
    }
    void openCommandsFollowTheDisk()
    {
        QFETCH(bool, onDisk);
        QFETCH(bool, folder);
        StoringRun run(fileUrls(2));
        test::World& w = run.w;
        const QString url = w.list.rowUrl(2);
        if (onDisk)
            run.putOnDisk(url);
        const QString file = QDir::cleanPath(collector::localPathOf(w.s, url));

        const views::MenuTargets t = views::listMenuOpened(w.views, w.list.idAt(2));
        QCOMPARE(!t.file.isEmpty(), onDisk);
        QCOMPARE(!t.folder.isEmpty(), onDisk);
        if (folder)
            views::openMenuFolder(w.views);
        else
            views::openMenuFile(w.views);
        if (onDisk) {
            const QString want = folder ? QFileInfo(file).absolutePath() : file;
            QCOMPARE(w.shell.opened.size(), 1);
            QCOMPARE(QDir::cleanPath(w.shell.opened[0]), want);
            QCOMPARE(w.prompt.beeps, 0);
        } else {
            QVERIFY(w.shell.opened.isEmpty());
            QCOMPARE(w.prompt.beeps, 1);
        }

        // A double-click or Enter on the row does what the menu's file command does.
        w.shell.opened.clear();
        views::openListRow(w.views, w.list.idAt(2));
        QCOMPARE(w.shell.opened.size(), onDisk ? 1 : 0);
        // A row that is none, or one whose file went since the menu opened.
        QVERIFY(views::listMenuOpened(w.views, w.list.idAt(3)).file.isEmpty());
        if (onDisk) {
            views::listMenuOpened(w.views, w.list.idAt(2));
            QVERIFY(QFile::remove(file));
            w.shell.opened.clear();
            views::openMenuFile(w.views);
            QVERIFY(w.shell.opened.isEmpty());
        }
    }

    // A page node offers the folder of its first stored file; a page without
    // stored files, the root of an empty table and a node that is none offer nothing.
    void nodeFolder()
    {
        StoringRun run({});
        test::World& w = run.w;
        w.s.table.links.resize(5);
        w.s.table.count = 4;
        w.s.table.links[0].url = QStringLiteral("http://h.test/");
        w.s.table.links[0].firstChild = 1;
        w.s.table.links[0].lastChild = 3;
        w.s.table.links[1].url = QStringLiteral("http://h.test/sub/");
        w.s.table.links[2].url = QStringLiteral("http://h.test/a/x.jpg");
        w.s.table.links[3].url = QStringLiteral("http://h.test/b/y.jpg");
        w.s.table.nodeLink = { 0, 1 };
        w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
        w.tree.addNode(1, QStringLiteral("sub"), NodeIcon::Found);

        QVERIFY(views::treeMenuOpened(w.views, 1).folder.isEmpty());
        run.putOnDisk(QStringLiteral("http://h.test/b/y.jpg"));
        const views::MenuTargets t = views::treeMenuOpened(w.views, 1);
        QVERIFY(t.file.isEmpty()); // a page is not kept on disk
        QCOMPARE(QDir::cleanPath(t.folder), QDir::cleanPath(run.dir.filePath(QStringLiteral("h.test/b"))));
        views::openMenuFolder(w.views);
        QCOMPARE(w.shell.opened.size(), 1);
        QVERIFY(views::treeMenuOpened(w.views, 2).folder.isEmpty());
        QVERIFY(views::treeMenuOpened(w.views, 9).folder.isEmpty());
    }

    // The desktop cannot open the file, at once or when its opener gives up
    // later: a box says so, nothing else changes.
    void openerFails()
    {
        StoringRun run(fileUrls(1));
        run.putOnDisk(run.w.list.rowUrl(1));
        run.w.shell.openWorks = false;
        views::openListRow(run.w.views, run.w.list.idAt(1));
        QCOMPARE(run.w.prompt.boxes.size(), std::size_t(1));
        QCOMPARE(run.w.prompt.boxes[0].title, QStringLiteral(u"ファイルを開く"));
        views::openFailed(run.w.views, run.dir.path());
        QCOMPARE(run.w.prompt.boxes.size(), std::size_t(2));
        QCOMPARE(run.w.prompt.boxes[1].title, QStringLiteral(u"フォルダを開く"));
        QVERIFY(run.w.prompt.boxes[1].text.contains(QDir::toNativeSeparators(run.dir.path())));
    }

    // A travelling row tells its bytes so far; a stored image names its file
    // for the picture; another row tells its name and URL, or its URL alone
    // when its link had no text ("-").
    void rowTips()
    {
        StoringRun run({ QStringLiteral("http://h.test/a.jpg"), QStringLiteral("http://h.test/b.zip") }, 1);
        test::World& w = run.w;
        w.addRow(QStringLiteral("http://h.test/c.zip"), QStringLiteral(u"説明書"));
        QCOMPARE(views::rowTip(w.views, w.list.idAt(2)).text, QStringLiteral("http://h.test/b.zip"));
        QCOMPARE(views::rowTip(w.views, w.list.idAt(3)).text, QStringLiteral(u"説明書\nhttp://h.test/c.zip"));
        beginStoring(w.house);
        run.pump();
        QVERIFY(run.busy(0));
        w.wire(0).onConnected();
        w.wire(0).deliver("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + QByteArray(500, 'x'));
        const RowTip travelling = views::rowTip(w.views, w.list.idAt(1));
        QVERIFY2(travelling.text.contains(QStringLiteral(u"500 バイト / 2,000 バイト")),
            qPrintable(travelling.text));
        QVERIFY(travelling.imagePath.isEmpty());
        w.wire(0).deliver(QByteArray(1500, 'x'));
        const RowTip stored = views::rowTip(w.views, w.list.idAt(1));
        QCOMPARE(QDir::cleanPath(stored.imagePath),
            QDir::cleanPath(collector::localPathOf(w.s, w.list.rowUrl(1))));
        QVERIFY(stored.text.contains(QStringLiteral(u"2,000 バイト")));
        const RowTip other = views::rowTip(w.views, w.list.idAt(2));
        QVERIFY(other.imagePath.isEmpty());
        QVERIFY(other.text.contains(QStringLiteral("http://h.test/b.zip")));
        QVERIFY(views::rowTip(w.views, w.list.idAt(4)).text.isEmpty());
    }

    // A failed row tells why, after the batch's last text has taken panel 1:
    // the server's status, or what else ended its last attempt; a stopped
    // row is no failure; a new attempt and a row listed anew forget it.
    void failedRowTellsWhy()
    {
        StoringRun run({ QStringLiteral("http://h.test/a.jpg") }, 1);
        test::World& w = run.w;
        w.s.opt.retry = 0;
        const auto tip = [&w] { return views::rowTip(w.views, w.list.idAt(1)).text; };
        const QString why = QStringLiteral(u"取得できませんでした： ");
        beginStoring(w.house);
        w.wire(0).onConnected();
        w.wire(0).deliver("HTTP/1.1 404 Not\x01"
                          "Found \r\nContent-Length: 0\r\n\r\n");
        QCOMPARE(w.list.rowIcon(1), RowIcon::Failed);
        QVERIFY(run.lastMessage().endsWith(u"個の取得を完了しました"));
        QVERIFY2(
            tip().endsWith(u'\n' + why + QStringLiteral(u"HTTP 404 Not Found（ファイルが見つかりません）")),
            qPrintable(tip()));

        // Stopped on its next attempt, it was not refused: no reason, and nothing kept.
        beginStoring(w.house);
        crawler::stopCrawl(w.crawler);
        w.drain();
        QCOMPARE(w.list.rowIcon(1), RowIcon::Stopped);
        QVERIFY2(!tip().contains(why), qPrintable(tip()));
        QVERIFY2(tip().endsWith(QStringLiteral(u"\n停止しました： 次の格納で最初から取得します")),
            qPrintable(tip()));
        beginStoring(w.house);
        run.fail(0);
        QCOMPARE(w.list.rowIcon(1), RowIcon::Failed);
        QVERIFY2(tip().endsWith(u'\n' + why + QStringLiteral(u"サーバーに接続できませんでした")),
            qPrintable(tip()));

        clearRows(w.s.rows, w.list);
        run.add({ QStringLiteral("http://h.test/a.jpg") });
        QVERIFY2(!tip().contains(why), qPrintable(tip()));
    }

    // Over a batch the bar counts the files that ended, those found on disk
    // included, and empties when the batch ends.
    void batchProgress()
    {
        StoringRun run(fileUrls(4), 2);
        test::World& w = run.w;
        run.putOnDisk(w.list.rowUrl(2));
        beginStoring(w.house);
        collector::showStoringProgress(w.collector); // as the store command does
        run.pump();
        QCOMPARE(w.shell.bar, std::make_pair(qint64(0), qint64(4))); // 1 and 2 travel
        run.serve(1, "old"); // 2 was there
        run.pump();
        QCOMPARE(w.shell.bar, std::make_pair(qint64(1), qint64(4))); // 1 and 3 travel
        run.serve(0);
        run.pump();
        QCOMPARE(w.shell.bar, std::make_pair(qint64(2), qint64(4)));
        run.fail(1); // a retry waits: not ended
        QCOMPARE(w.shell.bar, std::make_pair(qint64(2), qint64(4)));
        run.pump();
        run.serve(0);
        run.serve(1);
        run.pump();
        QCOMPARE(collector::tally(w.collector).stored, 3);
        QCOMPARE(w.shell.bar, std::make_pair(qint64(0), qint64(0)));
        // Never backwards, never past the end.
        qint64 last = 0;
        for (const auto& [done, total] : w.shell.barLog) {
            QCOMPARE(total, qint64(4));
            QVERIFY(done >= last && done <= total);
            last = done;
        }
    }

    // A page fetch shows its bytes when the server sent a length, a busy bar
    // when not; a running batch keeps the bar.
    void fetchProgress()
    {
        StoringRun run(fileUrls(2), 1);
        test::World& w = run.w;
        w.placeWalk([](crawler::WalkPoint& at) { at.linkRead = true; });
        FetchReport r;
        r.read = PageRead::Link;
        r.expected = 1000;
        r.received = 250;
        r.step = FetchStep::Downloading;
        w.fetcher.onProgress(r);
        QCOMPARE(w.shell.bar, std::make_pair(qint64(250), qint64(1000)));
        r.expected = 0;
        w.fetcher.onProgress(r);
        QCOMPARE(w.shell.bar, std::make_pair(qint64(0), qint64(0)));
        QCOMPARE(w.shell.barLog.size(), std::size_t(2));

        beginStoring(w.house);
        run.pump();
        const auto during = w.shell.bar;
        r.expected = 1000;
        w.fetcher.onProgress(r);
        QCOMPARE(w.shell.bar, during);
    }
};

QTEST_GUILESS_MAIN(TestStoredFiles)
#include "tst_storedfiles.moc"
