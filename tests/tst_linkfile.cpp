// Save, Save As and Open of link files, and the tree an opened file shows.

#include "base/vocab.h"
#include "collector/localname.h"
#include "fakes.h"
#include "files.h"
#include "filesizelimit.h"
#include "tools/linkcodec.h"
#include "tools/linkfile.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace qb;
using namespace qb::tools;

namespace {

LinkRecord rec(const QString& url, const QString& title, int first = 0, int last = 0)
{
    return { url, title, first, last, 0 };
}

// The size is read before the move, and the table grows only once count and links are both set;
// growing gives it a spare slot past the last entry.
void setTable(Shared& s, std::vector<LinkRecord> links)
{
    s.table.count = static_cast<int>(links.size());
    s.table.links = std::move(links);
    growLinkTable(s.table);
}

// A site browsed by hand: page B was scanned before page A, so B's file
// stands before A's children. The tree shows the root, A, B and A1.
void browsedByHand(test::World& w)
{
    setTable(w.s,
        { rec("http://h/", "S", 1, 2), rec("http://h/a/", "A", 4, 5), rec("http://h/b/", "B", 3, 3),
            rec("http://h/b.jpg", ""), rec("http://h/a/1.html", "", 0, 0), rec("http://h/a.jpg", "") });
    w.placeWalk([](crawler::WalkPoint& at) {
        at.crawlLevel = 2;
        at.curLink = 1;
    });
    w.tree.addNode(0, "S", NodeIcon::OpenScanned);
    w.tree.addNode(1, "A", NodeIcon::Scanned);
    w.tree.addNode(1, "B", NodeIcon::Scanned);
    w.tree.addNode(2, "http://h/a/1.html", NodeIcon::Found);
    w.s.table.nodeLink = { 0, 1, 2, 4 };
}

// "parent:text:image" of every node, in node order.
QString dump(const test::FakeTree& t)
{
    QStringList out;
    for (const auto& n : t.nodes)
        out << QStringLiteral("%1:%2:%3").arg(n.parent).arg(n.text, test::keyOf(n.image));
    return out.join(u' ');
}

// What a refused Open must leave as it was.
struct Snapshot {
    std::vector<QString> urls;
    int count;
    std::vector<int> nodeLink;
    QString path, caption;
    int nodes, rows;
    std::uint16_t flags;
    bool operator==(const Snapshot&) const = default;
};

// Walks all slots of the table and not just count of them, so a change in the spare slot is
// noticed as well.
Snapshot snapshot(const test::World& w)
{
    std::vector<QString> urls;
    for (const LinkRecord& r : w.s.table.links)
        urls.push_back(r.url + u'|' + r.title + u'|' + QString::number(r.firstChild));
    return { urls, w.s.table.count, w.s.table.nodeLink, w.s.str.linkFilePath, w.shell.caption,
        w.tree.nodeCount(), w.list.rowCount(), w.s.stateFlags };
}

} // namespace

class TestLinkFile : public QObject {
    Q_OBJECT
private slots:
    void nothingToSave_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("save, empty table")
            << false << 0 << int(MsgIcon::Exclamation) << kSaveTitle << kNothingToSave;
        // One entry is enough to save, but no link file path is set, so Save can't know where to
        // write.
        QTest::newRow("save, no name yet")
            << false << 1 << int(MsgIcon::Information) << kSaveTitle << kNeedName;
        QTest::newRow("save as, empty table")
            << true << 0 << int(MsgIcon::Exclamation) << kSaveAsTitle << kNothingToSave;
    }
    void nothingToSave()
    {
        QFETCH(bool, saveAs);
        QFETCH(int, count);
        test::World w;
        w.s.table.count = count;
        growLinkTable(w.s.table);
        QVERIFY(!(saveAs ? saveLinkFileAs(w.tools) : saveLinkFile(w.tools)));
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QTEST(int(w.prompt.boxes[0].icon), "icon");
        QTEST(w.prompt.boxes[0].title, "title");
        QTEST(w.prompt.boxes[0].text, "text");
        // Save As with an empty table must stop before it asks for a file name.
        QVERIFY(w.prompt.fileAsks.empty());
        QVERIFY(w.status.messages().isEmpty());
    }

    // The file counts its entries in 16 bits: a table whose written part
    // (what its level order reaches) is larger is refused with a box titled
    // as the command, before Save As asks for a name, and nothing is written;
    // an old file stays as it was. Up to the limit it is written.
    void tableTooLargeForTheFile_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<int>("reached"); // entries the start page's range reaches, itself included
        QTest::addColumn<int>("entries"); // entries in the table
        QTest::addColumn<bool>("written");
        // Reaching 32768 entries, the start page included, is one more than a signed 16-bit count
        // can hold.
        QTest::newRow("save, one too many") << false << 32768 << 32768 << false;
        // The number that counts is what would be written, so the box must name 32768 and not the
        // table's 40000.
        QTest::newRow("save as, one too many") << true << 32768 << 40000 << false;
        // The table is too large as a whole, but the entries no range reaches are left out, and
        // 32767 just fit.
        QTest::newRow("save, larger table, as many as fit reached") << false << 32767 << 40000 << true;
    }
    void tableTooLargeForTheFile()
    {
        QFETCH(bool, saveAs);
        QFETCH(int, reached);
        QFETCH(int, entries);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.nod");
        QVERIFY(test::writeFile(path, "old"));
        test::World w;
        std::vector<LinkRecord> links;
        // The start page is entry 0, so to reach 32767 entries its range runs from 1 to 32766.
        links.push_back(rec("http://h/", "S", 1, reached - 1));
        for (int i = 1; i < entries; ++i)
            links.push_back(rec(QStringLiteral("http://h/f%1.jpg").arg(i), {}));
        setTable(w.s, std::move(links));
        // Save takes its path from the state and Save As from the answer; setting both lets either
        // command run to the end if nothing stops it.
        w.s.str.linkFilePath = path;
        w.prompt.fileAnswer = path;

        QCOMPARE(saveAs ? saveLinkFileAs(w.tools) : saveLinkFile(w.tools), written);
        if (written) {
            QVERIFY(w.prompt.boxes.empty());
            QCOMPARE(decodeLinkFile(test::readFile(path)).file.links.size(), std::size_t(reached));
            return;
        }
        QCOMPARE(test::readFile(path), QByteArray("old"));
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        const auto& box = w.prompt.boxes[0];
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(box.title, saveAs ? kSaveAsTitle : kSaveTitle);
        // The sentence about the existing file belongs to Save alone, because Save As has not
        // chosen a file yet.
        QCOMPARE(box.text,
            QStringLiteral(u"リンク数が多すぎて保存できません。\n保存できるリンク数は32767個までです（このリ"
                           u"ンク情報は%1個）。")
                    .arg(reached)
                + (saveAs ? QString() : QStringLiteral(u"\n既存のファイルは元のままです。")));
        QVERIFY(w.prompt.fileAsks.empty());
        QVERIFY(w.status.messages().isEmpty());
    }

    // Save As, a restart, Open: the tree comes back with every page under
    // the page that linked it, and Save writes the same bytes again.
    void saveAsThenOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.nod");
        {
            test::World w;
            browsedByHand(w);
            w.s.str.treeFolder = dir.path() + u'/';
            w.commands.setEnabled(Command::FileSave, false);
            w.prompt.fileAnswer = path;
            QVERIFY(saveLinkFileAs(w.tools));
            QCOMPARE(w.prompt.fileAsks.size(), 1u);
            const auto& ask = w.prompt.fileAsks[0];
            QVERIFY(ask.save);
            QCOMPARE(ask.folder, dir.path() + u'/');
            QCOMPARE(
                ask.filters, (QStringList { u"ノードファイル (*.nod)"_qs, u"すべてのファイル (*.*)"_qs }));
            QCOMPARE(ask.suffix, QStringLiteral("nod"));
            QCOMPARE(w.s.str.linkFilePath, path);
            QCOMPARE(w.shell.caption, QStringLiteral(u"クイルバロウ - site.nod"));
            QCOMPARE(w.status.messages(), QStringList { kSaved });
            QVERIFY(w.commands.isEnabled(Command::FileSave));
            // The live table keeps its order; only the file is in level order.
            QCOMPARE(w.s.table.links[3].url, QStringLiteral("http://h/b.jpg"));
        }

        test::World w;
        setTable(w.s, { rec("http://old/", "old") });
        w.addRow("http://old/x.jpg", "x");
        w.s.table.links[0].ticked = 1;
        w.commands.setEnabled(Command::FileBegin, true);
        w.commands.setEnabled(Command::FileSave, false);
        w.commands.setEnabled(Command::FileAdd, false);
        w.placeWalk([](crawler::WalkPoint& at) { at.curLink = 5; });
        w.s.fileType = QStringLiteral("gif");
        w.s.str.siteBase = QStringLiteral("http://old/");
        w.s.str.storeFolder = QStringLiteral("/store/");
        w.prompt.fileAnswer = path;
        QVERIFY(openLinkFile(w.tools));
        w.drain(); // the crawl takes what the file kept
        QVERIFY(!w.prompt.fileAsks[0].save);

        QCOMPARE(w.s.table.count, 6);
        QCOMPARE(w.s.table.links.size(), 7u); // and the spare slot
        QCOMPARE(w.s.table.links[3].url, QStringLiteral("http://h/a/1.html"));
        QCOMPARE(w.s.table.links[5].url, QStringLiteral("http://h/b.jpg"));
        QCOMPARE(dump(w.tree), QStringLiteral("0:S:OpenG 1:A:CloseG 1:B:CloseG 2:http://h/a/1.html:CloseY"));
        QCOMPARE(w.s.table.nodeLink, (std::vector<int> { 0, 1, 2, 3 }));
        QVERIFY(w.tree.node(1).expanded && w.tree.node(2).expanded && !w.tree.node(3).expanded);
        QCOMPARE(w.walk().curLink, 0);
        QCOMPARE(w.walk().clickedNode, 0);
        QCOMPARE(w.s.openNode, 1);
        QCOMPARE(w.walk().crawlLevel, 2);
        QVERIFY(w.s.has(flag::resultsReady));
        QCOMPARE(w.list.rowCount(), 0);
        QCOMPARE(w.s.table.links[0].ticked, 0);
        QVERIFY(!w.commands.isEnabled(Command::FileBegin));
        QVERIFY(w.commands.isEnabled(Command::FileSave));
        QVERIFY(w.commands.isEnabled(Command::FileAdd));
        QCOMPARE(w.s.str.linkFilePath, path);
        QCOMPARE(w.shell.caption, QStringLiteral(u"クイルバロウ - site.nod"));
        QCOMPARE(w.status.messages(), QStringList { kShown });
        QCOMPARE(w.s.fileType, QStringLiteral("gif"));
        QVERIFY(!w.shell.busy);
        // Its files go where the crawl of its start URL stored them.
        QCOMPARE(w.s.str.siteBase, QStringLiteral("http://h/"));
        QCOMPARE(collector::localPathOf(w.s, QStringLiteral("http://h/a/1.jpg")),
            QStringLiteral("/store/a/1.jpg"));
    }

    // The file's cursor is where the cursor's link stands in the file's level
    // order, not its index in the live table (B's file, found before A's
    // children, is written after them).
    void cursorFieldIsTheLevelOrderPosition_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("written");
        QTest::newRow("start page") << 0 << 0;
        QTest::newRow("a page of level 1") << 2 << 2;
        QTest::newRow("A's first child") << 4 << 3;
        QTest::newRow("B's file") << 3 << 5;
    }
    void cursorFieldIsTheLevelOrderPosition()
    {
        QFETCH(int, cursor);
        QFETCH(int, written);
        QTemporaryDir dir;
        test::World w;
        browsedByHand(w);
        w.placeWalk([cursor](crawler::WalkPoint& at) { at.curLink = cursor; });
        w.s.str.linkFilePath = dir.filePath("site.nod");
        QVERIFY(saveLinkFile(w.tools));
        const QByteArray bytes = test::readFile(w.s.str.linkFilePath);
        const DecodedLinkFile d = decodeLinkFile(bytes);
        QVERIFY(d.ok());
        QCOMPARE(d.file.curLink, written);
        QCOMPARE(d.file.links[static_cast<std::size_t>(written)].url,
            w.s.table.links[static_cast<std::size_t>(cursor)].url);
        const qsizetype at = linkFileSignature().size() + 2; // after the entry count
        QCOMPARE(
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8, written);
    }

    // Opening and saving at once writes the same bytes but for the cursor,
    // and replaces a longer file completely.
    void openThenSaveWritesSameBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.nod");
        LinkFile f;
        f.curLink = 3;
        f.nodeCount = 3;
        f.crawlLevel = 1;
        f.links = { rec("http://h/", u"写真"_qs, 1, 3), rec("http://h/1/", "", 4, 4),
            rec("http://h/2/", "two"), rec("http://h/x.jpg", ""), rec("http://h/1/y.jpg", u"ｲ"_qs) };
        const QByteArray bytes = encodeLinkFile(f);
        QVERIFY(test::writeFile(path, bytes));
        test::World w;
        QVERIFY(loadLinkFile(w.tools, path));
        w.drain();
        QVERIFY(test::writeFile(path, bytes + QByteArray(500, 'x')));
        QVERIFY(saveLinkFile(w.tools));
        QByteArray expected = bytes;
        expected[21] = 0; // curLink
        QCOMPARE(test::readFile(path).toHex(' '), expected.toHex(' '));
    }

    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.nod");
        const QByteArray old("the old link file");
        QVERIFY(test::writeFile(path, old));
        test::World w;
        browsedByHand(w);
        // The long title makes the file larger than the limit of 200 below, so the write fails
        // partway.
        w.s.table.links[0].title = QString(400, u'x');
        w.s.str.linkFilePath = path;
        {
            // The limit holds only inside this block, so the checks and the second save after it
            // run without it.
            const test::FileSizeLimit full(200);
            QVERIFY(!saveLinkFile(w.tools));
        }
        QCOMPARE(test::readFile(path), old);
        // No temporary or half-written file may stay behind next to the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "keep.nod" });
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(w.prompt.boxes[0].title, kSaveTitle);
        QVERIFY(w.prompt.boxes[0].text.contains(u"元のまま"));
        // The system's own reason, not an unknown error.
        QVERIFY2(w.prompt.boxes[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
            qPrintable(w.prompt.boxes[0].text));
        QVERIFY(w.status.messages().isEmpty());
        // With room again the same command succeeds.
        QVERIFY(saveLinkFile(w.tools));
        QVERIFY(decodeLinkFile(test::readFile(path)).ok());
    }

    // Save As to a place that cannot hold a file: the current link file stays
    // the current one.
    void failedSaveAsChangesNothing()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain");
        QVERIFY(test::writeFile(plain, "a file where a folder must be"));
        test::World w;
        browsedByHand(w);
        w.s.str.linkFilePath = dir.filePath("current.nod");
        w.shell.caption = captionFor(w.s.str.linkFilePath);
        w.commands.setEnabled(Command::FileSave, false);
        // A path below a plain file can't be created, whatever rights the test runs with.
        w.prompt.fileAnswer = plain + QStringLiteral("/new.nod");
        QVERIFY(!saveLinkFileAs(w.tools));
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QCOMPARE(w.prompt.boxes[0].title, kSaveAsTitle);
        QCOMPARE(w.s.str.linkFilePath, dir.filePath("current.nod"));
        QCOMPARE(w.shell.caption, QStringLiteral(u"クイルバロウ - current.nod"));
        // The command was off before and must stay off: only a save that worked may turn it on.
        QVERIFY(!w.commands.isEnabled(Command::FileSave));
        QVERIFY(w.status.messages().isEmpty());
        QCOMPARE(test::readFile(plain), QByteArray("a file where a folder must be"));

        // Cancel: nothing at all.
        w.prompt.boxes.clear();
        // An empty answer stands for Cancel. The boxes were cleared first, so that the check below
        // sees only this second attempt.
        w.prompt.fileAnswer.reset();
        QVERIFY(!saveLinkFileAs(w.tools));
        QVERIFY(w.prompt.boxes.empty());
    }

    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asFolder");
        const QByteArray good
            = encodeLinkFile(LinkFile { 0, 2, 1, { rec("http://n/", "N", 1, 1), rec("http://n/a/", "") } });
        QTest::newRow("another program's file") << QByteArray("PK\x03\x04 some archive") << false;
        QTest::newRow("truncated") << good.left(good.size() - 1) << false;
        QByteArray backwards = good;
        // Bytes 27 to 30 hold the first children and 31 to 34 the last ones. Entry 0 loses its
        // child, so that entry 1's range 1-1 is the only thing wrong; otherwise both entries would
        // claim entry 1.
        backwards[27] = 0;
        backwards[29] = 1; // entry 1 names itself as its child
        backwards[33] = 1;
        QTest::newRow("child range") << backwards << false;
        // A folder at the path makes reading fail even for a user who may read every file.
        QTest::newRow("unreadable") << QByteArray() << true;
    }
    void refusedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.nod");
        QVERIFY(asFolder ? QDir().mkdir(path) : test::writeFile(path, bytes));
        test::World w;
        browsedByHand(w);
        w.s.str.linkFilePath = dir.filePath("old.nod");
        w.shell.caption = captionFor(w.s.str.linkFilePath);
        w.addRow("http://h/b.jpg", "r");
        // Taken after the list row and the caption are set, so that clearing either of them would
        // show up.
        const Snapshot before = snapshot(w);
        // Two calls are compared through the state around them: decoding must be finished and
        // accepted before anything in the World is touched.
        QVERIFY(!loadLinkFile(w.tools, path));
        QVERIFY(snapshot(w) == before);
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QCOMPARE(w.prompt.boxes[0].title, kOpenTitle);
        QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Exclamation);
        QVERIFY(w.status.messages().isEmpty());
    }

    // The tree of an opened file holds every page of the table under the
    // page that found it, whatever number of nodes the file says its tree
    // had: a file saved after an automatic crawl (the root alone, or none
    // after the switch to automatic) opens as whole as one browsed by hand.
    void rebuiltTree_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("savedNodes");
        const QString whole = "0:S:OpenG 1:p:CloseG 1:q:CloseY 2:http://h/p/r.html:CloseY";
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("nodeLink");
        // 0 start: 1 page p (scanned: 4..5), 2 file, 3 page q; p's: 4 page r, 5 file.
        QTest::newRow("page start") << "http://h/" << 4 << whole << "0 1 3 4";
        QTest::newRow("start that is no page") << "http://h/list.cgi" << 4 << whole << "0 1 3 4";
        QTest::newRow("saved with fewer nodes") << "http://h/" << 3 << whole << "0 1 3 4";
        QTest::newRow("saved with the root alone") << "http://h/" << 1 << whole << "0 1 3 4";
        QTest::newRow("saved with no tree") << "http://h/" << 0 << whole << "0 1 3 4";
        QTest::newRow("a negative count") << "http://h/" << -7 << whole << "0 1 3 4";
    }
    void rebuiltTree()
    {
        QFETCH(QString, start);
        QFETCH(int, savedNodes);
        LinkFile f;
        f.nodeCount = savedNodes;
        f.links = { rec(start, "S", 1, 3), rec("http://h/p/", "p", 4, 5), rec("http://h/f.jpg", "f"),
            rec("http://h/q.htm", "q"), rec("http://h/p/r.html", ""), rec("http://h/p/g.gif", "") };
        QTemporaryDir dir;
        const QString path = dir.filePath("t.nod");
        QVERIFY(test::writeFile(path, encodeLinkFile(f)));
        test::World w;
        w.tree.addNode(0, "stale", NodeIcon::Failed);
        QVERIFY(loadLinkFile(w.tools, path));
        QTEST(dump(w.tree), "tree");
        QStringList links;
        for (int l : w.s.table.nodeLink)
            links << QString::number(l);
        QTEST(links.join(u' '), "nodeLink");
        QVERIFY(w.tree.node(1).expanded && w.tree.node(2).expanded && !w.tree.node(3).expanded);
    }
};

QTEST_GUILESS_MAIN(TestLinkFile)
#include "tst_linkfile.moc"
