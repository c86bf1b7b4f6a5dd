// The command line: what each argument makes of the start, the crawl's
// options, the refusals; and the program itself answering --help, --version
// and a bad option with no display at all.

#include "app/cmdline.h"
#include "app/cmdreply.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using cli::Action;

Q_DECLARE_METATYPE(cli::Action)

namespace {

// Puts a program name in front, since cli::parse() expects the whole argument list and the tables
// hold only what follows the name.
cli::CommandLine parse(const QStringList& args)
{
    return cli::parse(QStringList { QStringLiteral("quillbarrow") } + args);
}

// A relative link file is expected back resolved against the working directory, whether or not it
// exists.
QString absolute(const QString& path)
{
    return QDir::current().absoluteFilePath(path);
}

} // namespace

class TstCmdline : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parses_data();
    void parses();
    void crawlOptions();
    void networkOptions_data();
    void networkOptions();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void helpFitsATerminal();

private:
    // Lives as long as the test object, so the file made in initTestCase() is there for all later
    // slots; the folder goes when the object is destroyed.
    QTemporaryDir dir_;
    QString plainFile_;
};

// Runs once before the other slots and their tables. parses_data() relies on that order, because
// it puts plainFile_ and the folder's path into rows.
void TstCmdline::initTestCase()
{
    QVERIFY(dir_.isValid());
    plainFile_ = dir_.filePath(QStringLiteral("links.dat"));
    // An empty file is enough, as only its existence matters. Its name lacks the .nod ending, so
    // nothing else could make it pass as a link file.
    QFile f(plainFile_);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TstCmdline::parses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    // The URL or link file the window opens, or what the error must name.
    QTest::addColumn<QString>("expected");

    const QString u = QStringLiteral("http://h/a/index.html");
    QTest::newRow("nothing") << QStringList {} << Action::Window << QString();
    QTest::newRow("http URL") << QStringList { u } << Action::Window << u;
    QTest::newRow("https in capitals") << QStringList { "HTTPS://H/" } << Action::Window << "HTTPS://H/";
    QTest::newRow("link file") << QStringList { "site.nod" } << Action::Window << absolute("site.nod");
    QTest::newRow("link file in capitals, missing")
        << QStringList { "dir/SITE.NOD" } << Action::Window << absolute("dir/SITE.NOD");
    QTest::newRow("an existing file of another name")
        << QStringList { plainFile_ } << Action::Window << plainFile_;
    QTest::newRow("-- before a name like an option")
        << QStringList { "--", "-x.nod" } << Action::Window << absolute("-x.nod");
    QTest::newRow("the toolkit's options are left to it")
        << QStringList { "-platform", "offscreen", "-session", "id1", "-reverse", u } << Action::Window << u;

    QTest::newRow("--help") << QStringList { "--help" } << Action::Help << QString();
    QTest::newRow("-h beside a URL") << QStringList { u, "-h" } << Action::Help << QString();
    QTest::newRow("--version") << QStringList { "--version" } << Action::Version << QString();
    QTest::newRow("-v") << QStringList { "-v" } << Action::Version << QString();
    QTest::newRow("crawl") << QStringList { "--crawl", u } << Action::Crawl << QString();

    QTest::newRow("unknown option") << QStringList { "--levels=2" } << Action::Error << "--levels";
    QTest::newRow("unknown single dash") << QStringList { "-x", u } << Action::Error << "-x";
    QTest::newRow("bad option beside --help")
        << QStringList { "--help", "--bogus" } << Action::Error << "--bogus";
    QTest::newRow("crawl without its URL") << QStringList { "--crawl" } << Action::Error << "--crawl";
    QTest::newRow("level without its value")
        << QStringList { "--crawl", u, "--level" } << Action::Error << "--level";
    QTest::newRow("a switch given a value")
        << QStringList { "--crawl", u, "--quiet=yes" } << Action::Error << "--quiet";
    QTest::newRow("crawl of no web URL")
        << QStringList { "--crawl", "ftp://h/" } << Action::Error << "ftp://h/";
    QTest::newRow("crawl and an argument")
        << QStringList { "--crawl", u, "x.nod" } << Action::Error << "x.nod";
    QTest::newRow("a crawl option alone") << QStringList { "-level", "2", u } << Action::Error << "-level";
    QTest::newRow("two arguments") << QStringList { u, "http://b/" } << Action::Error << "http://b/";
    QTest::newRow("neither URL nor file") << QStringList { "example.com" } << Action::Error << "example.com";
    QTest::newRow("a folder") << QStringList { dir_.path() } << Action::Error << dir_.path();

    const struct {
        const char* option;
        const char* value;
    } badValues[] = { { "--level", "0" }, { "--level", "6" }, { "--level", "2x" }, { "--transfers", "0" },
        { "--transfers", "5" }, { "--retries", "0" }, { "--retries", "11" }, { "--delay", "11" },
        { "--delay", "-1" }, { "--delay", "0.5" }, { "--type", "bmp" }, { "--store", "" }, { "--save", "" },
        { "--min-kb", "-1" }, { "--min-width", "100000" }, { "--min-height", "x" }, { "--user-agent", "" },
        { "--user-agent", "Q/1\r\nX-Evil: 1" }, { "--user-agent", "Q\x7f" }, { "--proxy", "ftp://p.example" },
        { "--proxy", "p.example:99999" }, { "--proxy", "" }, { "--cookies", "" }, { "--save-cookies", "" },
        { "--user", "" }, { "--user", "a:b" }, { "--password", "p" } };
    for (const auto& b : badValues)
        QTest::addRow("%s=%s", b.option, b.value) << QStringList { "--crawl", u,
            QString::fromLatin1(b.option) + u'=' + QString::fromLatin1(b.value) }
                                                  << Action::Error << QString::fromLatin1(b.option);
}

void TstCmdline::parses()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(QString, expected);

    const cli::CommandLine cl = parse(args);
    QCOMPARE(cl.action, action);
    if (action == Action::Error) {
        // The wording is left open; the message only has to name the culprit, and without a line
        // break, since the program prints it as one line.
        QVERIFY2(cl.error.contains(expected), qPrintable(cl.error));
        QVERIFY(!cl.error.contains(u'\n'));
        return;
    }
    QVERIFY(cl.error.isEmpty());
    const bool isUrl = expected.startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
    QCOMPARE(cl.url, isUrl ? expected : QString());
    QCOMPARE(cl.linkFile, isUrl ? QString() : expected);
}

void TstCmdline::crawlOptions()
{
    const cli::CommandLine all = parse({ "--crawl=http://h/", "--level", "2", "--type", "ZIP", "-store",
        "/s/", "--all-sites", "--transfers=1", "--retries", "10", "--delay=3", "--robots", "--all-sizes",
        "--save", "out.nod", "--quiet", "--level=5", "--min-kb=20", "--min-width", "300", "--min-height=0",
        "--user-agent", " Quillbarrow/2.0 (+http://q.example/) " });
    QCOMPARE(all.action, Action::Crawl);
    const cli::CrawlOptions& c = all.crawl;
    QCOMPARE(c.url, QStringLiteral("http://h/"));
    QCOMPARE(c.level, 5); // the last one given
    QCOMPARE(c.type, QStringLiteral("zip"));
    QCOMPARE(c.storeFolder, QStringLiteral("/s/"));
    QVERIFY(c.allSites);
    QCOMPARE(c.transfers, 1);
    QCOMPARE(c.retries, 10);
    QCOMPARE(c.delay, 3);
    QVERIFY(c.robots);
    QVERIFY(c.allSizes);
    QCOMPARE(c.saveFile, QStringLiteral("out.nod"));
    QVERIFY(c.quiet);
    QCOMPARE(c.minKb, 20);
    QCOMPARE(c.minWidth, 300);
    QCOMPARE(c.minHeight, 0);
    QCOMPARE(c.userAgent, QStringLiteral("Quillbarrow/2.0 (+http://q.example/)"));

    // What is not given stays unset: the settings file has the say.
    const cli::CrawlOptions none = parse({ "--crawl", "http://h/" }).crawl;
    QVERIFY(
        !none.level && !none.type && !none.storeFolder && !none.transfers && !none.retries && !none.saveFile);
    QVERIFY(!none.delay && !none.allSites && !none.robots && !none.allSizes && !none.quiet);
    QVERIFY(!none.minKb && !none.minWidth && !none.minHeight && !none.userAgent);
    QVERIFY(!none.proxy && !none.cookies && !none.saveCookies && !none.user);
}

// The network's options, and a start URL's own sign-in, which leaves the URL
// (it would be shown, saved and sent as a Referer) unless --user is given.
void TstCmdline::networkOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user"); // "-": none
    QTest::addColumn<QString>("password");

    QTest::newRow("--user and --password")
        << QStringList { "--crawl", "http://h/a", "--user", "u", "--password", "p w" } << "http://h/a"
        << "u"
        << "p w";
    QTest::newRow("--user alone") << QStringList { "--crawl", "http://h/a", "--user=u" } << "http://h/a"
                                  << "u"
                                  << "";
    QTest::newRow("in the URL") << QStringList { "--crawl", "http://us%40er:p%3Ass@h:8080/a?b" }
                                << "http://h:8080/a?b"
                                << "us@er"
                                << "p:ss";
    QTest::newRow("the rest of the URL as written")
        << QStringList { "--crawl", "http://u:p@h/%E6%A1%9C/@a?x=%41#@" } << "http://h/%E6%A1%9C/@a?x=%41#@"
        << "u"
        << "p";
    QTest::newRow("--user over the URL")
        << QStringList { "--crawl", "http://x:y@h/", "--user", "u", "--password", "p" } << "http://h/"
        << "u"
        << "p";
    QTest::newRow("none") << QStringList { "--crawl", "http://h/" } << "http://h/"
                          << "-"
                          << "";
}

void TstCmdline::networkOptions()
{
    QFETCH(QStringList, args);
    const cli::CommandLine cl = parse(args
        + QStringList {
            "--proxy", " http://a:b@p.example:3128 ", "--cookies", "in.txt", "--save-cookies=out.txt" });
    QCOMPARE(cl.action, Action::Crawl);
    const cli::CrawlOptions& c = cl.crawl;
    QTEST(c.url, "url");
    QFETCH(QString, user);
    QCOMPARE(c.user.has_value(), user != u"-");
    if (c.user) {
        QCOMPARE(*c.user, user);
        QTEST(c.password, "password");
    }
    QCOMPARE(c.proxy, QStringLiteral("http://a:b@p.example:3128"));
    QCOMPARE(c.cookies, QStringLiteral("in.txt"));
    QCOMPARE(c.saveCookies, QStringLiteral("out.txt"));
    // Only with --crawl; the error never repeats a proxy's password.
    QCOMPARE(parse({ "--proxy", "p.example:3128" }).action, Action::Error);
    const cli::CommandLine bad = parse({ "--crawl", "http://h/", "--proxy", "https://u:secret@p.example" });
    QCOMPARE(bad.action, Action::Error);
    QVERIFY(!bad.error.contains(QStringLiteral("secret")));
}

void TstCmdline::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // how standard output begins
    QTest::addColumn<QString>("err"); // what the one line on standard error names

    QTest::newRow("help") << QStringList { "--help" } << 0 << QStringLiteral(u"使い方: quillbarrow")
                          << QString();
    QTest::newRow("-v") << QStringList { "-v" } << 0 << "quillbarrow 2.00\n" << QString();
    QTest::newRow("bad value") << QStringList { "--crawl", "http://h/", "--retries", "11" } << 2 << QString()
                               << "--retries";
    QTest::newRow("a line break in the agent") << QStringList { "--crawl", "http://h/", "--user-agent",
        "Q/1\r\nX-Evil: 1" } << 2 << QString() << "--user-agent";
    QTest::newRow("unknown option") << QStringList { "--display-all" } << 2 << QString() << "--display-all";
}

void TstCmdline::answersWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these gone the program cannot reach a display, nor be handed a platform that needs
    // none, so it has to answer before it sets up any window system.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QB_PROGRAM), args);
    // Also false if the program could not be started at all. The limit of one minute keeps a hung
    // program from blocking the run.
    QVERIFY(program.waitForFinished(60000));
    // Checked before the code, because after a crash the exit code means nothing.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);

    // The help text is Japanese, so this also requires the program to write UTF-8.
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    // An empty expectation means no output at all. It needs its own branch, since every string
    // starts with the empty string.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    if (err.isEmpty()) {
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    } else {
        QVERIFY2(
            stdErr.startsWith(QStringLiteral("quillbarrow: ")) && stdErr.contains(err), qPrintable(stdErr));
        // One line break, and that at the very end, leaves room for exactly one line.
        QCOMPARE(stdErr.count(u'\n'), 1);
        QVERIFY(stdErr.endsWith(u'\n'));
    }
}

// Every line of --help fits an 80-column terminal, a kanji, kana or
// full-width sign taking two columns.
void TstCmdline::helpFitsATerminal()
{
    const QStringList lines = cli::helpText().split(u'\n');
    QVERIFY(lines.size() > 20);
    for (const QString& line : lines) {
        int columns = 0;
        for (const QChar c : line)
            columns += c.unicode() >= 0x2E80 && !(c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 2 : 1;
        QVERIFY2(columns <= 80, qPrintable(QStringLiteral("%1: %2").arg(columns).arg(line)));
    }
    QVERIFY(cli::helpText().contains(QStringLiteral("mp4")));
}

QTEST_GUILESS_MAIN(TstCmdline)
#include "tst_cmdline.moc"
