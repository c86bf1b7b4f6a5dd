/*
 * Decides whether a request goes straight, through a given proxy or by the system's settings.
 * choose asks bypassed first, which cuts the no_proxy text into tokens, turns each into an Entry
 * and compares it with the URL's host and port. What is left goes to the chosen proxy, or to the
 * first non-empty variable for the scheme, read by parse. The environment is a snapshot passed in
 * by the caller, and host names are compared as text, not looked up.
 */
#include "platform/proxychoice.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace qb::proxy {

namespace {

QString variable(const QProcessEnvironment& env, const QString& lower)
{
    const QString v = env.value(lower).trimmed();
    // A variable holding only blanks counts as unset, so the capitals are still read then.
    return v.isEmpty() ? env.value(lower.toUpper()).trimmed() : v;
}

bool hasControl(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// The host as compared: lower case, without a final "." or IPv6 brackets.
QString plainHost(QString host)
{
    host = host.toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

// One no_proxy entry split into its host (or network) and port (-1: any).
struct Entry {
    QString host;
    int port = -1;
};

Entry entryOf(QString token)
{
    Entry e;
    // "[::1]:8080", "host:8080"; a bare IPv6 address has several colons.
    if (token.startsWith(u'[')) {
        const qsizetype close = token.indexOf(u']');
        if (close > 0) {
            const QString rest = token.mid(close + 1);
            e.host = token.mid(1, close - 1);
            if (rest.startsWith(u':'))
                e.port = rest.mid(1).toInt();
            return e;
        }
    }
    // A single colon splits host from port: "host:8080" gives port 8080. In "::1" the first and
    // last colon differ, so it stays whole, as does a token whose tail is no number.
    const qsizetype colon = token.lastIndexOf(u':');
    if (colon > 0 && token.indexOf(u':') == colon) {
        bool ok = false;
        const int port = token.mid(colon + 1).toInt(&ok);
        if (ok) {
            e.port = port;
            token.truncate(colon);
        }
    }
    e.host = token;
    return e;
}

bool matches(const Entry& e, const QString& host, const QHostAddress& address, int port)
{
    if (e.port >= 0 && e.port != port)
        return false;
    if (e.host == u"*")
        return true;
    if (e.host.contains(u'/')) {
        const auto net = QHostAddress::parseSubnet(e.host);
        return !address.isNull() && net.first.protocol() == address.protocol() && address.isInSubnet(net);
    }
    const QHostAddress entryAddress(e.host);
    // An entry that is an address is decided here and does not go on to the suffix comparison
    // below.
    if (!entryAddress.isNull())
        return !address.isNull() && entryAddress.isEqual(address);
    QString domain = plainHost(e.host);
    if (domain.startsWith(u"*."))
        domain.remove(0, 2);
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    return host == domain || host.endsWith(u'.' + domain);
}

std::optional<QNetworkProxy> fromVariable(const QString& value)
{
    return value.isEmpty() ? std::nullopt : parse(value);
}

} // namespace

Environment Environment::fromProcess()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return { variable(env, QStringLiteral("http_proxy")), variable(env, QStringLiteral("https_proxy")),
        variable(env, QStringLiteral("all_proxy")), variable(env, QStringLiteral("no_proxy")) };
}

// why is written only on failure; on success it keeps what it held, so the result tells the
// outcome.
std::optional<QNetworkProxy> parse(QStringView text, QString* why)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty()) {
        say(why, QStringLiteral(u"プロキシが空です"));
        return std::nullopt;
    }
    if (hasControl(t) || t.contains(u' ')) {
        say(why, QStringLiteral(u"プロキシに空白か制御文字があります"));
        return std::nullopt;
    }
    // The scheme goes in front before parsing, since "proxy:3128" alone would be read as a URL
    // with the scheme "proxy".
    const QUrl url(t.contains(QStringLiteral("://")) ? t : QStringLiteral("http://") + t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    quint16 fallbackPort = kDefaultHttpPort;
    if (scheme == u"socks5" || scheme == u"socks5h") {
        type = QNetworkProxy::Socks5Proxy;
        fallbackPort = kDefaultSocksPort;
    } else if (scheme != u"http") {
        say(why, url.scheme() + QStringLiteral(u":// のプロキシは使えません（http:// か socks5:// のみ）"));
        return std::nullopt;
    }
    if (!url.isValid() || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != u"/")
        || url.hasQuery() || url.hasFragment()) {
        say(why, QStringLiteral(u"プロキシは「ホスト:ポート」で指定してください"));
        return std::nullopt;
    }
    // The fallback stands in only for a missing port; a written ":0" stays 0 and is refused below.
    const int port = url.port(fallbackPort);
    if (port <= 0 || port > 65535) {
        say(why, QStringLiteral(u"プロキシのポート番号が正しくありません"));
        return std::nullopt;
    }
    // Credentials are percent-decoded, so a password written "p%40ss" is sent as "p@ss".
    QNetworkProxy p(type, url.host(), static_cast<quint16>(port), url.userName(QUrl::FullyDecoded),
        url.password(QUrl::FullyDecoded));
    // socks5: the names are resolved here; socks5h and http: by the proxy.
    if (scheme == u"socks5")
        p.setCapabilities(p.capabilities() & ~QNetworkProxy::HostNameLookupCapability);
    return p;
}

QString textOf(const QNetworkProxy& proxy)
{
    QUrl url;
    const bool socks = proxy.type() == QNetworkProxy::Socks5Proxy;
    // The lookup capability is what parse clears for socks5, so it alone tells the two socks
    // schemes apart here.
    url.setScheme(!socks ? QStringLiteral("http")
            : proxy.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability)
            ? QStringLiteral("socks5h")
            : QStringLiteral("socks5"));
    url.setHost(proxy.hostName());
    url.setPort(proxy.port());
    url.setUserName(proxy.user());
    url.setPassword(proxy.password());
    return url.toString();
}

bool isLoopback(const QString& host)
{
    const QString h = plainHost(host);
    if (h == u"localhost" || h.endsWith(u".localhost"))
        return true;
    const QHostAddress a(h);
    return !a.isNull() && a.isLoopback();
}

bool bypassed(const QUrl& url, QStringView noProxy)
{
    const QString host = plainHost(url.host());
    if (host.isEmpty())
        return false;
    const QHostAddress address(host);
    const int port = url.port(url.scheme().toLower() == u"https" ? 443 : 80);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList tokens = noProxy.toString().split(separators, Qt::SkipEmptyParts);
    for (const QString& token : tokens)
        if (matches(entryOf(token.toLower()), host, address, port))
            return true;
    return false;
}

Choice choose(const QUrl& url, const std::optional<QNetworkProxy>& chosen, const Environment& env)
{
    // no_proxy is asked before the chosen proxy and so overrides it too.
    if (url.host().isEmpty() || bypassed(url, env.noProxy))
        return {};
    if (chosen)
        return { Route::Through, *chosen };
    // Must come after the chosen proxy, which loopback hosts do use, and before the environment's,
    // which they skip.
    if (isLoopback(url.host()))
        return {};
    if (!env.namesProxy())
        return { Route::System, {} };
    const bool https = url.scheme().toLower() == u"https";
    const QStringList order
        = https ? QStringList { env.https, env.http, env.all } : QStringList { env.http, env.all };
    for (const QString& value : order) {
        if (value.isEmpty())
            continue;
        // The first non-empty value decides: a bad https_proxy does not fall back to http_proxy.
        if (const auto p = fromVariable(value))
            return { Route::Through, *p };
        return {};
    }
    // Reached when only another scheme's variable is set: with https_proxy alone, an http URL goes
    // straight and the system is not asked.
    return {};
}

} // namespace qb::proxy
