// From a downloaded page to the tree and the list, end to end: the real page
// fetcher against the loopback server, the recording fakes for the views.

#include "app/wiring.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "crawler/crawlcontrol.h"
#include "crawler/nextstep.h"
#include "crawler/scanjob.h"
#include "crawler/scanlinks.h"
#include "crawler/walkpoint.h"
#include "fakes.h"
#include "japanese.h"
#include "platform/codepage.h"
#include "platform/qtpagefetcher.h"
#include "testserver.h"
#include "views/filelist.h"

#include <QThreadPool>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;

namespace {

// The same text is expected for a 404 answer and for a host name that does not resolve, so the
// tests tell the two apart by other signs, such as the request count.
const QString kNotFound = QStringLiteral(u"指定サイトが見つかりません");
// Compared as a prefix with the link count appended straight after it, so the wide space at the
// end is part of the expected text.
const QString kScanned = QStringLiteral(u"リンク先を調べました。検出リンク数：　");

// The fixtures' four encodings.
QByteArray sjis(const QString& t)
{
    return cp932::encode(t);
}
QByteArray euc(const QString& t)
{
    // The text goes to Shift_JIS bytes first and is converted from there, so a fixture passed here
    // may hold only characters that code page 932 can encode.
    return test::sjisToEucJp(cp932::encode(t));
}
QByteArray iso(const QString& t)
{
    return test::sjisToIso2022Jp(cp932::encode(t));
}
QByteArray utf8(const QString& t)
{
    return t.toUtf8();
}

const QString kIndex = QStringLiteral(
    u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
    u"<title>テスト　サイト</title></head><body>\r\n"
    u"<a href=\"euc.html\">ＥＵＣの頁</a>\r\n"
    u"<a href=\"jis.html\">ＪＩＳの頁</a>\r\n"
    u"<a href=\"utf8.html\">ＵＴＦの頁</a>\r\n"
    u"<a href=\"missing.html\">無い頁</a>\r\n"
    u"<a href='pics/cat.jpg'><img src=\"pics/thumb.gif\" alt=\"猫の写真\"></a>\r\n"
    u"<a href=\"b.jpg\">写真  Ｂ</a> <a href=\"view.cgi?f=q.jpg\">問</a>\r\n"
    u"<a href=\"mailto:me@example.jp\">手紙</a></body></html>\r\n");

// No charset is declared, so the labels come out right only if the encoding is worked out from the
// bytes.
const QString kEuc = QStringLiteral(u"<html><head><title>ＥＵＣ</title></head><body>"
                                    u"<a href=\"e1.jpg\">犬</a><a href=\"sub/\">下の階</a></body></html>");
// The second image has an unquoted src and no alt text; its row is expected to read "-".
const QString kJis = QStringLiteral(u"<html><head><meta charset=\"ISO-2022-JP\"></head><body>\n"
                                    u"<a href=\"j1.jpg\">狐</a>\n<img src=j2.jpg></body></html>");
// The link starts with a slash, so it must resolve against the host, giving /top/u1.jpg and not
// /site/top/u1.jpg.
const QString kUtf8
    = QStringLiteral(u"<html><head></head><body><a href=\"/top/u1.jpg\">狸の絵</a></body></html>");

// The fakes of a test world with the real fetcher in place of the fake one.
struct Pipeline {
    // Must stay above the world, which is given its address: members are built in this order and
    // destroyed in reverse, so the fetcher outlives its user.
    QtPageFetcher fetcher;
    test::World w { test::RealPorts { nullptr, nullptr, nullptr, nullptr, nullptr, &fetcher, {}, nullptr } };
    TestServer server;

    Pipeline()
    {
        w.s.opt = { 1, 2, 4 };
        server.listen();
        // Neither missing.html nor gone.html gets a route; the tests rely on the server answering
        // those paths with a 404.
        server.route("/site/index.html", TestServer::ok(sjis(kIndex)));
        server.route("/site/euc.html", TestServer::ok(euc(kEuc)));
        server.route("/site/jis.html", TestServer::ok(iso(kJis)));
        server.route("/site/utf8.html", TestServer::noLength(utf8(kUtf8)));
    }

    QString url(const QString& path) const { return server.url(path); }

    // Runs the event loop until the start page is no longer being read, for at most five seconds.
    // True means only that reading ended: a 404 page or a stopped run also gives true, so callers
    // check the outcome themselves.
    bool start(const QString& path)
    {
        crawler::startCrawl(w.crawler, url(path));
        w.drain();
        return QTest::qWaitFor([this] { return !w.walk().startRead; }, 5000);
    }

    // A clicked page node in manual mode: the crawl takes the click as a job
    // for the link, and its next tick fetches it.
    bool fetchLink(int link, int node)
    {
        const QString page = w.s.table.links[static_cast<std::size_t>(link)].url;
        crawler::pageClicked(w.crawler, { link, page, 0, 0, node }, false);
        crawler::fetchClickedPage(w.crawler);
        // The timer is fired by hand, so the test does not wait for a real interval.
        w.urlTimer.fire();
        // Without this check a fetch that never began would meet the wait condition below at once
        // and pass for a finished one.
        if (!w.walk().linkRead)
            return false;
        // The end of the read is not enough, since the page may still be in the scan; the tree and
        // list are settled only when both are over.
        return QTest::qWaitFor(
            [this] { return !w.walk().linkRead && !crawler::pageScanning(w.crawler); }, 5000);
    }

    // Tree nodes as "parent|text|image", list rows as "text|url|icon".
    QStringList nodes() const
    {
        QStringList out;
        for (const auto& n : w.tree.nodes)
            out << QString::number(n.parent) + u'|' + n.text + u'|' + test::keyOf(n.image);
        return out;
    }
    QStringList rows() const
    {
        QStringList out;
        for (const auto& r : w.list.rows)
            out << r.text + u'|' + r.url + u'|' + test::keyOf(r.icon);
        return out;
    }
    // Node numbers start at 1, so 0 can stand for no match. With equal labels the lowest number
    // wins.
    int nodeOf(const QString& text) const
    {
        for (int i = 1; i <= w.tree.nodeCount(); ++i)
            if (w.tree.node(i).text == text)
                return i;
        return 0;
    }
};

} // namespace

// Qt Test runs each private slot as a test, and linkPages once per row of linkPages_data. Each run
// builds its own Pipeline, so no table, tree or server state passes from one to the next.
class TestPipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startPageInShiftJis()
    {
        Pipeline pl;
        QVERIFY(pl.start(QStringLiteral("/site/index.html")));
        const QString site = pl.url(QStringLiteral("/site/"));
        QCOMPARE(pl.nodes(),
            (QStringList { QStringLiteral(u"0|テスト　サイト|OpenG"), QStringLiteral(u"1|ＥＵＣの頁|CloseY"),
                QStringLiteral(u"1|ＪＩＳの頁|CloseY"), QStringLiteral(u"1|ＵＴＦの頁|CloseY"),
                QStringLiteral(u"1|無い頁|CloseY"), QStringLiteral(u"1|問|CloseY") }));
        // The first label comes from the alt text of the image inside the link, and the second has
        // its two spaces reduced to one. The gif is missing because the list shows only the jpg
        // type here.
        QCOMPARE(pl.rows(),
            (QStringList { QStringLiteral(u"猫の写真|") + site + QStringLiteral("pics/cat.jpg|ListY"),
                QStringLiteral(u"写真 Ｂ|") + site + QStringLiteral("b.jpg|ListY") }));
        // Four pages, two jpg links, the gif, and view.cgi?f=q.jpg, a page until its answer says otherwise.
        QCOMPARE(pl.w.status.text(panel::Message), kScanned + u'8');
        QCOMPARE(pl.w.s.table.links[0].title, QStringLiteral(u"テスト　サイト"));
        QVERIFY(pl.w.s.has(flag::resultsReady));
        QVERIFY(pl.w.commands.isEnabled(Command::FileBegin));
        QVERIFY(pl.w.commands.isEnabled(Command::ViewNew));
        // Maps tree node n, at index n - 1, to its link. Entries 5 to 7 are image files without a
        // node, so node 6 jumps to link 8.
        QCOMPARE(pl.w.s.table.nodeLink, (std::vector<int> { 0, 1, 2, 3, 4, 8 }));
    }

    // Rows are written as "text|path" because the server's address is known only at run time; the
    // test puts the full URL and the icon in.
    void linkPages_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("EUC-JP, undeclared")
            << QStringLiteral(u"ＥＵＣの頁") << QStringList { QStringLiteral(u"下の階") }
            << QStringList { QStringLiteral(u"犬|/site/e1.jpg") };
        QTest::newRow("ISO-2022-JP") << QStringLiteral(u"ＪＩＳの頁") << QStringList {}
                                     << QStringList { QStringLiteral(u"狐|/site/j1.jpg"),
                                            QStringLiteral("-|/site/j2.jpg") };
        QTest::newRow("UTF-8, no length") << QStringLiteral(u"ＵＴＦの頁") << QStringList {}
                                          << QStringList { QStringLiteral(u"狸の絵|/top/u1.jpg") };
    }
    void linkPages()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, children);
        QFETCH(QStringList, rows);
        Pipeline pl;
        QVERIFY(pl.start(QStringLiteral("/site/index.html")));
        const int node = pl.nodeOf(label);
        // A 0 here would turn into index -1 in the lookup below.
        QVERIFY(node > 0);
        const int link = pl.w.s.table.nodeLink[static_cast<std::size_t>(node - 1)];
        // New links are appended to the table, so the old count is the index at which this page's
        // first link must land.
        const int before = pl.w.s.table.count;
        // Removes the start page's two jpg rows, so that the comparison below sees only what this
        // page adds.
        clearRows(pl.w.s.rows, pl.w.list);
        QVERIFY(pl.fetchLink(link, node));

        QCOMPARE(pl.w.tree.image(node), NodeIcon::OpenScanned);
        QStringList kids;
        for (const auto& n : pl.w.tree.nodes)
            if (n.parent == node)
                kids << n.text;
        QCOMPARE(kids, children);
        QStringList expected;
        for (const QString& r : rows) {
            const qsizetype bar = r.indexOf(u'|');
            expected << r.left(bar + 1) + pl.url(r.mid(bar + 1)) + QStringLiteral("|ListY");
        }
        QCOMPARE(pl.rows(), expected);
        // The message counts links over the whole crawl, without entry 0. The EUC page adds two to
        // the nine entries, so count is 11 and the message says 10.
        QCOMPARE(pl.w.status.text(panel::Message), kScanned + QString::number(pl.w.s.table.count - 1));
        QCOMPARE(pl.w.s.table.links[static_cast<std::size_t>(link)].firstChild, before);
        QVERIFY(!pl.w.walk().retryPending);
        QVERIFY(!pl.w.watchdog.isEnabled());
    }

    // A 404 page reads "Not Found" and gives no link.
    void missingPages()
    {
        Pipeline pl;
        QVERIFY(pl.start(QStringLiteral("/site/index.html")));
        const int node = pl.nodeOf(QStringLiteral(u"無い頁"));
        QVERIFY(pl.fetchLink(pl.w.s.table.nodeLink[static_cast<std::size_t>(node - 1)], node));
        QCOMPARE(pl.w.status.text(panel::Message), kNotFound);
        QCOMPARE(pl.w.tree.image(node), NodeIcon::Failed);
        // A 404 is an answer, so the page is asked for once and not retried.
        QCOMPARE(pl.server.hits("/site/missing.html"), 1);

        // A second crawl in the same world must replace the first one's tree and clear its results
        // flag. With no title to show, the root node keeps the URL as its text.
        QVERIFY(pl.start(QStringLiteral("/site/gone.html")));
        QCOMPARE(pl.w.status.text(panel::Message), kNotFound);
        QCOMPARE(pl.nodes(), QStringList { "0|" + pl.url(QStringLiteral("/site/gone.html")) + "|CloseP" });
        QVERIFY(pl.w.commands.isEnabled(Command::ViewNew));
        QVERIFY(!pl.w.s.has(flag::resultsReady));
    }

    void unresolvableHost()
    {
        Pipeline pl;
        // The .invalid domain is reserved and never resolves. The crawl is started directly
        // because start() would put the loopback server's address in front.
        crawler::startCrawl(pl.w.crawler, QStringLiteral("http://no-such-host.invalid/index.html"));
        pl.w.drain();
        QVERIFY(QTest::qWaitFor([&] { return !pl.w.walk().startRead; }, 10000));
        QCOMPARE(pl.w.status.text(panel::Message), kNotFound);
        QCOMPARE(pl.w.tree.image(1), NodeIcon::Failed);
        QVERIFY(pl.w.commands.isEnabled(Command::ViewNew));
        QVERIFY(pl.w.commands.isEnabled(Command::FileAdd));
        QVERIFY(!pl.w.urlTimer.isEnabled());
    }

    // A link page on a host that does not resolve delivers nothing: it is
    // retried optRetry times, then given up.
    void unresolvableLinkPage()
    {
        Pipeline pl;
        QVERIFY(pl.start(QStringLiteral("/site/index.html")));
        // fetchLink reads the address from the table, so changing it here redirects the click.
        // Link 1 belongs to node 2.
        pl.w.s.table.links[1].url = QStringLiteral("http://no-such-host.invalid/a.html");
        pl.w.s.opt.retry = 2;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QVERIFY(pl.fetchLink(1, 2));
            QCOMPARE(pl.w.status.text(panel::Message), kNotFound);
            QVERIFY(pl.w.urlTimer.armed());
            QCOMPARE(pl.w.urlTimer.interval(), 10);
            QCOMPARE(crawler::walkPoint(pl.w.crawler).pageRetryCount, attempt);
            QVERIFY(pl.w.walk().retryPending);
            // Drops the retry just armed, so the next attempt comes from fetchLink alone.
            pl.w.urlTimer.setEnabled(false);
        }
        // With retry at 2, the first two failures arm the timer and bring the count to 1 and 2;
        // this third one arms nothing and marks the node as failed.
        QVERIFY(pl.fetchLink(1, 2));
        QVERIFY(!pl.w.urlTimer.isEnabled());
        QCOMPARE(pl.w.tree.image(2), NodeIcon::Failed);
        QCOMPARE(pl.w.status.text(panel::Message), kNotFound);
    }

    // Stop pressed while a long start page is scanned on a worker: the run
    // ends at once, and nothing the scan finds is shown or kept.
    void stopDuringLongScan()
    {
        Pipeline pl;
        QByteArray page = "<html><body>";
        // So many links keep the scan running long enough for the timer below to catch it.
        for (int i = 0; i < 20000; ++i)
            page += "<a href=\"p" + QByteArray::number(i) + ".html\">" + QByteArray::number(i) + "</a>\r\n";
        pl.server.route("/long.html", TestServer::ok(page));
        bool stopped = false;
        QTimer watch;
        // A zero interval fires on each pass of the event loop, so it polls from inside the wait
        // in start(). It has to be started before that call, which does not return until the read
        // ends.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            if (crawler::pageScanning(pl.w.crawler) && !stopped) {
                stopped = true;
                crawler::stopCrawl(pl.w.crawler);
                pl.w.drain();
            }
        });
        watch.start();
        QVERIFY(pl.start(QStringLiteral("/long.html")));
        // Fails the test if the scan was never caught running, as the checks below would then
        // prove nothing about stopping.
        QVERIFY(stopped);
        // The worker may still be busy after the stop. Waiting for it and then delivering its
        // posted events gives late results their chance to show up before the table is checked.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(pl.w.s.table.count, 1);
        QCOMPARE(pl.w.status.text(panel::Message), QStringLiteral(u"停止しました"));
        QCOMPARE(pl.w.tree.nodeCount(), 1);
        QCOMPARE(pl.w.tree.image(1), NodeIcon::Failed);
        QCOMPARE(pl.w.s.table.links[0].firstChild, 0);
        QVERIFY(!crawler::pageScanning(pl.w.crawler));
        QVERIFY(pl.w.commands.isEnabled(Command::ViewNew));
    }

    // Another type lists the page's files of that type at once, from the
    // links its scan kept; the page is not read again.
    void typeChangeRebuildsTheList()
    {
        Pipeline pl;
        QVERIFY(pl.start(QStringLiteral("/site/index.html")));
        const int requests = static_cast<int>(pl.server.requests().size());
        const QString site = pl.url(QStringLiteral("/site/"));
        // Ticked by hand to show that a change of type clears the ticks.
        pl.w.s.table.links[2].ticked = 1;
        views::typeBoxClicked(pl.w.views, QStringLiteral("gif"));
        // The alt text went to the link around the image, so the gif's own row has only "-".
        QCOMPARE(pl.rows(), QStringList { "-|" + site + "pics/thumb.gif|ListY" });
        QVERIFY(pl.w.commands.isEnabled(Command::FileBegin));
        QCOMPARE(pl.w.s.table.links[2].ticked, 0);
        views::typeBoxClicked(pl.w.views, QStringLiteral("zip"));
        QCOMPARE(pl.w.list.rowCount(), 0);
        QVERIFY(!pl.w.commands.isEnabled(Command::FileBegin));
        views::typeBoxClicked(pl.w.views, QStringLiteral("jpg"));
        QCOMPARE(pl.w.list.rowCount(), 2);
        QCOMPARE(pl.w.list.rowUrl(2), pl.url(QStringLiteral("/site/b.jpg")));
        QVERIFY(pl.w.commands.isEnabled(Command::FileBegin));
        // An unchanged request count proves that all three lists came from the stored links.
        QCOMPARE(static_cast<int>(pl.server.requests().size()), requests);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for network and timers
// without needing a display.
QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
