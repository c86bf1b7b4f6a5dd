#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The header of an HTTP/1.x response: where it ends and what it says.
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
};

// v without spaces and tabs at either end.
QByteArrayView trimmed(QByteArrayView v);
bool isHexDigit(char c);
// End of the header (just past its empty line) in h, searching from 'from'; -1 if not there yet.
qsizetype headEnd(const QByteArray& h, qsizetype from);
HeadInfo parseHead(QByteArrayView head);

} // namespace qb::collector
