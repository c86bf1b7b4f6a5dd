#include "collector/httpresponse.h"

#include "base/spacetab.h"
#include "collector/httpdate.h"
#include "collector/httphead.h"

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

// Puts the reader in the phase that matches the verdict. Complete keeps the reusable flag set
// earlier. Redirect, GiveUp and Fail clear it, since the body of such a response is not read and
// would stand in front of the next answer.
ReadStep verdict(ResponseReader& r, Verdict v, BodyPieces body = {})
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

void take(BodyPieces& out, QByteArrayView piece)
{
    if (!piece.isEmpty())
        out.append(piece);
}

// Decodes as much of the body as data holds, adding its body bytes to out.
Verdict readBody(ResponseReader& r, QByteArrayView data, BodyPieces& out)
{
    while (true) {
        switch (r.phase) {
        case P::Length: {
            const qint64 left = r.length - r.received;
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(left, data.size()));
            take(out, data.first(n));
            r.received += n;
            if (r.received < r.length)
                return Verdict::NeedMore;
            if (n < data.size())
                r.reusable = false; // bytes past the announced length: the framing is not to be trusted
            return Verdict::Complete; // anything after the announced length is dropped
        }
        case P::UntilClose:
            take(out, data);
            r.received += data.size();
            return Verdict::NeedMore;
        case P::ChunkData: {
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(r.chunkLeft, data.size()));
            take(out, data.first(n));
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
            QByteArrayView size = trimSpaceOrTab(semi < 0 ? line : line.first(semi));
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
            // A part's chunks hold its range, no byte more or less.
            if (r.rangeLength >= 0
                && (n > r.rangeLength - r.received || (n == 0 && r.received != r.rangeLength)))
                return Verdict::Fail;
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

// What the response is, and the body bytes that came with its header.
ReadStep decide(ResponseReader& r, const HeadInfo& h, QByteArrayView rest)
{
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
            r.retryAfterSec = retryAfterSeconds(h.retryAfter, h.date, QDateTime::currentSecsSinceEpoch());
        return verdict(r, code < 500 && code != 408 && code != 429 ? Verdict::GiveUp : Verdict::Fail);
    }
    bool keep = h.http11 && !h.close;
    qint64 length = h.length;
    if (code == 206) {
        // A part's body is framed by its range: a length that says otherwise,
        // or a transfer coding that hides it, is not that part.
        const std::optional<ContentRange> range = parseContentRange(h.contentRange);
        if (!range || h.otherCoding || h.lengthBad)
            return verdict(r, Verdict::Fail);
        r.rangeLength = range->last - range->first + 1;
        if (length >= 0 && length != r.rangeLength)
            return verdict(r, Verdict::Fail);
        if (length < 0 && !h.chunked)
            keep = false; // the server means its close to end the body
        length = r.rangeLength; // without a length, a close before its end cuts it
    }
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
    } else if (length >= 0) {
        r.length = length;
        r.reusable = keep;
        if (length == 0) {
            r.reusable = keep && rest.isEmpty();
            return verdict(r, Verdict::Complete);
        }
        r.phase = P::Length;
    } else {
        r.phase = P::UntilClose;
    }
    BodyPieces body;
    const Verdict v = readBody(r, rest, body);
    return verdict(r, v, std::move(body));
}

// The header is whole: decide what the response is, then read what follows it.
ReadStep afterHead(ResponseReader& r, const HeadInfo& h, QByteArrayView rest)
{
    // Stored before the decision, so status and header can be read after a failure too. headDone
    // is likewise set whatever the verdict.
    r.status = h.status;
    r.head = h;
    ReadStep st = decide(r, h, rest);
    st.headDone = true;
    return st;
}

// A reason phrase longer than this is cut: it is only shown.
constexpr qsizetype kMaxReasonPhrase = 80;

} // namespace

// Works from r.header, which stays in place after the header is whole until resetResponse.
QString statusText(const ResponseReader& r)
{
    if (r.status <= 0)
        return {};
    QByteArrayView line = r.header;
    if (const qsizetype nl = line.indexOf('\n'); nl >= 0)
        line = line.first(nl);
    // "HTTP/1.1 404 Not Found": the phrase follows the version and the code.
    const qsizetype afterVersion = line.indexOf(' ');
    // A status line without a phrase, "HTTP/1.1 404", has no second space and gives just "HTTP
    // 404".
    const qsizetype afterCode = afterVersion < 0 ? -1 : line.indexOf(' ', afterVersion + 1);
    QByteArray phrase
        = afterCode < 0 ? QByteArray() : trimSpaceOrTab(line.sliced(afterCode + 1)).toByteArray();
    // Control characters become spaces before trimming, so a CR at the end of the line disappears
    // too.
    for (char& c : phrase)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    QString text = QStringLiteral("HTTP ") + QString::number(r.status);
    phrase = phrase.trimmed().left(kMaxReasonPhrase);
    if (!phrase.isEmpty())
        text += u' ' + QString::fromLatin1(phrase);
    return text;
}

// Makes a copy, so the result outlives the block that the pieces point into.
QByteArray joined(const BodyPieces& pieces)
{
    QByteArray out;
    for (const QByteArrayView p : pieces)
        out += p;
    return out;
}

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
        BodyPieces body;
        const Verdict v = readBody(r, block, body);
        return verdict(r, v, std::move(body));
    }
    while (true) {
        // old is where this block begins within r.header, which lets an offset there be turned
        // back into one in the block.
        const qsizetype old = r.header.size();
        // Never hold more than one byte past the cap: a longer header fails either way.
        const qsizetype take = std::min<qsizetype>(block.size(), kMaxResponseHeader + 1 - old);
        r.header += block.first(take);
        static constexpr QByteArrayView prefix = "HTTP/";
        // The check runs on however little has come: after "HT" only those two letters are
        // compared, so a wrong protocol fails without waiting for a whole header.
        const qsizetype check = std::min(r.header.size(), prefix.size());
        if (r.header.first(check).toUpper() != prefix.first(check))
            return verdict(r, Verdict::Fail); // not an HTTP response at all
        // The closing "\n\r\n" may have its first two bytes in earlier blocks, so the search steps
        // back two.
        const qsizetype end = headEnd(r.header, std::max<qsizetype>(0, old - 2));
        if (end < 0) {
            if (r.header.size() > kMaxResponseHeader)
                return verdict(r, Verdict::Fail);
            return {};
        }
        // The one byte allowed past the cap can be the very byte that completes the header.
        if (end > kMaxResponseHeader)
            return verdict(r, Verdict::Fail);
        // With 100 bytes held before and the header ending at 130, the block's first 30 belong to
        // the header. rest points into the block, so truncating r.header leaves it intact.
        const QByteArrayView rest = block.sliced(end - old);
        r.header.truncate(end);
        const HeadInfo h = parseHead(r.header);
        // The final response may follow in the same block, hence the loop. 101 is left out because
        // no ordinary response follows it; decide fails it.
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

// Only a body framed by the close is completed by it. One with a length, at 90 of 100 bytes, or a
// chunked one still short of its last trailer line fails, and so does an unfinished header.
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
