// The crawl without a window, run as the program itself in a child process
// with no display: it stores what the window's automatic mode stores (that
// crawl run here in-process as the reference), says what it did, ends with
// the status a script can test, leaves the settings file and the user's
// folders alone, and ends as Stop does on SIGINT or SIGTERM.

#include "app/crawlreport.h"
#include "base/cookiestxt.h"
#include "base/vocab.h"
#include "compress.h"
#include "crawlrig.h"
#include "files.h"
#include "filesizelimit.h"
#include "tools/linkcodec.h"
#include "tools/linkfile.h"
#include "views/treeinteractions.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <optional>

using namespace qb;
using qb::test::CrawlRig;
using qb::test::pageOf;
using qb::test::TestServer;

namespace {

// The settings file beside the program: naming the storage folder, naming none, or missing.
enum class Settings { WithStore, WithoutStore, None };

struct Run {
    int status = -1;
    QStringList lines; // standard error
    QByteArray out; // standard output
};

// Every file below folder, hidden ones too, relative to it and sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList linesStartingWith(const QStringList& lines, const QString& word)
{
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(word))
            out << l;
    return out;
}

// A site in /s/ two levels deep, a page in another folder, a file linked
// from two pages, and a file of another type.
void buildSite(CrawlRig& r)
{
    r.page("/s/index.html", pageOf({ "a.html", "b.html", "/o/x.html", "top.jpg", "sub/deep.jpg", "n.gif" }));
    r.page("/s/a.html", pageOf({ "a2.html", "fa.jpg", "top.jpg" }));
    r.page("/s/b.html", pageOf({ "fb.jpg" }));
    r.page("/s/a2.html", pageOf({ "fa2.jpg" }));
    r.page("/o/x.html", pageOf({ "fo.jpg" }));
    for (const char* f :
        { "/s/top.jpg", "/s/sub/deep.jpg", "/s/fa.jpg", "/s/fb.jpg", "/s/fa2.jpg", "/o/fo.jpg", "/s/n.gif" })
        r.file(f);
}

} // namespace

Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(qb::test::TestServer::Reply)

class TstHeadless : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void storesAsTheAutomaticMode();
    void exitStatus_data();
    void exitStatus();
    void failureReasons_data();
    void failureReasons();
    void sameNameAndRedirect();
    void oneUserAgent_data();
    void oneUserAgent();
    void throughTheProxy_data();
    void throughTheProxy();
    void cookiesAndSignIn();
    void cookieFileFaults_data();
    void cookieFileFaults();
    void signalEndsAsStop_data();
    void signalEndsAsStop();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void boxOnOneLine_data();
    void boxOnOneLine();

private:
    void writeSettings(Settings kind, const QByteArray& extraLine = {});
    void start(QProcess& p, const QStringList& args, const QString& display = {});
    Run finish(QProcess& p);
    Run run(const QStringList& args);
    void checkLeftAlone();

    QTemporaryDir dir_;
    QString program_; // a copy of the program in a folder of its own
    QString ini_; // the settings file beside it
    QByteArray iniBytes_;
    QString home_;
    QString store_; // the storage folder the settings file names
};

void TstHeadless::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The settings file is found beside the program, as the window finds it.
    const QString folder = dir_.filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(folder));
    program_ = folder + QStringLiteral("/quillbarrow");
    QVERIFY(QFile::copy(QStringLiteral(QB_PROGRAM), program_));
    ini_ = folder + u'/' + QStringLiteral("Quillbarrow.ini");
    home_ = dir_.filePath(QStringLiteral("home"));
    store_ = dir_.filePath(QStringLiteral("store"));
}

void TstHeadless::init()
{
    QVERIFY(QDir(home_).removeRecursively() && QDir().mkpath(home_));
    QVERIFY(QDir(store_).removeRecursively() && QDir().mkpath(store_));
    writeSettings(Settings::WithStore);
}

void TstHeadless::writeSettings(Settings kind, const QByteArray& extraLine)
{
    if (kind == Settings::None) {
        QVERIFY(!QFile::exists(ini_) || QFile::remove(ini_));
        iniBytes_ = test::kUnreadable;
        return;
    }
    iniBytes_ = "optLevel=2\r\noptRetry=1\r\noptMulti=4\r\noptIgnore=True\r\nsavFile="
        + (kind == Settings::WithStore ? store_.toUtf8() + '/' : QByteArray()) + "\r\nsavTree=\r\n"
        + (extraLine.isEmpty() ? QByteArray() : extraLine + "\r\n") + "http://h/history/\r\n";
    QVERIFY(test::writeFile(ini_, iniBytes_));
}

void TstHeadless::start(QProcess& p, const QStringList& args, const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home_);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
    p.setProcessEnvironment(env);
    p.start(program_, args);
}

// Waits for the program's end while the test's own server answers it.
Run TstHeadless::finish(QProcess& p)
{
    Run r;
    if (!p.waitForStarted())
        return r;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning)
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    r.out = p.readAllStandardOutput();
    return r;
}

Run TstHeadless::run(const QStringList& args)
{
    QProcess p;
    start(p, args);
    return finish(p);
}

// The settings file keeps its bytes; nothing lands in the user's folders.
void TstHeadless::checkLeftAlone()
{
    QCOMPARE(test::readFile(ini_), iniBytes_);
    QCOMPARE(filesBelow(home_), QStringList());
}

// The files, their paths and the final text are those of the window's
// automatic mode, which runs first, in-process, on the same site; the
// options and the storage folder come from the settings file.
void TstHeadless::storesAsTheAutomaticMode()
{
    CrawlRig rig;
    buildSite(rig);
    rig.w.s.opt.level = 2;
    QVERIFY(rig.crawl(QStringLiteral("/s/index.html")));
    const QStringList reference = rig.stored();
    QCOMPARE(reference, QStringList({ "fa.jpg", "fb.jpg", "sub/deep.jpg", "top.jpg" }));

    const QString linkFile = dir_.filePath(QStringLiteral("site.nod"));
    const Run r = run({ "--crawl", rig.url(QStringLiteral("/s/index.html")), "--save", linkFile });
    QCOMPARE(r.status, 0);
    QCOMPARE(filesBelow(store_), reference);
    checkLeftAlone();
    QVERIFY(r.out.isEmpty());

    const QString base = rig.url(QStringLiteral("/s/"));
    const QString page = QStringLiteral(u"ページ ") + base;
    QCOMPARE(linesStartingWith(r.lines, QStringLiteral(u"ページ ")),
        QStringList({ page + "index.html", page + "a.html", page + "b.html" }));
    // One line per file, though top.jpg is listed on two pages.
    const QStringList stored = linesStartingWith(r.lines, QStringLiteral(u"格納 "));
    QCOMPARE(stored.size(), reference.size());
    QVERIFY(stored.contains(QStringLiteral(u"格納 ") + base + "sub/deep.jpg -> " + store_ + "/sub/deep.jpg"));
    QCOMPARE(linesStartingWith(r.lines, QStringLiteral(u"失敗 ")), QStringList());
    QCOMPARE(r.lines.value(r.lines.size() - 3), QStringLiteral(u"保存 ") + linkFile);
    // top.jpg's second listing is the one duplicate.
    QCOMPARE(
        r.lines.value(r.lines.size() - 2), QStringLiteral(u"集計 格納 4、既存 0、重複 1、除外 0、失敗 0"));
    QCOMPARE(r.lines.last(), rig.w.status.text(panel::Message));

    // The link file holds the crawl's links, as Save As writes them.
    const tools::DecodedLinkFile saved = tools::decodeLinkFile(test::readFile(linkFile));
    QVERIFY(saved.ok());
    QStringList savedUrls, crawledUrls;
    for (const LinkRecord& l : saved.file.links)
        savedUrls << l.url;
    for (int i = 0; i < rig.w.s.table.count; ++i)
        crawledUrls << rig.w.s.table.links[static_cast<std::size_t>(i)].url;
    savedUrls.sort();
    crawledUrls.sort();
    QCOMPARE(savedUrls, crawledUrls);

    // Opened in the window, it shows every page under the page that found it.
    test::World opened;
    QVERIFY(tools::loadLinkFile(opened.tools, linkFile));
    QStringList tree;
    for (int node = 1; node <= opened.tree.nodeCount(); ++node)
        tree << QString::number(opened.tree.node(node).parent) + u' '
                + opened.s.table.links[static_cast<std::size_t>(views::linkOfNode(opened.s, node))].url.mid(
                    base.size() - 3);
    QCOMPARE(tree,
        QStringList({ "0 /s/index.html", "1 /s/a.html", "1 /s/b.html", "1 /o/x.html", "2 /s/a2.html" }));
}

void TstHeadless::exitStatus_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("args"); // "@plain" is a plain file, "@other" a folder not yet made
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // a line begins so; "@" is the site
    QTest::addColumn<bool>("requests"); // the run reaches the server
    QTest::addColumn<QString>("counts"); // the counts' line, when the run got going and is not quiet

    const QString some = QStringLiteral("/s/index.html");
    const QString gone = QStringLiteral(u"失敗 @/s/gone.jpg: HTTP 404");
    const QString oneFailed = QStringLiteral(u"集計 格納 1、既存 0、重複 0、除外 0、失敗 1");
    QTest::newRow("a file not had") << some << QStringList {} << Settings::WithStore << 1 << gone << true
                                    << oneFailed;
    QTest::newRow("quiet, a file not had")
        << some << QStringList { "--quiet" } << Settings::WithStore << 1 << gone << true << QString();
    // Made, used, and not written into the settings file.
    QTest::newRow("the command line's storage folder")
        << some << QStringList { "--store", "@other" } << Settings::WithStore << 1 << gone << true
        << oneFailed;
    // Left out as asked: no failure.
    QTest::newRow("robots.txt forbids a file")
        << some << QStringList { "--robots", "--delay=0" } << Settings::WithStore << 0
        << QStringLiteral(u"失敗 @/s/gone.jpg: robots.txt により除外") << true
        << QStringLiteral(u"集計 格納 1、既存 0、重複 0、除外 1、失敗 0");
    // Left out by its size, and no failure: told on a line of its own.
    QTest::newRow("a picture below the minimum")
        << QStringLiteral("/s/small.html") << QStringList { "--min-width=50", "--min-height", "50" }
        << Settings::WithStore << 0 << QStringLiteral(u"除外 @/s/tiny.jpg: 小さいため除外") << true
        << QStringLiteral(u"集計 格納 1、既存 0、重複 0、除外 1、失敗 0");
    QTest::newRow("no file of the type") << some << QStringList { "--type", "zip" } << Settings::WithStore
                                         << 0 << QStringLiteral(u"ページ @/s/index.html") << true
                                         << QStringLiteral(u"集計 格納 0、既存 0、重複 0、除外 0、失敗 0");
    // Nothing listens on port 1: the page is tried again, then given up, and the walk goes on.
    QTest::newRow("a link page not had")
        << QStringLiteral("/p/index.html") << QStringList { "--all-sites" } << Settings::WithStore << 0
        << QStringLiteral(u"失敗 http://127.0.0.1:1/p.html: 指定サイトが見つかりません") << true
        << QStringLiteral(u"集計 格納 1、既存 0、重複 0、除外 0、失敗 0");
    QTest::newRow("start page not found")
        << QStringLiteral("/n/index.html") << QStringList {} << Settings::WithStore << 2
        << QStringLiteral(u"失敗 @/n/index.html: 指定サイトが見つかりません") << true << QString();
    QTest::newRow("start page not found, a background on it")
        << QStringLiteral("/b/index.html") << QStringList {} << Settings::WithStore << 2
        << QStringLiteral(u"失敗 @/b/index.html: 指定サイトが見つかりません") << true << QString();
    QTest::newRow("storage folder under a plain file")
        << some << QStringList { "--store", "@plain/store" } << Settings::WithStore << 2
        << QStringLiteral(u"quillbarrow: 格納フォルダに書き込めません") << false << QString();
    // A fresh install: the defaults, and no file made where the window would make one.
    QTest::newRow("no settings file")
        << some << QStringList { "--store", "@other" } << Settings::None << 1 << gone << true << oneFailed;
    QTest::newRow("no storage folder")
        << some << QStringList {} << Settings::WithoutStore << 2
        << QStringLiteral(u"quillbarrow: ") + msg::NeedStoreFolder << false << QString();
    QTest::newRow("link file under a plain file")
        << some << QStringList { "--save", "@plain/site.nod" } << Settings::WithStore << 2
        << QStringLiteral(u"quillbarrow: リンクファイルの保存先") << false << QString();
}

void TstHeadless::exitStatus()
{
    QFETCH(QString, start);
    QFETCH(QStringList, args);
    QFETCH(Settings, settings);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(bool, requests);
    QFETCH(QString, counts);

    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", TestServer::ok(pageOf({ "here.jpg", "gone.jpg" })));
    server.route("/s/here.jpg", TestServer::ok("jpeg", "image/jpeg"));
    server.route("/s/gone.jpg", TestServer::status(404, "no"));
    server.route("/robots.txt", TestServer::ok("User-agent: *\nDisallow: /s/gone\n", "text/plain"));
    server.route("/n/index.html", TestServer::status(404, "Not Found"));
    // here.jpg is no picture, and is never measured.
    server.route("/s/small.html", TestServer::ok(pageOf({ "here.jpg", "tiny.jpg" })));
    server.route("/s/tiny.jpg",
        TestServer::ok(QByteArray("\xFF\xD8\xFF\xC0\0\x11\x08\0\x10\0\x10\x03\xFF\xD9", 14), "image/jpeg"));
    server.route("/b/index.html",
        TestServer::status(404, "<html><body style=\"background:url(/s/here.jpg)\">Not Found</body></html>"));
    server.route("/p/index.html", TestServer::ok(pageOf({ "http://127.0.0.1:1/p.html", "../s/here.jpg" })));
    const QString plain = dir_.filePath(QStringLiteral("plain"));
    QVERIFY(test::writeFile(plain, "a file"));
    args.replaceInStrings(QStringLiteral("@plain"), plain);
    QTemporaryDir otherDir;
    const QString other = otherDir.filePath(QStringLiteral("other"));
    args.replaceInStrings(QStringLiteral("@other"), other);
    writeSettings(settings);

    const Run r = run(QStringList { "--crawl", server.url(start) } + args);
    QCOMPARE(r.status, status);
    says.replace(u'@', server.url(QString()));
    QVERIFY2(!linesStartingWith(r.lines, says).isEmpty(), qPrintable(r.lines.join(u'\n')));
    QCOMPARE(server.requests().isEmpty(), !requests);
    checkLeftAlone();
    if (args.contains(QStringLiteral("--quiet"))) {
        QCOMPARE(linesStartingWith(r.lines, QStringLiteral(u"失敗 ")), r.lines);
    } else if (status < 2) {
        // The window's final text ends every run that got going.
        QVERIFY2(r.lines.last().endsWith(QStringLiteral(u"処理を完了しました")), qPrintable(r.lines.last()));
        QCOMPARE(r.lines.value(r.lines.size() - 2), counts);
    }
    if (status == 1 || counts.contains(QStringLiteral(u"除外 1")))
        QCOMPARE(filesBelow(args.contains(other) ? other : store_), QStringList { "here.jpg" });
}

// One row per cause: the "失敗" line of a file (or of the start page) says
// why it was not had, as its row's tooltip does ("{store}" is the storage folder).
void TstHeadless::failureReasons_data()
{
    QTest::addColumn<QByteArray>("file"); // below /r/, listed on the start page
    QTest::addColumn<TestServer::Reply>("reply");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>(
        "setup"); // 1: store/sub is a plain file; 2: files of 4 KiB at most; 3: robots.txt fails

    const QByteArray body = TestServer::pattern(0, 20000);
    TestServer::Reply cut
        = TestServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body.left(9000));
    cut.closeAfter = true;
    QByteArray broken = test::gzipped(body);
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5A);
    const QByteArray longName(300, 'n');
    const QString unwritable = QStringLiteral(u"格納フォルダに書き込めません（");

    QTest::newRow("cut") << QByteArray("cut.jpg") << cut
                         << QStringLiteral(u"転送が途中で切れました（9,000 / 20,000 バイト）") << 0;
    QTest::newRow("does not decode") << QByteArray("coded.jpg")
                                     << TestServer::ok(broken, "image/jpeg", "Content-Encoding: gzip\r\n")
                                     << QStringLiteral(u"圧縮を解けませんでした") << 0;
    QTest::newRow("server's status, a missing file")
        << QByteArray("gone.jpg") << TestServer::status(404, "no")
        << QStringLiteral(u"HTTP 404 Not Found（ファイルが見つかりません）") << 0;
    QTest::newRow("server's status") << QByteArray("err.jpg") << TestServer::status(500, "oops")
                                     << QStringLiteral("HTTP 500 Internal Server Error") << 0;
    QTest::newRow("a plain file where a folder must be")
        << QByteArray("sub/x.jpg") << TestServer::ok(body, "image/jpeg")
        << unwritable + QStringLiteral(u"フォルダの場所に同じ名前のファイルがあります）: {store}/sub") << 1;
    QTest::newRow("disk full") << QByteArray("big.jpg") << TestServer::ok(body, "image/jpeg")
                               << unwritable + QStringLiteral(u"空き容量が足りません）: {store}/") << 2;
    QTest::newRow("name too long") << longName + ".jpg" << TestServer::ok(body, "image/jpeg")
                                   << unwritable
            + QStringLiteral(u"名前がファイルシステムには長すぎます）: {store}/")
            + QString::fromLatin1(longName) + ".jpg"
                                   << 0;
    QTest::newRow("robots.txt not read")
        << QByteArray("index.html") << TestServer::ok("") << QString(kRobotsUnreadable) << 3;
}

void TstHeadless::failureReasons()
{
    QFETCH(QByteArray, file);
    QFETCH(TestServer::Reply, reply);
    QFETCH(QString, why);
    QFETCH(int, setup);

    TestServer server;
    QVERIFY(server.listen());
    server.route("/r/index.html", TestServer::ok(pageOf({ file })));
    server.route("/r/" + file, reply);
    server.route("/robots.txt", TestServer::status(setup == 3 ? 503 : 404));
    if (setup == 1)
        QVERIFY(test::writeFile(store_ + QStringLiteral("/sub"), "a file"));
    QStringList args { "--crawl", server.url(QStringLiteral("/r/index.html")) };
    if (setup == 3)
        args << "--robots";

    QProcess p;
    {
        // The child keeps the limit it starts with; the test lets go of it at once.
        std::optional<test::FileSizeLimit> limit;
        if (setup == 2)
            limit.emplace(4096);
        start(p, args);
    }
    const Run r = finish(p);
    const QString target = setup == 3 ? QStringLiteral("/r/index.html") : QStringLiteral("/r/") + file;
    const QString line = QStringLiteral(u"失敗 ") + server.url(target) + QStringLiteral(": ")
        + why.replace(QStringLiteral("{store}"), store_);
    QVERIFY2(r.lines.contains(line), qPrintable(line + QStringLiteral("\n--\n") + r.lines.join(u'\n')));
    QCOMPARE(r.status, setup == 3 ? 2 : 1);
}

// Two start folders into one storage folder: a file of the same name and
// another size goes beside the first under a numbered name; a redirected
// file is named where it went, and the next run that meets the redirect finds
// it there; a file of no bytes is not one already stored.
void TstHeadless::sameNameAndRedirect()
{
    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", TestServer::ok(pageOf({ "a.jpg", "r.jpg", "z.jpg" })));
    server.route("/s/a.jpg", TestServer::ok("aaaa", "image/jpeg"));
    server.route("/s/r.jpg", TestServer::redirect(302, server.url("/m/real.jpg").toUtf8()));
    server.route("/s/z.jpg", TestServer::ok("zz", "image/jpeg"));
    server.route("/t/index.html", TestServer::ok(pageOf({ "a.jpg", "r.jpg" })));
    server.route("/t/a.jpg", TestServer::ok("bbbbbb", "image/jpeg"));
    server.route("/t/r.jpg", TestServer::redirect(302, server.url("/m/real.jpg").toUtf8()));
    server.route("/m/real.jpg", TestServer::ok("real", "image/jpeg"));
    QVERIFY(test::writeFile(store_ + QStringLiteral("/z.jpg"), ""));
    const QString real = store_ + u'/' + server.url("/m/real.jpg").mid(7);

    const Run first = run({ "--crawl", server.url("/s/index.html") });
    QCOMPARE(first.status, 0);
    const QString s = QStringLiteral(u"格納 ") + server.url("/s/");
    for (const QString& line :
        { s + "a.jpg -> " + store_ + "/a.jpg", s + "r.jpg -> " + real, s + "z.jpg -> " + store_ + "/z.jpg" })
        QVERIFY2(first.lines.contains(line), qPrintable(first.lines.join(u'\n')));
    QCOMPARE(first.lines.value(first.lines.size() - 2),
        QStringLiteral(u"集計 格納 3、既存 0、重複 0、除外 0、失敗 0"));

    // The same size, other bytes: what is on disk stays.
    server.route("/m/real.jpg", TestServer::ok("REAL", "image/jpeg"));
    const Run second = run({ "--crawl", server.url("/t/index.html") });
    QCOMPARE(second.status, 0);
    const QString t = server.url("/t/");
    for (const QString& line : { QStringLiteral(u"格納 ") + t + "a.jpg -> " + store_
                 + "/a (2).jpg （同名の別のファイルがあるため番号付きの名前で格納）",
             QStringLiteral(u"既存 ") + t + "r.jpg -> " + real })
        QVERIFY2(second.lines.contains(line), qPrintable(second.lines.join(u'\n')));
    QCOMPARE(second.lines.value(second.lines.size() - 2),
        QStringLiteral(u"集計 格納 1、既存 1、重複 0、除外 0、失敗 0"));
    QCOMPARE(test::readFile(store_ + QStringLiteral("/a.jpg")), QByteArray("aaaa"));
    QCOMPARE(test::readFile(store_ + QStringLiteral("/a (2).jpg")), QByteArray("bbbbbb"));
    QCOMPARE(test::readFile(real), QByteArray("real"));
    QCOMPARE(test::readFile(store_ + QStringLiteral("/z.jpg")), QByteArray("zz"));
    QCOMPARE(server.hits("/m/real.jpg"), 2); // asked about, not stored again
}

// The page, robots.txt and the files of one crawl carry one User-Agent: the
// settings file's, the command line's over it, or the default. robots.txt
// still speaks to the program by its product token, whatever the agent.
void TstHeadless::oneUserAgent_data()
{
    QTest::addColumn<QByteArray>("setting"); // a line of the settings file, or none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("agent");

    const QByteArray fallback = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)";
    const QByteArray own = "Mozilla/5.0 (X11; Linux x86_64) Quillbarrow/2.0";
    QTest::newRow("the default") << QByteArray() << QStringList {} << fallback;
    QTest::newRow("an empty setting") << QByteArray("optAgent=") << QStringList {} << fallback;
    QTest::newRow("the settings file's") << "optAgent=" + own << QStringList {} << own;
    QTest::newRow("the command line's over it")
        << QByteArray("optAgent=Other/1") << QStringList { "--user-agent", QString::fromLatin1(own) } << own;
    // A control character would reach the header: refused, the default kept.
    QTest::newRow("a setting with a control character")
        << QByteArray("optAgent=Q/1\x01X-Evil: 1") << QStringList {} << fallback;
}

void TstHeadless::oneUserAgent()
{
    QFETCH(QByteArray, setting);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, agent);

    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", TestServer::ok(pageOf({ "here.jpg", "gone.jpg" })));
    server.route("/s/here.jpg", TestServer::ok("jpeg", "image/jpeg"));
    server.route("/s/gone.jpg", TestServer::ok("jpeg", "image/jpeg"));
    server.route("/robots.txt",
        TestServer::ok(
            "User-agent: *\nDisallow:\n\nUser-agent: Quillbarrow\nDisallow: /s/gone\n", "text/plain"));
    writeSettings(Settings::WithStore, setting);

    const Run r = run(QStringList { "--crawl", server.url("/s/index.html"), "--robots", "--delay=0" } + args);
    QCOMPARE(r.status, 0);
    QCOMPARE(filesBelow(store_), QStringList { "here.jpg" });
    QCOMPARE(server.hits("/s/gone.jpg"), 0);
    QStringList seen;
    for (const QByteArray& head : server.requests()) {
        QList<QByteArray> agents;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("user-agent:"))
                agents << line.mid(11).trimmed();
        QCOMPARE(agents, QList<QByteArray> { agent });
        seen << QString::fromLatin1(head.left(head.indexOf('\r')));
    }
    QCOMPARE(seen,
        QStringList(
            { "GET /robots.txt HTTP/1.1", "GET /s/index.html HTTP/1.1", "GET /s/here.jpg HTTP/1.1" }));
    checkLeftAlone();
}

void TstHeadless::throughTheProxy_data()
{
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("--proxy") << false;
    QTest::newRow("optProxy= of the settings file") << true;
}

// The proxy of the command line or of the settings file takes the crawl's
// requests, a host it alone can reach included.
void TstHeadless::throughTheProxy()
{
    QFETCH(bool, inSettings);
    TestServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("http://site.test/s/index.html", TestServer::ok("<html><body>no links</body></html>"));
    const QByteArray address = "127.0.0.1:" + QByteArray::number(proxy.port());
    writeSettings(Settings::WithStore, inSettings ? "optProxy=" + address : QByteArray());
    QStringList args { "--crawl", "http://site.test/s/index.html" };
    if (!inSettings)
        args << "--proxy" << QString::fromLatin1(address);
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    QCOMPARE(proxy.hits("http://site.test/s/index.html"), 1);
    checkLeftAlone();
}

// A site behind a sign-in and a cookie: the URL's user:pass@ answers the
// 401 (and leaves the URL), the cookie file's cookie goes to its host, and
// --save-cookies writes it back with the one the site set.
void TstHeadless::cookiesAndSignIn()
{
    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", [](const QByteArray& head) {
        if (!head.contains("\r\nAuthorization: Basic " + QByteArray("u:p").toBase64() + "\r\n"))
            return TestServer::status(401, "no", "WWW-Authenticate: Basic realm=\"site\"");
        if (!head.contains("k=v"))
            return TestServer::status(403, "no cookie");
        return TestServer::ok(pageOf({ "a.jpg" }), "text/html", "Set-Cookie: fresh=1; Path=/");
    });
    server.route("/s/a.jpg", TestServer::ok("jpeg", "image/jpeg"));
    writeSettings(Settings::WithStore, {});
    const QString in = dir_.filePath(QStringLiteral("in.txt"));
    const QString out = dir_.filePath(QStringLiteral("out.txt"));
    QVERIFY(test::writeFile(
        in, "127.0.0.1\tFALSE\t/\tFALSE\t0\tk\tv\nelsewhere.test\tFALSE\t/\tFALSE\t0\tno\t1\n"));

    const QString url = server.url("/s/index.html").replace(QStringLiteral("://"), QStringLiteral("://u:p@"));
    const Run r = run({ "--crawl", url, "--cookies", in, "--save-cookies", out });
    QCOMPARE(r.status, 0);
    QCOMPARE(filesBelow(store_), QStringList { "a.jpg" });
    QCOMPARE(server.hits("/s/index.html"), 2); // the 401, then the answer
    QVERIFY(!r.lines.join(u'\n').contains(QStringLiteral("u:p@")));
    QCOMPARE(
        linesStartingWith(r.lines, QStringLiteral(u"保存 ")), QStringList { QStringLiteral(u"保存 ") + out });
    const cookiestxt::Contents saved = cookiestxt::read(test::readFile(out));
    QStringList names;
    for (const QNetworkCookie& c : saved.cookies)
        names << QString::fromLatin1(c.name());
    names.sort();
    QCOMPARE(names, (QStringList { "fresh", "k", "no" }));
    checkLeftAlone();
}

void TstHeadless::cookieFileFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << "missing" << 2 << QStringLiteral(u"Cookie ファイルを読めません");
    QTest::newRow("a folder") << "folder" << 2 << QStringLiteral(u"Cookie ファイルを読めません");
    QTest::newRow("bad lines: told, the run goes on") << "bad" << 0 << QStringLiteral(u"2 行目");
    QTest::newRow("nowhere to save") << "save" << 2 << QStringLiteral(u"Cookie ファイルに書き込めません");
}

// A cookie file that cannot be read stops the crawl before its first
// request; bad lines are told and left out; so is a save that cannot be.
void TstHeadless::cookieFileFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, said);
    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", TestServer::ok(pageOf({ "a.jpg" })));
    server.route("/s/a.jpg", TestServer::ok("jpeg", "image/jpeg"));
    writeSettings(Settings::WithStore, {});
    const QString file = dir_.filePath(fault + QStringLiteral(".txt"));
    QStringList args { "--crawl", server.url("/s/index.html"), "--cookies", file };
    if (fault == u"folder")
        QVERIFY(QDir(dir_.path()).mkdir(fault + QStringLiteral(".txt")));
    if (fault == u"bad" || fault == u"save")
        QVERIFY(test::writeFile(file, "127.0.0.1\tFALSE\t/\tFALSE\t0\tk\tv\nbroken\n"));
    if (fault == u"save") {
        QVERIFY(test::writeFile(dir_.filePath(QStringLiteral("plain")), "x"));
        args << "--save-cookies" << dir_.filePath(QStringLiteral("plain/out.txt"));
    }
    const Run r = run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.lines.join(u'\n').contains(said), qPrintable(r.lines.join(u'\n')));
    QCOMPARE(server.requests().isEmpty(), status == 2);
}

void TstHeadless::signalEndsAsStop_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

// A signal while one file is stored and another half-way: the stored one
// stays, nothing of the other, and the status is 128 + the signal's number.
void TstHeadless::signalEndsAsStop()
{
    QFETCH(int, signo);
    TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", TestServer::ok(pageOf({ "big.jpg", "small.jpg" })));
    server.route("/s/small.jpg", TestServer::ok(TestServer::pattern(0, 3000), "image/jpeg"));
    // Part of the body, then nothing more while the connection stays open.
    TestServer::Reply stalled;
    stalled.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 200000\r\n\r\n"
        + TestServer::pattern(0, 8192);
    stalled.closeAfter = false;
    server.route("/s/big.jpg", stalled);

    QProcess program;
    start(program, { "--crawl", server.url(QStringLiteral("/s/index.html")) });
    QVERIFY(program.waitForStarted());
    const auto partAndWhole = [this] {
        const QStringList files = filesBelow(store_);
        return files.contains(QStringLiteral("small.jpg"))
            && std::any_of(
                files.cbegin(), files.cend(), [](const QString& f) { return f.endsWith(".part"); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(partAndWhole(), 60000);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signo), 0);
    const Run r = finish(program);
    QCOMPARE(r.status, 128 + signo);
    QCOMPARE(filesBelow(store_), QStringList { "small.jpg" });
    QCOMPARE(r.lines.value(r.lines.size() - 1), QStringLiteral(u"停止しました"));
    checkLeftAlone();
}

// The window asked for where no display can be had (none named, or one that
// does not answer): one line that says so and names the way without one,
// exit status 2, no abort, and nothing written.
void TstHeadless::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("display"); // empty: none set
    QTest::newRow("no argument") << QStringList {} << QString();
    QTest::newRow("a URL") << QStringList { QStringLiteral("http://127.0.0.1:1/index.html") } << QString();
    QTest::newRow("a link file") << QStringList { QStringLiteral("@site.nod") } << QString();
    // No X server listens on so high a display number.
    QTest::newRow("a display that does not answer") << QStringList {} << QStringLiteral(":64999");
}

void TstHeadless::windowWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QString, display);
    args.replaceInStrings(QStringLiteral("@"), dir_.path() + u'/');
    QProcess p;
    start(p, args, display);
    const Run r = finish(p);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.lines.size(), 1);
    QVERIFY2(r.lines[0].startsWith(QStringLiteral(u"quillbarrow: ディスプレイが見つかりません")),
        qPrintable(r.lines[0]));
    QVERIFY(r.lines[0].contains(QStringLiteral("--crawl")));
    QCOMPARE(r.out, QByteArray());
    checkLeftAlone();
}

QTEST_GUILESS_MAIN(TstHeadless)
// A box's lines told on one line read as the box does: no space after
// Japanese punctuation, one between other lines.
void TstHeadless::boxOnOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("after a comma") << QStringLiteral(
        u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。")
                                   << QStringLiteral(
                                          u"ファイルの取得を完了しましたが、未取得ファイルがあります。");
    QTest::newRow("after a full stop") << QStringLiteral(u"書けません。\n空きがありません。")
                                       << QStringLiteral(u"書けません。空きがありません。");
    QTest::newRow("between other lines")
        << QStringLiteral(u"HTTP 500\r\n\r\n  /tmp/a  ") << QStringLiteral(u"HTTP 500 /tmp/a");
}
void TstHeadless::boxOnOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(headless::oneLine(text), line);
}

#include "tst_headless.moc"
