// The tree and the list grown from a scanned page, and the list rebuilt by type.

#include "base/vocab.h"
#include "crawler/listfindings.h"
#include "crawler/nextstep.h"
#include "fakes.h"
#include "views/filelist.h"

#include <QtTest>

using namespace qb;

namespace {

// Link 1 is a page shown by nodes 2 and 3; its children are links 3..9.
// Link 2 is another page with one jpg child, link 10.
void scanned(test::World& w, const QString& type)
{
    const QStringList urls { "http://h/", "http://h/a/", "http://h/z/", "http://h/a/b.html",
        "http://h/a/c.jpg", "http://h/a/v.cgi?f=d.jpg", "http://h/a/e.gif", "http://h/a/b.html",
        "http://h/a/f.php", "http://h/a/g.JPG", "http://h/z/y.jpg" };
    const QStringList titles { "", "A", "Z", "", "", "D", "E", "B", "F", "G", "Y" };
    w.s.table.links.assign(static_cast<std::size_t>(urls.size()), LinkRecord {});
    for (qsizetype i = 0; i < urls.size(); ++i)
        w.s.table.links[static_cast<std::size_t>(i)] = { urls[i], titles[i], 0, 0, 0 };
    w.s.table.links[1].firstChild = 3;
    w.s.table.links[1].lastChild = 9;
    w.s.table.links[2].firstChild = 10;
    w.s.table.links[2].lastChild = 10;
    w.s.table.count = static_cast<int>(urls.size());
    growLinkTable(w.s.table);
    w.s.table.nodeLink = { 0, 1, 1 };
    w.tree.addNode(0, QStringLiteral("root"), NodeIcon::OpenScanned);
    w.tree.addNode(1, QStringLiteral("A"), NodeIcon::Found);
    w.tree.addNode(1, QStringLiteral("A again"), NodeIcon::Found);
    crawler::pageClicked(w.crawler, { 1, w.s.table.links[1].url, 0, 0, 2 }, false);
    w.s.fileType = type;
    w.commands.setEnabled(Command::FileBegin, false);
}

QStringList rows(const test::World& w)
{
    QStringList out;
    for (const auto& r : w.list.rows)
        out << r.text + u'|' + r.url + u'|' + test::keyOf(r.icon);
    return out;
}

// Nodes added after the first three, as "parent|text|image".
QStringList newNodes(const test::World& w)
{
    QStringList out;
    // nodeCount() is also the number of the last node, hence the inclusive bound.
    for (int i = 4; i <= w.tree.nodeCount(); ++i)
        out << QString::number(w.tree.node(i).parent) + u'|' + w.tree.node(i).text + u'|'
                + test::keyOf(w.tree.node(i).image);
    return out;
}

} // namespace

class TestPopulate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void children_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("treeChecks");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("storeEnabled");
        // Each html child goes under both nodes of the page before the next child follows: link 3
        // under 2 and 3, then link 7 under 2 and 3. The repeated URL still gets its own nodes.
        const QStringList pageNodes { "2|http://h/a/b.html|CloseY", "3|http://h/a/b.html|CloseY",
            "2|B|CloseY", "3|B|CloseY" };
        const QStringList jpgRows { "-|http://h/a/c.jpg|ListY", "G|http://h/a/g.JPG|ListY" };
        QTest::newRow("manual") << false << false << "jpg" << pageNodes << jpgRows << true;
        // The list is filled as in the manual case, but with tree check boxes on the store command
        // stays disabled.
        QTest::newRow("manual, tree check boxes") << false << true << "jpg" << pageNodes << jpgRows << false;
        QTest::newRow("automatic") << true << false << "jpg" << QStringList {} << jpgRows << false;
        // "other" takes f.php but neither the html pages nor v.cgi?f=d.jpg.
        QTest::newRow("other") << false << false << "other" << pageNodes
                               << QStringList { "F|http://h/a/f.php|ListY" } << true;
        // The type filters the list only: the tree grows as before, and with no row there is
        // nothing to enable the store command for.
        QTest::newRow("nothing listed") << false << false << "zip" << pageNodes << QStringList {} << false;
    }
    void children()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, treeChecks);
        QFETCH(QString, type);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, rows);
        QFETCH(bool, storeEnabled);
        test::World w;
        scanned(w, type);
        if (automatic) {
            // Automatic mode is held in two places, a flag and a switch, and the test sets both so
            // that they agree.
            w.s.set(flag::autoMode);
            w.s.sw.automatic = true;
        }
        if (treeChecks)
            w.s.sw.treeChecks = true;
        crawler::showPageChildren(w.crawler);
        QCOMPARE(newNodes(w), nodes);
        // The :: is needed because the fetched variable rows hides the function of that name.
        QCOMPARE(::rows(w), rows);
        QCOMPARE(w.commands.isEnabled(Command::FileBegin), storeEnabled);
        QCOMPARE(w.tree.node(2).expanded, !nodes.isEmpty());
        // Every node has its link.
        QCOMPARE(w.s.table.nodeLink.size(), std::size_t(w.tree.nodeCount()));
        // Nodes 4 to 7 stand for links 3, 3, 7 and 7. In automatic mode no node is added, so the
        // size check above is enough.
        if (!nodes.isEmpty())
            QCOMPARE(w.s.table.nodeLink, (std::vector<int> { 0, 1, 1, 3, 3, 7, 7 }));
    }

    void pageWithoutChildrenChangesNothing()
    {
        test::World w;
        scanned(w, QStringLiteral("jpg"));
        crawler::pageClicked(w.crawler, { 3, w.s.table.links[3].url, 0, 0, 0 }, false);
        crawler::showPageChildren(w.crawler);
        QCOMPARE(w.tree.nodeCount(), 3);
        QCOMPARE(w.list.rowCount(), 0);
    }

    // A type change lists the current page's matching children only, and
    // enables the store command whatever the status panels say.
    void typeChange_data()
    {
        QTest::addColumn<bool>("results");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("before any crawl") << false << 1 << "jpg" << QStringList {};
        QTest::newRow("current page")
            << true << 1 << "jpg" << QStringList { "-|http://h/a/c.jpg|ListY", "G|http://h/a/g.JPG|ListY" };
        QTest::newRow("another page") << true << 2 << "jpg" << QStringList { "Y|http://h/z/y.jpg|ListY" };
        QTest::newRow("other") << true << 1 << "other" << QStringList { "F|http://h/a/f.php|ListY" };
        QTest::newRow("no match") << true << 1 << "zip" << QStringList {};
    }
    void typeChange()
    {
        QFETCH(bool, results);
        QFETCH(int, current);
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        test::World w;
        scanned(w, QStringLiteral("gif"));
        w.s.sw.automatic = true;
        w.s.sw.treeChecks = true;
        w.addRow(QStringLiteral("http://h/old.gif"), QStringLiteral("old"), RowIcon::Stored);
        w.commands.setEnabled(Command::FileBegin, true);
        for (LinkRecord& r : w.s.table.links)
            r.ticked = 1;
        if (results)
            w.s.set(flag::resultsReady);
        crawler::pageClicked(w.crawler, { current, QString(), 0, 0, 0 }, false);
        views::typeBoxClicked(w.views, type);
        QCOMPARE(w.s.fileType, type);
        QCOMPARE(::rows(w), rows);
        QCOMPARE(w.commands.isEnabled(Command::FileBegin), !rows.isEmpty());
        for (const LinkRecord& r : w.s.table.links)
            QCOMPARE(r.ticked, 0);
        QCOMPARE(w.tree.nodeCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPopulate)
#include "tst_populate.moc"
