// The parsers behind the links a page names outside "href=" and "src=":
// srcset lists, CSS url() values, values that look like a URL, and the tag
// walker with its attribute values.

#include "crawler/scancss.h"
#include "crawler/scansrcset.h"
#include "crawler/scantags.h"
#include "crawler/scanurllike.h"

#include <QtTest>

using namespace qb::crawler;

namespace {

// A QStringView owns no text, so the string behind the views must still be alive here; the result
// holds its own copies and can be compared with a row's list.
QStringList strings(const QList<QStringView>& views)
{
    QStringList out;
    for (const QStringView v : views)
        out << v.toString();
    return out;
}

// The walk as lines: "tag a=v b=w" per tag, "style:<text>" per style text.
QStringList walk(const QString& html)
{
    QStringList out;
    TagWalker w(html);
    // Only End leaves this loop, so a walk that never reports it would hang the test. The
    // accessors are read right after the next() that reported their item.
    for (;;) {
        switch (w.next()) {
        case TagWalker::Item::End:
            return out;
        case TagWalker::Item::StyleText:
            out << QStringLiteral("style:") + w.styleText().toString();
            break;
        case TagWalker::Item::Tag: {
            QString line = w.tagName().toString();
            // An attribute without a value still gets its equals sign: "hidden" comes out as
            // "hidden=". Values are shown as the walker gives them, without a call to attrValue.
            for (const TagAttr& a : w.attrs())
                line += u' ' + a.name.toString() + u'=' + a.value.toString();
            out << line;
            break;
        }
        }
    }
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the table of its
// namesake, which then runs once per row. The names and types in QFETCH must match those in
// addColumn, or the test fails at run time. longValuesStayLinear has no table and runs once.
class TestEmbedParse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void srcset_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("densities") << "a.jpg 1x, b.jpg 2x" << QStringList { "a.jpg", "b.jpg" };
        QTest::newRow("widths, no spaces after commas")
            << "s.jpg 480w,m.jpg 800w,l.jpg 1600w" << QStringList { "s.jpg", "m.jpg", "l.jpg" };
        QTest::newRow("no descriptor") << "a.jpg" << QStringList { "a.jpg" };
        QTest::newRow("trailing commas close the candidate")
            << "a.jpg,,, b.jpg 2x" << QStringList { "a.jpg", "b.jpg" };
        // A comma with no white space after it belongs to the URL, so "/c_fill,w_300/a.jpg" stays
        // whole; the comma after "300w" ends the candidate.
        QTest::newRow("commas inside a URL") << "/c_fill,w_300/a.jpg 300w, /c_fill,w_600/a.jpg 600w"
                                             << QStringList { "/c_fill,w_300/a.jpg", "/c_fill,w_600/a.jpg" };
        QTest::newRow("white space of every kind") << "\t\r\n a.jpg\f1x ,\n b.jpg \t 2x \n"
                                                   << QStringList { "a.jpg", "b.jpg" };
        QTest::newRow("width and height") << "a.jpg 100w 50h" << QStringList { "a.jpg" };
        // "-0x" passes because minus zero is not below zero, while "-1x" in the refused row does
        // not.
        QTest::newRow("float densities") << "a.jpg 1.5x, b.jpg .5x, c.jpg 1e1x, d.jpg -0x"
                                         << QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" };
        // The comma between x and y does not split, so "a.jpg (x, y) 1x" is one candidate. Its
        // parenthesised part is no valid descriptor, so the whole candidate goes and only b.jpg is
        // left.
        QTest::newRow("parentheses hide a comma") << "a.jpg (x, y) 1x, b.jpg 2x" << QStringList { "b.jpg" };
        // Candidates a browser refuses are left out; the others stay.
        QTest::newRow("refused descriptors")
            << "a 2x 3x, b 0w, c -1x, d 100h, e 1q, f 1.x, g 10w 2x, h 1W, i +1x, ok.jpg 3x"
            << QStringList { "ok.jpg" };
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("only separators") << " , ,, " << QStringList {};
    }
    void srcset()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, urls);
        QCOMPARE(strings(srcsetUrls(value)), urls);
    }

    void cssUrls_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("unquoted, quoted, any case")
            << "a{background:url(a.png)} b{background:URL( \"b.png\" )} c{x:Url('c d.png')}"
            << QStringList { "a.png", "b.png", "c d.png" };
        // After C++ unescaping, the third value is "\41 .png": hex 41 is "A", and the space that
        // ends the number is swallowed with it. In the fourth, a backslash before a line end joins
        // the two halves.
        QTest::newRow("escapes")
            << "url(a\\)b.png) url(\"q\\\"uote.png\") url(\\41 .png) url(\"li\\\nne.png\")"
            << QStringList { "a)b.png", "q\"uote.png", "A.png", "line.png" };
        QTest::newRow("several in one declaration")
            << "background-image: url(x.jpg), url(y.jpg);" << QStringList { "x.jpg", "y.jpg" };
        QTest::newRow("comments and strings hide values")
            << "/* url(no1.png) */ a{content:\"url(no2.png)\"} b{x:url(yes.png)}"
            << QStringList { "yes.png" };
        QTest::newRow("not the url function") << "myurl(a.png) x-url(b.png)" << QStringList {};
        QTest::newRow("bad unquoted values are passed over")
            << "url(a b.png) url(a\"b.png) url(a(b.png) url(ok.png)" << QStringList { "ok.png" };
        QTest::newRow("a string cut by a line end")
            << "url(\"a\nb.png\") url(ok.png)" << QStringList { "ok.png" };
        QTest::newRow("empty values") << "url() url( ) url(\"\")" << QStringList {};
        QTest::newRow("unclosed url(") << "a{background:url(a.png" << QStringList {};
        QTest::newRow("unclosed quoted url(") << "a{background:url('a.png'" << QStringList {};
        QTest::newRow("unclosed comment") << "url(a.png) /* url(b.png)" << QStringList { "a.png" };
        // The limit is inclusive: with the 64 passed by cssUrls(), 65 characters are dropped and
        // 64 are kept.
        QTest::newRow("too long") << "url(" + QString(65, u'a') + ") url(" + QString(64, u'b') + ")"
                                  << QStringList { QString(64, u'b') };
        // "\23 g" decodes to "#g", so the test for a leading "#" has to look at the unescaped
        // value. A fragment after a file name stays.
        QTest::newRow("a part of the document is no file")
            << "a{behavior:url(#default#VML)} b{filter:url( '#f' )} c{x:url(\\23 g)} d{x:url(ok.png#h)}"
            << QStringList { "ok.png#h" };
    }
    void cssUrls()
    {
        QFETCH(QString, css);
        QFETCH(QStringList, urls);
        // The slot hides the free function of the same name inside this class, so the call must be
        // qualified. The same holds for looksLikeUrl and attrValue.
        QCOMPARE(qb::crawler::cssUrls(css, 64), urls);
    }

    void looksLikeUrl_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("url");
        // "img/big" has no extension and passes on its slash; "big.jpg" has no slash and passes on
        // its extension.
        for (const char* yes : { "big.jpg", " big.jpg ", "img/big", "/img/big.jpg", "//cdn.example/x.png",
                 "http://h/p.jpg", "HTTPS://h/", "../a.webp?w=2", "/p?id=3", "\u7d75.jpg" })
            QTest::newRow(yes) << QString::fromUtf8(yes) << true;
        // A dot alone is not enough: "1.5", "v1.2" and "x." are refused, and so is
        // "javascript:x.jpg" in spite of its ending.
        for (const char* no : { "", " ", "true", "1", "1.5", "v1.2", "large", "#top", "{\"a\":1}", "a b.jpg",
                 "data:image/png;base64,AAAA", "javascript:x.jpg", "http://", ":x.jpg", "x.", "C:\\x.jpg",
                 "a.verylongext", "<b>.jpg" })
            QTest::newRow(no) << QString::fromUtf8(no) << false;
    }
    void looksLikeUrl()
    {
        QFETCH(QString, value);
        QFETCH(bool, url);
        QCOMPARE(qb::crawler::looksLikeUrl(value), url);
    }

    void tagWalk_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("attribute forms") << "<IMG Src=a.jpg alt=\"x y\" title='t' hidden data-x = \"1\"/>"
                                         << QStringList { "IMG Src=a.jpg alt=x y title=t hidden= data-x=1" };
        QTest::newRow("a quoted > does not end the tag")
            << "<img alt=\"a>b\" src=x><p>" << QStringList { "img alt=a>b src=x", "p" };
        // "<!-->" is a complete comment. Read as an open one, it would swallow the rest and "img
        // b=2" would be lost.
        QTest::newRow("no tags in comments, end tags, doctypes")
            << "<!DOCTYPE html><!-- <img a=1> --><!--><img b=2></img><?x <img c=3>?>"
            << QStringList { "img b=2" };
        QTest::newRow("style text comes after its tag")
            << "<style media=all>a{b:url(x)}<img a=1></STYLE ><img b=2>"
            << QStringList { "style media=all", "style:a{b:url(x)}<img a=1>", "img b=2" };
        // "</scripts>" does not end the script, since the name goes on after "script".
        QTest::newRow("script and title text are no markup")
            << "<script>if(a<b){'<img a=1>'}</scripts></script><title><img b=2></title><img c=3>"
            << QStringList { "script", "title", "img c=3" };
        QTest::newRow("a stray < is text") << "a < b <3 <img a=1>" << QStringList { "img a=1" };
        QTest::newRow("an unclosed quote ends the walk")
            << "<img a=1><img b=\"2><img c=3>" << QStringList { "img a=1" };
        QTest::newRow("an unclosed tag ends the walk") << "<img a=1><img b=2" << QStringList { "img a=1" };
        QTest::newRow("an unclosed comment ends the walk") << "<!-- <img a=1>" << QStringList {};
        QTest::newRow("an unclosed style runs to the end")
            << "<style>a{}<img a=1>" << QStringList { "style", "style:a{}<img a=1>" };
    }
    void tagWalk()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, items);
        QCOMPARE(walk(html), items);
    }

    void attrValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "a.jpg?x=1"
                               << "a.jpg?x=1";
        QTest::newRow("named") << "a&amp;b&quot;c&apos;d&lt;e&gt;f"
                               << "a&b\"c'd<e>f";
        // A numeric reference counts even without its semicolon, so "&#65" gives the last "A"; the
        // named "&amp" in the next row needs one.
        QTest::newRow("numeric") << "&#39;x&#x27;&#X41;&#65"
                                 << "'x'AA";
        QTest::newRow("not references") << "a&b &amp &unknown; &#; &#x;"
                                        << "a&b &amp &unknown; &#; &#x;";
        // Each of the four gives one U+FFFD: zero, a surrogate, one past the last code point
        // 10FFFF, and a number too big for 32 bits, which must not wrap round to a valid
        // character.
        QTest::newRow("out of range") << "&#0;&#xD800;&#x110000;&#99999999999;" << QString(4, QChar(0xFFFD));
        QTest::newRow("astral") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    }
    void attrValue()
    {
        QFETCH(QString, raw);
        QFETCH(QString, value);
        QCOMPARE(qb::crawler::attrValue(raw), value);
    }

    // Every parser reads a long hostile value in one pass.
    void longValuesStayLinear()
    {
        // No time is measured: a scan to the end from each of the 200000 openings would take some
        // 80 billion steps and show as a run that hardly ends.
        const QString open = QStringLiteral("url(").repeated(200000);
        QCOMPARE(qb::crawler::cssUrls(open, 2048), QStringList {});
        const QString quotes = QStringLiteral("url(\"\\").repeated(200000);
        QCOMPARE(qb::crawler::cssUrls(quotes, 2048), QStringList {});
        const QString commas = QStringLiteral("a (,").repeated(200000);
        QCOMPARE(srcsetUrls(commas).size(), 0);
        const QString tags = QStringLiteral("<a b=\"<a b='").repeated(200000);
        QCOMPARE(walk(tags).size(), 0);
        // Each "</scrip<" nearly closes the script but does not, so the first tag's text runs to
        // the end and no second tag is reported.
        const QString raw = QStringLiteral("<script></scrip</").repeated(200000);
        QCOMPARE(walk(raw), QStringList { "script" });
    }
};

QTEST_GUILESS_MAIN(TestEmbedParse)
#include "tst_embedparse.moc"
