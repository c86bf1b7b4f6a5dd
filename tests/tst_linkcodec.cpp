// The link file's bytes and the level order it is written in.

#include "tools/levelorder.h"
#include "tools/linkcodec.h"

#include <QtTest>

using namespace qb;
using namespace qb::tools;

namespace {

// fromHex skips the spaces, so callers can group the digits by field.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// The ranges are indexes into the same table, both ends included; 0 as first child means none,
// since entry 0 is the root. The fifth member stays 0 and sameEntries does not compare it.
LinkRecord rec(const QString& url, const QString& title, int first = 0, int last = 0)
{
    return { url, title, first, last, 0 };
}

// The two-entry file: a page "p/" titled "T" whose one child is "p/f.jpg".
LinkFile twoEntries()
{
    LinkFile f;
    f.curLink = 0;
    f.nodeCount = 1;
    f.crawlLevel = 1;
    f.links = { rec("p/", "T", 1, 1), rec("p/f.jpg", "") };
    return f;
}

// Values are 16 bits, low byte first. After the 19 signature bytes come the entry count 2, curLink
// 0 and two more header values, both 1. Then the arrays follow one after another, not entry by
// entry: both first children, both last children, both URLs, both titles. Each string has its
// length in bytes before it, so the empty title is just 0000.
QByteArray twoEntryBytes()
{
    return QByteArray("Quillbarrow Ver2.00")
        + hex("0200 0000 0100 0100"
              "0100 0000"
              "0100 0000"
              "0200 702F"
              "0700 702F662E6A7067"
              "0100 54"
              "0000");
}

// The count is taken before the vector is moved from, and growLinkTable runs last because it works
// on a table that already has its count and entries.
LinkTable tableOf(std::vector<LinkRecord> links)
{
    LinkTable t;
    t.count = static_cast<int>(links.size());
    t.links = std::move(links);
    growLinkTable(t);
    return t;
}

// The size check comes first, so that b[i] stays within bounds in the loop.
bool sameEntries(const std::vector<LinkRecord>& a, const std::vector<LinkRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].url != b[i].url || a[i].title != b[i].title || a[i].firstChild != b[i].firstChild
            || a[i].lastChild != b[i].lastChild)
            return false;
    return true;
}

// Writes each entry as url[first-last], for example a/[3-4], so that one string comparison shows
// both the order of the entries and their renumbered ranges.
QString urls(const std::vector<LinkRecord>& links)
{
    QStringList out;
    for (const LinkRecord& r : links)
        out << QStringLiteral("%1[%2-%3]").arg(r.url).arg(r.firstChild).arg(r.lastChild);
    return out.join(u' ');
}

} // namespace

// Bytes are checked in both directions against hand-written ones, so an error made alike in
// encoder and decoder can't cancel out. The level order tests then feed levelOrderCopy's result
// into the codec.
class TestLinkCodec : public QObject {
    Q_OBJECT
private slots:
    void workedExample()
    {
        const QByteArray bytes = encodeLinkFile(twoEntries());
        // 19 signature, 8 header and 8 child range bytes, then 4 + 9 for the URLs and 3 + 2 for
        // the titles.
        QCOMPARE(bytes.size(), 53);
        QCOMPARE(bytes.toHex(' '), twoEntryBytes().toHex(' '));

        const DecodedLinkFile d = decodeLinkFile(twoEntryBytes());
        QVERIFY(d.ok());
        QCOMPARE(d.file.curLink, 0);
        QCOMPARE(d.file.nodeCount, 1);
        QCOMPARE(d.file.crawlLevel, 1);
        QVERIFY(sameEntries(d.file.links, twoEntries().links));
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("title");
        // Bytes in the code page, not characters: two kanji and four half-width katakana both take
        // 4. The test body checks this only for files with one entry.
        QTest::addColumn<int>("titleBytes");
        QTest::newRow("one entry, no title") << 1 << QString() << 0;
        QTest::newRow("double-byte title") << 1 << QStringLiteral(u"日本") << 4;
        QTest::newRow("half-width katakana") << 1 << QStringLiteral(u"ｶﾀｶﾅ") << 4;
        QTest::newRow("mixed, many entries") << 300 << QStringLiteral(u"写真 No.1 ～ ①") << 14;
    }
    void roundTrip()
    {
        QFETCH(int, entries);
        QFETCH(QString, title);
        QFETCH(int, titleBytes);
        LinkFile f;
        f.curLink = entries - 1;
        f.nodeCount = -5; // header values are signed
        f.crawlLevel = 32767;
        // A lone entry gets the range 0-0, no children; with 300 entries the root's range is
        // 1-299.
        f.links.push_back(rec("http://h/", title, entries > 1 ? 1 : 0, entries - 1));
        for (int i = 1; i < entries; ++i)
            f.links.push_back(rec(QStringLiteral("http://h/%1.jpg").arg(i), title));
        const QByteArray bytes = encodeLinkFile(f);
        // With the two-kanji title this gives 48 bytes.
        if (entries == 1) // 19 + 8 header bytes, the two child values, the URL and the title
            QCOMPARE(bytes.size(), 19 + 8 + 4 + 2 + 9 + 2 + titleBytes);
        const DecodedLinkFile d = decodeLinkFile(bytes);
        QVERIFY(d.ok());
        QCOMPARE(d.file.curLink, f.curLink);
        QCOMPARE(d.file.nodeCount, -5);
        QCOMPARE(d.file.crawlLevel, 32767);
        QVERIFY(sameEntries(d.file.links, f.links));
        // Encoding the decoded file again must give the same bytes, which also covers anything the
        // field comparisons above leave out.
        QCOMPARE(encodeLinkFile(d.file), bytes);
    }

    // Characters the code page lacks, and strings too long for the format.
    void storedForms_data()
    {
        // The two kinds differ in what happens to a character the code page lacks. A URL gets its
        // UTF-8 bytes percent-encoded, so the address is still usable; a title gets a question
        // mark.
        QTest::addColumn<bool>("isUrl");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("url, kanji kept") << true << QStringLiteral(u"http://h/写真/a.jpg")
                                         << (QByteArray("http://h/") + hex("8ECA905E") + "/a.jpg");
        QTest::newRow("url, accent") << true << QStringLiteral(u"http://h/café.jpg")
                                     << QByteArray("http://h/caf%C3%A9.jpg");
        QTest::newRow("url, emoji") << true << QStringLiteral(u"http://h/\U0001F600.jpg")
                                    << QByteArray("http://h/%F0%9F%98%80.jpg");
        // The choice is made for each character: the kanji keeps its two code page bytes although
        // its neighbour must be escaped.
        QTest::newRow("url, kanji beside an accent")
            << true << QStringLiteral(u"http://h/写é") << (QByteArray("http://h/") + hex("8ECA") + "%C3%A9");
        QTest::newRow("title, accent")
            << false << QStringLiteral(u"café 写") << (QByteArray("caf? ") + hex("8ECA"));
        // The emoji is two UTF-16 units but one character, so it becomes one question mark, not
        // two.
        QTest::newRow("title, emoji") << false << QStringLiteral(u"a\U0001F600b") << QByteArray("a?b");
    }
    void storedForms()
    {
        QFETCH(bool, isUrl);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QCOMPARE((isUrl ? storedUrl(text) : storedTitle(text)).toHex(' '), stored.toHex(' '));
    }

    void longStringsCutAtWholeCharacter()
    {
        // 32767 double-byte characters and one more: 65536 bytes, cut to 65534.
        const QString title = QString(32768, QChar(0x65E5)); // 日
        const QByteArray t = storedTitle(title);
        QCOMPARE(t.size(), 65534);
        // 93FA is the whole last character; a cut at an odd length would leave only its first
        // byte.
        QVERIFY(t.endsWith(hex("93FA")));
        const QString ascii = QString(70000, u'a');
        QCOMPARE(storedTitle(ascii).size(), kMaxStoredString);
        // A URL cut never splits a percent-encoded character.
        const QString url = QString(65533, u'a') + QStringLiteral(u"é");
        QCOMPARE(storedUrl(url), QByteArray(65533, 'a'));

        // Both strings at their longest in one entry: the lengths must be read back as unsigned,
        // or they would turn negative.
        LinkFile f;
        f.links = { rec(ascii, title) };
        const DecodedLinkFile d = decodeLinkFile(encodeLinkFile(f));
        QVERIFY(d.ok());
        QCOMPARE(d.file.links[0].url.size(), kMaxStoredString);
        QCOMPARE(d.file.links[0].title, QString(32767, QChar(0x65E5)));
    }

    // Every rule a file must meet, each broken once.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        const QByteArray sig("Quillbarrow Ver2.00");
        // Three entries, so that ranges can go wrong in every way.
        const auto file = [&sig](const char* header, const char* firsts, const char* lasts) {
            return sig + hex(header) + hex(firsts) + hex(lasts)
                + hex("0100 61 0100 62 0100 63 0000 0000 0000");
        };
        const char* ok3 = "0300 0000 0300 0100";
        // Only the signature differs; the 34 bytes after it are those of a good file.
        QTest::newRow("other version")
            << (QByteArray("Quillbarrow Ver1.00") + twoEntryBytes().mid(19)) << int(LinkFileError::Signature);
        // Longer than the signature on purpose, so it is refused for its content and not for its
        // length.
        QTest::newRow("other file") << QByteArray("GIF89a, not a link file at all")
                                    << int(LinkFileError::Signature);
        QTest::newRow("empty") << QByteArray() << int(LinkFileError::Truncated);
        QTest::newRow("no entries") << file("0000 0000 0100 0100", "", "") << int(LinkFileError::Count);
        // FFFF reads as -1, because the count is signed like the other header values.
        QTest::newRow("negative count") << file("FFFF 0000 0100 0100", "", "") << int(LinkFileError::Count);
        // Four entries need 16 bytes of child ranges, but only 6 follow the header.
        QTest::newRow("count beyond the arrays")
            << (sig + hex("0400 0000 0300 0100 0100 0000 0000")) << int(LinkFileError::Truncated);
        // Entry 1 has the range 1-1. A child must stand after its page, which keeps a walk down
        // the ranges from going round in a circle.
        QTest::newRow("own child") << file(ok3, "0100 0100 0000", "0200 0100 0000")
                                   << int(LinkFileError::ChildRange);
        // Entry 2 names entry 1, which stands before it.
        QTest::newRow("child before page")
            << file(ok3, "0200 0000 0100", "0200 0000 0100") << int(LinkFileError::ChildRange);
        QTest::newRow("last before first")
            << file(ok3, "0200 0000 0000", "0100 0000 0000") << int(LinkFileError::ChildRange);
        // Three entries end at index 2, so a last child of 3 is one too far.
        QTest::newRow("last beyond table")
            << file(ok3, "0100 0000 0000", "0300 0000 0000") << int(LinkFileError::ChildRange);
        QTest::newRow("negative first")
            << file(ok3, "FFFF 0000 0000", "0200 0000 0000") << int(LinkFileError::ChildRange);
        // Each range is valid by itself, but entry 2 is a child of both entry 0 and entry 1.
        QTest::newRow("shared child")
            << file(ok3, "0100 0200 0000", "0200 0200 0000") << int(LinkFileError::Overlap);
        // Every prefix of a sound file lacks a field or part of one.
        const QByteArray whole = twoEntryBytes();
        // Covers 0 to 52 of the 53 bytes. Cuts inside the signature count as truncated too, since
        // what is there matches.
        for (int n = 0; n < whole.size(); ++n)
            QTest::addRow("cut at %d", n) << whole.left(n) << int(LinkFileError::Truncated);
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const DecodedLinkFile d = decodeLinkFile(bytes);
        QCOMPARE(int(d.error), error);
        // A refused file hands out no entries, even when the fault was found late, so a caller
        // can't pick up half a table.
        QVERIFY(d.file.links.empty());
        QVERIFY(!describe(d.error).isEmpty());
    }

    void lenientWhereHarmless()
    {
        // Bytes after the last title are ignored.
        DecodedLinkFile d = decodeLinkFile(twoEntryBytes() + "trailing junk");
        QVERIFY(d.ok());
        QVERIFY(sameEntries(d.file.links, twoEntries().links));
        // A last child beside "no children" reads as none; bytes that are no
        // character of the code page read as replacement characters.
        QByteArray b = twoEntryBytes();
        // 27 bytes of signature and header, 4 of first children, 2 for entry 0's last child. The 5
        // is beyond the table, but entry 1 has no first child, so it isn't checked.
        b[27 + 4 + 2] = 5; // entry 1's last child
        // The last two bytes are the length of entry 1's empty title, so the T is the third from
        // the end.
        b[b.size() - 3] = '\xFF'; // entry 0's title "T"
        d = decodeLinkFile(b);
        QVERIFY(d.ok());
        QCOMPARE(d.file.links[1].lastChild, 0);
        QCOMPARE(d.file.links[0].title, QStringLiteral(u"\uFFFD"));
    }

    // Pages scanned out of order are written level by level: B was scanned
    // before A although A stands first.
    void levelOrder()
    {
        // The children of a/ are at 4-5 and that of b/ at 3, so copying level by level moves b.jpg
        // behind both of a/'s children.
        const LinkTable t = tableOf({ rec("start/", "S", 1, 2), rec("a/", "A", 4, 5), rec("b/", "B", 3, 3),
            rec("b.jpg", ""), rec("a1/", "A1"), rec("a.jpg", "") });
        std::vector<int> pos;
        const std::vector<LinkRecord> out = levelOrderCopy(t, &pos);
        QCOMPARE(urls(out), QStringLiteral("start/[1-2] a/[3-4] b/[5-5] a1/[0-0] a.jpg[0-0] b.jpg[0-0]"));
        // Indexed by the old position, giving the new one: b.jpg goes from 3 to 5, a1/ from 4 to 3
        // and a.jpg from 5 to 4.
        QCOMPARE(pos, (std::vector<int> { 0, 1, 2, 5, 3, 4 }));
        // A table already in level order stays as it is.
        const std::vector<LinkRecord> again = levelOrderCopy(tableOf(out));
        QVERIFY(sameEntries(again, out));
    }

    // Entries no range reaches (a scan cut short) are not written; ranges
    // that overlap, reach back or run past the table copy each entry once.
    void levelOrderOfDamagedTables_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caseNo");
        QTest::newRow("unreached tail") << QStringLiteral("0[1-1] 1[0-0]") << 0;
        QTest::newRow("overlapping ranges") << QStringLiteral("0[1-2] 1[3-3] 2[0-0] 3[0-0]") << 1;
        QTest::newRow("range back to the root") << QStringLiteral("0[1-1] 1[2-2] 2[0-0]") << 2;
        QTest::newRow("range past the table") << QStringLiteral("0[1-2] 1[0-0] 2[0-0]") << 3;
    }
    void levelOrderOfDamagedTables()
    {
        QFETCH(QString, expected);
        QFETCH(int, caseNo);
        std::vector<LinkRecord> links;
        switch (caseNo) {
        case 0:
            links = { rec("0", "", 1, 1), rec("1", ""), rec("2", ""), rec("3", "") };
            break;
        case 1:
            // The root has already taken entry 2, so entry 1's range 2-3 shrinks to 3-3.
            links = { rec("0", "", 1, 2), rec("1", "", 2, 3), rec("2", ""), rec("3", "") };
            break;
        case 2:
            // Entry 2 names its own parent and itself. Both are copied by then, so nothing is left
            // of its range and the walk ends.
            links = { rec("0", "", 1, 1), rec("1", "", 2, 2), rec("2", "", 1, 2) };
            break;
        case 3:
            // The range is cut at the last entry, index 2.
            links = { rec("0", "", 1, 40), rec("1", ""), rec("2", "") };
            break;
        }
        const std::vector<LinkRecord> out = levelOrderCopy(tableOf(links));
        QCOMPARE(urls(out), expected);
        // Whatever the damage, the copy must meet the decoder's rules on ranges and overlaps, or a
        // saved file could not be opened again.
        const DecodedLinkFile d = decodeLinkFile(encodeLinkFile(LinkFile { 0, 1, 1, out }));
        QVERIFY(d.ok());
    }
};

QTEST_GUILESS_MAIN(TestLinkCodec)
#include "tst_linkcodec.moc"
