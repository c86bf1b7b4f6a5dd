// Which proxy a request goes through: the proxy as written, no_proxy's
// entries, and the order of the choice (no_proxy, the chosen proxy, the
// environment for the scheme, the system).

#include "platform/proxychoice.h"

#include <QtTest>

using namespace qb;

namespace {

// A proxy as one comparable text: type host:port user:password.
QString shown(const QNetworkProxy& p)
{
    const char* type = p.type() == QNetworkProxy::HttpProxy ? "http"
        : p.type() == QNetworkProxy::Socks5Proxy
        ? (p.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability) ? "socks5h" : "socks5")
        : "other";
    return QStringLiteral("%1 %2:%3 %4:%5")
        .arg(QLatin1String(type), p.hostName())
        .arg(p.port())
        .arg(p.user(), p.password());
}

} // namespace

class TestProxyChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void textReadsBack();
    void bypassed_data();
    void bypassed();
    void choose_data();
    void choose();
};

void TestProxyChoice::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("proxy"); // empty: refused

    QTest::newRow("host:port") << "proxy.example:3128"
                               << "http proxy.example:3128 :";
    QTest::newRow("http URL") << "http://proxy.example:3128/"
                              << "http proxy.example:3128 :";
    QTest::newRow("no port") << "proxy.example"
                             << "http proxy.example:8080 :";
    QTest::newRow("password") << "http://us%40er:p%3Ass@10.0.0.1:8000"
                              << "http 10.0.0.1:8000 us@er:p:ss";
    QTest::newRow("user:pass@ without scheme") << "u:p@proxy.example:3128"
                                               << "http proxy.example:3128 u:p";
    QTest::newRow("IPv6") << "[::1]:3128"
                          << "http ::1:3128 :";
    QTest::newRow("socks5") << "socks5://s.example"
                            << "socks5 s.example:1080 :";
    QTest::newRow("socks5h") << "SOCKS5H://s.example:9050"
                             << "socks5h s.example:9050 :";
    QTest::newRow("spaces around") << "  proxy.example:3128 "
                                   << "http proxy.example:3128 :";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("https proxy") << "https://proxy.example:443"
                                 << "";
    QTest::newRow("ftp") << "ftp://proxy.example"
                         << "";
    QTest::newRow("path") << "proxy.example:3128/x"
                          << "";
    QTest::newRow("query") << "proxy.example:3128?x"
                           << "";
    QTest::newRow("port 0") << "proxy.example:0"
                            << "";
    QTest::newRow("port too large") << "proxy.example:70000"
                                    << "";
    QTest::newRow("port a word") << "proxy.example:http"
                                 << "";
    QTest::newRow("line break") << "proxy.example:3128\r\nX: y"
                                << "";
    QTest::newRow("space inside") << "proxy example:3128"
                                  << "";
}

void TestProxyChoice::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, proxy);
    QString why;
    const auto p = proxy::parse(text, &why);
    QCOMPARE(p.has_value(), !proxy.isEmpty());
    if (p)
        QCOMPARE(shown(*p), proxy);
    else
        QVERIFY(!why.isEmpty());
}

void TestProxyChoice::textReadsBack()
{
    for (const char* text : { "proxy.example:3128", "http://u:p%40w@proxy.example:3128",
             "socks5://s.example:1080", "socks5h://s.example:1080", "[::1]:3128" }) {
        const auto p = proxy::parse(QString::fromLatin1(text));
        QVERIFY(p);
        const auto back = proxy::parse(proxy::textOf(*p));
        QVERIFY2(back, text);
        QCOMPARE(shown(*back), shown(*p));
    }
}

void TestProxyChoice::bypassed_data()
{
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("bypassed");

    QTest::newRow("exact") << "example.jp"
                           << "http://example.jp/" << true;
    QTest::newRow("sub-domain of a bare name") << "example.jp"
                                               << "http://www.example.jp/" << true;
    QTest::newRow("not a suffix of the label") << "example.jp"
                                               << "http://badexample.jp/" << false;
    QTest::newRow("leading dot covers the domain") << ".example.jp"
                                                   << "http://example.jp/" << true;
    QTest::newRow("wildcard") << "*.example.jp"
                              << "http://a.b.example.jp/" << true;
    QTest::newRow("star alone") << "*"
                                << "http://anything.example/" << true;
    QTest::newRow("letter case") << "Example.JP"
                                 << "http://EXAMPLE.jp/" << true;
    QTest::newRow("final dot") << "example.jp."
                               << "http://example.jp/" << true;
    QTest::newRow("among others, spaces") << "a.example, example.jp  b.example"
                                          << "http://example.jp/" << true;
    QTest::newRow("empty entries") << ",,,"
                                   << "http://example.jp/" << false;
    QTest::newRow("empty") << ""
                           << "http://example.jp/" << false;
    QTest::newRow("address") << "127.0.0.1"
                             << "http://127.0.0.1:8080/" << true;
    QTest::newRow("other address") << "127.0.0.1"
                                   << "http://127.0.0.2/" << false;
    QTest::newRow("network") << "10.0.0.0/8"
                             << "http://10.1.2.3/" << true;
    QTest::newRow("network, a name") << "10.0.0.0/8"
                                     << "http://ten.example/" << false;
    QTest::newRow("IPv6") << "::1"
                          << "http://[::1]:8080/" << true;
    QTest::newRow("IPv6 network") << "fd00::/8"
                                  << "http://[fd12::1]/" << true;
    QTest::newRow("port matches") << "example.jp:8080"
                                  << "http://example.jp:8080/" << true;
    QTest::newRow("port differs") << "example.jp:8080"
                                  << "http://example.jp/" << false;
    QTest::newRow("https default port") << "example.jp:443"
                                        << "https://example.jp/" << true;
}

void TestProxyChoice::bypassed()
{
    QFETCH(QString, noProxy);
    QFETCH(QString, url);
    QFETCH(bool, bypassed);
    QCOMPARE(proxy::bypassed(QUrl(url), noProxy), bypassed);
}

void TestProxyChoice::choose_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("env"); // http, https, all, no
    QTest::addColumn<QString>("route"); // direct, system, or the proxy shown

    const QStringList none { "", "", "", "" };
    QTest::newRow("nothing set: the system") << "http://a.example/"
                                             << "" << none << "system";
    QTest::newRow("chosen") << "http://a.example/"
                            << "c.example:1" << none << "http c.example:1 :";
    QTest::newRow("chosen over the environment")
        << "http://a.example/"
        << "c.example:1" << QStringList { "e.example:2", "", "", "" } << "http c.example:1 :";
    QTest::newRow("no_proxy over the chosen")
        << "http://a.example/"
        << "c.example:1" << QStringList { "", "", "", "a.example" } << "direct";
    QTest::newRow("chosen for loopback") << "http://127.0.0.1/"
                                         << "c.example:1" << none << "http c.example:1 :";
    QTest::newRow("http_proxy") << "http://a.example/"
                                << "" << QStringList { "h.example:2", "s.example:3", "", "" }
                                << "http h.example:2 :";
    QTest::newRow("https_proxy") << "https://a.example/"
                                 << "" << QStringList { "h.example:2", "s.example:3", "", "" }
                                 << "http s.example:3 :";
    QTest::newRow("https falls back to http_proxy")
        << "https://a.example/"
        << "" << QStringList { "h.example:2", "", "", "" } << "http h.example:2 :";
    QTest::newRow("https_proxy alone: http straight")
        << "http://a.example/"
        << "" << QStringList { "", "s.example:3", "", "" } << "direct";
    QTest::newRow("all_proxy") << "http://a.example/"
                               << "" << QStringList { "", "", "socks5h://x.example", "" }
                               << "socks5h x.example:1080 :";
    QTest::newRow("environment, loopback") << "http://localhost:8765/"
                                           << "" << QStringList { "h.example:2", "", "", "" } << "direct";
    QTest::newRow("system, loopback") << "http://127.0.0.1:8765/"
                                      << "" << none << "direct";
    QTest::newRow("no_proxy with the environment")
        << "http://www.a.example/"
        << "" << QStringList { "h.example:2", "", "", "a.example" } << "direct";
    QTest::newRow("unusable variable: straight")
        << "http://a.example/"
        << "" << QStringList { "ftp://h.example", "", "", "" } << "direct";
}

void TestProxyChoice::choose()
{
    QFETCH(QString, url);
    QFETCH(QString, chosen);
    QFETCH(QStringList, env);
    QFETCH(QString, route);
    const std::optional<QNetworkProxy> c = chosen.isEmpty() ? std::nullopt : proxy::parse(chosen);
    const proxy::Choice got = proxy::choose(QUrl(url), c, { env[0], env[1], env[2], env[3] });
    const QString shownRoute = got.route == proxy::Route::Direct ? u"direct"_qs
        : got.route == proxy::Route::System                      ? u"system"_qs
                                                                 : shown(got.proxy);
    QCOMPARE(shownRoute, route);
}

QTEST_GUILESS_MAIN(TestProxyChoice)
#include "tst_proxychoice.moc"
