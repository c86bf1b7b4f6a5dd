/*
 * Pins down how a URL is completed and sorted by its text alone, and how the link table and a
 * 16-bit number grow. Typed text gets its scheme from withDefaultScheme; isPageUrl then tells
 * pages from files, and the file type functions say which type a URL belongs to and whether it is
 * listed there. These answers must fit together, so several cases put the same URL to more than
 * one function. Nothing is fetched and no state is shared between cases.
 */
#include "base/int16.h"
#include "base/state.h"
#include "base/urlkind.h"

#include <QtTest>

using namespace qb;

class TestState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("page");
        QTest::newRow("slash") << "http://h/a/" << true;
        QTest::newRow("htm") << "http://h/a.HTM" << true;
        QTest::newRow("html") << "http://h/a.html" << true;
        QTest::newRow("shtml") << "http://h/a.shtml" << true;
        // The page test looks at the end of the whole URL, so a query hides the .html. The file
        // type functions differ here: they ignore the query.
        QTest::newRow("query") << "http://h/a.html?x=1" << false;
        QTest::newRow("file") << "http://h/a.jpg" << false;
    }
    void pageUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, page);
        QCOMPARE(isPageUrl(url), page);
    }
    // A URL typed without a scheme is taken as http:// when it begins with a
    // host; anything else is left for the start to judge.
    void typedUrlScheme_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");
        QTest::newRow("address and port") << "127.0.0.1:19101/gallery/index.html"
                                          << "http://127.0.0.1:19101/gallery/index.html";
        QTest::newRow("host and folder") << "example.jp/a/"
                                         << "http://example.jp/a/";
        // Blanks around the text are trimmed before the scheme is added.
        QTest::newRow("host alone, blank around") << "  example.jp "
                                                  << "http://example.jp";
        QTest::newRow("host and port") << "example.jp:8080"
                                       << "http://example.jp:8080";
        QTest::newRow("localhost") << "localhost/x.html"
                                   << "http://localhost/x.html";
        QTest::newRow("IPv6") << "[::1]:8080/a/"
                              << "http://[::1]:8080/a/";
        // Only "http:" is put in front, so the slashes are not doubled.
        QTest::newRow("no scheme but slashes") << "//example.jp/a/"
                                               << "http://example.jp/a/";
        QTest::newRow("Japanese host") << u"例え.jp/a/"_qs << u"http://例え.jp/a/"_qs;
        QTest::newRow("query at once") << "example.jp?q=1"
                                       << "http://example.jp?q=1";
        QTest::newRow("http already") << "http://example.jp/"
                                      << "http://example.jp/";
        // A scheme is recognised in any case, and its spelling is not normalised.
        QTest::newRow("HTTPS already") << "HTTPS://example.jp/"
                                       << "HTTPS://example.jp/";
        QTest::newRow("another scheme") << "ftp://example.jp/"
                                        << "ftp://example.jp/";
        QTest::newRow("mailto") << "mailto:a@example.jp"
                                << "mailto:a@example.jp";
        QTest::newRow("scheme without slashes") << "http:example.jp"
                                                << "http:example.jp";
        QTest::newRow("a word") << "gallery"
                                << "gallery";
        // The dot must be in the part before the first slash: "gallery" has none, so the one in
        // "index.html" does not make this a host. "localhost" above is accepted without a dot.
        QTest::newRow("a relative path") << "gallery/index.html"
                                         << "gallery/index.html";
        QTest::newRow("a port that is no number") << "example.jp:x/a"
                                                  << "example.jp:x/a";
        QTest::newRow("a Windows path") << "C:\\site\\index.html"
                                        << "C:\\site\\index.html";
        QTest::newRow("empty") << ""
                               << "";
    }
    void typedUrlScheme()
    {
        QFETCH(QString, typed);
        QTEST(withDefaultScheme(typed), "url");
    }
    // "other" is every file type but the named ones, each of which it leaves out.
    void otherLeavesOutTheNamedTypes()
    {
        // Walking the list itself means a type added later is tested too. The upper-case ending,
        // such as a.JPG for "jpg", also checks that case is ignored.
        for (const QString& type : fileTypeNames()) {
            // "other" is no file ending but the remainder, so a URL built from it would say
            // nothing here.
            if (type == kOtherType)
                continue;
            const QString url = QStringLiteral("http://h/a.") + type.toUpper();
            QVERIFY2(matchesFileType(url, type), qPrintable(url));
            QVERIFY2(!matchesFileType(url, kOtherType), qPrintable(url));
        }
        // Without this check, an "other" that matched nothing at all would pass the loop.
        QVERIFY(matchesFileType(u"http://h/a.php", kOtherType));
    }
    // The type a URL is listed under, by its path's end; the query and fragment never count.
    void fileTypes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("type"); // the named type, or "other"
        QTest::addColumn<bool>("listed"); // listed under that type
        // The URL doubles as the row's name, so a failure shows which one it was.
        const auto row = [](const char* url, const char* type, bool listed) {
            QTest::newRow(url) << QString::fromLatin1(url) << QString::fromLatin1(type) << listed;
        };
        row("http://h/a.jpg", "jpg", true);
        row("http://h/a.JPEG", "jpg", true);
        row("http://h/a.jpe", "jpg", true);
        row("http://h/photo.jpg?ver=2", "jpg", true);
        row("http://h/a.jpg#top", "jpg", true);
        row("http://h/ajpeg", "other", true); // a longer spelling needs its dot
        row("http://h/a.png", "png", true);
        row("http://h/a.WebP", "webp", true);
        row("http://h/clip.mp4?t=3", "mp4", true);
        row("http://h/view.cgi?f=a.jpg", "other", false); // the path is a cgi; a query is no "other" file
        row("http://h/a.php", "other", true);
        // The closing slash makes it a page, so the .jpg before it does not count.
        row("http://h/a.jpg/", "other", false); // a page
    }
    void fileTypes()
    {
        QFETCH(QString, url);
        QFETCH(QString, type);
        QFETCH(bool, listed);
        // namedTypeOf gives an empty result for "other", since no named type fits.
        QCOMPARE(namedTypeOf(url).toString(), type == kOtherType ? QString() : type);
        // Every type is asked, so exactly the expected one may match and no URL falls under two.
        for (const QString& t : fileTypeNames())
            QCOMPARE(matchesFileType(url, t), t == type);
        QCOMPARE(isListFile(url, type), listed);
    }
    // The type box keeps its older entries in their places; the newer ones follow.
    void typeBoxOrder()
    {
        // The comparison is by position, so a new type belongs after "mp4"; putting it earlier
        // would move the entries behind it.
        QCOMPARE(fileTypeNames(),
            QStringList({ "jpg", "gif", "exe", "mp3", "mpg", "avi", "pdf", "lzh", "zip", "other", "png",
                "webp", "mp4" }));
        QCOMPARE(contentTypeOf(u"jpg"), QStringView(u"image/jpeg"));
        QCOMPARE(contentTypeOf(u"webp"), QStringView(u"image/webp"));
        // "other" covers many kinds of file, so no single content type stands for it.
        QVERIFY(contentTypeOf(kOtherType).isEmpty());
    }
    void growKeepsEntries()
    {
        LinkTable t;
        // A new table already has slot 0, so it can be filled before any growth.
        t.links[0].url = QStringLiteral("a");
        t.count = 3;
        growLinkTable(t);
        // The size is the count plus one: a count of 3 needs slots 0 to 3.
        QCOMPARE(t.links.size(), std::size_t(4));
        QCOMPARE(t.links[0].url, QStringLiteral("a"));
        // Slots added by the growth start out zeroed.
        QCOMPARE(t.links[3].firstChild, 0);
    }
    void int16Cap()
    {
        // One below the limit: the first add reaches 32767 exactly, and the second is refused with
        // the value unchanged. The variable is a plain int, so the cap comes from tryAdd and not
        // from the type.
        int v = int16::kMax - 1;
        QVERIFY(int16::tryAdd(v, 1));
        QCOMPARE(v, 32767);
        QVERIFY(!int16::tryAdd(v, 1));
        QCOMPARE(v, 32767);
    }
};

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
