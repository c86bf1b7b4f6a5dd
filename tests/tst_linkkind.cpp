/*
 * Checks how a URL or an answer's Content-Type sorts a link into page or file, how a URL is
 * reduced to its visit key, and how a picture's size is read from its first bytes. Most tests come
 * in pairs: Qt Test runs the slot ending in _data once to fill a table, then runs the slot of the
 * same name once for each row. The picture rows are built in memory by two small helpers, so no
 * network or disk is used.
 */
#include "base/linkkind.h"
#include "collector/picturesize.h"

#include <QtTest>

using namespace qb;

namespace {

// Takes ints because a byte such as 0xFF does not fit a signed char, and a braced list would
// refuse the narrowing. The cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (const int v : list)
        b += char(v);
    return b;
}

// A JPEG of w x h: an EXIF segment before the frame, as cameras write it.
QByteArray jpegHead(int w, int h)
{
    // The segment length 0x0008 counts its own two bytes and the six of "Exif\0\0"; that size is
    // passed because a plain literal would end at its first NUL. In the frame the height stands
    // before the width, high byte first: 640 x 480 gives 01 E0 02 80. The data stops after the
    // component count, short of the 17 bytes the frame announces.
    return bytes({ 0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08 }) + QByteArray("Exif\0\0", 6)
        + bytes({ 0xFF, 0xC0, 0x00, 0x11, 0x08 }) + bytes({ h >> 8, h & 0xFF, w >> 8, w & 0xFF, 0x03 });
}

} // namespace

// The slots keep nothing in the object, so each can be run alone or in any order.
class TestLinkKind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The URLs that do not say whether they are a page or a file.
    void candidates_data()
    {
        // The values of each row must follow the order and the types of the columns.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("php") << "http://h/list.php" << true;
        QTest::newRow("cgi, upper case") << "http://h/VIEW.CGI" << true;
        QTest::newRow("asp") << "http://h/page.asp" << true;
        QTest::newRow("aspx") << "http://h/item.aspx" << true;
        QTest::newRow("jsp") << "http://h/a/main.jsp" << true;
        QTest::newRow("pl") << "http://h/run.pl" << true;
        QTest::newRow("query") << "http://h/show.php?id=2" << true;
        QTest::newRow("html with a query") << "http://h/p.html?x=1" << true;
        QTest::newRow("html with a session") << "http://h/p.html;jsessionid=A1" << true;
        QTest::newRow("no extension") << "http://h/noext" << true;
        // The dot belongs to a folder, so the last part of the path still has no extension.
        QTest::newRow("no extension, dotted folder") << "http://h/v1.2/thumb" << true;
        QTest::newRow("folder with a query") << "http://h/dir/?page=2" << true;
        // Without a slash after the host this is a candidate, unlike the folder row below, which
        // ends in one.
        QTest::newRow("host only") << "http://h" << true;
        QTest::newRow("folder") << "http://h/dir/" << false;
        QTest::newRow("html") << "http://h/post.html" << false;
        QTest::newRow("jpg") << "http://h/a.jpg" << false;
        QTest::newRow("jpg with a query: its extension says") << "http://h/a.jpg?ver=2" << false;
        QTest::newRow("css with a query") << "http://h/site.css?v=3" << false;
        QTest::newRow("a query's dot is no extension") << "http://h/img?f=a.jpg" << true;
    }
    void candidates()
    {
        // QFETCH looks the column up by the variable's name and type, so a renamed column has to
        // be renamed here too.
        QFETCH(QString, url);
        QFETCH(bool, candidate);
        QCOMPARE(isCandidateUrl(url), candidate);
    }

    // A walk's key: the fragment and the sessions go, everything else stays.
    void visitKeys_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "http://h/a.html"
                               << "http://h/a.html";
        QTest::newRow("fragment") << "http://h/a.html#top"
                                  << "http://h/a.html";
        QTest::newRow("jsessionid in the path") << "http://h/a.jsp;jsessionid=0F1E?x=1"
                                                << "http://h/a.jsp?x=1";
        QTest::newRow("jsessionid, upper case, other parameter kept") << "http://h/a.jsp;JSESSIONID=9;v=2"
                                                                      << "http://h/a.jsp;v=2";
        // With its only parameter gone, the question mark goes as well.
        QTest::newRow("sid only") << "http://h/cal.php?sid=abc"
                                  << "http://h/cal.php";
        QTest::newRow("sid among others") << "http://h/cal.php?month=3&SID=abc&day=1"
                                          << "http://h/cal.php?month=3&day=1";
        QTest::newRow("sessionid, phpsessid, jsessionid")
            << "http://h/?sessionid=1&PHPSESSID=2&q=x&jsessionid=3#f"
            << "http://h/?q=x";
        // Names are compared whole, so sids and xsid stay, while a bare sid without a value is
        // removed.
        QTest::newRow("names that only contain one stay") << "http://h/a.php?sids=1&xsid=2&sid"
                                                          << "http://h/a.php?sids=1&xsid=2";
        // The fragment starts at the # and takes the ?sid=1 behind it along.
        QTest::newRow("a query in the fragment is no query") << "http://h/a#?sid=1"
                                                             << "http://h/a";
    }
    void visitKeys()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(visitKey(url), key);
    }

    // The chosen type by the answer's Content-Type; pages and texts are no files.
    void contentTypes_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("is");
        QTest::newRow("jpeg") << "image/jpeg"
                              << "jpg" << true;
        QTest::newRow("jpeg, parameters and case") << " Image/JPEG; q=1"
                                                   << "jpg" << true;
        QTest::newRow("gif is no jpg") << "image/gif"
                                       << "jpg" << false;
        QTest::newRow("zip") << "application/zip"
                             << "zip" << true;
        QTest::newRow("html is no file") << "text/html; charset=utf-8"
                                         << "other" << false;
        QTest::newRow("xhtml is no file") << "application/xhtml+xml"
                                          << "other" << false;
        QTest::newRow("text is no other file") << "text/plain"
                                               << "other" << false;
        QTest::newRow("octet-stream is other") << "application/octet-stream"
                                               << "other" << true;
        // "other" takes only what no named type claims, and image/jpeg already belongs to jpg.
        QTest::newRow("a named type is not other") << "image/jpeg"
                                                   << "other" << false;
        QTest::newRow("none") << ""
                              << "jpg" << false;
    }
    void contentTypes()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, type);
        QFETCH(bool, is);
        QCOMPARE(contentTypeIsType(contentType, type), is);
        // These two checks do not depend on the row and simply repeat with each one. Plain text is
        // no page, though the table above refuses it as a file too.
        QVERIFY(isPageContentType(u"Text/HTML;charset=x"));
        QVERIFY(!isPageContentType(u"text/plain"));
    }

    // A record the answer sorted is walked or listed by its answer, not its URL.
    void answeredRecords()
    {
        // One record is changed step by step, so a value set earlier still holds in later steps.
        LinkRecord r;
        r.url = QStringLiteral("http://h/list.php");
        r.kind = LinkKind::PageCandidate;
        QVERIFY(walksAsPage(r) && !listsAsFile(r, u"jpg"));
        r.kind = LinkKind::File;
        r.contentType = QStringLiteral("image/jpeg");
        QVERIFY(!walksAsPage(r) && listsAsFile(r, u"jpg") && !listsAsFile(r, u"gif"));
        // The content type is still image/jpeg here, yet a dropped record is neither walked nor
        // listed.
        r.kind = LinkKind::Dropped;
        QVERIFY(!walksAsPage(r) && !listsAsFile(r, u"other"));
        r.kind = LinkKind::FileCandidate;
        QVERIFY(!walksAsPage(r) && listsAsFile(r, u"jpg"));
        r.url = QStringLiteral("http://h/a.html");
        // Now the URL decides: the .html makes it a page although image/jpeg is still set.
        r.kind = LinkKind::ByUrl;
        QVERIFY(walksAsPage(r) && !listsAsFile(r, u"jpg"));
    }

    // Sizes from the headers of the four picture kinds.
    void pictureSizes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("jpeg after EXIF") << jpegHead(640, 480) << true << 640 << 480;
        // Twelve bytes are the start marker and the whole EXIF segment. The data is still known as
        // a picture, but its size stays 0 x 0.
        QTest::newRow("jpeg cut before its frame") << jpegHead(640, 480).left(12) << true << 0 << 0;
        // PNG sizes are four bytes each, high byte first: 0x0320 is 800 and 0x0258 is 600.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16)
                + bytes({ 0, 0, 0x03, 0x20, 0, 0, 0x02, 0x58 })
                             << true << 800 << 600;
        // GIF sizes are two bytes each, low byte first.
        QTest::newRow("gif") << QByteArray("GIF89a") + bytes({ 16, 0, 8, 0 }) << true << 16 << 8;
        // After the chunk length and four bytes of flags, the width and height follow in three
        // bytes each, low byte first and stored less one: 0x03FF is 1023, so 1024, and 0x01DF is
        // 479, so 480.
        QTest::newRow("webp, extended") << QByteArray("RIFF\0\0\0\0WEBPVP8X", 16)
                + bytes({ 10, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x03, 0, 0xDF, 0x01, 0 })
                                        << true << 1024 << 480;
        QTest::newRow("no picture") << QByteArray("<html>") << false << 0 << 0;
    }
    void pictureSizes()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, picture);
        QFETCH(int, width);
        QFETCH(int, height);
        const std::optional<collector::PictureSize> size = collector::pictureSizeOf(head);
        // A failed QCOMPARE leaves the function, so the sizes are compared only when the presence
        // is as expected. For the row without a picture they are not looked at.
        QCOMPARE(size.has_value(), picture);
        if (size) {
            QCOMPARE(size->width, width);
            QCOMPARE(size->height, height);
        }
    }
};

// This main creates no application object, so code tested here cannot rely on one or on an event
// loop.
QTEST_APPLESS_MAIN(TestLinkKind)
#include "tst_linkkind.moc"
