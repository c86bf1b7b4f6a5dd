// The one network stack against loopback servers: which requests go through
// the proxy, which cookies go where, and how often a server's or a proxy's
// request for a password is answered. Each case runs for every reader on
// the stack (a row per reader: pages, robots.txt).

#include "app/netsetup.h"
#include "base/cookiestxt.h"
#include "files.h"
#include "platform/cookiejar.h"
#include "platform/netstack.h"
#include "platform/qtpagefetcher.h"
#include "platform/qttextfetcher.h"
#include "testserver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::test::TestServer;

namespace {

enum class Via { Page, Robots };

// What a reader made of one answer: its HTTP status (0: none, the request failed).
int fetchVia(Via via, NetStack& net, const QString& url)
{
    constexpr int kWait = 10000;
    int status = -1;
    switch (via) {
    case Via::Page: {
        QtPageFetcher f(net);
        f.onComplete = [&status](const FetchReport& r) {
            status = r.errorCode ? 0 : r.status;
            if (!r.filePath.isEmpty())
                QFile::remove(r.filePath);
        };
        if (!f.asyncRead(url, PageRead::Link) || !QTest::qWaitFor([&] { return status >= 0; }, kWait))
            return -1;
        return status;
    }
    case Via::Robots: {
        QtTextFetcher t(net);
        t.onDone = [&status](const TextReply& r) { status = r.broken ? 0 : r.status; };
        if (!t.fetch(url, 64 * 1024) || !QTest::qWaitFor([&] { return status >= 0; }, kWait))
            return -1;
        return status;
    }
    }
    return -1;
}

void addReaderRows()
{
    QTest::addColumn<Via>("via");
    QTest::newRow("page") << Via::Page;
    QTest::newRow("robots.txt") << Via::Robots;
}

QString addressOf(const TestServer& s)
{
    return QStringLiteral("127.0.0.1:%1").arg(s.port());
}

// The request lines the server saw ("GET http://site.test/x HTTP/1.1").
QStringList requestLines(const TestServer& s)
{
    QStringList out;
    for (const QByteArray& head : s.requests())
        out << QString::fromLatin1(head.left(head.indexOf("\r\n")));
    return out;
}

// The value of a header in a request head; empty when it is not there.
QByteArray header(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith(name.toLower() + ':'))
            return l.mid(name.size() + 1).trimmed();
    }
    return {};
}

// The cookie names a request carried, sorted.
QStringList cookieNames(const QByteArray& head)
{
    QStringList out;
    for (const QByteArray& pair : header(head, "Cookie").split(';'))
        if (!pair.trimmed().isEmpty())
            out << QString::fromLatin1(pair.trimmed().split('=').front());
    out.sort();
    return out;
}

// A stack that sends everything through proxy, whatever the environment says.
void throughProxy(NetStack& net, const TestServer& proxy)
{
    net.setProxyEnvironment({});
    net.setProxy(proxy::parse(addressOf(proxy)));
}

QByteArray basic(const QByteArray& userPass)
{
    return "Basic " + userPass.toBase64();
}

// A server behind Basic authentication: 200 for u:p in realm "R", else 401.
TestServer::Handler signInRequired(const QByteArray& realm = "R")
{
    return [realm](const QByteArray& head) {
        if (header(head, "Authorization") == basic("u:p"))
            return TestServer::ok("in", "text/plain");
        return TestServer::status(401, "no", "WWW-Authenticate: Basic realm=\"" + realm + "\"");
    };
}

// Answers after a turn of the event loop, as the window's dialog does.
class FakeCredentialsPrompt : public CredentialsPrompt {
public:
    explicit FakeCredentialsPrompt(std::optional<Credentials> answer)
        : answer_(std::move(answer))
    {
    }
    void ask(const SignInQuestion& q, std::function<void(std::optional<Credentials>)> done) override
    {
        asked << q;
        QTimer::singleShot(20, [done, a = answer_] { done(a); });
    }
    QList<SignInQuestion> asked;

private:
    std::optional<Credentials> answer_;
};

} // namespace

Q_DECLARE_METATYPE(Via)

class TestNetStack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenProxyTakesEveryRequest_data() { addReaderRows(); }
    void chosenProxyTakesEveryRequest();
    void environmentProxy_data() { addReaderRows(); }
    void environmentProxy();
    void noProxyHostGoesStraight_data() { addReaderRows(); }
    void noProxyHostGoesStraight();
    void fileCookiesGoToTheirHostOnly_data() { addReaderRows(); }
    void fileCookiesGoToTheirHostOnly();
    void secureCookieOverHttpsOnly_data() { addReaderRows(); }
    void secureCookieOverHttpsOnly();
    void siteCookiesKeptAndSaved();
    void signIn_data();
    void signIn();
    void questionsAtOnce_data();
    void questionsAtOnce();
    void proxySignIn_data();
    void proxySignIn();
};

void TestNetStack::chosenProxyTakesEveryRequest()
{
    QFETCH(Via, via);
    TestServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("http://site.test/robots.txt", TestServer::ok("User-agent: *\n", "text/plain"));
    NetStack net;
    throughProxy(net, proxy);
    QCOMPARE(fetchVia(via, net, u"http://site.test/robots.txt"_qs), 200);
    QCOMPARE(requestLines(proxy), QStringList { u"GET http://site.test/robots.txt HTTP/1.1"_qs });
}

// http_proxy without a scheme, as curl and wget take it.
void TestNetStack::environmentProxy()
{
    QFETCH(Via, via);
    TestServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("http://site.test/a", TestServer::ok("a", "text/plain"));
    NetStack net;
    net.setProxy(std::nullopt);
    net.setProxyEnvironment({ addressOf(proxy), {}, {}, u"other.test"_qs });
    QCOMPARE(fetchVia(via, net, u"http://site.test/a"_qs), 200);
    QCOMPARE(requestLines(proxy), QStringList { u"GET http://site.test/a HTTP/1.1"_qs });
}

void TestNetStack::noProxyHostGoesStraight()
{
    QFETCH(Via, via);
    TestServer proxy, origin;
    QVERIFY(proxy.listen());
    QVERIFY(origin.listen());
    origin.route("/robots.txt", TestServer::ok("User-agent: *\n", "text/plain"));
    NetStack net;
    net.setProxy(proxy::parse(addressOf(proxy)));
    net.setProxyEnvironment({ {}, {}, {}, u"example.jp, 127.0.0.1"_qs });
    QCOMPARE(fetchVia(via, net, origin.url(u"/robots.txt"_qs)), 200);
    QCOMPARE(origin.hits("/robots.txt"), 1);
    QVERIFY(proxy.requests().isEmpty());
}

void TestNetStack::fileCookiesGoToTheirHostOnly()
{
    QFETCH(Via, via);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"cookies.txt"_qs);
    QVERIFY(test::writeFile(file,
        "# Netscape HTTP Cookie File\n"
        "site.test\tFALSE\t/\tFALSE\t0\thost\t1\n"
        ".site.test\tTRUE\t/\tFALSE\t0\twide\t2\n"
        "site.test\tFALSE\t/\tTRUE\t0\tsecure\t3\n"
        "site.test\tFALSE\t/private\tFALSE\t0\tdeep\t4\n"
        "other.test\tFALSE\t/\tFALSE\t0\tother\t5\n"
        "broken line\n"));
    TestServer proxy;
    QVERIFY(proxy.listen());
    NetStack net;
    throughProxy(net, proxy);
    const net::CookieLoad load = net::loadCookies(net, file);
    QCOMPARE(load.cookies, 5);
    QVERIFY(load.complaint && load.complaint->contains(u"7 行目"_qs));

    const QList<std::pair<QString, QStringList>> cases {
        { u"http://site.test/a"_qs, { u"host"_qs, u"wide"_qs } }, // not the secure one over http
        { u"http://www.site.test/a"_qs, { u"wide"_qs } },
        { u"http://other.test/a"_qs, { u"other"_qs } },
        { u"http://third.test/a"_qs, {} },
    };
    for (const auto& [url, names] : cases) {
        proxy.route(url.toLatin1(), TestServer::ok("a", "text/plain"));
        QCOMPARE(fetchVia(via, net, url), 200);
        QCOMPARE(cookieNames(proxy.requests().back()), names);
    }
}

// A secure cookie goes over https, and not over http to the same host.
void TestNetStack::secureCookieOverHttpsOnly()
{
    QFETCH(Via, via);
    TestServer plain, tls;
    QVERIFY(plain.listen());
    QVERIFY2(tls.listenTls(), "the TLS backend (OpenSSL) is part of the set-up");
    for (TestServer* s : { &plain, &tls })
        s->route("/a", TestServer::ok("a", "text/plain"));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"cookies.txt"_qs);
    QVERIFY(test::writeFile(file,
        "127.0.0.1\tFALSE\t/\tTRUE\t0\tsecure\t1\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tplain\t2\n"));
    TestServer::trustCertificate();
    NetStack net;
    net.setProxyEnvironment({});
    QCOMPARE(net::loadCookies(net, file).cookies, 2);
    const int overTls = fetchVia(via, net, tls.url(u"/a"_qs));
    const int overHttp = fetchVia(via, net, plain.url(u"/a"_qs));
    TestServer::distrustCertificate();
    QCOMPARE(overTls, 200);
    QCOMPARE(overHttp, 200);
    // Cookies do not tell ports apart: both servers are the host 127.0.0.1.
    QCOMPARE(cookieNames(tls.requests().back()), (QStringList { u"plain"_qs, u"secure"_qs }));
    QCOMPARE(cookieNames(plain.requests().back()), QStringList { u"plain"_qs });
}

// What a site sets is sent by every reader for the rest of the run, and
// written back with the file's when asked.
void TestNetStack::siteCookiesKeptAndSaved()
{
    TestServer proxy;
    QVERIFY(proxy.listen());
    proxy.route(
        "http://site.test/login", TestServer::ok("ok", "text/plain", "Set-Cookie: session=xyz; Path=/"));
    proxy.route("http://site.test/robots.txt", TestServer::ok("User-agent: *\n", "text/plain"));
    NetStack net;
    throughProxy(net, proxy);
    QCOMPARE(fetchVia(Via::Page, net, u"http://site.test/login"_qs), 200);
    QCOMPARE(fetchVia(Via::Robots, net, u"http://site.test/robots.txt"_qs), 200);
    QCOMPARE(cookieNames(proxy.requests().back()), QStringList { u"session"_qs });

    QTemporaryDir dir;
    const QString file = dir.filePath(u"saved.txt"_qs);
    QVERIFY(!net::saveCookies(net, file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const cookiestxt::Contents back = cookiestxt::read(f.readAll());
    QCOMPARE(back.cookies.size(), 1);
    QCOMPARE(back.cookies.front().name(), QByteArray("session"));
    QCOMPARE(back.cookies.front().domain(), u"site.test"_qs);
    // A folder where the file should be: refused, nothing lost.
    QVERIFY(QDir(dir.path()).mkdir(u"taken"_qs));
    QVERIFY(net::saveCookies(net, dir.filePath(u"taken"_qs)));
    QVERIFY(net::checkCookieTarget(dir.filePath(u"taken"_qs)));
    QVERIFY(!net::checkCookieTarget(dir.filePath(u"new.txt"_qs)));
}

void TestNetStack::signIn_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<QString>("given"); // user:pass given before the run
    QTest::addColumn<QString>("typed"); // the prompt's answer; "-" declines; empty: no prompt
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests"); // of the first read
    QTest::addColumn<int>("asked");

    for (const auto& [name, via] :
        { std::pair { "page", Via::Page }, std::pair { "robots.txt", Via::Robots } }) {
        const auto row
            = [name = name](const char* what) -> QTestData& { return QTest::addRow("%s, %s", name, what); };
        row("given") << via << "u:p"
                     << "" << 200 << 2 << 0;
        row("given wrong") << via << "u:x"
                           << "" << 401 << 2 << 0;
        row("nothing to answer") << via << ""
                                 << "" << 401 << 1 << 0;
        row("typed") << via << ""
                     << "u:p" << 200 << 2 << 1;
        row("typed wrong") << via << ""
                           << "u:x" << 401 << 2 << 1;
        row("declined") << via << ""
                        << "-" << 401 << 1 << 1;
        row("given wins over asking") << via << "u:p"
                                      << "u:x" << 200 << 2 << 0;
    }
}

// A 401 is answered once; a wrong answer is not asked again, and the read
// ends with the server's refusal; a second read in the realm asks nobody.
void TestNetStack::signIn()
{
    QFETCH(Via, via);
    QFETCH(QString, given);
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(int, asked);
    const auto credentials = [](const QString& s) {
        return Credentials { s.section(u':', 0, 0), s.section(u':', 1) };
    };

    TestServer origin;
    QVERIFY(origin.listen());
    origin.route("/secret/a", signInRequired());
    origin.route("/secret/b", signInRequired());
    NetStack net;
    net.setProxyEnvironment({});
    if (!given.isEmpty())
        net.signIn().give(u"127.0.0.1"_qs, credentials(given));
    std::optional<FakeCredentialsPrompt> prompt;
    if (!typed.isEmpty()) {
        prompt.emplace(typed == u"-" ? std::nullopt : std::optional(credentials(typed)));
        net.setCredentialsPrompt(&*prompt);
    }

    QCOMPARE(fetchVia(via, net, origin.url(u"/secret/a"_qs)), status);
    QCOMPARE(origin.hits("/secret/a"), requests);
    QCOMPARE(prompt ? prompt->asked.size() : 0, asked);
    if (asked > 0) {
        QCOMPARE(prompt->asked.front().host, u"127.0.0.1"_qs);
        QCOMPARE(prompt->asked.front().port, int(origin.port()));
        QCOMPARE(prompt->asked.front().realm, u"R"_qs);
        QVERIFY(!prompt->asked.front().proxy);
    }
    // The same realm again: the same outcome, nobody asked again, no loop.
    QCOMPARE(fetchVia(via, net, origin.url(u"/secret/b"_qs)), status);
    QVERIFY(origin.hits("/secret/b") <= 2);
    QCOMPARE(prompt ? prompt->asked.size() : 0, asked);
    // A new crawl asks again where the answer was refused or declined.
    net.signIn().forgetRefusals();
    QCOMPARE(fetchVia(via, net, origin.url(u"/secret/b"_qs)), status);
    QCOMPARE(prompt ? prompt->asked.size() : 0, asked + (prompt && status == 401 ? 1 : 0));
}

void TestNetStack::questionsAtOnce_data()
{
    QTest::addColumn<bool>("twoServers");
    QTest::addColumn<int>("asked");
    QTest::newRow("one host and realm: one question") << false << 1;
    QTest::newRow("two hosts: each waits for its own") << true << 2;
}

// A page and robots.txt meet a sign-in at once: for the same host and realm
// one question answers both; another host gets a question of its own.
void TestNetStack::questionsAtOnce()
{
    QFETCH(bool, twoServers);
    QFETCH(int, asked);
    TestServer one, two;
    QVERIFY(one.listen());
    QVERIFY(two.listen());
    TestServer& other = twoServers ? two : one;
    one.route("/index.html", signInRequired());
    other.route("/robots.txt", signInRequired());
    NetStack net;
    net.setProxyEnvironment({});
    FakeCredentialsPrompt prompt(Credentials { u"u"_qs, u"p"_qs });
    net.setCredentialsPrompt(&prompt);

    int page = -1, robots = -1;
    QtPageFetcher f(net);
    f.onComplete = [&page](const FetchReport& r) {
        page = r.errorCode ? 0 : r.status;
        QFile::remove(r.filePath);
    };
    QtTextFetcher t(net);
    t.onDone = [&robots](const TextReply& r) { robots = r.status; };
    QVERIFY(f.asyncRead(one.url(u"/index.html"_qs), PageRead::Link));
    QVERIFY(t.fetch(other.url(u"/robots.txt"_qs), 64 * 1024));
    QVERIFY(QTest::qWaitFor([&] { return page >= 0 && robots >= 0; }, 10000));
    QCOMPARE(page, 200);
    QCOMPARE(robots, 200);
    QCOMPARE(prompt.asked.size(), asked);
}

void TestNetStack::proxySignIn_data()
{
    QTest::addColumn<QString>("inUrl"); // user:pass@ of the proxy's URL
    QTest::addColumn<QString>("typed"); // the prompt's answer; empty: no prompt
    QTest::addColumn<bool>("through");
    QTest::addColumn<int>("asked");

    QTest::newRow("in the URL") << "u:p@"
                                << "" << true << 0;
    QTest::newRow("wrong in the URL") << "u:x@"
                                      << "" << false << 0;
    QTest::newRow("none, nobody to ask") << ""
                                         << "" << false << 0;
    QTest::newRow("typed") << ""
                           << "u:p" << true << 1;
    QTest::newRow("typed wrong") << ""
                                 << "u:x" << false << 1;
}

// A proxy's 407: the URL's credentials, else one question; never a loop.
void TestNetStack::proxySignIn()
{
    QFETCH(QString, inUrl);
    QFETCH(QString, typed);
    QFETCH(bool, through);
    QFETCH(int, asked);

    TestServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("http://site.test/a", [](const QByteArray& head) {
        if (header(head, "Proxy-Authorization") == basic("u:p"))
            return TestServer::ok("a", "text/plain");
        return TestServer::status(407, "no", "Proxy-Authenticate: Basic realm=\"P\"");
    });
    NetStack net;
    net.setProxyEnvironment({});
    net.setProxy(proxy::parse(inUrl + addressOf(proxy)));
    std::optional<FakeCredentialsPrompt> prompt;
    if (!typed.isEmpty()) {
        prompt.emplace(Credentials { typed.section(u':', 0, 0), typed.section(u':', 1) });
        net.setCredentialsPrompt(&*prompt);
    }
    const int status = fetchVia(Via::Page, net, u"http://site.test/a"_qs);
    QCOMPARE(status == 200, through);
    QVERIFY(proxy.hits("http://site.test/a") <= 3);
    QCOMPARE(prompt ? prompt->asked.size() : 0, asked);
    if (asked > 0) {
        QVERIFY(prompt->asked.front().proxy);
        QCOMPARE(prompt->asked.front().realm, u"P"_qs);
    }
}

QTEST_GUILESS_MAIN(TestNetStack)
#include "tst_netstack.moc"
