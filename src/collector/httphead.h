#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

// The header of an HTTP response: what it says (and, as text, where it ends).
namespace qb::collector {

struct HeadInfo {
    int status = -1;
    bool http11 = false; // HTTP/1.1 or later
    bool close = false; // "Connection: close"
    QByteArray retryAfter; // the Retry-After value, as sent
    QByteArray date; // the Date value, as sent
    qint64 length = -1; // Content-Length; -1 = none
    bool lengthBad = false; // malformed, or two that differ
    bool chunked = false;
    bool otherCoding = false; // a transfer coding other than a final "chunked"
    QByteArray location;
    QByteArray etag; // the ETag value, as sent
    QByteArray lastModified; // the Last-Modified value, as sent
    QByteArray contentRange; // the Content-Range value, as sent
    QByteArray contentEncoding; // every Content-Encoding value, joined by ","
    QByteArray contentType; // the first Content-Type value, as sent
};

bool isHexDigit(char c);
// End of the header (just past its empty line) in h, searching from 'from'; -1 if not there yet.
qsizetype headEnd(const QByteArray& h, qsizetype from);
HeadInfo parseHead(QByteArrayView head);
// The same from a status and the fields as the network stack hands them.
HeadInfo headInfoOf(int status, const QList<std::pair<QByteArray, QByteArray>>& fields);

// A Content-Range of one range of bytes: "bytes first-last/total" (total
// -1 for "*"); none when malformed or not about bytes.
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};
std::optional<ContentRange> parseContentRange(QByteArrayView value);

// What names this version of the file for an If-Range: a strong ETag; with no
// ETag at all, a Last-Modified that is a strong validator (at least a second
// before the response's Date). Empty when there is none.
QByteArray rangeValidator(const HeadInfo& h, qint64 nowSec);

// The response is of the version a validator from rangeValidator names: the
// same strong ETag, or for a date the same Last-Modified. One that names no
// version is not taken for it.
bool namesVersion(const HeadInfo& h, QByteArrayView validator, qint64 nowSec);

} // namespace qb::collector
