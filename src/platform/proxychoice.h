#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// Which proxy a request goes through. The toolkit's own reading of the system
// (through libproxy on Linux) takes http_proxy and https_proxy, but goes
// straight to the server, without a word, for a value without a scheme
// ("proxy:3128", as curl and wget take it), for one without a port (port 0),
// and it reads no_proxy narrowly: a bare domain covers no sub-domain, "*" is
// not everything, letter case counts and IPv6 addresses never match. So the
// environment is read here, and only where it names no proxy at all does the
// toolkit's reading (the desktop's settings where libproxy reaches them) decide.
namespace qb::proxy {

// The proxy variables, each the lower-case name first, then the capitals.
struct Environment {
    QString http; // http_proxy
    QString https; // https_proxy
    QString all; // all_proxy
    QString noProxy; // no_proxy
    static Environment fromProcess();
    bool namesProxy() const { return !http.isEmpty() || !https.isEmpty() || !all.isEmpty(); }
};

inline constexpr quint16 kDefaultHttpPort = 8080;
inline constexpr quint16 kDefaultSocksPort = 1080;

// A proxy as written: "host:port", "http://host:port", "socks5://host:port"
// ("socks5h": the proxy resolves the names), with "user:pass@" before the
// host where it asks for a password. A missing port is 8080 (1080 for socks).
// nullopt, and why, for anything else (another scheme, a path, a control
// character, a bad port).
std::optional<QNetworkProxy> parse(QStringView text, QString* why = nullptr);

// The proxy back as text: what parse reads again as the same proxy.
QString textOf(const QNetworkProxy& proxy);

// Whether no_proxy leaves url's host alone: "*" is every host; a name covers
// itself and its sub-domains (a leading "." or "*." changes nothing); an
// address, itself; "addr/bits", its network; "name:port", that port only.
// Letter case and a final "." do not count; entries are split at commas and spaces.
bool bypassed(const QUrl& url, QStringView noProxy);

// A loopback host (localhost, 127.0.0.0/8, ::1): a proxy elsewhere cannot reach it.
bool isLoopback(const QString& host);

enum class Route {
    Direct,
    Through, // the proxy of the choice
    System, // what the toolkit reads of the system
};

struct Choice {
    Route route = Route::Direct;
    QNetworkProxy proxy;
};

// The route of a request to url: no_proxy first, then the proxy chosen (the
// options', the command line's), then the environment's for url's scheme
// (https_proxy for https, falling back as the toolkit does to http_proxy;
// all_proxy after them); with none of them the system. A loopback host goes
// straight but through a proxy chosen.
// A variable that does not parse sends the request straight, as the toolkit does.
Choice choose(const QUrl& url, const std::optional<QNetworkProxy>& chosen, const Environment& env);

} // namespace qb::proxy
