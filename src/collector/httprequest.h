#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What a file transfer sends: the URL taken apart, the request's headers,
// and a redirect's target. Pure functions.
namespace qb::collector {

struct FileUrl {
    bool tls = false; // https
    QString host; // for the connection: no brackets, ASCII form
    quint16 port = 80;
    QByteArray hostLine; // the Host header's value: host, and the port when the URL names one
    QByteArray target; // path and query as they go out, percent-encoded where needed
};

// http:// or https:// URLs with a host; nullopt for anything else.
std::optional<FileUrl> parseFileUrl(const QString& url);

// Text for a request line or header: UTF-8, with non-ASCII bytes, spaces and
// control bytes percent-encoded; CR and LF are dropped.
QByteArray encodeForRequest(const QString& text);

// A request for the rest of a file: its bytes from `from` on, and only while
// it is the one the validator (an ETag or a Last-Modified date) names.
struct RangeAsk {
    qint64 from = 0;
    QByteArray validator;
};

// The URL as it goes out: scheme, the Host line's authority and the target.
QString requestUrl(const FileUrl& url);

// The headers a file's GET carries beside those of the network stack: the
// page URL as its Referer, agent as its User-Agent, no content coding; with a
// range, a Range and If-Range for the rest of the file.
QList<std::pair<QByteArray, QByteArray>> requestHeaders(
    const QString& referer, const QByteArray& agent, const std::optional<RangeAsk>& range = {});

// A Location value resolved against the URL that was requested; empty when
// the value is empty.
QString resolveLocation(const QString& requested, const QByteArray& location);

} // namespace qb::collector
