// Numbered URLs from one sample: the rows, every complaint in its order, and
// what OK leaves in the main window.

#include "base/vocab.h"
#include "fakes.h"
#include "tools/renban.h"

#include <QtTest>

using namespace qb;
using namespace qb::tools;

namespace {

// A sample URL of exactly chars characters whose number has five digits.
QString sampleOf(int chars)
{
    // The fixed parts take 19 characters, 8 for the host and 11 for the name, so chars must be at
    // least 19 for the length to come out exact. sampleOf(1024) gets 1005 filler letters. They
    // stand before the last slash, so the file name and its five-digit run stay the same at any
    // length.
    const QString name = QStringLiteral("/a00000.jpg");
    const QString host = QStringLiteral("http://h");
    return host + QString(chars - host.size() - name.size(), u'p') + name;
}

} // namespace

// The slots check numberedUrls by its return value and renbanOk by what it does to a window. A
// slot that needs a window builds its own test::World, so no slot depends on what another left
// behind.
class TestRenban : public QObject {
    Q_OBJECT
private slots:
    // The first digit run of the file name sets the least width of each number, and shorter
    // numbers get zeros in front. The sample's own number need not lie in the range, which comes
    // from min and max alone.
    void rows_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names"); // the URLs after the folder
        QTest::addColumn<QString>("type");
        const QStringList eight { "005", "006", "007", "008", "009", "010", "011", "012" };
        QStringList eightNames;
        for (const QString& t : eight)
            eightNames << QStringLiteral("img%1.jpg").arg(t);
        QTest::newRow("img007.jpg 5..12") << "http://host/pics/img007.jpg"
                                          << "5"
                                          << "12" << eight << eightNames << "jpg";
        // The width is a minimum, not a limit: 998 and 999 fill the three digits of 007, and 1000
        // simply grows to four. Cutting to three would make 1000 and 1001 collide with 000 and
        // 001.
        QTest::newRow("wider than the sample")
            << "http://host/pics/img007.jpg"
            << "998"
            << "1001" << QStringList { "998", "999", "1000", "1001" }
            << QStringList { "img998.jpg", "img999.jpg", "img1000.jpg", "img1001.jpg" } << "jpg";
        // The 2 of pic2 is the run that counts, and 001 is copied as it stands. The width comes
        // from that one-digit run too, so the text is 1 and not 001.
        QTest::newRow("first digit run counts")
            << "http://host/pic2_001.jpg"
            << "1"
            << "3" << QStringList { "1", "2", "3" }
            << QStringList { "pic1_001.jpg", "pic2_001.jpg", "pic3_001.jpg" } << "jpg";
        QTest::newRow("run right before the period")
            << "http://host/a123.jpg"
            << "1"
            << "2" << QStringList { "001", "002" } << QStringList { "a001.jpg", "a002.jpg" } << "jpg";
        QTest::newRow("one digit, two-digit numbers")
            << "http://host/img7.jpg"
            << "10"
            << "12" << QStringList { "10", "11", "12" }
            << QStringList { "img10.jpg", "img11.jpg", "img12.jpg" } << "jpg";
        // Equal bounds give one row. The zeros in 0003 add no width, since the sample's 9 has one
        // digit. An https sample passes, and the type keeps its capitals, because folding them is
        // left to typeBoxEntry.
        QTest::newRow("equal bounds, wide zeros")
            << "https://host/x/9.GIF"
            << "0003"
            << "3" << QStringList { "3" } << QStringList { "3.GIF" } << "GIF";
        // The name is split at its first period, so the type is tar.gz and not gz.
        QTest::newRow("type after the first period")
            << "http://host/a001.tar.gz"
            << "2"
            << "2" << QStringList { "002" } << QStringList { "a002.tar.gz" } << "tar.gz";
    }
    void rows()
    {
        QFETCH(QString, sample);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        QFETCH(QString, min);
        QFETCH(QString, max);
        const NumberedUrls r = numberedUrls(sample, min, max);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The expected folder includes its closing slash, so what follows it in a row's URL is the
        // bare file name.
        const QString folder = sample.left(sample.lastIndexOf(u'/') + 1);
        QCOMPARE(r.folder, folder);
        QTEST(r.type, "type");
        QStringList gotTexts, gotNames;
        for (const NumberedRow& row : r.rows) {
            gotTexts << row.text;
            // mid() below cuts by length alone, so a URL with another folder has to fail here
            // first.
            QVERIFY(row.url.startsWith(folder));
            gotNames << row.url.mid(folder.size());
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotNames, names);
    }

    // The first check that fails speaks; the later ones stay silent.
    void messages_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("http://h/a1.jpg");
        QTest::newRow("no URL") << ""
                                << ""
                                << "" << u"URLを入力してください。"_qs;
        QTest::newRow("no scheme") << "h/a1.jpg"
                                   << ""
                                   << "" << u"http://を含むURLを入力してください。"_qs;
        QTest::newRow("other scheme") << "ftp://h/a1.jpg"
                                      << "1"
                                      << "2" << u"http://を含むURLを入力してください。"_qs;
        QTest::newRow("upper-case scheme") << "HTTP://h/a1.jpg"
                                           << "1"
                                           << "2" << u"http://を含むURLを入力してください。"_qs;
        // The period in the host h.x does not count, only one in the file name does. The empty
        // bounds stay unmentioned, which shows that the URL is checked before min and max.
        QTest::newRow("no period") << "http://h.x/a1"
                                   << ""
                                   << "" << u"ファイル名にピリオドがありません。"_qs;
        QTest::newRow("bare host") << "http://"
                                   << ""
                                   << "" << u"ファイル名にピリオドがありません。"_qs;
        // The 1 in the host h1 does not count either; the digits must be in the file name, before
        // its first period.
        QTest::newRow("no digit") << "http://h1/abc.jpg"
                                  << ""
                                  << "" << u"ファイル名に数字がありません。"_qs;
        QTest::newRow("digit after the period") << "http://h/a.1jpg"
                                                << ""
                                                << "" << u"ファイル名に数字がありません。"_qs;
        QTest::newRow("no min") << ok << ""
                                << "" << u"最小値を指定してください。"_qs;
        QTest::newRow("spaced min") << ok << " 1"
                                    << "" << u"最小値は半角数字のみ有効です。"_qs;
        QTest::newRow("full-width min") << ok << u"１"_qs << "" << u"最小値は半角数字のみ有効です。"_qs;
        QTest::newRow("negative min") << ok << "-1"
                                      << "" << u"最小値は半角数字のみ有効です。"_qs;
        QTest::newRow("min too large") << ok << "32768"
                                       << "" << u"最小値は32767以下で指定してください。"_qs;
        // The 23 digits fit no built-in integer type, yet the message must still be the one about
        // size and not the one about digits.
        QTest::newRow("min far too large") << ok << "99999999999999999999999"
                                           << "1" << u"最小値は32767以下で指定してください。"_qs;
        // Length alone is no error: 20 zeros and a 1 are read as 1, so the check moves on to the
        // empty max.
        QTest::newRow("no max") << ok << "000000000000000000001"
                                << "" << u"最大値を指定してください。"_qs;
        QTest::newRow("max with a letter") << ok << "1"
                                           << "2x" << u"最大値は半角数字のみ有効です。"_qs;
        QTest::newRow("max too large") << ok << "1"
                                       << "32768" << u"最大値は32767以下で指定してください。"_qs;
        // Only a max below min is refused. Equal bounds pass, as the row with 0003 and 3 shows.
        QTest::newRow("max below min") << ok << "5"
                                       << "4" << u"最大値は最小値より大きい値を指定してください。"_qs;
        // Each bound is allowed by itself, but 0 to 32767 counts both ends and makes 32768 rows,
        // one more than the limit.
        QTest::newRow("range of 32768 rows")
            << ok << "0"
            << "32767" << u"一度に作れるURLは32767個までです。範囲を狭めてください。"_qs;
        const QString tooMuch
            = u"一度に作れるURLは合わせて64MBまでです。範囲を狭めるか、短いURLを入力してください。"_qs;
        // From 0 to 32766 there are 32767 rows, which the row limit lets through, so it is the
        // total text that is refused. At two bytes a character, 32767 URLs of 32767 characters
        // come to about 2 GB.
        QTest::newRow("URL text of 2 GB") << sampleOf(32767) << "0"
                                          << "32766" << tooMuch;
        // 32767 * 1025 * 2 bytes is 67172350, above the 67108864 of 64 MB. One character less per
        // URL gives 67106816, which largestRange expects to pass.
        QTest::newRow("URL text one character a URL past 64 MB") << sampleOf(1025) << "0"
                                                                 << "32766" << tooMuch;
    }
    void messages()
    {
        QFETCH(QString, sample);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, message);
        // The text is checked at its source first, then below as the user meets it, in one message
        // box.
        QCOMPARE(numberedUrls(sample, min, max).error, message);

        test::World w;
        // This earlier row must outlive the refusal: a failing OK may not clear the list before it
        // has checked the input.
        w.addRow("http://old/a.jpg", "old", RowIcon::Stored);
        QVERIFY(!renbanOk(w.tools, sample, min, max));
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), 1u);
        QCOMPARE(w.prompt.boxes[0].icon, MsgIcon::Information);
        QCOMPARE(w.prompt.boxes[0].title, kRenbanTitle);
        QCOMPARE(w.prompt.boxes[0].text, message);
        QCOMPARE(w.list.rowCount(), 1);
    }

    void largestRange()
    {
        // The top of the range still fits the five digits of the sample, so the last URL has
        // neither padding nor growth.
        const NumberedUrls r = numberedUrls(
            QStringLiteral("http://h/a00000.jpg"), QStringLiteral("1"), QStringLiteral("32767"));
        QVERIFY(r.ok());
        QCOMPARE(r.rows.size(), 32767u);
        QCOMPARE(r.rows.back().url, QStringLiteral("http://h/a32767.jpg"));
        // 32767 URLs of 1024 characters: just the 64 MB a fill may make.
        const NumberedUrls most = numberedUrls(sampleOf(1024), QStringLiteral("0"), QStringLiteral("32766"));
        // A failure here prints the message, which tells whether the row limit or the text limit
        // refused the range.
        QVERIFY2(most.ok(), qPrintable(most.error));
        QCOMPARE(most.rows.size(), 32767u);
        QCOMPARE(most.rows.back().url.size(), 1024);
    }

    // Capitals are folded first, jpeg is taken as jpg, and a type without an entry of its own,
    // such as tar.gz, becomes other.
    void typeBoxEntries()
    {
        QCOMPARE(typeBoxEntry("JPG"), QStringLiteral("jpg"));
        QCOMPARE(typeBoxEntry("zip"), QStringLiteral("zip"));
        QCOMPARE(typeBoxEntry("tar.gz"), QStringLiteral("other"));
        QCOMPARE(typeBoxEntry("jpeg"), QStringLiteral("jpg"));
        QCOMPARE(typeBoxEntry("WEBP"), QStringLiteral("webp"));
        QCOMPARE(typeBoxEntry("other"), QStringLiteral("other"));
    }

    // OK after a session with check boxes and ticks: the next store takes
    // exactly the new rows.
    void okPreparesAStore()
    {
        test::World w;
        // Everything set from here to the disabled command is state that OK has to undo or, for
        // the link table and ignoreOtherSites, has to leave alone.
        w.s.table.count = 2;
        w.s.table.links = { { "http://h/", "h", 1, 1, 1 }, { "http://h/a/", "a", 0, 0, 1 }, {} };
        w.s.table.nodeLink = { 0, 1 };
        w.tree.addNode(0, "h", NodeIcon::OpenScanned);
        w.tree.addNode(1, "a", NodeIcon::Found);
        w.tree.checkBoxes = w.list.checkBoxes = true;
        w.addRow("http://old/a.jpg", "old");
        w.s.rows.rows[0].ticked = true;
        w.s.sw = { false, true, true };
        w.s.set(flag::autoMode | flag::ignoreOtherSites);
        w.commands.setEnabled(Command::FileBegin, false);

        // IMG01 has a two-digit run, so 9 is padded to 09 while 10 already fits. The old row is
        // gone afterwards, and the new ones start at 1.
        QVERIFY(renbanOk(w.tools, "http://host/pics/IMG01.JPG", "9", "10"));
        QCOMPARE(w.list.rowCount(), 2);
        QCOMPARE(w.list.row(1).text, QStringLiteral("09"));
        QCOMPARE(w.list.row(1).icon, RowIcon::Waiting);
        QCOMPARE(w.list.row(1).url, QStringLiteral("http://host/pics/IMG09.JPG"));
        QCOMPARE(w.list.row(2).url, QStringLiteral("http://host/pics/IMG10.JPG"));
        QVERIFY(w.commands.isEnabled(Command::FileBegin));
        QCOMPARE(w.s.str.siteBase, QStringLiteral("http://host/pics/"));
        // The sample ends in JPG, and the stored type is the lower-case entry of the type box.
        QCOMPARE(w.s.fileType, QStringLiteral("jpg"));
        QCOMPARE(w.tree.nodeCount(), 0);
        QVERIFY(w.s.table.nodeLink.empty());
        QVERIFY(!w.s.has(flag::autoMode));
        QVERIFY(w.s.has(flag::ignoreOtherSites));
        QVERIFY(w.s.sw == Switches {});
        QCOMPARE(w.status.text(panel::Mode), panel::Manual);
        QCOMPARE(w.status.text(panel::TreeChecks), panel::TreeOff);
        QCOMPARE(w.status.text(panel::ListChecks), panel::ListOff);
        // The default of true makes the check fail if OK did not set the panel's visibility at
        // all.
        QCOMPARE(w.status.visible.value(panel::TreeChecks, true), false);
        QCOMPARE(w.status.visible.value(panel::ListChecks, true), false);
        QVERIFY(!w.tree.checkBoxes && !w.list.checkBoxes);
        // The tick was on the first row before OK; a tick left in that place would now belong to a
        // new row.
        QVERIFY(std::none_of(
            w.s.rows.rows.begin(), w.s.rows.rows.end(), [](const ListRow& r) { return r.ticked; }));
        QCOMPARE(w.s.table.links[1].ticked, 0);
        // The link table itself is not touched.
        QCOMPARE(w.s.table.count, 2);
        QCOMPARE(w.s.table.links[1].url, QStringLiteral("http://h/a/"));
        QVERIFY(w.prompt.boxes.empty());
    }
};

QTEST_GUILESS_MAIN(TestRenban)
#include "tst_renban.moc"
