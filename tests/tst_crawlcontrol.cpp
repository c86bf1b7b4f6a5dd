/*
 * Drives the crawl's start, stop and Enter commands against a test::World of fakes (wires,
 * fetcher, timers, tree, list) and checks what they leave behind. A case builds its own world,
 * often fills it with leftovers through dirty(), issues the command, calls w.drain() and then
 * compares the shared state, the walk point, the views and the collector's tally. The walk point
 * lives inside the crawler, so the cases reach it through placeWalk and walkPoint. Cases with
 * files in flight also run beginStoring and play the server by hand through w.wire(k).
 */
#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"
#include "crawler/walkpoint.h"
#include "fakes.h"

#include <QtTest>

using namespace qb;
using namespace qb::crawler;

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:8080/site/index.html");

// A world that has been through a crawl: a bigger table, moved cursors, a tree and a list.
void dirty(test::World& w)
{
    Shared& s = w.s;
    // The count is raised before the call, because growLinkTable is given nothing but the table to
    // learn the new size from.
    s.table.count = 4;
    growLinkTable(s.table);
    // Every slot is filled, the spare one included. resetAfterStart expects links[1].url to be
    // empty, which would fail if the start only lowered the count and left old text behind it.
    for (auto& r : s.table.links)
        r = { QStringLiteral("http://old/"), QStringLiteral("old"), 2, 3, 1 };
    s.table.nodeLink = { 0, 1, 3 };
    s.openNode = 2;
    // The values differ from those expected after a start, such as curLink 3 against 0,
    // clickedNode 3 against 1 and batchFrom row 3 against None. A field the start fails to reset
    // therefore shows up.
    crawler::WalkPoint at;
    at.curLink = 3;
    at.rangeLast = 3;
    at.rangeOpen = true;
    at.crawlLevel = 2;
    at.clickedNode = 3;
    at.linkCountAtTick = 4;
    at.pageTicked = 1;
    at.autoNode = 3;
    at.pageRetryCount = 2;
    at.visited = { QStringLiteral("http://old/a/") };
    at.listBatched = true;
    at.batchFrom = RowId(3);
    crawler::placeWalk(w.crawler, at);
    s.str.linkFilePath = QStringLiteral("/tmp/old.nod");
    w.views.own.listSortToggle = 1;
    // The first argument is the parent's node number, with 0 for none. Node 1 is thus the root,
    // and the two nodes after it are its children.
    w.tree.addNode(0, QStringLiteral("http://old/"), NodeIcon::OpenScanned);
    w.tree.addNode(1, QStringLiteral("http://old/a/"), NodeIcon::Scanned);
    w.tree.addNode(1, QStringLiteral("http://old/b/"), NodeIcon::Found);
    w.addRow(QStringLiteral("http://old/a.jpg"), QStringLiteral("a.jpg"));
    w.addRow(QStringLiteral("http://old/b.jpg"), QStringLiteral("b.jpg"));
    // An earlier run stored a.jpg and gave b.jpg up.
    QTemporaryDir store;
    s.str.storeFolder = collector::withTrailingSeparator(store.path());
    beginStoring(w.house);
    // The two rows went to wires 0 and 1 in list order. The one-byte body matches its
    // Content-Length, so a.jpg is complete at once; the 404 counts as failed straight away, with
    // no retry to wait for.
    w.wire(0).onConnected();
    w.wire(0).deliver("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
    w.wire(1).onConnected();
    w.wire(1).deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // A failing QCOMPARE returns from this helper only, not from the test that called it. The test
    // is marked as failed but runs on in a half-prepared world, so look at this failure before any
    // later one.
    QCOMPARE(collector::tally(w.collector).stored, 1);
    QCOMPARE(collector::tally(w.collector).failed, 1);
    // The temporary folder is deleted when this function returns, so its path must not stay
    // behind. automaticWithoutFolder also relies on the empty folder; other cases set their own
    // after calling dirty().
    s.str.storeFolder.clear();
    // The storing run above may have beeped and written messages. Both records start from nothing
    // here, so that a test can count exactly, as automaticWithoutFolder does with its single beep.
    w.prompt.beeps = 0;
    w.status.history.clear();
    w.s.rows.rows[0].ticked = true;
    w.list.sorted = true;
    // A nonzero interval and a running state, so that the checks for a stopped timer with interval
    // 0 prove that the start touched both.
    w.urlTimer.setInterval(10);
    w.urlTimer.setEnabled(true);
    w.fileTimer.setInterval(10);
    w.fileTimer.setEnabled(true);
}

const Command kStartCommands[] = { Command::ViewNew, Command::FileOpen, Command::ViewAdd };

} // namespace

// Qt Test runs the private slots one by one and feeds each from the slot of the same name ending
// in _data, if there is one. The class has no data members, so no case depends on another having
// run.
class TestCrawlControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A start keeps only the 0x0020 bit of the old state word, and an automatic one then adds
    // 0x1000. So 0xFFFF becomes 0x0020 or, automatically, 0x1020, while 0xFFDF, which is 0xFFFF
    // without 0x0020, becomes 0.
    void resetAfterStart_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("after");
        QTest::newRow("every bit, manual") << 0xFFFF << false << 0x0020;
        QTest::newRow("every bit, automatic") << 0xFFFF << true << 0x1020;
        QTest::newRow("no other-site bit") << 0xFFDF << false << 0x0000;
        QTest::newRow("only other-site bit, automatic") << 0x0020 << true << 0x1020;
    }
    void resetAfterStart()
    {
        QFETCH(int, before);
        QFETCH(bool, automatic);
        test::World w;
        dirty(w);
        w.s.stateFlags = static_cast<std::uint16_t>(before);
        // An automatic start with no folder is turned away before the table is reset, so the
        // automatic rows need one to get as far as the checks below.
        w.s.str.storeFolder = QStringLiteral("/store");
        if (automatic)
            w.s.sw.automatic = true;

        startCrawl(w.crawler, kUrl);
        w.drain();

        const Shared& s = w.s;
        QTEST(int(s.stateFlags), "after");
        QVERIFY(w.walk().startRead); // the start page is on its way
        QCOMPARE(s.table.count, 1);
        QCOMPARE(s.table.links.size(), std::size_t(2)); // the spare slot
        QCOMPARE(s.table.links[0].url, kUrl);
        QCOMPARE(s.table.links[0].title, kUrl);
        QCOMPARE(s.table.links[0].firstChild, 0);
        QCOMPARE(s.table.links[0].lastChild, 0);
        QCOMPARE(s.table.links[0].ticked, 0);
        QCOMPARE(s.table.links[1].url, QString());
        QCOMPARE(s.table.nodeLink, std::vector<int> { 0 });
        QVERIFY(s.rows.isEmpty());
        QVERIFY(w.list.rows.empty());
        const crawler::WalkPoint at = crawler::walkPoint(w.crawler);
        QCOMPARE(at.curLink, 0);
        QVERIFY(!at.rangeOpen);
        QCOMPARE(at.rangeLast, 0);
        QCOMPARE(at.pageTicked, 0);
        // The start URL counts as visited from the outset, and the old crawl's entry is gone.
        QCOMPARE(at.visited, QSet<QString> { kUrl });
        QCOMPARE(at.batchFrom, RowId::None);
        // Tree nodes are numbered from 1 and links from 0. The root is therefore node 1 here and
        // in openNode, but link 0 in curLink and nodeLink.
        QCOMPARE(at.clickedNode, 1);
        QCOMPARE(s.openNode, 1);
        QCOMPARE(collector::tally(w.collector).stored, 0);
        QCOMPARE(collector::tally(w.collector).failed, 0);
        QVERIFY(s.str.linkFilePath.isEmpty());
        QCOMPARE(s.str.pageUrl, kUrl);
        QCOMPARE(s.str.selectedUrl, kUrl);
        QCOMPARE(w.views.own.listSortToggle, 0);

        QCOMPARE(w.shell.caption, QStringLiteral(u"クイルバロウ"));
        QVERIFY(w.shell.busy);
        QVERIFY(!w.urlTimer.isEnabled() && w.urlTimer.interval() == 0);
        QVERIFY(!w.fileTimer.isEnabled() && w.fileTimer.interval() == 0);
        QCOMPARE(w.list.rowCount(), 0);
        QVERIFY(!w.list.sorted);
        // While the start page is pending, the commands that would start, open, add to or save a
        // crawl are off and Stop is the one left on.
        for (Command c : { Command::FileSave, Command::FileAdd, Command::FileBegin, Command::ViewNew,
                 Command::FileOpen, Command::ViewAdd })
            QVERIFY(!w.commands.isEnabled(c));
        QVERIFY(w.commands.isEnabled(Command::ViewStop));
        QVERIFY(w.status.visible.value(panel::TreeChecks) && w.status.visible.value(panel::ListChecks));
    }

    void startRequestsRootPage()
    {
        test::World w;
        dirty(w);
        w.s.str.storeFolder = QStringLiteral("/store");
        startCrawl(w.crawler, kUrl);
        w.drain();

        // Exactly one read, although the world was full of an older crawl's links: none of them is
        // asked for again.
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        const auto& r = w.fetcher.reads.front();
        QCOMPARE(r.url, kUrl);
        QCOMPARE(r.read, PageRead::Start);

        QCOMPARE(w.tree.nodeCount(), 1);
        QCOMPARE(w.tree.node(1).text, kUrl);
        QCOMPARE(w.tree.node(1).image, NodeIcon::OpenFetching);
        QVERIFY(w.tree.node(1).expanded);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"指定サイトに接続しています"));
        QCOMPARE(w.status.text(panel::Folder), QStringLiteral(u"格納フォルダ： /store"));
        QVERIFY(!w.watchdog.armed() && !w.urlTimer.armed());
    }

    void siteBase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::newRow("host only") << "http://host"
                                   << "http://";
        QTest::newRow("host and slash") << "http://host/"
                                        << "http://host/";
        QTest::newRow("page") << "http://host/a/b.html"
                              << "http://host/a/";
        QTest::newRow("query with slash") << "http://host/a?x=/y"
                                          << "http://host/a?x=/";
        QTest::newRow("no slash") << "host.example"
                                  << "";
    }
    void siteBase()
    {
        QFETCH(QString, url);
        test::World w;
        startCrawl(w.crawler, url);
        w.drain();
        QTEST(w.s.str.siteBase, "base");
    }

    void lineBreaksStripped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("used");
        QTest::newRow("trailing CR LF") << "http://h/a/\r\n"
                                        << "http://h/a/";
        QTest::newRow("header smuggling") << "http://h/\r\nX-Evil: 1"
                                          << "http://h/X-Evil: 1";
        QTest::newRow("bare LF and CR") << "http://h/\na\r/"
                                        << "http://h/a/";
        QTest::newRow("only line breaks") << "\r\n\n"
                                          << "";
    }
    void lineBreaksStripped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, used);
        test::World w;
        // A start that went ahead would cut this word down to 0x0020, so finding 0xFFFF unchanged
        // proves that the empty case returned before touching the state.
        w.s.stateFlags = 0xFFFF;
        startCrawl(w.crawler, typed);
        w.drain();
        if (used.isEmpty()) {
            // Nothing left to start: the command does nothing at all.
            QVERIFY(w.fetcher.reads.empty());
            QCOMPARE(int(w.s.stateFlags), 0xFFFF);
            QVERIFY(w.shell.caption.isEmpty());
            return;
        }
        // The request, the link table, the page URL and the tree must all carry the stripped text;
        // a copy taken before the stripping would differ in one of them.
        QCOMPARE(w.fetcher.reads.at(0).url, used);
        QCOMPARE(w.s.table.links[0].url, used);
        QCOMPARE(w.s.str.pageUrl, used);
        QCOMPARE(w.tree.node(1).text, used);
    }

    // A refusal comes after the reset, so the old crawl is gone either way. What must be undone is
    // the busy state: the pending mark is dropped, the start commands come back and the root gets
    // the failed icon.
    void refusedUrl()
    {
        test::World w;
        dirty(w);
        w.fetcher.refuse = true;
        startCrawl(w.crawler, QStringLiteral("http://bad host/"));
        w.drain();

        QVERIFY(!w.walk().startRead);
        QVERIFY(!w.shell.busy);
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"指定サイトが見つかりません"));
        for (Command c : kStartCommands)
            QVERIFY(w.commands.isEnabled(c));
        // The views match the reset table: one root, drawn as not found.
        QCOMPARE(w.tree.nodeCount(), 1);
        QCOMPARE(w.tree.image(1), NodeIcon::Failed);
        QCOMPARE(w.list.rowCount(), 0);
        QCOMPARE(w.s.table.count, 1);

        // Nothing is pending, so Enter tries again.
        w.fetcher.refuse = false;
        enterPressed(w.crawler, QStringLiteral("http://good/"));
        w.drain();
        // The fake does not record a refused read, so the one entry is the retry's.
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        QVERIFY(w.walk().startRead);
    }

    // The missing folder is noticed midway through the start: after the state word and the timers
    // are reset, but before the table, tree and list are cleared. The user gets a message box and
    // keeps the old crawl on screen.
    void automaticWithoutFolder()
    {
        test::World w;
        dirty(w);
        w.s.stateFlags = 0xFFFF;
        w.s.sw.automatic = true;
        startCrawl(w.crawler, kUrl);
        w.drain();

        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        const auto& b = w.prompt.boxes.front();
        QCOMPARE(b.icon, MsgIcon::Information);
        QCOMPARE(b.buttons, MsgButtons::Ok);
        QCOMPARE(b.title, QStringLiteral(u"格納開始"));
        QCOMPARE(b.text, QStringLiteral(u"取得ファイルの格納フォルダを指定して下さい。"));
        QVERIFY(w.fetcher.reads.empty());
        // The state word is reset and the timers stopped, but nothing else moved.
        QCOMPARE(int(w.s.stateFlags), 0x1020);
        QVERIFY(!w.urlTimer.isEnabled() && !w.fileTimer.isEnabled());
        QVERIFY(!w.shell.busy);
        QCOMPARE(w.tree.nodeCount(), 3);
        QCOMPARE(w.tree.image(1), NodeIcon::OpenScanned);
        QCOMPARE(w.list.rowCount(), 2);
        QCOMPARE(w.s.table.count, 4);
        QCOMPARE(w.s.str.linkFilePath, QStringLiteral("/tmp/old.nod"));
    }

    // Enter is ignored only while the start page is pending. Starting again at that point would
    // wipe a table that is just being filled.
    void enterWhileStartPagePending()
    {
        test::World w;
        enterPressed(w.crawler, kUrl);
        w.drain();
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        // The count serves as a marker: a restart would set it back to 1, so a 5 after the second
        // Enter shows that the key did nothing.
        w.s.table.count = 5; // the scan has begun filling the table
        growLinkTable(w.s.table);
        enterPressed(w.crawler, QStringLiteral("http://other/"));
        w.drain();
        QCOMPARE(w.fetcher.reads.size(), std::size_t(1));
        QCOMPARE(w.s.table.count, 5);

        // Later, even while a link page is fetched, Enter starts afresh.
        w.placeWalk([](crawler::WalkPoint& at) {
            at.startRead = false;
            at.linkRead = true;
        });
        w.s.set(flag::autoMode);
        enterPressed(w.crawler, QStringLiteral("http://other/"));
        w.drain();
        QCOMPARE(w.fetcher.reads.size(), std::size_t(2));
        QCOMPARE(w.s.table.count, 1);
    }

    // The views are put in their busy state without any read or transfer behind them. Stop must
    // still release them, and since nothing is pending it must not cancel anything.
    void stopWhileIdle()
    {
        test::World w;
        for (Command c :
            { Command::ViewNew, Command::FileOpen, Command::ViewAdd, Command::FileBegin, Command::FileAdd })
            w.commands.setEnabled(c, false);
        w.tree.enabled = false;
        w.shell.busy = true;
        w.shell.progress = Stage::Downloading;
        w.watchdog.setInterval(64000);
        w.watchdog.setEnabled(true);

        stopCrawl(w.crawler);
        w.drain();

        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"停止しました"));
        for (Command c :
            { Command::ViewNew, Command::FileOpen, Command::ViewAdd, Command::FileBegin, Command::FileAdd })
            QVERIFY(w.commands.isEnabled(c));
        QVERIFY(w.s.has(flag::stopRequested));
        // The whole word is compared, so Stop sets its own flag and no other.
        QCOMPARE(int(w.s.stateFlags), int(flag::stopRequested));
        QVERIFY(w.fetcher.cancels.empty());
        QVERIFY(!w.watchdog.isEnabled());
        QVERIFY(w.tree.enabled);
        QVERIFY(!w.shell.busy);
        QCOMPARE(w.shell.progress, Stage::None);
    }

    void stopCancelsReads()
    {
        test::World w;
        startCrawl(w.crawler, kUrl);
        w.drain();
        w.s.set(flag::autoMode);
        // startRead is still set from the start above; adding linkRead and a pending retry gives
        // Stop every kind of page work to end at once.
        w.placeWalk([](crawler::WalkPoint& at) {
            at.linkRead = at.retryPending = at.rangeOpen = true;
            at.curLink = 0;
        });
        stopCrawl(w.crawler);
        w.drain();

        // The order matters to this comparison: the start page is cancelled first, then the link
        // page.
        QCOMPARE(w.fetcher.cancels, (std::vector<PageRead> { PageRead::Start, PageRead::Link }));
        QCOMPARE(w.tree.image(1), NodeIcon::Failed);
        const crawler::WalkPoint at = w.walk();
        QVERIFY(!at.startRead && !at.linkRead && !at.retryPending);
        // Stop leaves the mode and the cursor alone.
        QVERIFY(at.rangeOpen);
        QCOMPARE(at.curLink, 0);
        QCOMPARE(w.s.table.count, 1);
    }

    void stopDuringBatch()
    {
        test::World w;
        QTemporaryDir store;
        w.s.str.storeFolder = collector::withTrailingSeparator(store.path());
        for (int i = 1; i <= 5; ++i)
            w.addRow(QStringLiteral("http://h/f%1.jpg").arg(i), QStringLiteral("f%1.jpg").arg(i));
        // Sockets 0 to 3 take f1 to f4 at once and f5 waits in the queue, which is the ground for
        // the steps below.
        beginStoring(w.house);
        // Socket 3 stores f4 and takes f5; f2 fails on socket 1 and waits to
        // be retried; sockets 0 and 2 carry f1 and f3.
        w.wire(3).onConnected();
        w.wire(3).deliver("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
        w.wire(1).onError(1);
        const QString f2 = QStringLiteral("http://h/f2.jpg");
        QCOMPARE(collector::slotView(w.collector, 3).entryUrl, QStringLiteral("http://h/f5.jpg"));
        QCOMPARE(collector::fileView(w.collector, f2).stage, collector::FileView::Stage::Paused);
        // Socket 1 was already given up when f2 failed. Its close count is noted so that the check
        // after Stop can show that an idle socket is not closed a second time.
        const int closes = w.wire(1).closes;
        const std::vector<QString> queued = collector::queuedUrls(w.collector);

        stopCrawl(w.crawler);
        w.drain();

        const std::vector<RowIcon> icons { w.list.rowIcon(1), w.list.rowIcon(2), w.list.rowIcon(3),
            w.list.rowIcon(4), w.list.rowIcon(5) };
        // Only f4, which was complete, keeps its stored icon. Files on a socket and the one
        // waiting for its retry all turn to stopped.
        QCOMPARE(icons,
            (std::vector<RowIcon> {
                RowIcon::Stopped, RowIcon::Stopped, RowIcon::Stopped, RowIcon::Stored, RowIcon::Stopped }));
        QVERIFY(!collector::anyTransferBusy(w.collector));
        // No retry is left to come back after Stop.
        QCOMPARE(collector::fileView(w.collector, f2).stage, collector::FileView::Stage::GivenUp);
        QCOMPARE(w.wire(1).closes, closes);
        QCOMPARE(collector::queuedUrls(w.collector), queued);
        // f2 ends as given up, yet a file ended by Stop is not counted as a failure.
        QCOMPARE(collector::tally(w.collector).failed, 0);
        QVERIFY(!w.fileTimer.isEnabled());
    }

    void restartEndsRunningWork()
    {
        test::World w;
        startCrawl(w.crawler, kUrl);
        w.drain();
        // Puts the crawl past its start page and into fetching a link page, without having to
        // serve either.
        w.placeWalk([](crawler::WalkPoint& at) {
            at.startRead = false;
            at.linkRead = true;
        });
        QTemporaryDir store;
        w.s.str.storeFolder = collector::withTrailingSeparator(store.path());
        // The three files go to sockets 0, 1 and 2 in this order, so the error on wire 2 belongs
        // to z.jpg while x.jpg and y.jpg keep travelling.
        for (const char* name : { "x.jpg", "y.jpg", "z.jpg" })
            w.addRow(QStringLiteral("http://h/") + QLatin1String(name));
        beginStoring(w.house);
        w.wire(2).onError(1); // a retry pending
        const QString z = QStringLiteral("http://h/z.jpg");
        QVERIFY(collector::slotView(w.collector, 1).busy);
        QCOMPARE(collector::fileView(w.collector, z).stage, collector::FileView::Stage::Paused);
        QVERIFY(w.stallTimer.isEnabled());

        startCrawl(w.crawler, kUrl);
        w.drain();

        // Nothing of the old crawl may report into the new table.
        QVERIFY(std::count(w.fetcher.cancels.begin(), w.fetcher.cancels.end(), PageRead::Link) > 0);
        // y.jpg was still travelling on this socket, so the restart has to close it, and only
        // once.
        QCOMPARE(w.wire(1).closes, 1);
        QVERIFY(!w.watchdog.isEnabled());
        QVERIFY(!w.stallTimer.isEnabled());
        QVERIFY(!w.fileTimer.isEnabled());
        for (int k = 0; k < collector::kMaxMulti; ++k)
            QVERIFY(!collector::slotView(w.collector, k).busy);
        // A restart forgets the file altogether, unlike Stop, after which a file waiting for its
        // retry is reported as given up.
        QCOMPARE(collector::fileView(w.collector, z).stage, collector::FileView::Stage::None);
        QVERIFY(w.walk().startRead);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCrawlControl)
#include "tst_crawlcontrol.moc"
