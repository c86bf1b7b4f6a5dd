#include "collector/httpresponse.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <limits>

namespace qb::collector {

namespace {

using P = ReadPhase;

// A chunk-size line or a trailer line longer than this is not a sane server.
constexpr qsizetype kMaxChunkLine = 4096;
// More hex digits than this would not fit a file size anyway.
constexpr int kMaxChunkDigits = 15;
// Largest Content-Length taken seriously (well above any disk).
constexpr qint64 kMaxLength = qint64(1) << 60;

ReadStep verdict(ResponseReader& r, Verdict v, QByteArray body = {})
{
    if (v == Verdict::Complete)
        r.phase = P::Done;
    else if (v != Verdict::NeedMore)
        r.phase = P::Dead;
    if (v != Verdict::Complete && v != Verdict::NeedMore)
        r.reusable = false;
    ReadStep st;
    st.verdict = v;
    st.body = std::move(body);
    return st;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isSpace(v.back()))
        v.chop(1);
    return v;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigits(QByteArrayView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "HTTP/x.y SP ddd [SP reason]": the status code, or -1.
int statusOf(QByteArrayView line)
{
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
    if (i + 3 < line.size() && !isSpace(line[i + 3]))
        return -1;
    return (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
}

// A Content-Length value: digits, or a list of equal digit strings; -1 when malformed.
qint64 lengthOf(QByteArrayView value)
{
    qint64 result = -1;
    for (const QByteArray& part : value.toByteArray().split(',')) {
        const QByteArrayView v = trimmed(part);
        if (!isDigits(v) || v.size() > 18)
            return -1;
        const qint64 n = v.toByteArray().toLongLong();
        if (n > kMaxLength || (result >= 0 && n != result))
            return -1;
        result = n;
    }
    return result;
}

// A Retry-After value in seconds from now (delta-seconds or an HTTP date); -1 when unusable.
int retryAfterOf(QByteArrayView value)
{
    if (isDigits(value))
        return value.size() > 9 ? std::numeric_limits<int>::max() : value.toByteArray().toInt();
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!at.isValid())
        return -1;
    const qint64 s = QDateTime::currentDateTimeUtc().secsTo(at);
    return static_cast<int>(std::clamp<qint64>(s, 0, std::numeric_limits<int>::max()));
}

// Lines of a header without their line breaks (CR LF or a bare LF).
QList<QByteArrayView> linesOf(QByteArrayView head)
{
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

// End of the header (just past its empty line) in h, searching from 'from'; -1 if not there yet.
qsizetype headEnd(const QByteArray& h, qsizetype from)
{
    for (qsizetype i = h.indexOf('\n', from); i >= 0; i = h.indexOf('\n', i + 1)) {
        if (i + 1 < h.size() && h[i + 1] == '\n')
            return i + 2;
        if (i + 2 < h.size() && h[i + 1] == '\r' && h[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

struct HeadInfo {
    int status = -1;
    bool http11 = false; // HTTP/1.1 or later
    bool close = false; // "Connection: close"
    int retryAfterSec = -1;
    qint64 length = -1; // -1 = none
    bool lengthBad = false;
    bool chunked = false;
    bool otherCoding = false; // a transfer coding other than a final "chunked"
    QByteArray location;
};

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
        if (line.isEmpty() || isSpace(line.front()) || colon <= 0)
            continue; // folded or nameless lines say nothing we need
        const QByteArray name = trimmed(line.first(colon)).toByteArray().toLower();
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (name == "content-length") {
            const qint64 n = lengthOf(value);
            if (n < 0 || (h.length >= 0 && n != h.length))
                h.lengthBad = true;
            else
                h.length = n;
        } else if (name == "transfer-encoding") {
            if (!codings.isEmpty())
                codings += ',';
            codings += value;
        } else if (name == "location" && h.location.isEmpty()) {
            h.location = value.toByteArray();
        } else if (name == "connection") {
            for (const QByteArray& token : value.toByteArray().toLower().split(','))
                if (trimmed(token) == "close")
                    h.close = true;
        } else if (name == "retry-after") {
            h.retryAfterSec = retryAfterOf(value);
        }
    }
    if (!codings.isEmpty()) {
        QList<QByteArray> list = codings.toLower().split(',');
        while (!list.isEmpty() && trimmed(list.back()).isEmpty())
            list.removeLast();
        h.chunked = !list.isEmpty() && trimmed(list.back()) == "chunked";
        h.otherCoding = !h.chunked;
    }
    return h;
}

// Decodes as much of the body as data holds, appending body bytes to out.
Verdict readBody(ResponseReader& r, QByteArrayView data, QByteArray& out)
{
    while (true) {
        switch (r.phase) {
        case P::Length: {
            const qint64 left = r.length - r.received;
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(left, data.size()));
            out += data.first(n);
            r.received += n;
            if (r.received < r.length)
                return Verdict::NeedMore;
            if (n < data.size())
                r.reusable = false; // bytes past the announced length: the framing is not to be trusted
            return Verdict::Complete; // anything after the announced length is dropped
        }
        case P::UntilClose:
            out += data;
            r.received += data.size();
            return Verdict::NeedMore;
        case P::ChunkData: {
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(r.chunkLeft, data.size()));
            out += data.first(n);
            r.received += n;
            r.chunkLeft -= n;
            data = data.sliced(n);
            if (r.chunkLeft > 0)
                return Verdict::NeedMore;
            r.phase = P::ChunkEnd;
            r.chunkLine.clear();
            break;
        }
        case P::ChunkEnd: {
            if (data.isEmpty())
                return Verdict::NeedMore;
            const char c = data.front();
            data = data.sliced(1);
            if (c == '\n') {
                r.phase = P::ChunkSize;
                r.chunkLine.clear();
            } else if (c == '\r' && r.chunkLine.isEmpty()) {
                r.chunkLine = "\r";
            } else {
                return Verdict::Fail;
            }
            break;
        }
        case P::ChunkSize:
        case P::Trailer: {
            const qsizetype nl = data.indexOf('\n');
            const qsizetype take = nl < 0 ? data.size() : nl;
            if (r.chunkLine.size() + take > kMaxChunkLine)
                return Verdict::Fail;
            r.chunkLine += data.first(take);
            if (nl < 0)
                return Verdict::NeedMore;
            data = data.sliced(nl + 1);
            QByteArrayView line = r.chunkLine;
            if (line.endsWith('\r'))
                line.chop(1);
            if (r.phase == P::Trailer) {
                const bool last = line.isEmpty();
                r.chunkLine.clear();
                if (!last)
                    break;
                if (!data.isEmpty())
                    r.reusable = false;
                return Verdict::Complete;
            }
            const qsizetype semi = line.indexOf(';');
            QByteArrayView size = trimmed(semi < 0 ? line : line.first(semi));
            while (size.size() > 1 && size.front() == '0')
                size = size.sliced(1);
            if (size.isEmpty() || size.size() > kMaxChunkDigits)
                return Verdict::Fail;
            if (!std::all_of(size.begin(), size.end(), isHexDigit))
                return Verdict::Fail;
            bool ok = false;
            const qint64 n = size.toByteArray().toLongLong(&ok, 16);
            if (!ok || n < 0)
                return Verdict::Fail;
            r.chunkLine.clear();
            if (n == 0) {
                r.phase = P::Trailer;
            } else {
                r.phase = P::ChunkData;
                r.chunkLeft = n;
            }
            break;
        }
        default:
            return Verdict::Fail;
        }
    }
}

// The header is whole: decide what the response is, then read what follows it.
ReadStep afterHead(ResponseReader& r, const HeadInfo& h, QByteArrayView rest)
{
    r.status = h.status;
    const int code = h.status;
    if (code < 200 || code > 599)
        return verdict(r, Verdict::Fail);
    if (code >= 300 && code < 400) {
        if (h.location.isEmpty())
            return verdict(r, Verdict::Fail);
        ReadStep st = verdict(r, Verdict::Redirect);
        st.location = h.location;
        return st;
    }
    if (code >= 400) {
        if (code == 429 || code == 503)
            r.retryAfterSec = h.retryAfterSec;
        return verdict(r, code < 500 && code != 408 && code != 429 ? Verdict::GiveUp : Verdict::Fail);
    }
    const bool keep = h.http11 && !h.close;
    if (code == 204 || code == 205) {
        r.reusable = keep && rest.isEmpty();
        return verdict(r, Verdict::Complete);
    }
    if (h.chunked) {
        r.phase = P::ChunkSize;
        r.reusable = keep;
    } else if (h.otherCoding) {
        r.phase = P::UntilClose; // a coding we do not frame: only the close ends it
    } else if (h.lengthBad) {
        return verdict(r, Verdict::Fail);
    } else if (h.length >= 0) {
        r.length = h.length;
        r.reusable = keep;
        if (h.length == 0) {
            r.reusable = keep && rest.isEmpty();
            return verdict(r, Verdict::Complete);
        }
        r.phase = P::Length;
    } else {
        r.phase = P::UntilClose;
    }
    QByteArray body;
    const Verdict v = readBody(r, rest, body);
    return verdict(r, v, std::move(body));
}

} // namespace

void resetResponse(ResponseReader& r)
{
    r = ResponseReader {};
}

ReadStep feedResponse(ResponseReader& r, QByteArrayView block)
{
    if (r.phase == P::Done)
        return verdict(r, Verdict::Complete);
    if (r.phase == P::Dead)
        return verdict(r, Verdict::Fail);
    if (r.phase != P::Head) {
        QByteArray body;
        const Verdict v = readBody(r, block, body);
        return verdict(r, v, std::move(body));
    }
    while (true) {
        const qsizetype old = r.header.size();
        // Never hold more than one byte past the cap: a longer header fails either way.
        const qsizetype take = std::min<qsizetype>(block.size(), kMaxResponseHeader + 1 - old);
        r.header += block.first(take);
        static constexpr QByteArrayView prefix = "HTTP/";
        const qsizetype check = std::min(r.header.size(), prefix.size());
        if (r.header.first(check).toUpper() != prefix.first(check))
            return verdict(r, Verdict::Fail); // not an HTTP response at all
        const qsizetype end = headEnd(r.header, std::max<qsizetype>(0, old - 2));
        if (end < 0) {
            if (r.header.size() > kMaxResponseHeader)
                return verdict(r, Verdict::Fail);
            return {};
        }
        if (end > kMaxResponseHeader)
            return verdict(r, Verdict::Fail);
        const QByteArrayView rest = block.sliced(end - old);
        r.header.truncate(end);
        const HeadInfo h = parseHead(r.header);
        if (h.status >= 100 && h.status < 200 && h.status != 101) {
            // An interim answer (100 Continue, 103 Early Hints): the real one follows.
            r.header.clear();
            block = rest;
            if (block.isEmpty())
                return {};
            continue;
        }
        return afterHead(r, h, rest);
    }
}

ReadStep closeResponse(ResponseReader& r)
{
    r.reusable = false;
    switch (r.phase) {
    case P::Done:
    case P::UntilClose:
        return verdict(r, Verdict::Complete);
    default:
        return verdict(r, Verdict::Fail);
    }
}

} // namespace qb::collector
