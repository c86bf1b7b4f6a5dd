/*
 * Pins down how the link scanner turns pieces of page text into rows of a link table. The anchor
 * and source tests prepare a ScanSink holding the page as entry 0, feed it text that begins at an
 * attribute's value, and then compare the rows from 1 on, or the position where scanning resumes.
 * The sink carries state between calls, so prepare must run before a piece goes in, and a row's
 * index depends on what was accepted earlier. URL resolving, line break stripping and the text
 * search are checked without a sink, the search against a plain one over random text.
 */
#include "base/int16.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "crawler/scanlinks.h"

#include <QtTest>

using namespace qb;
using namespace qb::crawler;

namespace {

const QString kPage = QStringLiteral("http://host/a/b/page.html");
// Stands for "no link" in the url columns. It can't be mistaken for a resolved URL, whereas an
// empty string could hide a link accepted with an empty URL.
const QString kNone = QStringLiteral("<none>");

// A sink in the middle of scanning kPage: entry 0 exists, the spare slot is 1.
void prepare(ScanSink& w)
{
    // Assigning drops whatever the table held, so the rows start from a known state. The growing
    // comes last, once count says how many entries are in use.
    w.table.links.assign(1, LinkRecord {});
    w.table.links[0].url = kPage;
    w.table.count = 1;
    growLinkTable(w.table);
}

// The piece covers the whole text and starts at the value itself, just after where "href=" would
// stand. It points at the local ScanText, so it is valid no longer than this call.
void anchor(ScanSink& w, const QString& piece, int ticked = 0)
{
    const ScanText t(piece);
    addAnchorLink(w, { kPage, ticked }, Piece { &t, 0, t.size() });
}

// Because the piece starts at 0, the returned next can be read directly as an index into the given
// string.
SourceStep source(ScanSink& w, const QString& piece)
{
    const ScanText t(piece);
    return addSourceLink(w, { kPage, 0 }, Piece { &t, 0, t.size() });
}

// The accepted links after entry 0, as "url|title" lines.
QStringList accepted(const ScanSink& w)
{
    QStringList out;
    // Stops before count, so the spare slot never shows up as a link. A sink where nothing was
    // accepted has count 1 and gives an empty list.
    for (int i = 1; i < w.table.count; ++i)
        out << w.table.links[static_cast<std::size_t>(i)].url + u'|'
                + w.table.links[static_cast<std::size_t>(i)].title;
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, that one
// runs first and the test is then repeated for each row it added, with a fresh sink wherever one
// is used.
class TestLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data()
    {
        // The values streamed into a row must follow the order and types of these columns, while
        // QFETCH later picks them up by name and type.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url");
        const QString p = kPage;
        QTest::newRow("root-relative") << p << "/x.gif"
                                       << "http://host/x.gif";
        QTest::newRow("plain") << p << "x.gif"
                               << "http://host/a/b/x.gif";
        QTest::newRow("dot") << p << "./x.gif"
                             << "http://host/a/b/x.gif";
        QTest::newRow("up one") << p << "../x.gif"
                                << "http://host/a/x.gif";
        QTest::newRow("up two") << p << "../../x.gif"
                                << "http://host/x.gif";
        // Two of the four "../" use up b and a. The other two have nothing left to remove and are
        // dropped instead of eating into the host.
        QTest::newRow("up past the root stays at the root") << p << "../../../../x.gif"
                                                            << "http://host/x.gif";
        // One leading "./" is taken off and the rest is appended as it stands, so the "../" behind
        // it survives in the result.
        QTest::newRow("dot once, nothing else removed") << p << "./../x.gif"
                                                        << "http://host/a/b/../x.gif";
        QTest::newRow("absolute") << p << "http://o/y.jpg"
                                  << "http://o/y.jpg";
        QTest::newRow("absolute capitals") << p << "HTTP://O/Y.jpg"
                                           << "HTTP://O/Y.jpg";
        QTest::newRow("secure") << p << "HtTpS://o/y.jpg"
                                << "HtTpS://o/y.jpg";
        // The scheme comes from the page: http here, https in the next row.
        QTest::newRow("scheme-relative") << p << "//cdn/z.gif"
                                         << "http://cdn/z.gif";
        QTest::newRow("scheme-relative on secure page") << "https://h/a.html"
                                                        << "//cdn/z.gif"
                                                        << "https://cdn/z.gif";
        QTest::newRow("root-relative on secure page") << "https://h/a/b.html"
                                                      << "/x.gif"
                                                      << "https://h/x.gif";
        QTest::newRow("up on secure page") << "https://h/a/b.html"
                                           << "../../x.gif"
                                           << "https://h/x.gif";
        QTest::newRow("host only, root-relative") << "http://host"
                                                  << "/x.gif"
                                                  << "http://host/x.gif";
        QTest::newRow("host only, relative") << "http://host"
                                             << "x.gif"
                                             << "http://host/x.gif";
        // This and the next four rows name schemes other than http and https. They give no URL at
        // all, rather than being glued to the page's folder as relative names.
        QTest::newRow("mail") << p << "mailto:a@b.jp" << kNone;
        QTest::newRow("script") << p << "JavaScript:void(0)" << kNone;
        QTest::newRow("ftp") << p << "ftp://f/x.zip" << kNone;
        QTest::newRow("data") << p << "data:image/gif;base64,R0lG" << kNone;
        QTest::newRow("file") << p << "file:///c/x.jpg" << kNone;
        // A colon alone does not make a scheme: here it comes after the "?", so the value is still
        // a file name in the page's folder.
        QTest::newRow("colon in a query is relative") << p << "x.php?t=a:b"
                                                      << "http://host/a/b/x.php?t=a:b";
    }
    void resolve()
    {
        QFETCH(QString, page);
        QFETCH(QString, value);
        QFETCH(QString, url);
        // An empty optional becomes kNone, so refused and resolved values go through the same
        // comparison.
        QCOMPARE(resolveLinkUrl(page, value).value_or(kNone), url);
    }

    // What a "src=" value yields and where the search goes on.
    void sourceValues_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("next");
        // The opening quote is at 0, x.jpg at 1 to 5 and the closing quote at 6, so the search
        // goes on at 7, just past the quote. The two rows after this shift everything by one and
        // two spaces.
        QTest::newRow("quoted") << "\"x.jpg\" alt=a>"
                                << "http://host/a/b/x.jpg" << 7;
        QTest::newRow("quote second") << " \"x.jpg\">"
                                      << "http://host/a/b/x.jpg" << 8;
        QTest::newRow("quote third") << "  \"x.jpg\">"
                                     << "http://host/a/b/x.jpg" << 9;
        QTest::newRow("single quotes") << "'x.jpg' alt='a'>"
                                       << "http://host/a/b/x.jpg" << 7;
        // Without quotes the value ends at the first space, tab, line break or ">". That character
        // is at 5 and next is 6, one past it.
        QTest::newRow("unquoted, space") << "x.jpg alt=a>"
                                         << "http://host/a/b/x.jpg" << 6;
        QTest::newRow("unquoted, tag end") << "x.jpg>"
                                           << "http://host/a/b/x.jpg" << 6;
        QTest::newRow("unquoted, tab") << "x.jpg\talt=a>"
                                       << "http://host/a/b/x.jpg" << 6;
        QTest::newRow("unquoted, line break") << "x.jpg\r\n>"
                                              << "http://host/a/b/x.jpg" << 6;
        // An empty pair makes no link and moves on by just 1, to the second quote.
        QTest::newRow("empty pair") << "\"\" alt=a>" << kNone << 1;
        QTest::newRow("empty single pair") << "'' alt=a>" << kNone << 1;
        // With no end to the value, next stays 0, and the same holds for a missing closing quote.
        QTest::newRow("no end") << "x.jpg" << kNone << 0;
        QTest::newRow("no closing quote") << "\"x.jpg>" << kNone << 0;
        // A refused value is still stepped over: its ten characters end at 10, the closing quote
        // is at 11 and next is 12.
        QTest::newRow("other scheme") << "\"data:x.jpg\">" << kNone << 12;
        // 2045 characters plus ".jpg" make 2049, one over the limit. The closing quote is at 2050,
        // so next is 2051.
        QTest::newRow("value of 2049 characters is skipped")
            << "\"" + QString(2045, u'v') + ".jpg\">" << kNone << 2051;
        // next counts characters of the raw text, not of the decoded value. The raw value has 22
        // characters, which puts the closing quote at 23, though the decoded name has just 14.
        QTest::newRow("character references undone") << "\"fish&amp;chips&#46;jpg\">"
                                                     << "http://host/a/b/fish&chips.jpg" << 24;
        QTest::newRow("unquoted, references undone") << "a&amp;b&#x2E;jpg>"
                                                     << "http://host/a/b/a&b.jpg" << 17;
        QTest::newRow("an unknown reference stays") << "\"a&b;c.jpg\">"
                                                    << "http://host/a/b/a&b;c.jpg" << 11;
    }
    void sourceValues()
    {
        QFETCH(QString, piece);
        QFETCH(QString, url);
        QFETCH(int, next);
        ScanSink w;
        prepare(w);
        const SourceStep st = source(w, piece);
        // ok holds for the refused values too, so a skipped link can't be told from it. The count
        // below shows that.
        QVERIFY(st.ok);
        // QCOMPARE wants both sides to have the same type, hence the conversion from the int
        // column.
        QCOMPARE(st.next, qsizetype(next));
        // Count 2 means one link was added after the page's own entry.
        QCOMPARE(w.table.count == 2 ? w.table.links[1].url : kNone, url);
    }

    // Anchors: the value, and the label the anchor's content gives.
    void anchors_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QStringList>("links");
        // Rows that expect this URL on both sides of the bar check the fallback: an anchor whose
        // content gives no label takes its URL as title.
        const QString b = QStringLiteral("http://host/a/b/b.html");
        QTest::newRow("quoted") << "\"b.html\">Text</a>" << QStringList { b + "|Text" };
        QTest::newRow("single quotes") << "'b.html'>Text</a>" << QStringList { b + "|Text" };
        QTest::newRow("unquoted") << "b.html>Text</a>" << QStringList { b + "|Text" };
        QTest::newRow("unquoted, then attributes")
            << "b.html target=_top>Text</a>" << QStringList { b + "|Text" };
        QTest::newRow("absolute any case")
            << "\"HTTP://o/c.html\">C</a>" << QStringList { "HTTP://o/c.html|C" };
        QTest::newRow("absolute secure, single quotes")
            << "'https://o/c.html'>C</a>" << QStringList { "https://o/c.html|C" };
        QTest::newRow("mail makes no candidate") << "\"mailto:a@b.jp\">Mail</a>" << QStringList {};
        QTest::newRow("script makes no candidate") << "\"javascript:go()\">Go</a>" << QStringList {};
        QTest::newRow("alt text") << "\"b.html\"><img src=\"i.gif\" alt=\"Pic\"></a>"
                                  << QStringList { b + "|Pic" };
        QTest::newRow("alt unquoted") << "\"b.html\"><img alt=Pic></a>" << QStringList { b + "|Pic" };
        QTest::newRow("alt after a line break")
            << "\"b.html\">\r\n<img alt=\"Pic\"></a>" << QStringList { b + "|Pic" };
        QTest::newRow("font text") << "\"b.html\"><font color=red>Red</font></a>"
                                   << QStringList { b + "|Red" };
        QTest::newRow("empty font text")
            << "\"b.html\"><font size=2></font></a>" << QStringList { b + "|" + b };
        QTest::newRow("image without alt")
            << "\"b.html\"><img src=\"i.gif\"></a>" << QStringList { b + "|" + b };
        QTest::newRow("double spaces") << "\"b.html\">a  b   c</a>" << QStringList { b + "|a b c" };
        // One CR LF becomes a space and the second stays in the label untouched.
        QTest::newRow("first CR LF only") << "\"b.html\">a\r\nb\r\nc</a>" << QStringList { b + "|a b\r\nc" };
        QTest::newRow("CR LF at the start") << "\"b.html\">\r\nab</a>" << QStringList { b + "| ab" };
        // A missing ">" still gives a link, with an empty label and no fallback to the URL. The
        // two rows below differ: without a closing quote, or without "</a>" after the content,
        // nothing is accepted.
        QTest::newRow("no tag end: empty label") << "\"b.html\"" << QStringList { b + "|" };
        QTest::newRow("no closing quote") << "\"b.html>Text</a>" << QStringList {};
        QTest::newRow("content without end is abandoned") << "\"b.html\">Text" << QStringList {};
        // The address inside window.open becomes a second link, titled with its own URL. The rows
        // below show that an alt text labels just the anchor's link, and that text content or a
        // relative anchor leaves the pop-up out.
        QTest::newRow("pop-up, image content")
            << "\"http://h/p.html\" onclick=\"window.open('http://h/pop.html')\"><img src=\"t.gif\"></a>"
            << QStringList { "http://h/p.html|http://h/p.html", "http://h/pop.html|http://h/pop.html" };
        QTest::newRow("pop-up, secure any case")
            << "\"http://h/p.html\" onclick=\"Window.Open('HTTPS://h/pop.html')\"><img alt=\"P\"></a>"
            << QStringList { "http://h/p.html|P", "HTTPS://h/pop.html|HTTPS://h/pop.html" };
        QTest::newRow("pop-up, text content is abandoned")
            << "\"http://h/p.html\" onclick=\"window.open('http://h/pop.html')\">Text</a>"
            << QStringList { "http://h/p.html|Text" };
        // Bounds: a value of more than 2048 characters is no link, a label is cut at 1024.
        const QString v2048 = QString(2043, u'v') + ".html";
        // 2043 characters plus ".html" make exactly 2048. The limit applies to the value as
        // written: the resolved URL is 16 characters longer and still accepted.
        QTest::newRow("value of 2048 characters")
            << "\"" + v2048 + "\">T</a>" << QStringList { "http://host/a/b/" + v2048 + "|T" };
        QTest::newRow("value of 2049 characters is no link") << "\"w" + v2048 + "\">T</a>" << QStringList {};
        QTest::newRow("unquoted value of 2049 characters is no link")
            << "w" + v2048 + ">T</a>" << QStringList {};
        QTest::newRow("absolute value of 2049 characters is no link")
            << "\"http://o/" + QString(2035, u'v') + ".html\">T</a>" << QStringList {};
        QTest::newRow("label cut at 1024 characters") << "\"b.html\">" + QString(1024, u'x') + "yz</a>"
                                                      << QStringList { b + "|" + QString(1024, u'x') };
        QTest::newRow("alt label cut at 1024 characters") << "\"b.html\"><img alt=\"" + QString(1024, u'x')
                + "y\"></a>" << QStringList { b + "|" + QString(1024, u'x') };
        QTest::newRow("character references undone")
            << "\"a&amp;b.html\">T</a>" << QStringList { "http://host/a/b/a&b.html|T" };
        QTest::newRow("character references undone, absolute")
            << "\"http://o/&#99;.html\">C</a>" << QStringList { "http://o/c.html|C" };
        QTest::newRow("character references undone, unquoted")
            << "b&#46;html>T</a>" << QStringList { b + "|T" };
        QTest::newRow("pop-up of a relative anchor is not looked for")
            << "\"p.html\" onclick=\"window.open('http://h/pop.html')\"><img src=\"t.gif\"></a>"
            << QStringList { "http://host/a/b/p.html|http://host/a/b/p.html" };
    }
    void anchors()
    {
        QFETCH(QString, piece);
        QFETCH(QStringList, links);
        ScanSink w;
        prepare(w);
        anchor(w, piece);
        QCOMPARE(accepted(w), links);
    }

    // In auto mode the link to a page is kept with an empty title, while the link to a jpg keeps
    // its label.
    void autoModeLabels()
    {
        ScanSink w;
        prepare(w);
        w.autoMode = true;
        anchor(w, QStringLiteral("\"b.html\">Page</a>"));
        anchor(w, QStringLiteral("\"c.jpg\">File</a>"));
        QCOMPARE(accepted(w), (QStringList { "http://host/a/b/b.html|", "http://host/a/b/c.jpg|File" }));
    }

    // Every page and every file is counted whatever the type box says: the
    // type chooses what is listed and stored, so another type lists at once.
    void acceptWhateverTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("listed");
        QTest::newRow("jpg, capitals") << "jpg"
                                       << "http://h/A.JPG" << true;
        QTest::newRow("jpg, jpeg") << "jpg"
                                   << "http://h/a.jpeg" << true;
        QTest::newRow("jpg, gif") << "jpg"
                                  << "http://h/a.gif" << false;
        // The ending of the path decides, not that of the query: a.cgi is no jpg although its
        // query ends in ".jpg", and photo.jpg in the next row stays one despite its query.
        QTest::newRow("jpg, query") << "jpg"
                                    << "http://h/a.cgi?f=b.jpg" << false;
        QTest::newRow("jpg with a query") << "jpg"
                                          << "http://h/photo.jpg?ver=2" << true;
        QTest::newRow("jpg, page") << "jpg"
                                   << "http://h/a/" << false;
        QTest::newRow("zip") << "zip"
                             << "http://h/a.zip" << true;
        QTest::newRow("other, php") << "other"
                                    << "http://h/a.php" << true;
        QTest::newRow("other, jpg") << "other"
                                    << "http://h/a.jpg" << false;
        // A text too short to hold an extension must still get an answer, and falls under "other".
        QTest::newRow("other, short") << "other"
                                      << "ab" << true;
    }
    void acceptWhateverTheType()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        ScanSink w;
        prepare(w);
        // The candidate is written first and then accepted, which takes count from 1 to 2. The
        // type never reaches the sink; it is handed to isListFile alone.
        writeCandidate(w, url, 0);
        QVERIFY(acceptCandidate(w));
        QCOMPARE(w.table.count, 2);
        QTEST(isListFile(url, type), "listed");
    }

    // The refused mail link leaves no gap, so the next anchor takes the first free row.
    void mailWithOtherMakesNoCandidate()
    {
        ScanSink w;
        prepare(w);
        anchor(w, QStringLiteral("\"mailto:a@b.com\">Mail</a>"));
        anchor(w, QStringLiteral("\"x.php\">Php</a>"));
        QCOMPARE(accepted(w), QStringList { "http://host/a/b/x.php|Php" });
    }

    // The tick passed in along with the page address must arrive in the new row.
    void candidateTakesTick()
    {
        ScanSink w;
        prepare(w);
        anchor(w, QStringLiteral("\"b.html\">B</a>"), 1);
        QCOMPARE(w.table.links[1].ticked, 1);
    }

    // The table goes on past what 16 bits hold: anchors and source links alike are counted.
    void pastSixteenBits()
    {
        ScanSink w;
        prepare(w);
        // Raising count directly saves adding thousands of links. The table has to grow right
        // after, since the next anchor is written at index count.
        w.table.count = int16::kMax;
        growLinkTable(w.table);
        anchor(w, QStringLiteral("\"b.html\">B</a>"));
        QCOMPARE(w.table.count, int16::kMax + 1);
        QVERIFY(source(w, QStringLiteral("\"c.jpg\">")).ok);
        QCOMPARE(w.table.count, int16::kMax + 2);
        QCOMPARE(w.table.links.back().url, QString()); // the spare slot is there
        QVERIFY(source(w, QStringLiteral("\"c.txt\">")).ok); // a file of another type counts too
        QCOMPARE(w.table.count, int16::kMax + 3);
    }

    // The position lists answer every search as a plain search would, in
    // any order of searches.
    void scanTextFindsLikeAPlainSearch()
    {
        // Of the longer patterns, these characters can spell just "</a>", "href=" and "src=", in
        // mixed case. The others lack a letter, such as the l of "alt=", and so test the answer
        // -1.
        static const char16_t kAlphabet[] = u"<>/aAhHrReEfFsScC=\"'  )\r\n\tiI";
        // The fixed seed gives the same text and searches on each run, so a failure can be
        // repeated.
        QRandomGenerator rng(7);
        QString text;
        // The size less one keeps the literal's closing NUL out of the text.
        for (int i = 0; i < 4000; ++i)
            text += QChar(kAlphabet[rng.bounded(int(std::size(kAlphabet) - 1))]);
        const ScanText t(text);
        // The text is plain ASCII, so lowering it keeps its length, and positions in both strings
        // agree.
        const QString lower = text.toLower();
        for (int q = 0; q < 20000; ++q) {
            const auto pat = static_cast<Pat>(rng.bounded(int(Pat::Count)));
            // bounded excludes its upper end, hence the + 1: from may equal the text size, 4000.
            // The limit is then 4000 too, and the empty range must give -1.
            const qsizetype from = rng.bounded(text.size() + 1);
            const qsizetype limit = from + rng.bounded(text.size() - from + 1);
            // Indexed by the value of Pat, so the order here must follow that enum. Delim has no
            // entry, as it stands for a set of characters and is handled apart.
            static const QStringView kText[] = { u"</a>", u"href=", u"src=", u"window.open", u"alt=", u"font",
                u"<frameset", u"http-equiv=\"refresh", u"url=", u"</head>", u"<title>", u"</title>", u">",
                u"<", u"\"", u"'", u")" };
            qsizetype plain = -1;
            if (pat == Pat::Delim) {
                for (qsizetype i = from; i < limit && plain < 0; ++i)
                    if (QStringView(u" \t\r\n>").contains(lower[i]))
                        plain = i;
            } else {
                // Cutting at limit first means a match has to end before it; one that merely
                // starts before it does not count.
                plain = QStringView(lower).first(limit).indexOf(kText[int(pat)], from);
            }
            QCOMPARE(t.find(pat, from, limit), plain);
        }
    }

    // CR and LF are removed singly as well as in pairs, wherever they stand, and nothing is put in
    // their place.
    void stripsLineBreaks()
    {
        QCOMPARE(
            stripLineBreaks(QStringLiteral("http://h/\r\na\rb\n.html")), QStringLiteral("http://h/ab.html"));
    }
};

// Starts a QCoreApplication, so the tests run without a display. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
