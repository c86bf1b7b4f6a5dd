/*
 * Feeds hand-written HTML texts to the page scanner and checks the link table, the tree node, the
 * status messages and the warnings that come out. A typical test makes a fresh test::World, lets
 * prepare enter the page itself as table entry 0 and tree node 1, and calls scan, which reads the
 * text and applies what it found. The helpers urls, labelled, listed and preparations then turn
 * the outcome into string lists to compare. prepare has to run before scan, since the links found
 * are hung under that entry. Some tests further down take the two halves apart, scanning a text
 * without a World or applying hand-made findings without a scan.
 */
#include "base/urlkind.h"
#include "base/vocab.h"
#include "craftedpages.h"
#include "crawler/scanpage.h"
#include "fakes.h"

#include <QtTest>

using namespace qb;
using namespace qb::crawler;

namespace {

const QString kPage = QStringLiteral("http://host/a/page.html");
// The wide space at the end is part of the prefix. preparations cuts off exactly this many
// characters, and without the space the count would come back with a blank in front and not equal
// "22".
const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をしています　");

// The title and the node's text both start as the URL, and the image as OpenFetching, so that a
// title taken from the page can be told from one left alone.
void prepare(test::World& w)
{
    w.s.table.links.assign(1, LinkRecord {});
    w.s.table.links[0].url = kPage;
    w.s.table.links[0].title = kPage;
    w.s.table.count = 1;
    // Comes after the count is set, because the table is kept one record longer than its count;
    // the random pages below check links.size() against count + 1.
    growLinkTable(w.s.table);
    w.s.fileType = QStringLiteral("jpg");
    w.tree.addNode(0, kPage, NodeIcon::OpenFetching);
}

// Scans text as the page kPage, the start page or a link page.
ScanResult scan(test::World& w, const QString& text, bool startPage = false)
{
    // The links go under the entry the walk's curLink points to, which is not passed here; a World
    // left as it was made points to entry 0. The 0 in the braces is the tick that the links take
    // over from their page.
    return scanPage(w.crawler, text, { kPage, 0, startPage });
}

// Starts at 1 because entry 0 is the page itself, and stops at the count, not at links.size(),
// because the spare record at the end is no link.
QStringList urls(const test::World& w)
{
    QStringList out;
    for (int i = 1; i < w.s.table.count; ++i)
        out << w.s.table.links[static_cast<std::size_t>(i)].url;
    return out;
}

// The page's links as "url|label" lines.
QStringList labelled(const test::World& w)
{
    // A link without a label leaves the bar at the end of its line, so "c.jpg|" in a row states
    // that the label is empty.
    QStringList out;
    for (int i = 1; i < w.s.table.count; ++i)
        out << w.s.table.links[static_cast<std::size_t>(i)].url + u'|'
                + w.s.table.links[static_cast<std::size_t>(i)].title;
    return out;
}

// The page's links the type lists, as "url|label" lines.
QStringList listed(const test::World& w, const QString& type)
{
    QStringList out;
    for (int i = 1; i < w.s.table.count; ++i) {
        const LinkRecord& r = w.s.table.links[static_cast<std::size_t>(i)];
        // The type is judged from the URL, and more loosely than by its ending: for "jpg" the rows
        // below expect both "c.JPEG" and "b.jpg?w=2" to pass.
        if (isListFile(r.url, type))
            out << r.url + u'|' + r.title;
    }
    return out;
}

// Returns what follows the preparation prefix in each such message of the status history, so an
// empty list means that the text was never shown and two entries that it was shown twice.
QStringList preparations(const test::World& w)
{
    QStringList out;
    for (const QString& m : w.status.messages())
        if (m.startsWith(kPreparing))
            out << m.mid(kPreparing.size());
    return out;
}

// Anchors "<a href="pN.html">N</a>" and spaces, exactly len characters; the
// spaces go before the last anchor when the page is to end with "</a>".
QString anchorsOfLength(int count, qsizetype len, bool closeAtEnd)
{
    QString t;
    for (int i = 0; i < count - 1; ++i)
        t += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(i) + QString(200, u' ');
    const QString last = QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(count - 1);
    // The spaces make up whatever length is missing, so len must be at least the length of the
    // anchors and their gaps. For 22 anchors and 4999 characters: ten anchors of 23, eleven of 25
    // and 21 gaps of 200 make 4705, the last anchor takes 25, and 269 spaces are left.
    const QString fill(len - t.size() - last.size(), u' ');
    return closeAtEnd ? t + fill + last : t + last + fill;
}

} // namespace

// The class has no fields and every World is local to its test, so the slots can run singly or in
// any order. Qt Test pairs a slot with the one of the same name ending in _data and runs it once
// for each row added there.
class TestPageScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        const QString a = QStringLiteral("http://host/a/");
        // A refresh that counts is the page's one link: the picture after it is not entered. Its
        // address is expected as the page wrote it, "next.html", not resolved against the page as
        // the other links are. The rows below name what makes the scanner pass the refresh over
        // and read the attributes.
        QTest::newRow("refresh, no anchor close")
            << "<meta HTTP-EQUIV=\"Refresh\" content=\"0; URL=next.html\"><img src=\"x.jpg\">"
            << QStringList { "next.html" };
        QTest::newRow("refresh, other case")
            << "<meta http-equiv=\"refresh\" content=\"0;url=http://o/n.html\">"
            << QStringList { "http://o/n.html" };
        QTest::newRow("refresh without closing quote: attributes instead")
            << "<meta http-equiv=\"refresh\" content=0;url=n.html><img src=x.jpg>"
            << QStringList { a + "x.jpg" };
        QTest::newRow("frameset ignores refresh")
            << "<meta http-equiv=\"Refresh\" content=\"0; URL=next.html\"><FrameSet><frame src=\"f.html\">"
            << QStringList { a + "f.html" };
        QTest::newRow("anchor close ignores refresh")
            << "<meta http-equiv=\"Refresh\" content=\"0; URL=next.html\"><a href=\"b.html\">B</A>"
            << QStringList { a + "b.html" };
        QTest::newRow("text after the last close")
            << "<a href=\"b.html\">B</a><p><img src=\"t.jpg\">" << QStringList { a + "b.html", a + "t.jpg" };
        QTest::newRow("href and src in page order")
            << "<img src=\"1.jpg\"><a href=\"2.html\"><img src=\"3.jpg\"></a><img lowsrc=\"4.jpg\">"
            << QStringList { a + "1.jpg", a + "2.html", a + "3.jpg", a + "4.jpg" };
        QTest::newRow("unquoted values")
            << "<a href=b.html>B</a><img src=c.jpg>" << QStringList { a + "b.html", a + "c.jpg" };
        // The value has no quote, and neither a space nor ">" follows to end it, so neither c.jpg
        // nor the d.html behind it is expected.
        QTest::newRow("unended source value stops its piece")
            << "<img src=c.jpg,href=\"d.html\"" << QStringList {};
        QTest::newRow("character references in values")
            << "<a href=\"a&amp;b.html\">B</a><img src='fish&amp;chips.jpg'><img src=&#120;.jpg>"
            << QStringList { a + "a&b.html", a + "fish&chips.jpg", a + "x.jpg" };
        QTest::newRow("refresh value's references")
            << "<meta http-equiv=\"refresh\" content=\"0;url=n&amp;m.html\">" << QStringList { "n&m.html" };
        // The base is no link; relative links, embedded ones too, resolve against it.
        QTest::newRow("base href")
            << "<head><BASE target=_top HREF=\"http://cdn/pics/\"></head><a href=\"b.html\">B</a>"
               "<img src=\"c.jpg\"><img src=\"/r.jpg\"><img srcset=\"d.jpg\">"
            << QStringList { "http://cdn/pics/b.html", "http://cdn/pics/c.jpg", "http://cdn/r.jpg",
                   "http://cdn/pics/d.jpg" };
        QTest::newRow("relative base href, the first one counts")
            << "<base href='../img/x.html'><base href=\"http://o/\"><img src=c.jpg>"
            << QStringList { "http://host/img/c.jpg" };
        QTest::newRow("base without href")
            << "<base target=_blank><img src=c.jpg>" << QStringList { a + "c.jpg" };
        QTest::newRow("base of another scheme is passed over")
            << "<base href=\"javascript:x()\"><img src=c.jpg>" << QStringList { a + "c.jpg" };
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, text).end, ScanEnd::Done);
        QCOMPARE(urls(w), links);
        // 0 can stand for "no children" because entry 0 is the page itself and never its own
        // child. With n links the range is 1 to n; with none both ends stay 0.
        QCOMPARE(w.s.table.links[0].firstChild, links.isEmpty() ? 0 : 1);
        QCOMPARE(w.s.table.links[0].lastChild, int(links.size()));
        QVERIFY(w.prompt.boxes.empty());
    }

    // What a page names outside "href=" and "src=": every srcset URL, the lazy
    // loaders' attributes, CSS url() in style attributes and <style>; after the
    // page's other links, each URL once, labelled by its element's alt or title.
    void embeddedLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QStringList>("links");
        const QString a = QStringLiteral("http://host/a/");
        // A value of one mebibyte, far longer than the scanner keeps; the row of broken values
        // puts it into a srcset, a CSS url() and a data-src.
        const QString mb(1024 * 1024, u'a');
        // The link found by "src=" comes without a label even though the image has an alt text;
        // the label goes to the links that the second look adds.
        QTest::newRow("every srcset URL, after the src")
            << "<img src=\"p.jpg\" srcset=\"s.jpg 480w, l.jpg 1080w\" alt=\"Cat\">" << false
            << QStringList { a + "p.jpg|", a + "s.jpg|Cat", a + "l.jpg|Cat" };
        QTest::newRow("picture and source")
            << "<picture><source srcset=\"a.webp 1x, a.jpg 2x\" type=\"image/webp\"><source srcset=b.jpg>"
               "<img src=\"c.jpg\" alt=\"C\"></picture>"
            << false << QStringList { a + "c.jpg|", a + "a.webp|", a + "a.jpg|", a + "b.jpg|" };
        QTest::newRow("srcset on other elements is no list")
            << "<div srcset=\"d.jpg\"></div><a href=\"e.html\"><img srcset='e.jpg'>E</a>" << false
            << QStringList { a + "e.html|" + a + "e.html", a + "e.jpg|" };
        // "src=" finds data-src as it always did; the second look gives it its label.
        QTest::newRow("data-src labels the link it gave")
            << "<img src=\"blank.gif\" data-src=\"big.jpg\" alt=\"Big\"><img data-lazy-src=z.jpg>" << false
            << QStringList { a + "blank.gif|", a + "big.jpg|Big", a + "z.jpg|" };
        // An empty alt counts as none, so the title is the label, with its two spaces made one.
        // data-large="true" names no file and gives no link.
        QTest::newRow("lazy loaders' attributes")
            << "<img data-original=\"o.jpg\" data-full=\"/full/f.jpg\" data-large=\"true\" "
               "data-srcset=\"d1.jpg "
               "1x, d2.jpg 2x\" alt=\"\" title=\"T  1\">"
            << false
            << QStringList { a + "o.jpg|T 1", "http://host/full/f.jpg|T 1", a + "d1.jpg|T 1",
                   a + "d2.jpg|T 1" };
        // The second div needs its character references decoded before the CSS is read: only then
        // does &quot;q.jpg&quot; become a quoted url() value.
        QTest::newRow("style attributes")
            << "<div style=\"background-image:url('bg.jpg')\" title=Bg></div>"
               "<div style=\"background:url(&quot;q.jpg&quot;) , url(r.jpg)\"></div>"
            << false << QStringList { a + "bg.jpg|Bg", a + "q.jpg|", a + "r.jpg|" };
        QTest::newRow("style elements, relative to the page")
            << "<head><style>.a{background:url(/img/s1.jpg)} .b{background:url( \"../s2.jpg\" "
               ")}</style></head>"
            << false << QStringList { "http://host/img/s1.jpg|", "http://host/s2.jpg|" };
        // The property or name decides, not the look of the content: "t.jpg" under og:title and
        // "x.jpg" in a meta without a name are both left out.
        QTest::newRow("the picture a page gives for sharing")
            << "<head><meta property=\"og:image\" content=\"/up/full.jpg\"><meta name=twitter:image "
               "content=tw.jpg><meta property=\"og:title\" content=\"t.jpg\"><meta content=x.jpg></head>"
            << false << QStringList { "http://host/up/full.jpg|", a + "tw.jpg|" };
        // URLs are compared after they are resolved, so "./d.jpg" is the same file as "d.jpg" and
        // adds nothing.
        QTest::newRow("each URL once")
            << "<img src=\"d.jpg\" srcset=\"d.jpg 1x, d.jpg 2x, ./d.jpg 3x\"><div style=\"x:url(d.jpg)\">"
            << false << QStringList { a + "d.jpg|" };
        // In automatic mode f.html loses its title "F" because it is a page, while the picture
        // g.jpg keeps its label "G".
        QTest::newRow("pages, and their labels in automatic mode")
            << "<iframe data-src=\"f.html\" title=\"F\"></iframe><img data-full=g.jpg alt=G>" << true
            << QStringList { a + "f.html|", a + "g.jpg|G" };
        // Files of every type are links; the type box only chooses which are listed.
        QTest::newRow("other schemes are no links")
            << "<img srcset=\"data:image/png;base64,AAAA 1x, x.png 2x\" data-full=\"javascript:a.jpg\">"
            << false << QStringList { a + "x.png|" };
        // Each part fails in its own way: a url() with no closing bracket, an empty srcset, a
        // candidate with two descriptors, three values that are too long, and a url() broken off
        // by the brace. The one good value, ok.jpg, stands among them to show that a bad one does
        // not end the look.
        QTest::newRow("broken values are passed over")
            << "<div style=\"background:url(x.jpg\"></div><img srcset=\"\"><img srcset=\"y.jpg 2x 3x\">"
               "<img srcset=\""
                + mb + ".jpg 1x\"><div style=\"a:url(" + mb + ".jpg)\"></div><img data-src=\"" + mb
                + ".jpg\"><img srcset=\"ok.jpg\"><style>a{b:url(z.jpg}</style>"
            << false << QStringList { a + "ok.jpg|" };
        QTest::newRow("parts of the page itself are no files")
            << "<div style=\"behavior:url(#default#VML)\"></div><style>a{filter:url(#f)}</style>"
               "<img srcset=\"#x 1x, y.jpg 2x\">"
            << false << QStringList { a + "y.jpg|" };
        // The open quote of the alt swallows the tags behind it, so t.jpg is lost to the second
        // look. u.jpg is still found, since the first look goes by "src=" and not by whole tags,
        // and it stands before s.jpg because the embedded links come last.
        QTest::newRow("a quote never closed ends the second look only")
            << "<img srcset=\"s.jpg\"><img alt=\"x><img srcset=t.jpg><img src=u.jpg>" << false
            << QStringList { a + "u.jpg|", a + "s.jpg|" };
    }
    void embeddedLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, automatic);
        QFETCH(QStringList, links);
        test::World w;
        prepare(w);
        w.s.opt.allSizes = true; // every URL read; which sizes are kept is told below
        if (automatic)
            w.s.set(flag::autoMode);
        QCOMPARE(scan(w, text).end, ScanEnd::Done);
        QCOMPARE(labelled(w), links);
        QCOMPARE(w.s.table.links[0].firstChild, links.isEmpty() ? 0 : 1);
        QCOMPARE(w.s.table.links[0].lastChild, int(links.size()));
        QVERIFY(w.prompt.boxes.empty());
    }

    // Pictures a page names in its scripts and old attributes: a call's quoted
    // URL in onclick or a javascript: link, body and table cell backgrounds,
    // and the literals of inline scripts (JSON with escaped slashes too). From
    // scripts only files of a named type are taken; these rows list the jpgs.
    void picturesInScripts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        const QString a = QStringLiteral("http://host/a/");
        // The "#" link gives no entry, and x.gif is left out by the jpg listing, not necessarily
        // by the scan. The second picture's &quot; has to be decoded before "c.JPEG" is a quoted
        // argument; its label is the alt of the image that carries the onclick.
        QTest::newRow("onclick")
            << "<a href=\"#\" onclick=\"window.open('big/a.jpg','w');return false\">A</a>"
               "<img src=\"t.gif\" alt=\"X\" onclick=\"show('x.gif', &quot;c.JPEG&quot;)\">"
            << QStringList { a + "big/a.jpg|", a + "c.JPEG|X" };
        // The query stays in the URL, and void(0), which has no quoted argument, names nothing.
        QTest::newRow("javascript: link")
            << "<a href=\"javascript:popup('/p/b.jpg?w=2')\">B</a><a href='JavaScript:void(0)'>C</a>"
            << QStringList { "http://host/p/b.jpg?w=2|" };
        QTest::newRow("backgrounds")
            << "<body background=\"bg.jpg\"><table background=t.jpg><tr><td background='c/td.jpg'>"
               "<div background=\"no.jpg\"></div>"
            << QStringList { a + "bg.jpg|", a + "t.jpg|", a + "c/td.jpg|" };
        // "\/" has to be read as "/" before the address is resolved. "image/jpeg" and the bare
        // word "jpg" are string literals too, but neither is a file name.
        QTest::newRow("JSON with escaped slashes")
            << "<script>var d = "
               "{\"full\":\"https:\\/\\/cdn.example\\/p\\/a.jpg\",\"thumb\":\"\\/p\\/a-150.jpg\","
               " \"type\":\"image/jpeg\", \"n\": \"jpg\"};</script>"
               "<script type=\"application/ld+json\">{\"image\":[\"https:\\/\\/h.example\\/w.jpg\"]}</script>"
            << QStringList { "https://cdn.example/p/a.jpg|", "http://host/p/a-150.jpg|",
                   "https://h.example/w.jpg|" };
        QTest::newRow("comments, other types and open literals hold none")
            << "<script>// don't 'x.jpg'\n/* 'y.jpg' */ var g = 'a.gif'; var u = \"\\u002Fz.jpg\";\n"
               "var open = 'q.jpg\nvar t = `tpl/\nm.jpg`;</script><script src=\"s.js\"></script>"
            << QStringList { "http://host/z.jpg|" };
    }
    void picturesInScripts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, text).end, ScanEnd::Done);
        // Goes through listed because the scan also enters files of other types, such as t.gif in
        // the first row.
        QCOMPARE(listed(w, QStringLiteral("jpg")), links);
        QVERIFY(w.prompt.boxes.empty());
    }

    // Scripts name files of every named type, not pages nor other words.
    void scriptsNameFilesOfEveryType()
    {
        test::World w;
        prepare(w);
        QCOMPARE(
            scan(w,
                "<script>f('a.gif', 'b.webp', 'c.html', 'd.php', 'e.mp4?x=1', 'image/png', 'png');</script>")
                .end,
            ScanEnd::Done);
        // The brackets around the list are needed: the preprocessor does not group by braces, so
        // the commas inside would be taken as further arguments of QCOMPARE. The mp4 shows that
        // the type is read before the "?".
        QCOMPARE(urls(w),
            (QStringList { "http://host/a/a.gif", "http://host/a/b.webp", "http://host/a/e.mp4?x=1" }));
    }

    // Of the sizes one image names, only the largest of each type is taken, by
    // each kind of attribute that names them; with every size asked for, all
    // are. The rows list the files of one type.
    void largestSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("largest");
        QTest::addColumn<QStringList>("all");
        // Takes bare file names and puts the page's directory in front, so the rows can stay
        // short. largest is what the default setting keeps, all what is kept with allSizes set,
        // both in table order.
        const auto row = [](const char* name, const char* text, const char* type, const QStringList& largest,
                             const QStringList& all) {
            const QString a = QStringLiteral("http://host/a/");
            QStringList l;
            QStringList e;
            for (const QString& f : largest)
                l << a + f;
            for (const QString& f : all)
                e << a + f;
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(type) << l << e;
        };
        // The src has no width of its own, yet t.jpg is dropped: belonging to the same image as a
        // srcset with widths is enough to make it a smaller size.
        row("srcset widths", "<img src=\"t.jpg\" srcset=\"s.jpg 300w, l.jpg 1024w, m.jpg 768w\">", "jpg",
            { "l.jpg" }, { "t.jpg", "s.jpg", "l.jpg", "m.jpg" });
        row("srcset densities", "<img src=\"a.jpg\" srcset=\"a.jpg 1x, a@2x.jpg 2x\">", "jpg", { "a@2x.jpg" },
            { "a.jpg", "a@2x.jpg" });
        row("data-srcset", "<img src=\"blank.gif\" data-srcset=\"s.jpg 300w, l.jpg 1024w\">", "jpg",
            { "l.jpg" }, { "s.jpg", "l.jpg" });
        row("data-lazy-srcset",
            "<img data-lazy-src=\"m.jpg\" data-lazy-srcset=\"s.jpg 300w, m.jpg 1024w, l.jpg 2048w\">", "jpg",
            { "l.jpg" }, { "m.jpg", "s.jpg", "l.jpg" });
        // No width is given for p.jpg, so here the kind of attribute decides: data-orig-file goes
        // before data-large-file, and the next row shows data-large-file going before a srcset.
        row("data-orig-file over the large one and srcset",
            "<img src=\"p-300.jpg\" srcset=\"p-300.jpg 300w, p-1024.jpg 1024w\" data-orig-file=\"p.jpg\" "
            "data-large-file=\"p-1024.jpg\">",
            "jpg", { "p.jpg" }, { "p-300.jpg", "p-1024.jpg", "p.jpg" });
        row("data-large-file over srcset",
            "<img src=\"p-150.jpg\" srcset=\"p-150.jpg 150w, p-300.jpg 300w\" "
            "data-large-file=\"p-1024.jpg\">",
            "jpg", { "p-1024.jpg" }, { "p-150.jpg", "p-300.jpg", "p-1024.jpg" });
        row("data-full", "<img src=\"t.jpg\" data-full=\"f.jpg\">", "jpg", { "f.jpg" }, { "t.jpg", "f.jpg" });
        // One text for two rows: the largest is chosen within each type, so a2.webp does not push
        // out a2.jpg, nor the other way round.
        const char* picture = "<picture><source srcset=\"a.webp 1x, a2.webp 2x\" type=\"image/webp\">"
                              "<source srcset=\"a.jpg 1x, a2.jpg 2x\"><img src=\"a.jpg\"></picture>";
        row("picture's sources of the chosen type", picture, "jpg", { "a2.jpg" }, { "a.jpg", "a2.jpg" });
        row("picture's sources of another type", picture, "webp", { "a2.webp" }, { "a.webp", "a2.webp" });
        // a.jpg is the smaller size of the first image but the whole of the second, so it must
        // stay. It is listed twice because both "src=" attributes are entered; the rule of each
        // URL once is for embedded links.
        row("each image on its own", "<img src=\"a.jpg\" srcset=\"a.jpg 1x, b.jpg 2x\"><img src=\"a.jpg\">",
            "jpg", { "a.jpg", "a.jpg", "b.jpg" }, { "a.jpg", "a.jpg", "b.jpg" });
        // Nothing says which of the two is larger, and dropping either could lose the better
        // picture, so both stay.
        row("sizes not told apart are all kept", "<img src=\"a.jpg\" data-src=\"b.jpg\">", "jpg",
            { "a.jpg", "b.jpg" }, { "a.jpg", "b.jpg" });
    }
    void largestSize()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QStringList, largest);
        QFETCH(QStringList, all);
        // Every row is scanned under both settings, each time in a new World, because links left
        // from the first pass would show up in the second list.
        for (const bool allSizes : { false, true }) {
            test::World w;
            prepare(w);
            w.s.fileType = type;
            w.s.opt.allSizes = allSizes;
            QCOMPARE(scan(w, text).end, ScanEnd::Done);
            QStringList got;
            // Cuts the label off at the bar, as the rows name files only.
            for (const QString& line : listed(w, type))
                got << line.section(u'|', 0, 0);
            QCOMPARE(got, allSizes ? all : largest);
        }
    }

    // The two ways of splitting give the same pieces; only the long one shows
    // the preparation text, with the count of its pieces.
    void shortAndLongSplitAgree_data()
    {
        QTest::addColumn<bool>("closeAtEnd");
        QTest::newRow("text after the last close") << false;
        QTest::newRow("close at the end") << true;
    }
    void shortAndLongSplitAgree()
    {
        QFETCH(bool, closeAtEnd);
        // 4999 and 5000 lie on either side of the length at which the scanner changes its way of
        // splitting. The two texts differ by a single space, so any difference in their links
        // comes from the splitting.
        const QString shortText = anchorsOfLength(22, 4999, closeAtEnd);
        const QString longText = anchorsOfLength(22, 5000, closeAtEnd);
        test::World s, l;
        prepare(s);
        prepare(l);
        const ScanResult shortScan = scan(s, shortText);
        const ScanResult longScan = scan(l, longText);
        QCOMPARE(shortScan.end, ScanEnd::Done);
        QCOMPARE(longScan.end, ScanEnd::Done);
        QCOMPARE(urls(l), urls(s));
        QCOMPARE(urls(s).size(), 22);
        QVERIFY(preparations(s).isEmpty());
        QCOMPARE(preparations(l), QStringList { QStringLiteral("22") });
        // The rest starts behind the last "</a>", four characters long. With the close at the very
        // end it is therefore empty, and otherwise it is the filling spaces.
        QCOMPARE(shortScan.rest().toString(), shortText.mid(shortText.lastIndexOf(u"</a>") + 4));
        // No "</a>" at character 5000 or later: the one chunk is the whole text, left uncut.
        QCOMPARE(longScan.rest().toString(), longText);
    }

    void longPageLinear()
    {
        // A long page whose chunks end far from its anchors still gives every link once.
        QString t;
        for (int i = 0; i < 3000; ++i)
            t += QStringLiteral("<A HREF='p%1.html'>x</A>").arg(i);
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, t).end, ScanEnd::Done);
        QCOMPARE(w.s.table.count, 3001);
        QCOMPARE(w.s.table.links[3000].url, QStringLiteral("http://host/a/p2999.html"));
        // The text is shown once for the whole page, however many chunks it is read in, and its
        // number is the count of pieces, here one for each anchor.
        QCOMPARE(preparations(w), QStringList { QStringLiteral("3000") });
    }

    // Pages that once made the scan quadratic in time and memory: every label
    // ran to the page's only "<", every unquoted value to its only space. The
    // scan keeps labels of at most 1024 characters and values of at most 2048,
    // and all labels together hardly more characters than the page has.
    void hostilePages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("longestLabel");
        QTest::addColumn<int>("longestUrl");
        QTest::newRow("labels to the end") << test::labelsToTheEnd(64 * 1024) << 3333 << 1024 << 24;
        // Only the last 409 values ("x.html", "href=x.html", ...) are short enough.
        QTest::newRow("values to the end") << test::valuesToTheEnd(64 * 1024) << 409 << 1 << 14 + 2046;
        QTest::newRow("bare anchors")
            << QStringLiteral("href=a/>").repeated(8192) + u'<' << 8192 << 1024 << 16;
    }
    void hostilePages()
    {
        QFETCH(QString, page);
        QFETCH(int, links);
        QFETCH(int, longestLabel);
        QFETCH(int, longestUrl);
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, page).end, ScanEnd::Done);
        QCOMPARE(w.s.table.count - 1, links);
        // These are qsizetype, as QString::size returns, because std::max takes two values of the
        // same type.
        qsizetype label = 0;
        qsizetype url = 0;
        qsizetype labels = 0;
        for (int i = 1; i < w.s.table.count; ++i) {
            labels += w.s.table.links[static_cast<std::size_t>(i)].title.size();
            label = std::max(label, w.s.table.links[static_cast<std::size_t>(i)].title.size());
            url = std::max(url, w.s.table.links[static_cast<std::size_t>(i)].url.size());
        }
        QCOMPARE(label, qsizetype(longestLabel));
        QCOMPARE(url, qsizetype(longestUrl));
        // The limit for one label is not enough by itself: 8192 bare anchors with 1024 characters
        // each would be over eight million characters from a page of 65537. The sum is held to the
        // page's length plus a small allowance for each link.
        QVERIFY(labels <= page.size() + links * kSpentLabelLength);
    }

    void title_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("title");
        QTest::addColumn<NodeIcon>("image");
        // The columns hold the text, whether it is read as the start page, and the title and node
        // image expected afterwards. A title that is not taken shows as kPage with OpenFetching,
        // the values prepare set.
        QTest::newRow("title") << "<HEAD><Title>T 1</TITLE></head><a href=b.html>B</a>" << true << "T 1"
                               << NodeIcon::OpenScanned;
        QTest::newRow("line breaks kept")
            << "<head><title>a\r\nb</title></head>" << true << "a\r\nb" << NodeIcon::OpenScanned;
        // An empty title is still a title: it replaces the URL, and the image changes with it.
        // That is what sets this row apart from the ones where none is found.
        QTest::newRow("empty title") << "<head><title></title></head>" << true << "" << NodeIcon::OpenScanned;
        // The title counts only inside a head that is closed. Here the closing tag is absent; in
        // the next row the title stands behind it.
        QTest::newRow("no head end") << "<head><title>T</title>" << true << kPage << NodeIcon::OpenFetching;
        QTest::newRow("title after head")
            << "<head></head><title>T</title>" << true << kPage << NodeIcon::OpenFetching;
        QTest::newRow("closing tag first")
            << "<head></title><title>T</head>" << true << kPage << NodeIcon::OpenFetching;
        QTest::newRow("character references")
            << "<head><title>a &#8211; b &amp; c &lt;d&gt;</title></head>" << true
            << QStringLiteral(u"a \u2013 b & c <d>") << NodeIcon::OpenScanned;
        QTest::newRow("not the start page")
            << "<head><title>T</title></head>" << false << kPage << NodeIcon::OpenFetching;
    }
    void title()
    {
        QFETCH(QString, text);
        QFETCH(bool, root);
        QFETCH(QString, title);
        QFETCH(NodeIcon, image);
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, text, root).end, ScanEnd::Done);
        QVERIFY(w.prompt.boxes.empty());
        QCOMPARE(w.s.table.links[0].title, title);
        // The first row's page has a link to b.html, yet the node count stays at 1: the scan fills
        // the table and adds no tree nodes.
        QCOMPARE(w.tree.nodeCount(), 1);
        QCOMPARE(w.tree.node(1).text, title);
        QCOMPARE(w.tree.node(1).image, image);
    }

    // A page's findings come from its text alone: no table, no port, no
    // event loop. Labels, kinds and the counted links are the table's to be.
    void findingsFromTextAlone_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QStringList>("links");
        const QString a = QStringLiteral("http://host/a/");
        QTest::newRow("manual") << false
                                << QStringList { a + "b.html|B|page", a + "c.jpg||file", a + "d.jpg|D|file" };
        // An automatic walk leaves a page's label empty.
        QTest::newRow("automatic") << true
                                   << QStringList { a + "b.html||page", a + "c.jpg||file",
                                          a + "d.jpg|D|file" };
    }
    void findingsFromTextAlone()
    {
        QFETCH(bool, automatic);
        const QString text
            = QStringLiteral("<html><head><title>T&amp;U</title></head><body>"
                             "<a href=\"b.html\">B</a><img src=\"c.jpg\"><img srcset=\"d.jpg\" alt=\"D\">"
                             "NOT FOUND");
        // Of the options in the last braces, the first is automatic mode, the second asks for the
        // title, and the last is the cancel flag, null for a scan that nobody can end.
        const Findings f = scanPage(text, { kPage, 1 }, { automatic, true, false, nullptr });
        QVERIFY(f.ok);
        QCOMPARE(f.title, std::optional<QString>(QStringLiteral("T&U")));
        QStringList got;
        for (const FoundLink& l : f.links)
            got << l.url + u'|' + l.label + u'|' + (l.page ? "page" : "file");
        // QTEST fetches the column "links" of the current row by itself, which is why there is no
        // QFETCH for it above.
        QTEST(got, "links");
        QCOMPARE(f.counted, 2); // the srcset one is not counted
        QCOMPARE(f.prepared, -1);
        QCOMPARE(f.rest().toString(),
            QStringLiteral("<img src=\"c.jpg\"><img srcset=\"d.jpg\" alt=\"D\">NOT FOUND"));
        // Not asked for, the title stays unread.
        QVERIFY(!scanPage(text, { kPage, 1 }, { automatic, false, false, nullptr }).title);
    }

    // Applying them gives the table the page's links as its children, with
    // the page's tick, and shows the last page found.
    void applyAddsTheLinksUnderTheCursor()
    {
        test::World w;
        prepare(w);
        // Built by hand, so that what applying does is tested without the scanner's part. The two
        // links differ in the last field, which says whether the link is a page.
        Findings f;
        f.links = { { "http://h/x.html", "X", LinkKind::ByUrl, true },
            { "http://h/y.jpg", "", LinkKind::ByUrl, false } };
        QCOMPARE(applyFindings(w.crawler, f, { kPage, 1 }).end, ScanEnd::Done);
        QCOMPARE(labelled(w), QStringList({ "http://h/x.html|X", "http://h/y.jpg|" }));
        QCOMPARE(w.s.table.links[1].ticked, 1);
        QCOMPARE(w.s.table.links[0].firstChild, 1);
        QCOMPARE(w.s.table.links[0].lastChild, 2);
        // The page, its two links and one spare record make four.
        QCOMPARE(w.s.table.links.size(), std::size_t(4)); // and the spare slot
        QCOMPARE(w.status.text(panel::Message), QStringLiteral(u"リンク先を調べています。検出リンク数：　1"));
    }

    // A scan told to end (its run stopped, its window closed) stops early.
    void cancelledScanEndsEarly()
    {
        QString t;
        for (int i = 0; i < 199; ++i)
            t += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(i);
        // Set before the scan starts, so the result does not depend on timing: not a single link
        // may be collected.
        const std::atomic<bool> cancel { true };
        const Findings f = scanPage(t, { kPage, 0 }, { false, false, false, &cancel });
        QVERIFY(f.links.empty());
        // The same text without the flag gives all its links, which shows that the empty list
        // above came from cancelling. At 5153 characters the text is also long enough for the long
        // way of splitting.
        QCOMPARE(scanPage(t, { kPage, 0 }, { false, false, false, nullptr }).links.size(), std::size_t(199));
    }

    // A scan that cannot go on: the warning, and no child range.
    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::newRow("cursor outside the table") << QStringLiteral("<img src=\"a.jpg\">") << 99;
        QTest::newRow("cursor before the table") << QStringLiteral("<img src=\"a.jpg\">") << -1;
    }
    void failures()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        test::World w;
        prepare(w);
        // Moves the cursor after prepare has made a sound table, so the cursor is the one thing
        // wrong: the text itself would scan well, and the table's single entry is number 0.
        w.placeWalk([cursor](crawler::WalkPoint& at) { at.curLink = cursor; });
        QCOMPARE(scan(w, text).end, ScanEnd::Failed);
        QCOMPARE(w.prompt.beeps, 1);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        const auto& box = w.prompt.boxes.front();
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.title, QStringLiteral(u"警告！"));
        QCOMPARE(box.text, QStringLiteral(u"システムリソースが不足しています。\r\n処理は継続できません。"));
        // Together with the count below, this shows that a failed scan leaves the table as it was,
        // with no half-added links.
        QCOMPARE(w.s.table.links[0].firstChild, 0);
        QCOMPARE(w.s.table.count, 1);
    }

    // One page of more anchors than 16 bits count is read whole, as any other.
    void pageOf32768Links()
    {
        QString t;
        for (int i = 0; i < 32768; ++i)
            t += QStringLiteral("<a href=\"p%1.html\">%1</a>").arg(i);
        // A link behind the last anchor, to show that reading goes on to the page's end: anchor i
        // lies at entry i + 1, so p32767.html is at 32768 and the picture at 32769.
        t += QStringLiteral("<img src=\"last.jpg\">");
        test::World w;
        prepare(w);
        QCOMPARE(scan(w, t).end, ScanEnd::Done);
        QVERIFY(w.prompt.boxes.empty());
        QCOMPARE(w.s.table.count, 32770);
        QCOMPARE(w.s.table.links[32768].url, QStringLiteral("http://host/a/p32767.html"));
        QCOMPARE(w.s.table.links[32769].url, QStringLiteral("http://host/a/last.jpg"));
        QCOMPARE(w.s.table.links[0].lastChild, 32769);
    }

    // Pages cut from the scanner's own words in random order: whatever it
    // makes of them, the table stays whole and the page's range points into it.
    void randomPagesKeepTheTableSound()
    {
        // Openings, closings, quotes and addresses in pieces, so that random joining gives tags
        // never closed, values never ended and nested or crossed elements. The empty string lets a
        // step add nothing.
        static const char* const kBits[] = { "<a href=", "<A HREF=", "\"", "'", ">", "<", "</a>",
            "src=", "alt=", "<font>", "window.open('", "http://h/p.html", "HTTPS://h/", ")",
            "HTTP-EQUIV=\"Refresh", "URL=", "<title>", "</title>", "</head>", "<FRAMESET>", "\r\n", " ", "\t",
            "mailto:a", "../", "./", "//c/", "/", "x.jpg", "y.html", "\u7d75", "" };
        // A fixed seed gives the same 400 pages in each run, so a failure can be repeated.
        QRandomGenerator rng(11);
        for (int page = 0; page < 400; ++page) {
            QString t;
            // bounded leaves out its upper end, so the first 390 pages have 0 to 59 pieces, an
            // empty page being possible. The last ten have up to 2999, enough to pass the 5000
            // characters where the long way of splitting begins.
            const int n = rng.bounded(page < 390 ? 60 : 3000);
            for (int i = 0; i < n; ++i)
                t += QString::fromUtf8(kBits[rng.bounded(int(std::size(kBits)))]);
            test::World w;
            prepare(w);
            // Even pages run in automatic mode as link pages, odd ones by hand as start pages. The
            // type changes with a period of three, so every mode meets both types.
            if (page % 2 == 0)
                w.s.set(flag::autoMode);
            w.s.fileType = page % 3 ? QStringLiteral("jpg") : QStringLiteral("other");
            QCOMPARE(scan(w, t, page % 2 != 0).end, ScanEnd::Done);
            const auto& links = w.s.table.links;
            QCOMPARE(links.size(), std::size_t(w.s.table.count + 1));
            const LinkRecord& root = links[0];
            // A page without links keeps 0 and has no range to check. Otherwise the range must
            // begin right behind the page and end at the last used entry, never at the spare one.
            if (root.firstChild != 0) {
                QCOMPARE(root.firstChild, 1);
                QCOMPARE(root.lastChild, w.s.table.count - 1);
            }
        }
    }

    // The table is not capped at 16 bits: every kind of link is added past
    // 32767 entries, and the page's range points to them.
    void linksPastSixteenBits_data()
    {
        // One row for each way a link gets into the table, since each could have a limit of its
        // own.
        QTest::addColumn<QString>("text");
        QTest::newRow("anchor") << "<a href=\"b.html\">B</a>";
        QTest::newRow("source link") << "<img src=\"a.jpg\">";
        QTest::newRow("srcset link") << "<img srcset=\"a.jpg\">";
        QTest::newRow("refresh") << "<meta http-equiv=\"refresh\" content=\"0;url=n.html\">";
    }
    void linksPastSixteenBits()
    {
        QFETCH(QString, text);
        test::World w;
        prepare(w);
        // Entries 0 to 32766 now count as used, so the next link falls on 32767, the largest
        // signed 16-bit number, and the count goes to 32768, which no longer fits one. Growing the
        // table must follow, or the entries counted would not exist.
        w.s.table.count = 32767;
        growLinkTable(w.s.table);
        QCOMPARE(scan(w, text).end, ScanEnd::Done);
        QVERIFY(w.prompt.boxes.empty());
        QCOMPARE(w.s.table.count, 32768);
        // Both ends are the same entry because one link was added; the range starts where the
        // table ended before the scan, not at 1.
        QCOMPARE(w.s.table.links[0].firstChild, 32767);
        QCOMPARE(w.s.table.links[0].lastChild, 32767);
    }
};

// Makes a main with a QCoreApplication, so the tests run without a display. The include below it
// is needed because a class with Q_OBJECT stands in a .cpp file, and moc's output has to be
// compiled along with it.
QTEST_GUILESS_MAIN(TestPageScan)
#include "tst_pagescan.moc"
