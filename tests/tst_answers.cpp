// Links whose URL does not say what they are: the server's answer sorts them,
// against the loopback server, through whole crawls.
#include "base/linkkind.h"
#include "collector/progress.h"
#include "crawlrig.h"

#include <QtTest>

#include <functional>

using namespace qb;
using qb::test::CrawlRig;
using qb::test::pageOf;
using qb::test::TestServer;

namespace {

enum class Sorted { Page, File, Dropped };

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (const int v : list)
        b += char(v);
    return b;
}

// A JPEG of w x h, padded to `size` bytes.
QByteArray jpeg(int w, int h, int size)
{
    QByteArray b
        = bytes({ 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 0x03 });
    b += QByteArray(std::max<qsizetype>(0, size - b.size() - 2), 'j');
    return b + bytes({ 0xFF, 0xD9 });
}

// The bytes of every stored file, by its path below the storage folder.
QMap<QString, QByteArray> storedBytes(const CrawlRig& r)
{
    QMap<QString, QByteArray> out;
    for (const QString& f : r.stored()) {
        QFile file(r.dir.path() + u'/' + f);
        if (file.open(QIODevice::ReadOnly))
            out.insert(f, file.readAll());
    }
    return out;
}

} // namespace

class TestAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One link of each form from the start page; its answer's Content-Type
    // makes it a page (its own picture is stored), a file (stored) or
    // nothing. Each is asked for once.
    void pageForms_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("sorted");
        const auto page = static_cast<int>(Sorted::Page);
        const auto file = static_cast<int>(Sorted::File);
        const auto dropped = static_cast<int>(Sorted::Dropped);
        QTest::newRow("list.php") << QByteArray("/s/list.php") << QByteArray("text/html") << page;
        QTest::newRow("view.cgi") << QByteArray("/s/view.cgi") << QByteArray("text/html; charset=Shift_JIS")
                                  << page;
        QTest::newRow("page.asp, a picture") << QByteArray("/s/page.asp") << QByteArray("image/jpeg") << file;
        QTest::newRow("item.aspx, xhtml")
            << QByteArray("/s/item.aspx") << QByteArray("application/xhtml+xml") << page;
        QTest::newRow("main.jsp") << QByteArray("/s/main.jsp") << QByteArray("text/html") << page;
        QTest::newRow("run.pl, a text") << QByteArray("/s/run.pl") << QByteArray("text/plain") << dropped;
        QTest::newRow("show.php?id=2") << QByteArray("/s/show.php?id=2") << QByteArray("text/html") << page;
        QTest::newRow("p.html?x=1") << QByteArray("/s/p.html?x=1") << QByteArray("text/html") << page;
        QTest::newRow("bbs.cgi?page=2, a zip")
            << QByteArray("/s/bbs.cgi?page=2") << QByteArray("application/zip") << dropped;
        QTest::newRow("noext") << QByteArray("/s/noext") << QByteArray("text/html") << page;
        QTest::newRow("noext, a picture") << QByteArray("/s/photo") << QByteArray("image/jpeg") << file;
        QTest::newRow("dir/") << QByteArray("/s/dir/") << QByteArray("text/html") << page;
        QTest::newRow("post.htm") << QByteArray("/s/post.htm") << QByteArray("text/html") << page;
        QTest::newRow("a.shtml") << QByteArray("/s/a.shtml") << QByteArray("text/html") << page;
        QTest::newRow("index.php/2024/05/")
            << QByteArray("/s/index.php/2024/05/") << QByteArray("text/html") << page;
        QTest::newRow("a folder page that is not found")
            << QByteArray("/s/gone.php") << QByteArray() << dropped;
    }
    void pageForms()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, contentType);
        QFETCH(int, sorted);
        CrawlRig r;
        r.w.s.opt.level = 3;
        r.page("/s/index.html", pageOf({ path.mid(3) }));
        // Below a page: its own picture, by a path relative to it.
        const QByteArray inner = "<html><body><a href=\"in.jpg\">in</a></body></html>";
        const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
        const QByteArray picture = jpeg(20, 20, 100);
        if (sorted == static_cast<int>(Sorted::Page))
            r.server.route(path, TestServer::ok(inner, contentType));
        else if (!contentType.isEmpty())
            r.server.route(path, TestServer::ok(picture, contentType));
        r.server.route(folder + "in.jpg", TestServer::ok(picture, "image/jpeg"));
        QVERIFY(r.crawl(QStringLiteral("/s/index.html")));

        QCOMPARE(r.server.hits(path), 1 + (sorted == static_cast<int>(Sorted::File))); // and once stored
        const QMap<QString, QByteArray> stored = storedBytes(r);
        switch (static_cast<Sorted>(sorted)) {
        case Sorted::Page:
            QCOMPARE(stored.keys(), QStringList { QString::fromLatin1(folder.mid(3) + "in.jpg") });
            break;
        case Sorted::File:
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first(), picture);
            break;
        case Sorted::Dropped:
            QVERIFY2(stored.isEmpty(), qPrintable(stored.keys().join(u',')));
            QCOMPARE(r.w.list.rowCount(), 0);
            break;
        }
        QCOMPARE(collector::tally(r.w.collector).failed, 0);
    }

    // An embedded link whose URL has a query or no extension is a jpg when its
    // answer says so; one answered otherwise is left out, apart from failures.
    void queryImages()
    {
        CrawlRig r;
        r.w.s.opt.level = 1;
        r.page("/s/index.html",
            "<html><body><img src=\"/img.php?id=5\"><img src=\"thumb/123\">"
            "<img data-src=\"/img.php?id=6\"></body></html>");
        const QByteArray a = jpeg(30, 30, 200), b = jpeg(40, 40, 300);
        r.server.route("/img.php?id=5", TestServer::ok(a, "image/jpeg"));
        r.server.route("/s/thumb/123", TestServer::ok(b, "image/jpeg"));
        r.server.route("/img.php?id=6", TestServer::ok("<html>no</html>", "text/html"));
        r.w.s.clear(flag::ignoreOtherSites);
        QVERIFY(r.crawl(QStringLiteral("/s/index.html")));

        const QList<QByteArray> stored = storedBytes(r).values();
        QCOMPARE(stored.size(), 2);
        QVERIFY(stored.contains(a) && stored.contains(b));
        const collector::Tally t = collector::tally(r.w.collector);
        QCOMPARE(t.failed, 0);
        QCOMPARE(t.excluded, 1);
        QCOMPARE(textOf(collector::failReasonOf(r.w.collector, r.url(QStringLiteral("/img.php?id=6")))),
            QStringLiteral(u"種類が違うため除外"));
    }

    // url() in a linked style sheet, resolved against the sheet; the sheet is
    // read once however many pages link it.
    void stylesheetUrls()
    {
        CrawlRig r;
        r.w.s.opt.level = 2;
        const QByteArray head = "<html><head><link rel=\"Stylesheet preload\" href=\"css/site.css\">"
                                "<link rel=\"icon\" href=\"css/no.css\"></head><body>";
        r.page("/s/index.html", head + "<a href=\"two.html\">2</a></body></html>");
        r.page("/s/two.html", head + "</body></html>");
        r.server.route("/s/css/site.css",
            TestServer::ok(
                "body { background: url(../img/bg.jpg) }\n/* url(c.jpg) */ .a { b: url(\"deco.jpg\") }",
                "text/css"));
        r.file("/s/img/bg.jpg", "bg");
        r.file("/s/css/deco.jpg", "deco");
        QVERIFY(r.crawl(QStringLiteral("/s/index.html")));

        QCOMPARE(r.stored(), (QStringList { "css/deco.jpg", "img/bg.jpg" }));
        QCOMPARE(r.server.hits("/s/css/site.css"), 1);
        QCOMPARE(r.server.hits("/s/css/no.css"), 0);
        QCOMPARE(r.server.hits("/s/img/bg.jpg"), 1);
    }

    // A sheet robots.txt forbids is not read, and gives nothing.
    void stylesheetRobots()
    {
        CrawlRig r;
        r.w.s.opt.level = 1;
        r.w.s.opt.robots = true;
        r.server.route("/robots.txt", TestServer::ok("User-agent: *\nDisallow: /s/css/\n", "text/plain"));
        r.page("/s/index.html",
            "<html><head><link rel=stylesheet href=css/site.css><link rel=stylesheet "
            "href=ok.css></head></html>");
        r.server.route("/s/css/site.css", TestServer::ok("a { b: url(../no.jpg) }", "text/css"));
        r.server.route("/s/ok.css", TestServer::ok("a { b: url(yes.jpg) }", "text/css"));
        r.file("/s/no.jpg");
        r.file("/s/yes.jpg");
        QVERIFY(r.crawl(QStringLiteral("/s/index.html")));

        QCOMPARE(r.server.hits("/s/css/site.css"), 0);
        QCOMPARE(r.stored(), QStringList { "yes.jpg" });
    }

    // Below the minimum (in KB or in pixels) a picture is not stored and is no
    // failure; a file that is no picture is never measured.
    void minimumSize()
    {
        CrawlRig r;
        r.w.s.opt.level = 1;
        r.w.s.opt.minKb = 2;
        r.w.s.opt.minWidth = 100;
        r.w.s.opt.minHeight = 100;
        r.page("/s/index.html", pageOf({ "tiny.jpg", "large.jpg", "narrow.jpg", "note.jpg" }));
        const QByteArray large = jpeg(800, 600, 4096);
        r.server.route("/s/tiny.jpg", TestServer::ok(jpeg(16, 16, 300), "image/jpeg"));
        r.server.route("/s/large.jpg", TestServer::ok(large, "image/jpeg"));
        r.server.route("/s/narrow.jpg", TestServer::ok(jpeg(90, 600, 4096), "image/jpeg"));
        r.server.route("/s/note.jpg", TestServer::ok("tiny, but no picture", "image/jpeg"));
        QVERIFY(r.crawl(QStringLiteral("/s/index.html")));

        QCOMPARE(r.stored(), (QStringList { "large.jpg", "note.jpg" }));
        const collector::Tally t = collector::tally(r.w.collector);
        QCOMPARE(t.stored, 2);
        QCOMPARE(t.failed, 0);
        QCOMPARE(t.excluded, 2);
        for (const char* name : { "/s/tiny.jpg", "/s/narrow.jpg" })
            QCOMPARE(textOf(collector::failReasonOf(r.w.collector, r.url(QString::fromLatin1(name)))),
                QStringLiteral(u"小さいため除外"));
        QVERIFY(r.w.prompt.boxes.empty()); // no "注意！" box
    }

    // Crawler traps: an endless calendar, session ids in every link, a loop
    // and a deep tree. Level 5 ends in few requests, none of a page twice.
    void trapSite()
    {
        CrawlRig r;
        r.w.s.opt.level = 5;
        r.page("/t/index.html",
            pageOf({ "cal.php?month=1", "cal.php?month=1&sid=A1", "cal.php;jsessionid=Z9?month=1",
                "loop.html", "index.html#top", "index.html?PHPSESSID=77", "d/", "pic.jpg" }));
        // Every month's page links the next month plainly and under four
        // session ids of its own: without folding, each would be a new page.
        std::function<void(int, const QByteArray&)> month = [&](int m, const QByteArray& sid) {
            const QByteArray n = QByteArray::number(m + 1);
            QList<QByteArray> links { "cal.php?month=" + n, "cal.php?month=" + QByteArray::number(m - 1),
                "cal.php;jsessionid=J" + sid + "?month=" + n, "cal.php?month=" + n + "#day1",
                "index.html?sessionid=" + n };
            for (const char* more : { "a", "b", "c", "d" })
                links << "cal.php?month=" + n + "&sid=S" + sid + more;
            r.page("/t/cal.php?month=" + QByteArray::number(m) + (sid.isEmpty() ? "" : "&sid=S" + sid),
                pageOf(links));
            if (m < 5)
                for (const char* more : { "", "a", "b", "c", "d" })
                    if (*more || sid.isEmpty())
                        month(m + 1, sid + more);
        };
        month(1, {});
        for (int m = 6; m <= 400; ++m)
            r.page("/t/cal.php?month=" + QByteArray::number(m),
                pageOf({ "cal.php?month=" + QByteArray::number(m + 1) }));
        r.page("/t/cal.php?month=0", pageOf({ "cal.php?month=-1" }));
        r.page("/t/loop.html", pageOf({ "index.html", "loop.html", "loop.html?jsessionid=1" }));
        QByteArray dir = "/t/d/";
        for (int depth = 0; depth < 8; ++depth) {
            r.page(dir, pageOf({ "x/", "y/?sid=" + QByteArray::number(depth) }));
            r.page(dir + "y/", pageOf({ "../x/" }));
            dir += "x/";
        }
        r.file("/t/pic.jpg");
        QVERIFY(r.crawl(QStringLiteral("/t/index.html"), 60000));

        const QStringList asked = r.requested();
        QVERIFY2(asked.size() <= 100, qPrintable(QString::number(asked.size())));
        QSet<QString> keys;
        for (const QString& a : asked)
            QVERIFY2(!std::exchange(keys, keys + QSet<QString> { visitKey(a) }).contains(visitKey(a)),
                qPrintable(a));
        QVERIFY(asked.contains(QStringLiteral("/t/cal.php?month=4")));
        QVERIFY(!asked.contains(QStringLiteral("/t/cal.php?month=5"))); // depth 5: beyond the pages
        QCOMPARE(r.stored(), QStringList { "pic.jpg" });
    }
};

QTEST_MAIN(TestAnswers)
#include "tst_answers.moc"
