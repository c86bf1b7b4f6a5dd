#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace qb::collector {

// An HTTP date as seconds since 1970-01-01 00:00:00 UTC, in any of its three
// forms, names of days and months in any case:
//   "Sun, 06 Nov 1994 08:49:37 GMT"   the form servers send today
//   "Sunday, 06-Nov-94 08:49:37 GMT"  its two-digit year is the one of the
//                                     century around nowSec (50 years ahead at most)
//   "Sun Nov  6 08:49:37 1994"        the C library's asctime
// The day's name is not held against the date. None when malformed.
std::optional<qint64> parseHttpDate(QByteArrayView text, qint64 nowSec);

// The seconds a Retry-After value asks for: its delay-seconds, or its date
// less the response's Date (the server's clock, whatever ours says), or less
// nowSec when the response has no Date that parses. Never below 0; -1 for a
// value that is neither.
int retryAfterSeconds(QByteArrayView value, QByteArrayView dateHeader, qint64 nowSec);

} // namespace qb::collector
