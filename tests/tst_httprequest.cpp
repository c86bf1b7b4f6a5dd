/*
 * Checks the text work behind a file request: taking a URL apart, building the request URL and
 * headers, and resolving a Location against the URL that was asked for. Inputs and results are
 * plain values, so no connection is made. Line breaks in the input are expected to vanish from
 * targets, header values and resolved URLs, since a CR LF there would begin a header line of its
 * own. The parse and resolve tests take their rows from the matching _data methods, while request
 * stands alone.
 */
#include "collector/httprequest.h"

#include <QTest>

using namespace qb::collector;

class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void request();
    void resolve_data();
    void resolve();
};

void TestHttpRequest::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("hostLine");
    QTest::addColumn<QByteArray>("target");

    const auto ok = [](const char* name, const QString& url, const QString& host, int port, bool tls,
                        const QByteArray& hostLine, const QByteArray& target) {
        QTest::newRow(name) << url << true << host << port << tls << hostLine << target;
    };
    // The values after false only fill the columns; parse returns before reading them.
    const auto bad = [](const char* name, const QString& url) {
        QTest::newRow(name) << url << false << QString() << 0 << false << QByteArray() << QByteArray();
    };
    ok("plain", "http://h.example/a/b.jpg", "h.example", 80, false, "h.example", "/a/b.jpg");
    ok("port kept in Host", "http://h.example:8080/a.jpg", "h.example", 8080, false, "h.example:8080",
        "/a.jpg");
    // The Host line leaves out the scheme's default port, 443 here and 80 for http, but names any
    // other port. The scheme matches in any case.
    ok("https default port", "HTTPS://h.example/a.jpg", "h.example", 443, true, "h.example", "/a.jpg");
    ok("no path", "http://h.example", "h.example", 80, false, "h.example", "/");
    ok("query only", "http://h.example?x=1", "h.example", 80, false, "h.example", "/?x=1");
    ok("fragment not sent", "http://h.example/a.jpg#top", "h.example", 80, false, "h.example", "/a.jpg");
    ok("credentials not sent", "http://u:p@h.example/a", "h.example", 80, false, "h.example", "/a");
    // The host loses its brackets, while the Host line keeps them to separate the address's colons
    // from the one before the port.
    ok("IPv6 literal", "http://[::1]:81/a", "::1", 81, false, "[::1]:81", "/a");
    ok("non-ASCII and spaces encoded", QStringLiteral(u"http://h.example/画像 1/\u00e9.jpg"), "h.example", 80,
        false, "h.example", "/%E7%94%BB%E5%83%8F%201/%C3%A9.jpg");
    // An existing %20 stays, since encoding its percent sign again would give %2520 and name
    // another file. The raw tab and DEL become %09 and %7F.
    ok("escapes kept, controls encoded", "http://h.example/a%20b\tc\x7f", "h.example", 80, false, "h.example",
        "/a%20b%09c%7F");
    // CR and LF are removed, not encoded, so the text after them joins the path and its space
    // becomes %20.
    ok("line breaks dropped", "http://h.example/a\r\nHost: evil/b", "h.example", 80, false, "h.example",
        "/aHost:%20evil/b");
    ok("international host", QStringLiteral(u"http://例え.jp/a"), "xn--r8jz45g.jp", 80, false,
        "xn--r8jz45g.jp", "/a");
    bad("other scheme", "ftp://h.example/a");
    bad("no scheme", "h.example/a.jpg");
    bad("empty host", "http:///a.jpg");
    bad("port not a number", "http://h.example:8o/a");
    // 65535 is the largest 16-bit port. The 65536 row below matters because that value would
    // become 0 if narrowed unchecked.
    ok("highest port", "http://h.example:65535/a", "h.example", 65535, false, "h.example:65535", "/a");
    bad("port too large", "http://h.example:70000/a");
    bad("port one past the highest", "http://h.example:65536/a");
    bad("space in host", "http://h example/a");
    bad("unclosed bracket", "http://[::1/a");
}

void TestHttpRequest::parse()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    const std::optional<FileUrl> u = parseFileUrl(url);
    QCOMPARE(u.has_value(), valid);
    // Without a value there is nothing to dereference, so the checks below must not run.
    if (!valid)
        return;
    QTEST(u->host, "host");
    // QTEST needs the same type as the column, which is int, hence the cast.
    QTEST(int(u->port), "port");
    QTEST(u->tls, "tls");
    QTEST(u->hostLine, "hostLine");
    QTEST(u->target, "target");
}

void TestHttpRequest::request()
{
    const std::optional<FileUrl> u = parseFileUrl("http://h.example:8080/d/f.zip");
    QVERIFY(u);
    QCOMPARE(requestUrl(*u), QStringLiteral("http://h.example:8080/d/f.zip"));
    // Both arguments carry a line break followed by header-like text. That text must stay inside
    // its own value: the Referer is also encoded as a URL, so its space becomes %20, while the
    // User-Agent keeps its space.
    const QList<std::pair<QByteArray, QByteArray>> h
        = requestHeaders(QStringLiteral("http://h.example/index.html\r\nX-Evil: 1"),
            "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)\r\nX-Evil: 2");
    const QList<std::pair<QByteArray, QByteArray>> expected {
        { "Accept",
            "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
            "application/vnd.ms-powerpoint, application/msword, */*" },
        { "Referer", "http://h.example/index.htmlX-Evil:%201" },
        { "Accept-Language", "ja" },
        { "Accept-Encoding", "identity" },
        { "User-Agent", "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)X-Evil: 2" },
    };
    // List equality also fixes the order of the headers, not just their values.
    QCOMPARE(h, expected);
    // The rest of a kept part: from its size on, while it is that version.
    const QList<std::pair<QByteArray, QByteArray>> ranged
        = requestHeaders({}, "a", RangeAsk { 1000, "\"v1\"\r\n" });
    // The Referer argument is empty here, yet five entries still come before the range pair, which
    // puts the pair at positions 5 and 6.
    QCOMPARE(ranged.size(), expected.size() + 2);
    QCOMPARE(ranged[5], (std::pair<QByteArray, QByteArray> { "Range", "bytes=1000-" }));
    // The CR LF after the validator is dropped, but its quotes belong to the value and stay.
    QCOMPARE(ranged[6], (std::pair<QByteArray, QByteArray> { "If-Range", "\"v1\"" }));
    // Without a validator no range is asked for: a changed file would be spliced.
    QCOMPARE(requestHeaders({}, "a", RangeAsk { 1000, {} }).size(), expected.size());
}

void TestHttpRequest::resolve_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("resolved");
    const QString b = QStringLiteral("http://h.example:81/d/e/f.jpg?q=1");
    // A bare literal streams as a QString, which suits the resolved column; location needs an
    // explicit QByteArray to match its type.
    QTest::newRow("absolute") << b << QByteArray("https://t.example/x.jpg") << "https://t.example/x.jpg";
    QTest::newRow("scheme-relative") << b << QByteArray("//t.example/x.jpg") << "http://t.example/x.jpg";
    QTest::newRow("root-relative") << b << QByteArray("/x.jpg") << "http://h.example:81/x.jpg";
    QTest::newRow("relative") << b << QByteArray("x.jpg") << "http://h.example:81/d/e/x.jpg";
    // From /d/e/ two steps up reach the root and the third has no effect, leaving /x.jpg.
    QTest::newRow("dot segments") << b << QByteArray("../../../x.jpg?a=b") << "http://h.example:81/x.jpg?a=b";
    // A query alone keeps the base path with its file name and replaces only ?q=1.
    QTest::newRow("query only") << b << QByteArray("?r=2") << "http://h.example:81/d/e/f.jpg?r=2";
    // The bytes are decoded as UTF-8 and left unescaped here; percent-encoding belongs to
    // parseFileUrl.
    QTest::newRow("UTF-8 bytes") << b << QByteArray("/\xe7\x94\xbb.jpg")
                                 << QStringLiteral(u"http://h.example:81/画.jpg");
    QTest::newRow("line breaks dropped") << b << QByteArray("/a\r\n.jpg") << "http://h.example:81/a.jpg";
    // A blank Location gives an empty string. Resolving it as a relative reference would give back
    // the base and so point at the same URL again.
    QTest::newRow("empty") << b << QByteArray("  ") << QString();
}

void TestHttpRequest::resolve()
{
    QFETCH(QString, base);
    QFETCH(QByteArray, location);
    QTEST(resolveLocation(base, location), "resolved");
}

QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
