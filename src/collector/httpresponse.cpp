#include "collector/httpresponse.h"

#include <QList>

#include <algorithm>

namespace qb::collector {

namespace {

// Where the reader stands, kept in SocketSlot::chunkPhase.
enum Phase : int {
    Head = 0, // collecting the header
    Length = 1, // body with a Content-Length
    UntilClose = 2, // body that the server's close ends
    ChunkSize = 3, // reading a chunk-size line
    ChunkData = 4, // inside a chunk
    ChunkEnd = 5, // the line break after a chunk's data
    Trailer = 6, // trailer lines after the last chunk
    Done = 7, // body whole
    Dead = 8, // verdict given: failed, given up or redirected
};

// A chunk-size line or a trailer line longer than this is not a sane server.
constexpr qsizetype kMaxChunkLine = 4096;
// More hex digits than this would not fit a file size anyway.
constexpr int kMaxChunkDigits = 15;
// Largest Content-Length taken seriously (well above any disk).
constexpr qint64 kMaxLength = qint64(1) << 60;

ReadStep verdict(SocketSlot& slot, Verdict v, QByteArray body = {})
{
    if (v == Verdict::Complete)
        slot.chunkPhase = Done;
    else if (v != Verdict::NeedMore)
        slot.chunkPhase = Dead;
    slot.bodyDone = v == Verdict::Complete;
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
Verdict readBody(SocketSlot& slot, QByteArrayView data, QByteArray& out)
{
    while (true) {
        switch (slot.chunkPhase) {
        case Length: {
            const qint64 left = slot.length - (slot.writePos - 1);
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(left, data.size()));
            out += data.first(n);
            slot.writePos += n;
            if (slot.writePos - 1 == slot.length)
                return Verdict::Complete; // anything after the announced length is dropped
            return Verdict::NeedMore;
        }
        case UntilClose:
            out += data;
            slot.writePos += data.size();
            return Verdict::NeedMore;
        case ChunkData: {
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(slot.chunkLeft, data.size()));
            out += data.first(n);
            slot.writePos += n;
            slot.chunkLeft -= n;
            data = data.sliced(n);
            if (slot.chunkLeft > 0)
                return Verdict::NeedMore;
            slot.chunkPhase = ChunkEnd;
            slot.chunkLine.clear();
            break;
        }
        case ChunkEnd: {
            if (data.isEmpty())
                return Verdict::NeedMore;
            const char c = data.front();
            data = data.sliced(1);
            if (c == '\n') {
                slot.chunkPhase = ChunkSize;
                slot.chunkLeft = -1;
                slot.chunkLine.clear();
            } else if (c == '\r' && slot.chunkLine.isEmpty()) {
                slot.chunkLine = "\r";
            } else {
                return Verdict::Fail;
            }
            break;
        }
        case ChunkSize:
        case Trailer: {
            const qsizetype nl = data.indexOf('\n');
            const qsizetype take = nl < 0 ? data.size() : nl;
            if (slot.chunkLine.size() + take > kMaxChunkLine)
                return Verdict::Fail;
            slot.chunkLine += data.first(take);
            if (nl < 0)
                return Verdict::NeedMore;
            data = data.sliced(nl + 1);
            QByteArrayView line = slot.chunkLine;
            if (line.endsWith('\r'))
                line.chop(1);
            if (slot.chunkPhase == Trailer) {
                const bool last = line.isEmpty();
                slot.chunkLine.clear();
                if (last)
                    return Verdict::Complete;
                break;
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
            slot.chunkLine.clear();
            if (n == 0) {
                slot.chunkPhase = Trailer;
            } else {
                slot.chunkPhase = ChunkData;
                slot.chunkLeft = n;
            }
            break;
        }
        default:
            return Verdict::Fail;
        }
    }
}

// The header is whole: decide what the response is, then read what follows it.
ReadStep afterHead(SocketSlot& slot, const HeadInfo& h, QByteArrayView rest)
{
    slot.status = h.status;
    slot.headerDone = true;
    const int code = h.status;
    if (code < 200 || code > 599)
        return verdict(slot, Verdict::Fail);
    if (code >= 300 && code < 400) {
        if (h.location.isEmpty())
            return verdict(slot, Verdict::Fail);
        ReadStep st = verdict(slot, Verdict::Redirect);
        st.location = h.location;
        return st;
    }
    if (code >= 400)
        return verdict(slot, code < 500 && code != 408 && code != 429 ? Verdict::GiveUp : Verdict::Fail);
    if (code == 204 || code == 205)
        return verdict(slot, Verdict::Complete);
    slot.chunked = h.chunked;
    if (h.chunked) {
        slot.chunkPhase = ChunkSize;
        slot.chunkLeft = -1;
    } else if (h.otherCoding) {
        slot.chunkPhase = UntilClose; // a coding we do not frame: only the close ends it
    } else if (h.lengthBad) {
        return verdict(slot, Verdict::Fail);
    } else if (h.length >= 0) {
        slot.hasLength = true;
        slot.length = h.length;
        if (h.length == 0)
            return verdict(slot, Verdict::Complete);
        slot.chunkPhase = Length;
    } else {
        slot.chunkPhase = UntilClose;
    }
    QByteArray body;
    const Verdict v = readBody(slot, rest, body);
    return verdict(slot, v, std::move(body));
}

} // namespace

void resetResponse(SocketSlot& slot)
{
    slot.writePos = 1;
    slot.length = 0;
    slot.header.clear();
    slot.chunked = false;
    slot.chunkLeft = -1;
    slot.chunkLine.clear();
    slot.headerDone = false;
    slot.bodyDone = false;
    slot.status = 0;
    slot.hasLength = false;
    slot.chunkPhase = Head;
}

ReadStep feedResponse(SocketSlot& slot, QByteArrayView block)
{
    if (slot.chunkPhase == Done)
        return verdict(slot, Verdict::Complete);
    if (slot.chunkPhase == Dead)
        return verdict(slot, Verdict::Fail);
    if (slot.chunkPhase != Head) {
        QByteArray body;
        const Verdict v = readBody(slot, block, body);
        return verdict(slot, v, std::move(body));
    }
    while (true) {
        const qsizetype old = slot.header.size();
        // Never hold more than one byte past the cap: a longer header fails either way.
        const qsizetype take = std::min<qsizetype>(block.size(), kMaxResponseHeader + 1 - old);
        slot.header += block.first(take);
        static constexpr QByteArrayView prefix = "HTTP/";
        const qsizetype check = std::min(slot.header.size(), prefix.size());
        if (slot.header.first(check).toUpper() != prefix.first(check))
            return verdict(slot, Verdict::Fail); // not an HTTP response at all
        const qsizetype end = headEnd(slot.header, std::max<qsizetype>(0, old - 2));
        if (end < 0) {
            if (slot.header.size() > kMaxResponseHeader)
                return verdict(slot, Verdict::Fail);
            return {};
        }
        if (end > kMaxResponseHeader)
            return verdict(slot, Verdict::Fail);
        const QByteArrayView rest = block.sliced(end - old);
        slot.header.truncate(end);
        const HeadInfo h = parseHead(slot.header);
        if (h.status >= 100 && h.status < 200 && h.status != 101) {
            // An interim answer (100 Continue, 103 Early Hints): the real one follows.
            slot.header.clear();
            block = rest;
            if (block.isEmpty())
                return {};
            continue;
        }
        return afterHead(slot, h, rest);
    }
}

ReadStep closeResponse(SocketSlot& slot)
{
    switch (slot.chunkPhase) {
    case Done:
        return verdict(slot, Verdict::Complete);
    case UntilClose:
        return verdict(slot, Verdict::Complete);
    default:
        return verdict(slot, Verdict::Fail);
    }
}

} // namespace qb::collector
