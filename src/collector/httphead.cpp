#include "collector/httphead.h"

#include "base/spacetab.h"
#include "collector/httpdate.h"

#include <QList>

#include <algorithm>

namespace qb::collector {

namespace {

// Largest Content-Length taken seriously (well above any disk).
constexpr qint64 kMaxLength = qint64(1) << 60;

bool isDigits(QByteArrayView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "HTTP/x.y SP ddd [SP reason]": the status code, or -1.
int statusOf(QByteArrayView line)
{
    // Twelve characters is the shortest full line, "HTTP/1.1 200"; the reason may be missing.
    if (line.size() < 12 || line.first(5).toByteArray().toUpper() != "HTTP/")
        return -1;
    qsizetype i = 5;
    auto digit = [&line](qsizetype at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
    if (!digit(i) || i + 1 >= line.size() || line[i + 1] != '.' || !digit(i + 2))
        return -1;
    i += 3;
    if (i >= line.size() || line[i] != ' ')
        return -1;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (!digit(i) || !digit(i + 1) || !digit(i + 2))
        return -1;
    // A fourth digit is refused, so "HTTP/1.1 2000" does not pass as 200.
    if (i + 3 < line.size() && !isSpaceOrTab(line[i + 3]))
        return -1;
    return (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
}

// A Content-Length value: digits, or a list of equal digit strings; -1 when malformed.
qint64 lengthOf(QByteArrayView value)
{
    qint64 result = -1;
    for (const QByteArray& part : value.toByteArray().split(',')) {
        const QByteArrayView v = trimSpaceOrTab(part);
        // Eighteen digits always fit a qint64, so the conversion below cannot overflow.
        if (!isDigits(v) || v.size() > 18)
            return -1;
        const qint64 n = v.toByteArray().toLongLong();
        // "42, 42" gives 42; "42, 43" is malformed, as nothing tells which is right.
        if (n > kMaxLength || (result >= 0 && n != result))
            return -1;
        result = n;
    }
    return result;
}

// Lines of a header without their line breaks (CR LF or a bare LF).
QList<QByteArrayView> linesOf(QByteArrayView head)
{
    // The views point into head's bytes, which must outlive the list.
    QList<QByteArrayView> out;
    while (!head.isEmpty()) {
        const qsizetype nl = head.indexOf('\n');
        QByteArrayView line = nl < 0 ? head : head.first(nl);
        if (line.endsWith('\r'))
            line.chop(1);
        out << line;
        head = nl < 0 ? QByteArrayView() : head.sliced(nl + 1);
    }
    return out;
}

} // namespace

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// End of the header (just past its empty line) in h, searching from 'from'; -1 if not there yet.
qsizetype headEnd(const QByteArray& h, qsizetype from)
{
    // The end is a line break followed at once by an empty line, so the search must meet the break
    // before it. When more bytes have come, from has to lie at least two before the old end, or an
    // LF CR already received is missed.
    for (qsizetype i = h.indexOf('\n', from); i >= 0; i = h.indexOf('\n', i + 1)) {
        if (i + 1 < h.size() && h[i + 1] == '\n')
            return i + 2;
        if (i + 2 < h.size() && h[i + 1] == '\r' && h[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

namespace {

// One field of the header into h; transfer codings gather in codings.
void takeField(HeadInfo& h, QByteArrayView rawName, QByteArrayView rawValue, QByteArray& codings)
{
    const QByteArray name = trimSpaceOrTab(rawName).toByteArray().toLower();
    const QByteArrayView value = trimSpaceOrTab(rawValue);
    if (name == "content-length") {
        const qint64 length = lengthOf(value);
        if (length < 0 || (h.length >= 0 && length != h.length))
            h.lengthBad = true;
        else
            h.length = length;
    } else if (name == "transfer-encoding") {
        if (!codings.isEmpty())
            codings += ',';
        codings += value;
    } else if (name == "location" && h.location.isEmpty()) {
        h.location = value.toByteArray();
    } else if (name == "connection") {
        for (const QByteArray& token : value.toByteArray().toLower().split(','))
            if (trimSpaceOrTab(token) == "close")
                h.close = true;
    } else if (name == "retry-after") {
        h.retryAfter = value.toByteArray();
    } else if (name == "date") {
        h.date = value.toByteArray();
    } else if (name == "etag") {
        h.etag = value.toByteArray();
    } else if (name == "last-modified") {
        h.lastModified = value.toByteArray();
    } else if (name == "content-type" && h.contentType.isEmpty()) {
        h.contentType = value.toByteArray();
    } else if (name == "content-range") {
        h.contentRange = value.toByteArray();
    } else if (name == "content-encoding") {
        if (!h.contentEncoding.isEmpty())
            h.contentEncoding += ',';
        h.contentEncoding += value;
    }
}

void takeCodings(HeadInfo& h, const QByteArray& codings)
{
    if (codings.isEmpty())
        return;
    QList<QByteArray> list = codings.toLower().split(',');
    while (!list.isEmpty() && trimSpaceOrTab(list.back()).isEmpty())
        list.removeLast();
    h.chunked = !list.isEmpty() && trimSpaceOrTab(list.back()) == "chunked";
    h.otherCoding = !h.chunked;
}

} // namespace

HeadInfo parseHead(QByteArrayView head)
{
    HeadInfo h;
    const QList<QByteArrayView> lines = linesOf(head);
    if (lines.isEmpty())
        return h;
    h.status = statusOf(lines.front());
    const QByteArrayView first = lines.front();
    h.http11 = first.size() > 7 && (first[5] > '1' || (first[5] == '1' && first[7] >= '1'));
    QByteArray codings;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArrayView line = lines[n];
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || isSpaceOrTab(line.front()) || colon <= 0)
            continue; // folded or nameless lines say nothing we need
        takeField(h, line.first(colon), line.sliced(colon + 1), codings);
    }
    takeCodings(h, codings);
    return h;
}

HeadInfo headInfoOf(int status, const QList<std::pair<QByteArray, QByteArray>>& fields)
{
    HeadInfo h;
    h.status = status;
    h.http11 = true;
    QByteArray codings;
    for (const auto& [name, value] : fields) {
        // The stack joins a field sent twice into one line; Content-Length's
        // rule reads such a list, and a value with a line break is no value.
        if (name.contains('\n') || value.contains('\n') || value.contains('\r'))
            continue;
        takeField(h, name, value, codings);
    }
    takeCodings(h, codings);
    return h;
}

namespace {

// Digits only, within a file's size.
std::optional<qint64> numberOf(QByteArrayView v)
{
    if (!isDigits(v) || v.size() > 18)
        return std::nullopt;
    return v.toByteArray().toLongLong();
}

bool printable(QByteArrayView v)
{
    // Spaces, control characters and bytes from 0x7F up fail, whether char is signed or not.
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x21 && c < 0x7F; });
}

} // namespace

std::optional<ContentRange> parseContentRange(QByteArrayView value)
{
    value = trimSpaceOrTab(value);
    if (value.size() < 6 || value.first(6).compare("bytes ", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    value = trimSpaceOrTab(value.sliced(6));
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const std::optional<qint64> first = numberOf(value.first(dash));
    const std::optional<qint64> last = numberOf(value.sliced(dash + 1, slash - dash - 1));
    const QByteArrayView totalText = value.sliced(slash + 1);
    const std::optional<qint64> total = totalText == "*" ? std::optional<qint64>(-1) : numberOf(totalText);
    // last is inclusive, so it must stay below the total: "bytes 0-99/100" passes, "bytes
    // 0-100/100" does not. A total of "*" is kept as -1 and skips that test.
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return ContentRange { *first, *last, *total };
}

QByteArray rangeValidator(const HeadInfo& h, qint64 nowSec)
{
    const QByteArrayView etag = trimSpaceOrTab(h.etag);
    if (!etag.isEmpty()) {
        // "W/..." is weak: it may not be sent in an If-Range.
        const bool strong = etag.size() >= 2 && etag.front() == '"' && etag.back() == '"';
        // An ETag that cannot be used gives an empty result and does not fall back on the date:
        // the server has said that its tag is the measure.
        return strong && printable(etag) ? etag.toByteArray() : QByteArray();
    }
    const std::optional<qint64> modified = parseHttpDate(h.lastModified, nowSec);
    const std::optional<qint64> date = parseHttpDate(h.date, nowSec);
    // HTTP dates count whole seconds, so a file changed twice within one second keeps its
    // Last-Modified. The date serves only when Date is at least a second later: 08:49:37 against
    // 08:49:38 passes, equal times do not.
    if (!modified || !date || *date - *modified < 1)
        return {};
    // The server's own text goes back, not a rewritten date, since an If-Range date has to match
    // exactly.
    return trimSpaceOrTab(h.lastModified).toByteArray();
}

bool namesVersion(const HeadInfo& h, QByteArrayView validator, qint64 nowSec)
{
    validator = trimSpaceOrTab(validator);
    if (validator.isEmpty())
        return false;
    if (validator.front() == '"')
        return trimSpaceOrTab(h.etag) == validator;
    const std::optional<qint64> kept = parseHttpDate(validator, nowSec);
    const std::optional<qint64> modified = parseHttpDate(h.lastModified, nowSec);
    return kept && modified && *kept == *modified;
}

} // namespace qb::collector
