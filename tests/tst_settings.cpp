/*
 * Feeds lines and whole files to the settings functions and compares the options, the bytes on
 * disk and the paths that come out. Lines are applied to a Shared by applyLines, and readSettings
 * does the same from a file, filling gaps with defaults. Writing goes through writeLines for a
 * whole file or rewriteKeys for single keys, and the latter must leave other lines byte for byte.
 * Which file is used is decided by locate, which may create it, and by find, which may not. Each
 * test has its own Shared or temporary folder, so nothing carries over between them.
 */
#include "base/settings.h"
#include "files.h"
#include "platform/codepage.h"

#include <QDirIterator>
#include <QtTest>

using namespace qb;

namespace {

// The code page conversion is a separate piece; the file tests need the real one.
bool haveCodePage()
{
    // The character U+30DA is the bytes 83 79 in code page 932, the same pair that
    // japaneseRoundTrip later looks for in the file.
    return cp932::encode(u"\u30DA") == QByteArray("\x83\x79");
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("retry");
        QTest::addColumn<int>("multi");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("savFile");
        QTest::addColumn<QString>("savTree");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("robots");
        // Before every row: level 2, retry 5, multi 3, ignore set, savFile "old", savTree "tree",
        // delay 4, robots on.
        QTest::newRow("nothing") << QStringList {} << 2 << 5 << 3 << true << "old"
                                 << "tree" << 4 << true;
        QTest::newRow("last wins") << QStringList { "optLevel=4", "optLevel=1", "optLevel=3" } << 3 << 5 << 3
                                   << true << "old"
                                   << "tree" << 4 << true;
        // Keys that are absent keep what they had, here delay 4 and robots on.
        QTest::newRow("all keys") << QStringList { "optLevel=1", "optRetry=10", "optMulti=4",
            "optIgnore=False", "savFile=/s", "savTree=/t" }
                                  << 1 << 10 << 4 << false << "/s"
                                  << "/t" << 4 << true;
        // A line is split at its first = only, so a path may hold more of them. For savTree== the
        // value is the second = itself.
        QTest::newRow("= inside value")
            << QStringList { "savFile=/a=b/c=", "savTree==" } << 2 << 5 << 3 << true << "/a=b/c="
            << "=" << 4 << true;
        // An empty value is a value: it replaces old with an empty folder, unlike a missing key.
        QTest::newRow("empty folder") << QStringList { "savFile=" } << 2 << 5 << 3 << true << ""
                                      << "tree" << 4 << true;
        // Keys must match exactly, so optlevel and SAVFILE are unknown. FALSE! has the right key
        // but is neither True nor False in any case, and the flag stays set.
        QTest::newRow("other case") << QStringList { "optlevel=5", "SAVFILE=/x", "optIgnore=FALSE!" } << 2
                                    << 5 << 3 << true << "old"
                                    << "tree" << 4 << true;
        // A space before the = or at the start of the line belongs to the key and makes it an
        // unknown one.
        QTest::newRow("space before =")
            << QStringList { "optLevel =5", " optLevel=5", "savFile =/x" } << 2 << 5 << 3 << true << "old"
            << "tree" << 4 << true;
        QTest::newRow("no = at all") << QStringList { "optLevel", "", "[Settings]", "http://h/a=b" } << 2 << 5
                                     << 3 << true << "old"
                                     << "tree" << 4 << true;
        // A number outside the range goes to the nearest end, not back to the old value: 9 becomes
        // 5, and 0 and -7 become 1.
        QTest::newRow("clamped") << QStringList { "optLevel=9", "optRetry=0", "optMulti=-7" } << 5 << 1 << 1
                                 << true << "old"
                                 << "tree" << 4 << true;
        // Both values are far beyond an int, so the range has to be applied before the number is
        // narrowed to one.
        QTest::newRow("huge") << QStringList { "optLevel=99999999999999999999", "optRetry=-1e300" } << 5 << 1
                              << 3 << true << "old"
                              << "tree" << 4 << true;
        QTest::newRow("spaced number") << QStringList { "optMulti= 2 " } << 2 << 5 << 2 << true << "old"
                                       << "tree" << 4 << true;
        // Text that is not wholly a finite number leaves the option as it was. That covers the
        // empty value and 4x, and also inf, which is not clamped to the top as a huge number is.
        QTest::newRow("not numbers") << QStringList { "optLevel=abc", "optRetry=", "optMulti=4x",
            "optLevel=nan", "optRetry=inf" }
                                     << 2 << 5 << 3 << true << "old"
                                     << "tree" << 4 << true;
        // Fractions are rounded, not cut off: 2.6 gives 3, 2.4 gives 2 and 1.5 gives 2.
        QTest::newRow("rounded") << QStringList { "optLevel=2.6", "optRetry=2.4", "optMulti=1.5" } << 3 << 2
                                 << 2 << true << "old"
                                 << "tree" << 4 << true;
        QTest::newRow("optIgnore value in any case")
            << QStringList { "optIgnore=fAlSe" } << 2 << 5 << 3 << false << "old"
            << "tree" << 4 << true;
        QTest::newRow("optIgnore key in another case ignored")
            << QStringList { "optIgnore=false", "OPTIGNORE=True", "optignore=True" } << 2 << 5 << 3 << false
            << "old"
            << "tree" << 4 << true;
        QTest::newRow("optIgnore true in lower case")
            << QStringList { "optIgnore=False", "optIgnore=true" } << 2 << 5 << 3 << true << "old"
            << "tree" << 4 << true;
        // An unknown word keeps the last good value, the False of the line before, and not the
        // value from before all lines.
        QTest::newRow("odd optIgnore")
            << QStringList { "optIgnore=False", "optIgnore=yes" } << 2 << 5 << 3 << false << "old"
            << "tree" << 4 << true;
        QTest::newRow("courtesy keys")
            << QStringList { "optDelay=7", "optRobots=false" } << 2 << 5 << 3 << true << "old"
            << "tree" << 7 << false;
        // The last optDelay line decides, and its -3 is raised to 0, the lower end, where no delay
        // is still a valid choice. Neither robots line counts, one for its value and one for its
        // key.
        QTest::newRow("courtesy keys clamped, odd or in another case") << QStringList { "optDelay=11",
            "optRobots=yes", "optrobots=False", "optDelay=2.5", "optDelay=-3" }
                                                                       << 2 << 5 << 3 << true << "old"
                                                                       << "tree" << 0 << true;
    }
    void parse()
    {
        QFETCH(QStringList, lines);
        Shared s;
        // The order is level, retry, multi, delay, robots. The values differ from the defaults for
        // level, retry and multi, so a key wrongly reset to its default shows up.
        s.opt = { 2, 5, 3, 4, true };
        s.set(flag::ignoreOtherSites);
        s.str.savedStoreFolder = QStringLiteral("old");
        s.str.treeFolder = QStringLiteral("tree");
        settings::applyLines(s, lines);
        QTEST(s.opt.level, "level");
        QTEST(s.opt.retry, "retry");
        QTEST(s.opt.multi, "multi");
        QTEST(s.has(flag::ignoreOtherSites), "ignore");
        QTEST(s.str.savedStoreFolder, "savFile");
        QTEST(s.str.treeFolder, "savTree");
        QTEST(s.opt.delay, "delay");
        QTEST(s.opt.robots, "robots");
        // Only ignoreOtherSites may change; no other state flag may be set by reading lines.
        QCOMPARE(s.stateFlags & ~flag::ignoreOtherSites, 0);
    }

    // The sizes switch reads as the other switches do: its key exact, True or False in any case.
    void allSizesKey()
    {
        Shared s;
        QVERIFY(!s.opt.allSizes);
        settings::applyLines(s, { "optAllSizes=tRUE" });
        QVERIFY(s.opt.allSizes);
        // A bad value and a key in the wrong case both leave the switch on. Starting from True
        // matters, since a fall back to the default would be False.
        settings::applyLines(s, { "optAllSizes=maybe", "optallsizes=False" });
        QVERIFY(s.opt.allSizes);
        settings::applyLines(s, { "optAllSizes=False" });
        QVERIFY(!s.opt.allSizes);
    }

    // The proxy is kept only when it can be used (else the system's); the
    // cookie file as written; both keys exact, the last line winning.
    void networkKeys_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("cookies");
        // Without a line both settings come out empty, although networkKeys puts other values in
        // first.
        QTest::newRow("none") << QStringList {} << ""
                              << "";
        // Spaces around the proxy are trimmed, and the cookie path is cut at the first = only.
        QTest::newRow("both") << QStringList { "optProxy= proxy.example:3128 ", "optCookies=/home/u/c=1.txt" }
                              << "proxy.example:3128"
                              << "/home/u/c=1.txt";
        QTest::newRow("with a password")
            << QStringList { "optProxy=http://u:p@proxy.example:3128" } << "http://u:p@proxy.example:3128"
            << "";
        QTest::newRow("unusable proxy")
            << QStringList { "optProxy=proxy.example:3128", "optProxy=ftp://x" } << ""
            << "";
        QTest::newRow("other case") << QStringList { "optproxy=p.example:1", "OPTCOOKIES=/c" } << ""
                                    << "";
        QTest::newRow("last wins") << QStringList { "optCookies=/a", "optCookies=/b" } << ""
                                   << "/b";
    }
    void networkKeys()
    {
        QFETCH(QStringList, lines);
        Shared s;
        // These two are cleared on each reading, while the options in parse keep their old values
        // when a key is absent. The leftovers here would show if the clearing were lost.
        s.str.proxy = QStringLiteral("left.example:1");
        s.str.cookieFile = QStringLiteral("/left");
        settings::applyLines(s, lines);
        QTEST(s.str.proxy, "proxy");
        QTEST(s.str.cookieFile, "cookies");
    }

    // Absent keys and bad values must still leave usable options behind.
    void defaultsFillGaps()
    {
        Shared s; // options 0 as at start-up
        // The junk leaves retry at 0 and no line sets level. Both are then filled with their
        // defaults, 3 and 1, while multi keeps the 2 it was given.
        settings::applyLines(s, { QStringLiteral("optRetry=junk"), QStringLiteral("optMulti=2") });
        QCOMPARE(s.opt.level, 1);
        QCOMPARE(s.opt.retry, 3);
        QCOMPARE(s.opt.multi, 2);
        // The flag gets no such default: without an optIgnore line it stays clear, even though a
        // freshly made file says True.
        QVERIFY(!s.has(flag::ignoreOtherSites));
    }

    void history()
    {
        const QStringList lines { "optLevel=1", "http://a/", "HTTP://b/", "Http://c/", " http://d/",
            "https://e/", "http:/f/", "http://g/?q=1", "", "http://a/" };
        QCOMPARE(settings::historyOf(lines),
            (QStringList { "http://a/", "https://e/", "http://g/?q=1", "http://a/" }));
    }

    // replaceKey changes each line that starts with the key exactly as given and returns how many
    // it changed. It does not add a missing key, so the caller sees 0.
    void rewrite_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("count");
        QTest::newRow("every occurrence, order kept")
            << QStringList { "optLevel=1", "x", "", "optLevel=2", "http://h/", "optlevel=9" } << "optLevel="
            << "3" << QStringList { "optLevel=3", "x", "", "optLevel=3", "http://h/", "optlevel=9" } << 2;
        QTest::newRow("missing key not added") << QStringList { "optRetry=1", "http://h/" } << "optLevel="
                                               << "3" << QStringList { "optRetry=1", "http://h/" } << 0;
        QTest::newRow("spaced key untouched") << QStringList { "savFile =/a", "savFile=/b" } << "savFile="
                                              << "/c" << QStringList { "savFile =/a", "savFile=/c" } << 1;
        // A key given without its = still yields a proper line, savTree=/b.
        QTest::newRow("key without =") << QStringList { "savTree=/a" } << "savTree"
                                       << "/b" << QStringList { "savTree=/b" } << 1;
        // Line breaks are taken out of the value. Left in, the text after them would become a line
        // of its own and set optLevel to 5 at the next reading.
        QTest::newRow("line break in value") << QStringList { "savFile=/a", "optLevel=1" } << "savFile="
                                             << "/x\r\noptLevel=5\n"
                                             << QStringList { "savFile=/xoptLevel=5", "optLevel=1" } << 1;
    }
    void rewrite()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The call edits lines in place, so it has to come before the comparison of the list.
        QTEST(settings::replaceKey(lines, key, value), "count");
        QTEST(lines, "after");
    }

    void rewriteFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("keeps the rest")
            << QByteArray("optLevel=1\r\nfoo\r\nsavFile=/old\r\n\r\nhttp://x/\r\nsavFile=/older\r\n")
            << QByteArray("optLevel=1\r\nfoo\r\nsavFile=/new\r\n\r\nhttp://x/\r\nsavFile=/new\r\n");
        // The last line gains the line end it lacked, so a line added later cannot run into it.
        QTest::newRow("unterminated last line")
            << QByteArray("savFile=/old\r\nhttp://x/") << QByteArray("savFile=/new\r\nhttp://x/\r\n");
        // A lone LF and a lone CR both end a line on reading, and each line is written back with
        // CR LF.
        QTest::newRow("bare line ends") << QByteArray("savFile=/old\nhttp://x/\rhttp://y/\n")
                                        << QByteArray("savFile=/new\r\nhttp://x/\r\nhttp://y/\r\n");
        // A second code for the same character, and bytes that are no character at all.
        QTest::newRow("other lines byte for byte")
            << QByteArray("savFile=/old\r\nhttp://x/\xED\x40\x80\xFF/\r\n\x83=\r\n")
            << QByteArray("savFile=/new\r\nhttp://x/\xED\x40\x80\xFF/\r\n\x83=\r\n");
        // Finding nothing to replace is not a failure: rewriteFile expects true for this row as
        // well, and the same bytes.
        QTest::newRow("key absent") << QByteArray("optLevel=1\r\n") << QByteArray("optLevel=1\r\n");
    }
    void rewriteFile()
    {
        QVERIFY(haveCodePage());
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(settings::kFileName);
        QVERIFY(test::writeFile(path, before));
        QVERIFY(settings::rewriteKeys(path, { { QStringLiteral("savFile="), QStringLiteral("/new") } }));
        QTEST(test::readFile(path), "after");
    }

    void japaneseRoundTrip()
    {
        QVERIFY(haveCodePage());
        QTemporaryDir dir;
        const QString path = dir.filePath(settings::kFileName);
        // The last two signs are a stricter check than the kana: ～ and ① are handled differently
        // by code page 932 and by plain Shift_JIS.
        const QString url = QStringLiteral(u"http://例え.jp/ページ/～①/");
        QVERIFY(settings::writeLines(path, { QStringLiteral("optLevel=1"), url }));
        const QByteArray bytes = test::readFile(path);
        QVERIFY(bytes.startsWith("optLevel=1\r\nhttp://"));
        QVERIFY(bytes.contains("\x83\x79\x81\x5B\x83\x57")); // ページ in code page 932
        QVERIFY(bytes.endsWith("/\r\n"));
        // The line end closes the last line and must not leave an empty line after it, which would
        // come back as an extra entry.
        QVERIFY(!bytes.endsWith("\r\n\r\n"));
        QCOMPARE(settings::readLines(path), std::optional<QStringList>(QStringList { "optLevel=1", url }));
        // A rewrite elsewhere in the file leaves the history line byte for byte.
        QVERIFY(settings::rewriteKeys(path, { { QStringLiteral("optLevel="), QStringLiteral("2") } }));
        // optLevel=1 is 10 bytes long, so mid(10) is all that follows it, from its line end on.
        QCOMPARE(test::readFile(path), QByteArray("optLevel=2") + bytes.mid(10));
        QCOMPARE(settings::historyOf(*settings::readLines(path)), QStringList { url });
    }

    // Writes that cannot happen, also for root: the file's folder is a plain
    // file, or no temporary name fits beside the file. Nothing is lost.
    void failedWriteKeepsOld_data()
    {
        // Both cases avoid file permissions, since those would not stop root.
        QTest::addColumn<bool>("folderIsFile");
        QTest::newRow("folder is a plain file") << true;
        QTest::newRow("no room for the temporary name") << false;
    }
    void failedWriteKeepsOld()
    {
        QFETCH(bool, folderIsFile);
        QTemporaryDir dir;
        const QByteArray old("optLevel=1\r\nhttp://keep/\r\n");
        // A name at the length limit leaves no room for the writer's temporary suffix.
        const QString name = folderIsFile ? QStringLiteral("blocker") : QString(250, u'q');
        // A name of 250 characters is still within the usual limit of 255, so the old file itself
        // can be made. A temporary name with more than five characters added is not.
        QVERIFY(test::writeFile(dir.filePath(name), old));
        // With the blocker, the path goes through a plain file as if it were a folder, so there is
        // nothing to open or create there.
        const QString path
            = folderIsFile ? dir.filePath(name + u'/' + settings::kFileName) : dir.filePath(name);
        QVERIFY(!settings::writeLines(path, { QStringLiteral("optLevel=2") }));
        QVERIFY(!settings::rewriteKeys(path, { { QStringLiteral("optLevel="), QStringLiteral("2") } }));
        QCOMPARE(test::readFile(dir.filePath(name)), old);
        // No half-written temporary file may be left either, hidden ones included.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { name });
    }

    void locate()
    {
        QVERIFY(haveCodePage());
        // This is the whole content of a new file, with the keys in their order and the two
        // folders empty.
        const QByteArray fresh("optLevel=1\r\noptRetry=3\r\noptMulti=4\r\noptDelay=0\r\noptIgnore="
                               "True\r\noptRobots=False\r\noptAllSizes=False\r\nsavFile=\r\nsavTree=\r\n");
        QTemporaryDir dir;
        const QString app = dir.filePath(QStringLiteral("app"));
        const QString user = dir.filePath(QStringLiteral("user/config"));
        QVERIFY(QDir().mkpath(app));

        // Missing beside a writable program folder: created there.
        const QString beside = QDir(app).filePath(settings::kFileName);
        QCOMPARE(settings::locate(app, user), beside);
        QCOMPARE(test::readFile(beside), fresh);
        // The per-user folder is made only when it is needed, and here the program folder took the
        // file.
        QVERIFY(!QFileInfo::exists(user));

        // Present: used as it is.
        QVERIFY(test::writeFile(beside, "optLevel=5\r\n"));
        // An existing file is returned without being completed or rewritten, even though it holds
        // a single key.
        QCOMPARE(settings::locate(app, user), beside);
        QCOMPARE(test::readFile(beside), QByteArray("optLevel=5\r\n"));

        // A program folder that cannot take the file: the per-user folder, made as needed.
        const QString perUser = QDir(user).filePath(settings::kFileName);
        // The folder gone does not exist and is not created for the purpose. The per-user path is
        // two levels deep, and both are made.
        QCOMPARE(settings::locate(dir.filePath(QStringLiteral("gone")), user), perUser);
        QCOMPARE(test::readFile(perUser), fresh);

        // The file that locate writes must read back as the defaults, with ignoreOtherSites set by
        // its True.
        Shared s;
        QVERIFY(settings::readSettings(s, perUser));
        QCOMPARE(s.opt.level, 1);
        QCOMPARE(s.opt.retry, 3);
        QCOMPARE(s.opt.multi, 4);
        QVERIFY(s.has(flag::ignoreOtherSites));
    }

    // An installed program keeps its settings per user even where its folder
    // can be written (as root can write /usr/bin), and never reads or writes beside itself.
    void installedProgramKeepsSettingsPerUser()
    {
        QVERIFY(haveCodePage());
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("usr/bin"));
        const QString apps = dir.filePath(QStringLiteral("usr/share/applications"));
        const QString user = dir.filePath(QStringLiteral("home/.config/Quillbarrow"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(apps));
        // This entry, in share/applications next to bin, is what marks the program as installed.
        // The name of the bin folder alone is not enough, as the end of the test shows.
        QVERIFY(test::writeFile(QDir(apps).filePath(settings::kDesktopEntry), "[Desktop Entry]\n"));
        QVERIFY(test::writeFile(QDir(bin).filePath(QStringLiteral("quillbarrow")), "program"));
        QVERIFY(settings::isInstalledProgram(bin));

        const QString perUser = QDir(user).filePath(settings::kFileName);
        QCOMPARE(settings::locate(bin, user), perUser);
        QVERIFY(QFileInfo::exists(perUser));
        // The folder can be written, so only the installed check keeps locate from putting a file
        // there.
        QCOMPARE(QDir(bin).entryList(QDir::Files | QDir::Hidden), QStringList { "quillbarrow" });

        // A file left beside it (by a build run from there) is not taken either.
        QVERIFY(test::writeFile(QDir(bin).filePath(settings::kFileName), "optLevel=5\r\n"));
        QCOMPARE(settings::locate(bin, user), perUser);

        // Without its desktop entry the same folder is a program's own folder.
        QVERIFY(QFile::remove(QDir(apps).filePath(settings::kDesktopEntry)));
        QVERIFY(!settings::isInstalledProgram(bin));
        // The file left there above counts again now, as for any program in a folder of its own.
        QCOMPARE(settings::locate(bin, user), QDir(bin).filePath(settings::kFileName));
    }

    // find names the file locate would return, and makes nothing; where it
    // names none, locate would have made one.
    void findIsLocateWithoutCreating_data()
    {
        QTest::addColumn<QString>("program"); // below the temporary folder
        QTest::addColumn<bool>("beside"); // a file beside the program
        QTest::addColumn<bool>("perUser"); // a file in the per-user folder
        QTest::addColumn<bool>("found");
        QTest::newRow("beside") << "app" << true << true << true;
        // The per-user file does not count here: locate would make a new file beside the program,
        // so find has to name none and not fall back.
        QTest::newRow("writable folder, no file") << "app" << false << true << false;
        QTest::newRow("folder that cannot be, per-user file") << "plain/app" << false << true << true;
        QTest::newRow("folder that cannot be, nothing") << "plain/app" << false << false << false;
        // Both files exist, and the one beside an installed program is passed over.
        QTest::newRow("installed, per-user file") << "usr/bin" << true << true << true;
        QTest::newRow("installed, nothing") << "usr/bin" << true << false << false;
    }
    void findIsLocateWithoutCreating()
    {
        QFETCH(QString, program);
        QFETCH(bool, beside);
        QFETCH(bool, perUser);
        QFETCH(bool, found);
        QTemporaryDir dir;
        // A plain file in the path makes plain/app a folder that cannot be created, even by root.
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("plain")), "a file"));
        const QString app = dir.filePath(program);
        const QString user = dir.filePath(QStringLiteral("user"));
        // mkpath would fail below the plain file, and the missing folder is what those rows are
        // about.
        if (!program.startsWith(QStringLiteral("plain")))
            QVERIFY(QDir().mkpath(app));
        if (program.startsWith(QStringLiteral("usr"))) {
            const QString apps = dir.filePath(QStringLiteral("usr/share/applications"));
            QVERIFY(QDir().mkpath(apps));
            QVERIFY(test::writeFile(QDir(apps).filePath(settings::kDesktopEntry), "[Desktop Entry]\n"));
        }
        if (beside)
            QVERIFY(test::writeFile(QDir(app).filePath(settings::kFileName), "optLevel=5\r\n"));
        if (perUser) {
            QVERIFY(QDir().mkpath(user));
            QVERIFY(test::writeFile(QDir(user).filePath(settings::kFileName), "optLevel=2\r\n"));
        }
        // Lists each path below the temporary folder, hidden ones too. It is sorted because the
        // iterator promises no order and the lists are compared whole.
        const auto everything = [&dir] {
            QStringList out;
            QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext())
                out << it.next();
            out.sort();
            return out;
        };
        const QStringList before = everything();

        const std::optional<QString> f = settings::find(app, user);
        // find must leave the tree unchanged. This has to be checked before locate runs, since
        // locate may add folders and a file.
        QCOMPARE(everything(), before);
        QCOMPARE(f.has_value(), found);
        // The answer of locate is the measure for find: the same path if a file was there,
        // otherwise a path that was missing from the first list and exists now.
        const QString located = settings::locate(app, user);
        if (found)
            QCOMPARE(*f, located);
        else
            QVERIFY(!before.contains(located) && QFileInfo::exists(located));
    }

    void unreadableFileGivesDefaults()
    {
        Shared s;
        // A failed read returns false but still leaves usable options, the same 1, 3 and 4 that a
        // new file would hold.
        QVERIFY(!settings::readSettings(s, QStringLiteral("/nonexistent/dir/Quillbarrow.ini")));
        QCOMPARE(s.opt.level, 1);
        QCOMPARE(s.opt.retry, 3);
        QCOMPARE(s.opt.multi, 4);
        // No value means that the file could not be read, which differs from the empty list an
        // empty file could give.
        QVERIFY(!settings::readLines(QStringLiteral("/nonexistent/dir/Quillbarrow.ini")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
