#include "app/options.h"
#include "base/settings.h"
#include "files.h"
#include "platform/cookiejar.h"
#include "platform/netstack.h"

#include "fakes.h"

#include <QtTest>

using namespace qb;

class TestOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // OK rewrites the option lines, every occurrence, and keeps every other
    // line byte for byte: 0x87 0x90 and 0x81 0xE0 are the same character in
    // code page 932, so a decode-encode trip would change the history line.
    void okRewritesTheOptionLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("ignoreAfter");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("robots");
        QTest::newRow("every line") << QByteArray(
            "optLevel=1\r\noptRetry=3\r\noptMulti=4\r\noptIgnore=True\r\n"
            "savFile=/s\r\nhttp://h.test/\x87\x90/\r\noptLevel=2\r\n")
                                    << QByteArray(
                                           "optLevel=4\r\noptRetry=7\r\noptMulti=2\r\noptIgnore=False\r\n"
                                           "savFile=/s\r\nhttp://h.test/\x87\x90/\r\noptLevel=4\r\n")
                                    << false << 0 << false;
        // The bit follows the button even without an "optIgnore=" line; a
        // missing key is not added, and a spaced key is no key: nothing to write.
        QTest::newRow("lines missing or spaced")
            << QByteArray("optLevel = 3\nx=\x87\x90\nhttp://h.test/\n")
            << QByteArray("optLevel = 3\nx=\x87\x90\nhttp://h.test/\n") << false << 0 << false;
        QTest::newRow("no line end at the close")
            << QByteArray("optRetry=1") << QByteArray("optRetry=7\r\n") << false << 0 << false;
        // The courtesy keys are newer than many files: OK adds a line it
        // lacks, after the option lines (at the top without one), unless the
        // value is the default, which the missing line reads as anyway.
        QTest::newRow("courtesy lines added")
            << QByteArray("optLevel=1\r\noptIgnore=True\r\nhttp://h.test/\r\n")
            << QByteArray(
                   "optLevel=4\r\noptIgnore=False\r\noptDelay=2\r\noptRobots=True\r\nhttp://h.test/\r\n")
            << false << 2 << true;
        QTest::newRow("courtesy lines replaced")
            << QByteArray("optDelay=5\r\noptRobots=True\r\noptRetry=1\r\n")
            << QByteArray("optDelay=0\r\noptRobots=False\r\noptRetry=7\r\n") << false << 0 << false;
        QTest::newRow("no option line: added at the top")
            << QByteArray("http://h.test/\r\n") << QByteArray("optDelay=1\r\nhttp://h.test/\r\n") << false
            << 1 << false;
    }
    void okRewritesTheOptionLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, delay);
        QFETCH(bool, robots);
        QTemporaryDir dir;
        test::World w;
        w.s.str.settingsPath = dir.filePath(settings::kFileName);
        QVERIFY(test::writeFile(w.s.str.settingsPath, before));
        w.s.set(flag::ignoreOtherSites);
        QVERIFY(options::apply(w.house, { { 4, 7, 2, delay, robots }, false }));
        QCOMPARE(w.s.opt.level, 4);
        QCOMPARE(w.s.opt.retry, 7);
        QCOMPARE(w.s.opt.multi, 2);
        QCOMPARE(w.s.opt.delay, delay);
        QCOMPARE(w.s.opt.robots, robots);
        QTEST(w.s.has(flag::ignoreOtherSites), "ignoreAfter");
        QTEST(test::readFile(w.s.str.settingsPath), "after");
        QVERIFY(w.prompt.boxes.empty());
    }

    // Nothing to change: the file is not written at all.
    void unchangedFileIsNotWritten()
    {
        QTemporaryDir dir;
        test::World w;
        w.s.str.settingsPath = dir.filePath(settings::kFileName);
        const QByteArray bytes("optLevel=2\nhttp://h.test/\n");
        QVERIFY(test::writeFile(w.s.str.settingsPath, bytes));
        QVERIFY(options::apply(w.house, { { 2, 3, 4 }, true }));
        QCOMPARE(test::readFile(w.s.str.settingsPath), bytes);
        QVERIFY(w.s.has(flag::ignoreOtherSites));
    }

    // A choice outside the ranges is brought into them before it is used or saved.
    void valuesKeepTheirRanges()
    {
        QTemporaryDir dir;
        test::World w;
        w.s.str.settingsPath = dir.filePath(settings::kFileName);
        QVERIFY(test::writeFile(w.s.str.settingsPath, "optLevel=1\r\noptRetry=1\r\noptMulti=1\r\n"));
        QVERIFY(options::apply(w.house, { { 9, 0, -3 }, true }));
        QCOMPARE(options::current(w.s), (options::Choice { { 5, 1, 1 }, true }));
        QCOMPARE(
            test::readFile(w.s.str.settingsPath), QByteArray("optLevel=5\r\noptRetry=1\r\noptMulti=1\r\n"));
    }

    // The proxy and the cookie file: OK adds their lines once set, replaces
    // them after, and puts them on the stack; the settings read them back.
    void networkRoundTrip()
    {
        QTemporaryDir dir;
        test::World w;
        w.s.str.settingsPath = dir.filePath(settings::kFileName);
        QVERIFY(test::writeFile(w.s.str.settingsPath, "optLevel=1\r\nhttp://h.test/\r\n"));
        const QString cookies = dir.filePath("cookies.txt");
        QVERIFY(test::writeFile(cookies, "a.test\tFALSE\t/\tFALSE\t0\tk\tv\nnot a cookie\n"));

        options::Choice c = options::current(w.s);
        c.proxy = QStringLiteral(" proxy.example:3128 ");
        c.cookieFile = cookies;
        QVERIFY(options::apply(w.house, c));
        QCOMPARE(test::readFile(w.s.str.settingsPath),
            "optLevel=1\r\noptProxy=proxy.example:3128\r\noptCookies=" + cookies.toLocal8Bit()
                + "\r\nhttp://h.test/\r\n");
        NetStack& net = NetStack::shared();
        QVERIFY(net.proxy());
        QCOMPARE(net.proxy()->hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(net.proxy()->port(), 3128);
        QCOMPARE(net.cookies().cookies().size(), 1);
        // The bad line is told in one box; the good one is taken all the same.
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QVERIFY(w.prompt.boxes[0].text.contains(QStringLiteral(u"2 行目")));

        // OK again with the same file: what the sites set since stays; once
        // the file changes, the jar holds what it says.
        QNetworkCookie set("fresh", "1");
        set.setDomain(QStringLiteral("a.test"));
        QVERIFY(net.cookies().insertCookie(set));
        QVERIFY(options::apply(w.house, c));
        QCOMPARE(net.cookies().cookies().size(), 2);
        QVERIFY(test::writeFile(cookies, "a.test\tFALSE\t/\tFALSE\t0\tk\tv2\n"));
        QFile touched(cookies);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(options::apply(w.house, c));
        QCOMPARE(net.cookies().cookies().size(), 1);
        QCOMPARE(net.cookies().cookies().front().value(), QByteArray("v2"));

        Shared back;
        QVERIFY(settings::readSettings(back, w.s.str.settingsPath));
        QCOMPARE(back.str.proxy, QStringLiteral("proxy.example:3128"));
        QCOMPARE(back.str.cookieFile, cookies);

        // Emptied: the lines stay, empty; the system's proxy, an empty jar.
        c.proxy.clear();
        c.cookieFile.clear();
        QVERIFY(options::apply(w.house, c));
        QCOMPARE(test::readFile(w.s.str.settingsPath),
            QByteArray("optLevel=1\r\noptProxy=\r\noptCookies=\r\nhttp://h.test/\r\n"));
        QVERIFY(!net.proxy());
        QVERIFY(net.cookies().cookies().isEmpty());
    }

    // A file gone since start-up is made again, with the new values.
    void missingFileIsCreated()
    {
        QTemporaryDir dir;
        test::World w;
        w.s.str.settingsPath = dir.filePath(settings::kFileName);
        QVERIFY(options::apply(w.house, { { 3, 2, 1 }, false }));
        QCOMPARE(test::readFile(w.s.str.settingsPath),
            QByteArray("optLevel=3\r\noptRetry=2\r\noptMulti=1\r\noptDelay=0\r\noptIgnore=False\r\n"
                       "optRobots=False\r\noptAllSizes=False\r\nsavFile=\r\nsavTree=\r\n"));
        // The newer keys set are not lost with the file.
        QVERIFY(QFile::remove(w.s.str.settingsPath));
        options::Choice c { { 3, 2, 1 }, false };
        c.opt.minKb = 20;
        c.proxy = QStringLiteral("proxy.example:3128");
        QVERIFY(options::apply(w.house, c));
        QCOMPARE(test::readFile(w.s.str.settingsPath),
            QByteArray(
                "optLevel=3\r\noptRetry=2\r\noptMulti=1\r\noptDelay=0\r\noptIgnore=False\r\n"
                "optRobots=False\r\noptAllSizes=False\r\noptMinKB=20\r\noptProxy=proxy.example:3128\r\n"
                "savFile=\r\nsavTree=\r\n"));
        NetStack::shared().setProxy(std::nullopt);
    }

    // A file that cannot be written (these hold for root too): the options
    // are in effect all the same, and a box says they were not saved.
    void unwritableFile_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("the path is a folder") << "folder";
        QTest::newRow("its folder is a plain file") << "file";
    }
    void unwritableFile()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        test::World w;
        if (where == u"folder") {
            w.s.str.settingsPath = dir.filePath(settings::kFileName);
            QVERIFY(QDir(dir.path()).mkdir(settings::kFileName));
        } else {
            QVERIFY(test::writeFile(dir.filePath("plain"), "x"));
            w.s.str.settingsPath = dir.filePath("plain/" + settings::kFileName);
        }
        QVERIFY(!options::apply(w.house, { { 5, 10, 1 }, true }));
        QCOMPARE(options::current(w.s), (options::Choice { { 5, 10, 1 }, true }));
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QCOMPARE(w.prompt.boxes[0].title, QStringLiteral(u"設定"));
        QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(w.prompt.boxes[0].text, options::kNotSaved);
        QCOMPARE(
            test::readFile(dir.filePath("plain")), where == u"file" ? QByteArray("x") : test::kUnreadable);
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
