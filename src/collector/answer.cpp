#include "collector/answer.h"

#include "base/spacetab.h"
#include "collector/httpdate.h"

namespace qb::collector {

namespace {

// A reason phrase longer than this is cut: it is only shown.
constexpr qsizetype kMaxReasonPhrase = 80;

} // namespace

Verdict takeHead(Answer& a, int code, const QByteArray& reason, const HeadInfo& h, qint64 nowSec)
{
    a.headCame = true;
    a.status = code;
    a.reason = reason;
    a.head = h;
    a.length = -1;
    if (code < 200 || code > 599)
        return Verdict::Fail;
    if (code >= 300 && code < 400)
        return h.location.isEmpty() ? Verdict::Fail : Verdict::Redirect;
    if (code >= 400) {
        if (code == 429 || code == 503)
            a.retryAfterSec = retryAfterSeconds(h.retryAfter, h.date, nowSec);
        return code < 500 && code != 408 && code != 429 ? Verdict::GiveUp : Verdict::Fail;
    }
    if (h.lengthBad)
        return Verdict::Fail;
    if (code == 206) {
        // A part's body is its range: a length that says otherwise, or a
        // transfer coding that hides it, is not that part.
        const std::optional<ContentRange> range = parseContentRange(h.contentRange);
        if (!range || h.otherCoding)
            return Verdict::Fail;
        const qint64 rangeLength = range->last - range->first + 1;
        if (h.length >= 0 && h.length != rangeLength)
            return Verdict::Fail;
        a.length = rangeLength;
        return Verdict::ReadOn;
    }
    if (code == 204 || code == 205) {
        a.length = 0;
        return Verdict::ReadOn;
    }
    if (!h.chunked && !h.otherCoding)
        a.length = h.length;
    return Verdict::ReadOn;
}

BodyCheck checkBody(const Answer& a)
{
    if (a.length < 0 || a.received == a.length)
        return BodyCheck::Whole;
    return a.received < a.length ? BodyCheck::Short : BodyCheck::Over;
}

QString statusText(const Answer& a)
{
    if (!a.headCame || a.status <= 0)
        return {};
    QByteArray phrase = trimSpaceOrTab(a.reason).toByteArray();
    for (char& c : phrase)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    QString text = QStringLiteral("HTTP ") + QString::number(a.status);
    phrase = phrase.trimmed().left(kMaxReasonPhrase);
    if (!phrase.isEmpty())
        text += u' ' + QString::fromLatin1(phrase);
    return text;
}

} // namespace qb::collector
