#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "crawler/crawlcontrol.h"
#include "crawler/scanjob.h"
#include "views/filelist.h"
#include "views/treeinteractions.h"

#include "browsed.h"
#include "fakes.h"
#include "files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using test::kTop;
using test::listRows;

class TestTreeInteractions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A scanned page lists exactly its own files of the chosen type.
    void scannedPageListsItsFiles_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("link");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("start page") << 1 << "jpg" << 0 << QStringList { "A|" + kTop + "a.jpg" };
        QTest::newRow("sub-page, no label")
            << 3 << "jpg" << 4 << QStringList { "D|" + kTop + "p2/d.jpg", "-|" + kTop + "p2/e.jpg" };
        QTest::newRow("other: four-letter ending")
            << 1 << "other" << 0 << QStringList { "-|" + kTop + "b.tiff" };
        QTest::newRow("gif") << 1 << "gif" << 0 << QStringList { "C|" + kTop + "c.gif" };
        QTest::newRow("no file of the type") << 3 << "zip" << 4 << QStringList {};
    }
    void scannedPageListsItsFiles()
    {
        QFETCH(int, node);
        QFETCH(QString, type);
        QFETCH(int, link);
        QFETCH(QStringList, rows);
        test::World w;
        test::browse(w);
        w.s.fileType = type;
        w.views.own.listSortToggle = 1;
        w.list.sorted = true;
        w.s.table.links[2].ticked = 1;
        w.s.rows.rows[0].ticked = true;
        w.tree.onNodeClick(node);

        QCOMPARE(w.walk().clickedNode, node);
        QCOMPARE(w.walk().curLink, link);
        const QString url = w.s.table.links[static_cast<std::size_t>(link)].url;
        QCOMPARE(w.s.str.selectedUrl, url);
        QCOMPARE(w.status.text(panel::Folder), panel::UrlPrefix + url);
        QCOMPARE(listRows(w.list), rows);
        for (const auto& r : w.list.rows)
            QCOMPARE(r.icon, RowIcon::Waiting);
        // The store command is enabled by each row and never disabled by a click.
        QVERIFY(w.commands.isEnabled(Command::FileBegin));
        QVERIFY(!w.list.sorted);
        QCOMPARE(w.views.own.listSortToggle, 0);
        QCOMPARE(w.s.table.links[2].ticked, 0);
        QVERIFY(std::none_of(
            w.s.rows.rows.begin(), w.s.rows.rows.end(), [](const ListRow& r) { return r.ticked; }));
        QVERIFY(!w.urlTimer.armed());
        QVERIFY(w.tree.enabled);
        QCOMPARE(w.tree.image(node), NodeIcon::OpenScanned);
        QCOMPARE(w.s.openNode, node);
    }

    // A page listed again shows the files already on disk as stored, on a
    // click and on a change of type alike; the others wait.
    void listedAgainShowsStoredFiles()
    {
        QTemporaryDir dir;
        test::World w;
        test::browse(w);
        w.s.str.storeFolder = collector::withTrailingSeparator(dir.path());
        const QString stored = collector::localPathOf(w.s, kTop + "p2/d.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
        QVERIFY(test::writeFile(stored, "jpg"));
        // A folder under a file's name is no stored file, nor is a file of no bytes.
        QVERIFY(QDir().mkpath(collector::localPathOf(w.s, kTop + "p2/e.jpg")));
        QVERIFY(test::writeFile(collector::localPathOf(w.s, kTop + "a.jpg"), ""));
        const auto icons = [&w] {
            QStringList out;
            for (const auto& r : w.list.rows)
                out << r.url.mid(kTop.size()) + u'|' + test::keyOf(r.icon);
            return out;
        };
        const QStringList expected { "p2/d.jpg|ListG", "p2/e.jpg|ListY" };
        w.tree.onNodeClick(3);
        QCOMPARE(icons(), expected);
        w.tree.onNodeClick(1);
        QCOMPARE(icons(), QStringList { "a.jpg|ListY" });
        w.tree.onNodeClick(3);
        QCOMPARE(icons(), expected);
        views::typeBoxClicked(w.views, QStringLiteral("gif"));
        views::typeBoxClicked(w.views, QStringLiteral("jpg"));
        QCOMPARE(icons(), expected);
    }

    // An unscanned page arms the crawl for that one link, and further clicks
    // cannot overlap it.
    void unscannedPageIsFetched()
    {
        test::World w;
        test::browse(w);
        w.tree.onNodeClick(2);
        QCOMPARE(w.walk().curLink, 2);
        QCOMPARE(w.walk().clickedNode, 2);
        QVERIFY(w.urlTimer.armed());
        QCOMPARE(w.urlTimer.interval(), 10);
        QVERIFY(w.walk().rangeOpen);
        QVERIFY(!w.tree.enabled);
        QVERIFY(w.shell.busy);
        QCOMPARE(w.list.rowCount(), 0);
        QCOMPARE(w.tree.image(1), NodeIcon::Scanned);
        QCOMPARE(w.tree.image(2), NodeIcon::Found); // the fetch gives it its image

        const int armings = w.urlTimer.armings;
        w.tree.onNodeClick(3);
        QCOMPARE(w.walk().curLink, 2);
        QCOMPARE(w.walk().clickedNode, 2);
        QCOMPARE(w.s.openNode, 2);
        QCOMPARE(w.s.str.selectedUrl, kTop + "p2/");
        QCOMPARE(w.urlTimer.armings, armings);
        QCOMPARE(w.list.rowCount(), 0);
        QCOMPARE(w.tree.image(3), NodeIcon::Scanned);
    }

    // What the node that was open shows after a click on another node.
    void openNodeCloses_data()
    {
        QTest::addColumn<NodeIcon>("before");
        QTest::addColumn<NodeIcon>("after");
        QTest::newRow("being fetched") << NodeIcon::OpenFetching << NodeIcon::Fetching;
        QTest::newRow("open") << NodeIcon::OpenScanned << NodeIcon::Scanned;
        QTest::newRow("failed") << NodeIcon::Failed << NodeIcon::Failed;
        // A page never scanned (its fetch stopped before it began) is not shown as scanned.
        QTest::newRow("never scanned") << NodeIcon::Found << NodeIcon::Found;
    }
    void openNodeCloses()
    {
        QFETCH(NodeIcon, before);
        test::World w;
        test::browse(w);
        w.tree.setImage(1, before);
        w.tree.onNodeClick(3);
        QTEST(w.tree.image(1), "after");
        QCOMPARE(w.tree.image(3), NodeIcon::OpenScanned);
    }

    void sameNodeTwiceStaysOpen()
    {
        test::World w;
        test::browse(w);
        w.tree.onNodeClick(3);
        w.addRow("http://h.test/x.jpg", "x", RowIcon::Stored);
        w.tree.onNodeClick(3);
        QCOMPARE(w.tree.image(3), NodeIcon::OpenScanned);
        QCOMPARE(w.list.rowCount(), 2); // rebuilt, not added to
    }

    // Automatic mode and tree check boxes: a click only selects.
    void clickOnlySelects_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("treeChecks");
        QTest::newRow("automatic mode") << true << false;
        QTest::newRow("tree check boxes") << false << true;
    }
    void clickOnlySelects()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, treeChecks);
        test::World w;
        test::browse(w);
        w.s.sw = { automatic, treeChecks, false };
        for (const int node : { 2, 3 }) {
            w.tree.onNodeClick(node);
            const int link = w.s.table.nodeLink[static_cast<std::size_t>(node - 1)];
            QCOMPARE(w.walk().clickedNode, node);
            QCOMPARE(w.walk().curLink, link);
            QCOMPARE(w.s.str.selectedUrl, w.s.table.links[static_cast<std::size_t>(link)].url);
        }
        QCOMPARE(listRows(w.list), QStringList { "A|" + kTop + "a.jpg" });
        QCOMPARE(w.tree.image(1), NodeIcon::OpenScanned);
        QCOMPARE(w.tree.image(3), NodeIcon::Scanned);
        QCOMPARE(w.s.openNode, 1);
        QVERIFY(!w.urlTimer.armed());
        QVERIFY(w.tree.enabled);
    }

    // While a page step or a walk runs, a click shows the URL and leaves the
    // cursor, the clicked node and the list alone.
    void runningWorkKeepsTheCursor_data()
    {
        QTest::addColumn<int>("work");
        QTest::newRow("automatic run, tick armed") << 0;
        QTest::newRow("automatic run, files storing") << 1;
        QTest::newRow("ticked-pages run, link fetch") << 2;
        QTest::newRow("manual: start page pending") << 3;
        QTest::newRow("manual: page being scanned") << 4;
    }
    void runningWorkKeepsTheCursor()
    {
        QFETCH(int, work);
        QTemporaryDir dir;
        test::World w;
        test::browse(w);
        w.placeWalk([](crawler::WalkPoint& at) {
            at.curLink = 4;
            at.clickedNode = 3;
        });
        switch (work) {
        case 0:
            w.s.sw.automatic = true;
            w.s.set(flag::autoMode);
            w.placeWalk([](crawler::WalkPoint& at) { at.rangeOpen = true; });
            arm(w.urlTimer, 10);
            break;
        case 1: {
            w.s.sw.automatic = true;
            w.s.set(flag::autoMode);
            w.s.str.storeFolder = QDir::tempPath() + u'/';
            collector::queueBatch(w.collector, { { kTop + "never.jpg", {} } }, 1);
            QVERIFY(collector::anyTransferBusy(w.collector));
            break;
        }
        case 2:
            w.s.sw.treeChecks = true;
            w.s.set(flag::autoMode);
            w.placeWalk([](crawler::WalkPoint& at) { at.linkRead = true; });
            break;
        case 3:
            w.placeWalk([](crawler::WalkPoint& at) { at.startRead = true; });
            break;
        case 4: {
            // A page large enough to be scanned on a worker, whose findings are dropped.
            const QString file = dir.filePath(QStringLiteral("large.htm"));
            QVERIFY(test::writeFile(file, QByteArray(crawler::kWorkerPageBytes, 'x')));
            crawler::scanPageFile(w.crawler, file, { kTop, 0 },
                [](crawler::Ctx&, const Findings&, const crawler::ScannedPage&) {});
            QVERIFY(crawler::pageScanning(w.crawler));
            break;
        }
        }
        const int armings = w.urlTimer.armings;
        w.tree.onNodeClick(2);
        QCOMPARE(w.walk().curLink, 4);
        QCOMPARE(w.walk().clickedNode, 3);
        QCOMPARE(w.s.str.selectedUrl, kTop + "p1.html");
        QCOMPARE(w.status.text(panel::Folder), panel::UrlPrefix + kTop + "p1.html");
        QCOMPARE(w.list.rowCount(), 1);
        QCOMPARE(w.urlTimer.armings, armings);
        QCOMPARE(w.tree.image(2), NodeIcon::Found);
    }

    // A click while a page is read is not lost: it waits as a job for its
    // node and is taken, as a click of its own, once the page's step is
    // over; Stop drops it with the step.
    void clickDuringAStepWaitsItsTurn_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("taken after the page") << false;
        QTest::newRow("dropped by Stop") << true;
    }
    void clickDuringAStepWaitsItsTurn()
    {
        QFETCH(bool, stopped);
        QTemporaryDir dir;
        test::World w;
        test::browse(w);
        w.tree.onNodeClick(2); // p1.html, not scanned yet: the crawl fetches it
        w.urlTimer.fire();
        QVERIFY(w.walk().linkRead);
        w.tree.onNodeClick(3); // p2/, while p1.html is on its way
        QCOMPARE(w.walk().curLink, 2);
        QCOMPARE(w.walk().clickedNode, 2);
        QCOMPARE(w.s.str.selectedUrl, kTop + "p2/");
        QCOMPARE(w.list.rowCount(), 0);

        if (stopped) {
            crawler::stopCrawl(w.crawler);
            QVERIFY(!w.urlTimer.armed());
            QCOMPARE(w.walk().curLink, 2);
            QCOMPARE(w.s.openNode, 2);
            return;
        }
        const QByteArray page = "<a href=\"x.jpg\">X</a>";
        const QString file = dir.filePath(QStringLiteral("p1.htm"));
        QVERIFY(test::writeFile(file, page));
        FetchReport r;
        r.read = PageRead::Link;
        r.url = kTop + "p1.html";
        r.filePath = file;
        r.expected = r.received = page.size();
        r.step = FetchStep::EndDownload;
        w.fetcher.onComplete(r);
        QCOMPARE(w.tree.image(2), NodeIcon::OpenScanned);
        QCOMPARE(listRows(w.list), QStringList { "X|" + kTop + "x.jpg" });
        QVERIFY(w.urlTimer.armed()); // the click that waited comes next

        w.urlTimer.fire();
        QCOMPARE(w.walk().curLink, 4);
        QCOMPARE(w.walk().clickedNode, 3);
        QCOMPARE(w.s.openNode, 3);
        QCOMPARE(w.tree.image(2), NodeIcon::Scanned);
        QCOMPARE(w.tree.image(3), NodeIcon::OpenScanned);
        QCOMPARE(listRows(w.list), (QStringList { "D|" + kTop + "p2/d.jpg", "-|" + kTop + "p2/e.jpg" }));
        QVERIFY(w.tree.enabled);
        QVERIFY(!w.urlTimer.armed());
    }

    // A finished automatic run: the click selects and moves the cursor again.
    void finishedRunMovesTheCursor()
    {
        test::World w;
        test::browse(w);
        w.s.sw.automatic = true;
        w.s.set(flag::autoMode);
        w.tree.onNodeClick(3);
        QCOMPARE(w.walk().curLink, 4);
    }

    // Nodes map to links through nodeLink, also when the start URL is not a
    // page by its name, so that counting page URLs would miss the root.
    void nodesMapThroughNodeLink_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("host without a slash") << "http://h.test";
        QTest::newRow("script page") << "http://h.test/x.php";
    }
    void nodesMapThroughNodeLink()
    {
        QFETCH(QString, start);
        test::World w;
        Shared& s = w.s;
        s.table.links = { { start, start, 1, 3, 0 }, { "http://h.test/a.html", "A", 0, 0, 0 },
            { "http://h.test/f.jpg", "F", 0, 0, 0 }, { "http://h.test/b/", "B", 0, 0, 0 } };
        s.table.count = 4;
        growLinkTable(s.table);
        w.tree.addNode(0, start, NodeIcon::OpenScanned);
        w.tree.addNode(1, "A", NodeIcon::Found);
        w.tree.addNode(1, "B", NodeIcon::Found);
        s.table.nodeLink = { 0, 1, 3 };

        w.tree.onNodeClick(1);
        QCOMPARE(w.walk().curLink, 0);
        QCOMPARE(listRows(w.list), QStringList { "F|http://h.test/f.jpg" });

        w.tree.onNodeClick(3);
        QCOMPARE(w.walk().curLink, 3);
        QCOMPARE(s.str.selectedUrl, QStringLiteral("http://h.test/b/"));
        QVERIFY(w.urlTimer.armed());

        // A node the map does not know shows no link: nothing changes.
        disarm(w.urlTimer);
        w.tree.addNode(1, "stray", NodeIcon::Found);
        w.tree.onNodeClick(4);
        w.tree.onNodeClick(0);
        QCOMPARE(w.walk().curLink, 3);
        QCOMPARE(w.walk().clickedNode, 3);
        QVERIFY(!w.urlTimer.armed());
    }

    // The stored tick decides; ticking enables the store command outside a walk.
    void nodeCheck()
    {
        test::World w;
        test::browse(w);
        w.s.sw.treeChecks = true;
        w.commands.setEnabled(Command::FileBegin, false);
        w.tree.onNodeCheck(3);
        QCOMPARE(w.s.table.links[4].ticked, 1);
        QCOMPARE(w.s.table.links[2].ticked, 0);
        QVERIFY(w.commands.isEnabled(Command::FileBegin));
        w.tree.onNodeCheck(3);
        QCOMPARE(w.s.table.links[4].ticked, 0);
        QVERIFY(w.commands.isEnabled(Command::FileBegin)); // unticking never disables it

        w.commands.setEnabled(Command::FileBegin, false);
        w.s.set(flag::autoMode);
        w.tree.onNodeCheck(2);
        QCOMPARE(w.s.table.links[2].ticked, 1);
        QVERIFY(!w.commands.isEnabled(Command::FileBegin));
        w.tree.onNodeCheck(9); // no such node
    }

    // A click that rebuilds the list while a manual batch stores keeps the
    // batch's row numbers; an idle click lets them go.
};

QTEST_GUILESS_MAIN(TestTreeInteractions)
#include "tst_treeinteractions.moc"
