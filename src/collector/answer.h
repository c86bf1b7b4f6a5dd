#pragma once

#include "collector/httphead.h"

#include <QByteArray>
#include <QString>

// What a file's answer says, judged as its head and its body's bytes come:
// the network stack frames the body, the rules of what may be stored stay here.
namespace qb::collector {

struct Answer {
    bool headCame = false;
    int status = 0;
    QByteArray reason; // the reason phrase, as sent
    HeadInfo head; // what the header said, once it came
    // The body's size as the head announced it (its Content-Length, a 206's
    // range); -1 = none: the server's framing alone ends it.
    qint64 length = -1;
    qint64 received = 0; // body bytes that came
    int retryAfterSec = -1; // a 429 or 503's Retry-After in seconds; -1 = none
};

enum class Verdict {
    ReadOn, // a body to take (a 204 or 205 has none: the file is empty)
    Redirect, // a 3xx with a Location: try that URL instead
    GiveUp, // the server says the file is not there (404, 410, most 4xx)
    Fail, // a failed attempt, worth retrying (5xx, 408, 429, a head that does not hold together)
};

// Takes the head into a and says what the answer is.
Verdict takeHead(Answer& a, int status, const QByteArray& reason, const HeadInfo& head, qint64 nowSec);

// The body as it came against what the head announced.
enum class BodyCheck {
    Short, // fewer bytes than announced: cut
    Whole,
    Over, // more than announced: garbled
};
BodyCheck checkBody(const Answer& a);

// "HTTP 404 Not Found": the status and reason phrase as the server sent them;
// empty before a head came.
QString statusText(const Answer& a);

} // namespace qb::collector
