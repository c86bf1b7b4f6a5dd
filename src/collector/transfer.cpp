#include "collector/transfer.h"

#include "collector/filegate.h"

#include "base/linkkind.h"
#include "base/vocab.h"
#include "collector/attemptfile.h"
#include "collector/bodydecoder.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"
#include "collector/httprequest.h"
#include "collector/httpresponse.h"
#include "collector/localfault.h"
#include "collector/picturesize.h"
#include "collector/samename.h"
#include "collector/stallwatch.h"
#include "collector/transferresume.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace qb::collector {

namespace {

// Enough of a picture's first bytes to find its size past EXIF and tables.
constexpr qint64 kPictureHead = 256 * 1024;

// A found file's body up to this size is read to its end and dropped, so that
// the connection can ask for the next file; a longer one costs the connection.
constexpr qint64 kDropBodyBytes = 64 * 1024;

// The first body bytes held back to tell a web page from the file.
constexpr qsizetype kSniffBytes = 1024;

const Outcome kGoing = Outcome::of(Outcome::Kind::Going);

Socket& socketOf(Ctx& ctx, int k)
{
    return *ctx.p.sockets[static_cast<std::size_t>(k)];
}

void dropConnection(Ctx& ctx, int k)
{
    socketOf(ctx, k).close();
    ctx.own.slot(k).conn = Connection {};
}

// The local side cannot take the file: asking again would not change that.
Outcome localFault(const Slot& slot, WriteFault fault)
{
    return Outcome::givenUp(localFaultOf(fault, slot.attempt.faultErrno, slot.attempt.targetPath, slot.url));
}

// The body stopped short of its end: what came of what was announced.
FailReason cutShort(const Slot& slot)
{
    return FailReason::cut(slot.reader.received, slot.reader.length);
}

// The server's status, when it refused the file.
FailReason statusReason(const ResponseReader& r)
{
    const bool missing = r.status == 404 || r.status == 410;
    return FailReason::of(missing ? FailKind::NotFound : FailKind::Status, statusText(r));
}

// The attempt's body is of no use, now or later: nothing of it stays, the
// part kept from an earlier attempt included.
void throwAwayBody(Slot& slot)
{
    discardBody(slot.attempt);
    if (slot.attempt.keepable)
        dropPart(slot.attempt.targetPath);
}

Outcome givenUp(Slot& slot, const Outcome& o)
{
    throwAwayBody(slot);
    return o;
}

// Forgets what the attempt's answer said; its file is left to the caller.
void resetAnswer(Slot& slot)
{
    resetResponse(slot.reader);
    slot.sniff.clear();
    Wire& w = slot.wire;
    ++w.serial;
    w.ask.reset();
    w.askTotal = -1;
    w.decoder.reset();
}

// A picture below the options' minimum size; any other file passes.
bool belowMinimum(const Options& o, const AttemptFile& a)
{
    if ((o.minKb <= 0 && o.minWidth <= 0 && o.minHeight <= 0) || !a.file)
        return false;
    QFile f(a.file->fileName());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const std::optional<PictureSize> size = pictureSizeOf(f.read(kPictureHead));
    if (!size)
        return false;
    if (f.size() < qint64(o.minKb) * 1024)
        return true;
    const bool known = size->width > 0 && size->height > 0;
    return known && (size->width < o.minWidth || size->height < o.minHeight);
}

void noteOnDisk(Ctx& ctx, const Slot& slot, const QString& path, StoredFile::How how)
{
    ctx.own.storedFiles.insert(slot.entryUrl, StoredFile { path, QFileInfo(path).size(), how });
}

// The body of a file found on disk has been read to its end.
Outcome bodyDropped(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    if (!slot.reader.reusable)
        dropConnection(ctx, k);
    resetAnswer(slot);
    return Outcome::of(Outcome::Kind::OnDisk);
}

// The body is whole, but the file is only once it has the size announced for
// it: a 206 may bring one piece of the rest, which stays in the part for the
// next attempt to ask for what is left.
Outcome stored(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    if (const WriteFault f = settleBody(slot.attempt); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    if (const qint64 total = slot.attempt.info.total; total >= 0) {
        const qint64 size = slot.attempt.file ? slot.attempt.file->size() : 0;
        if (size > total)
            throwAwayBody(slot); // more than the whole: none of it can be trusted
        if (size != total)
            return Outcome::failed(FailReason::cut(size, total));
    }
    if (belowMinimum(ctx.s.opt, slot.attempt))
        return givenUp(slot, Outcome::excluded(FailReason::of(FailKind::TooSmall)));
    const bool keep = slot.reader.reusable;
    if (const WriteFault f = commitBody(ctx.s, slot.attempt, slot.url); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    noteOnDisk(ctx, slot, slot.attempt.targetPath,
        slot.attempt.storeAs.isEmpty() ? StoredFile::How::Fetched : StoredFile::How::Renamed);
    if (!keep)
        dropConnection(ctx, k);
    ctx.own.meter.storedBytes += slot.reader.received;
    ++ctx.own.meter.storedFiles;
    resetAnswer(slot);
    return Outcome::of(Outcome::Kind::Stored);
}

// Writes decoded body bytes; the first few are held until they show what the
// body is (a continued part was judged when it began).
std::optional<Outcome> writeBody(Ctx& ctx, int k, QByteArrayView bytes, bool whole)
{
    Slot& slot = ctx.own.slot(k);
    QByteArray held;
    if (!slot.attempt.file && !slot.attempt.appending) {
        // A block that holds enough is judged where it lies, without a copy.
        const bool hold = !slot.sniff.isEmpty() || bytes.size() < kSniffBytes;
        if (hold)
            slot.sniff += bytes;
        const QByteArrayView head = hold ? QByteArrayView(slot.sniff) : bytes;
        const BodyStart start = judgeBodyStart(slot.url, head, whole || head.size() >= kSniffBytes);
        if (start == BodyStart::Unknown)
            return std::nullopt;
        if (start == BodyStart::Page)
            return givenUp(slot, Outcome::givenUp(FailReason::of(FailKind::PageInstead, slot.url)));
        if (hold) {
            held = std::exchange(slot.sniff, {});
            bytes = held;
        }
    }
    if (const WriteFault f = appendBody(ctx.s, slot.attempt, slot.url, bytes); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    return std::nullopt;
}

// A body that does not decode was not sent whole: a failed attempt.
std::optional<Outcome> undecodable(Ctx& ctx, int k)
{
    throwAwayBody(ctx.own.slot(k));
    return Outcome::failed(FailReason::of(FailKind::Undecodable));
}

// A coded body's bytes go to the file as they are decoded, a piece at a
// time: however far one block inflates, it is never held whole.
std::optional<Outcome> takeBody(Ctx& ctx, int k, QByteArrayView piece)
{
    if (ctx.own.slot(k).dropBody)
        return std::nullopt;
    BodyDecoder* dec = ctx.own.slot(k).wire.decoder.get();
    if (!dec)
        return writeBody(ctx, k, piece, false);
    std::optional<Outcome> o;
    const DecodeError e = dec->feed(piece, [&](QByteArrayView bytes) {
        o = writeBody(ctx, k, bytes, false);
        return !o;
    });
    if (o)
        return o;
    if (e != DecodeError::None)
        return undecodable(ctx, k);
    return std::nullopt;
}

std::optional<Outcome> finishBody(Ctx& ctx, int k)
{
    if (ctx.own.slot(k).dropBody)
        return std::nullopt;
    if (BodyDecoder* dec = ctx.own.slot(k).wire.decoder.get())
        if (dec->finish().error != DecodeError::None)
            return undecodable(ctx, k);
    return writeBody(ctx, k, {}, true);
}

// The answer does not fit the kept part: that goes, and the whole file is
// asked for at once on a new connection (the answer's body is still coming).
// That request is the file's next attempt, when it has one left.
Outcome startOver(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    if (slot.wire.startedOver)
        return Outcome::failed(FailReason::of(FailKind::Mismatch));
    throwAwayBody(slot);
    QueuedFile& f = ctx.own.fileOf(k);
    if (f.retry >= ctx.s.opt.retry) // a 416 says so itself
        return Outcome::failed(
            slot.reader.status >= 300 ? statusReason(slot.reader) : FailReason::of(FailKind::Mismatch));
    ++f.retry;
    dropConnection(ctx, k);
    const Outcome o = startAttempt(ctx, k);
    slot.wire.startedOver = true;
    return o;
}

// A link whose URL does not say what it is (a query, no extension) is a file
// of the chosen type only when its answer's Content-Type says so.
bool notOfType(const Ctx& ctx, const Slot& slot)
{
    const int code = slot.reader.status;
    return code >= 200 && code < 300 && isCandidateUrl(slot.entryUrl)
        && !contentTypeIsType(QString::fromLatin1(slot.reader.head.contentType), ctx.s.fileType);
}

// The URL's name was taken as the attempt began: the file there is this one
// when the sizes agree (or the server names none), else the body goes beside
// it under a numbered name.
std::optional<Outcome> judgeSameName(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    const int code = slot.reader.status;
    if (!slot.checking || code < 200 || code >= 300)
        return std::nullopt;
    const HeadInfo& h = slot.reader.head;
    // A coded or chunked body's size on disk is not known before it is whole.
    const bool sized = code == 200 && !slot.wire.decoder && !h.chunked && !h.otherCoding;
    const NameCall call = nameFor(slot.attempt.targetPath, sized ? h.length : -1);
    if (call.path.isEmpty())
        return givenUp(slot, localFault(slot, WriteFault::CannotOpen));
    if (call.onDisk) {
        noteOnDisk(ctx, slot, call.path, StoredFile::How::Found);
        if (slot.reader.reusable && h.length >= 0 && h.length <= kDropBodyBytes) {
            slot.dropBody = true;
            return std::nullopt;
        }
        dropConnection(ctx, k);
        resetAnswer(slot);
        return Outcome::of(Outcome::Kind::OnDisk);
    }
    slot.attempt.storeAs = call.path;
    return std::nullopt;
}

std::optional<Outcome> actOnHead(Ctx& ctx, int k)
{
    switch (judgeHead(ctx, k)) {
    case HeadCall::ReadOn:
        if (notOfType(ctx, ctx.own.slot(k)))
            return givenUp(ctx.own.slot(k), Outcome::excluded(FailReason::of(FailKind::NotOfType)));
        return judgeSameName(ctx, k);
    case HeadCall::StartOver:
        return startOver(ctx, k);
    case HeadCall::Fail:
        break;
    }
    // A coding we cannot undo, or an answer that does not fit what was asked.
    const Slot& slot = ctx.own.slot(k);
    const bool coded = !codingToUndo(slot.url, slot.reader.head.contentEncoding);
    return Outcome::failed(FailReason::of(coded ? FailKind::Undecodable : FailKind::Mismatch));
}

// One block of the response, a view into the socket's kept buffer.
Outcome handleBlock(Ctx& ctx, int k, QByteArrayView block, bool closed = false)
{
    Slot& slot = ctx.own.slot(k);
    ReadStep step = feedResponse(slot.reader, block);
    bool cut = false; // the close ended what was not whole
    if (closed && step.verdict == Verdict::NeedMore) {
        const ReadStep end = closeResponse(slot.reader);
        step.verdict = end.verdict;
        cut = end.verdict == Verdict::Fail;
    }
    if (step.headDone)
        if (const std::optional<Outcome> o = actOnHead(ctx, k))
            return *o;
    for (const QByteArrayView piece : step.body) {
        ctx.own.meter.bytes += piece.size();
        if (const std::optional<Outcome> o = takeBody(ctx, k, piece))
            return *o;
    }
    if (step.verdict == Verdict::Complete)
        if (const std::optional<Outcome> o = finishBody(ctx, k))
            return *o;
    switch (step.verdict) {
    case Verdict::NeedMore:
        return kGoing;
    case Verdict::Complete:
        return slot.dropBody ? bodyDropped(ctx, k) : stored(ctx, k);
    case Verdict::Redirect: {
        const QString next = resolveLocation(slot.url, step.location);
        if (!next.isEmpty())
            slot.url = next;
        return { Outcome::Kind::Hop, statusReason(slot.reader) };
    }
    case Verdict::GiveUp:
        return givenUp(slot, Outcome::givenUp(statusReason(slot.reader)));
    case Verdict::Fail:
        break;
    }
    if (cut)
        return Outcome::failed(cutShort(slot));
    if (slot.reader.status >= 300)
        return Outcome::failed(statusReason(slot.reader));
    return Outcome::failed(FailReason::of(FailKind::Garbled));
}

bool sameEndpoint(const Connection& c, const FileUrl& u)
{
    return c.open && c.tls == u.tls && c.port == u.port && c.host.compare(u.host, Qt::CaseInsensitive) == 0;
}

void sendRequest(Ctx& ctx, int k, const FileUrl& url)
{
    Slot& slot = ctx.own.slot(k);
    ++slot.conn.requests;
    // The delay runs from the request itself: a slow connect must not shorten it.
    notePaced(ctx, slot.url, ctx.p.clock.nowMs());
    socketOf(ctx, k).send(buildRequest(url, slot.referer, ctx.s.str.userAgent.toUtf8(), slot.wire.ask));
}

// The request of an attempt whose kept-alive connection went away before any
// answer: the server may close an idle connection at any time, so the GET is
// sent once more on a new connection, and that is no failed attempt.
std::optional<Outcome> resendOnFreshConnection(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    if (slot.answered || slot.resent || slot.conn.requests < 2)
        return std::nullopt;
    slot.resent = true;
    dropConnection(ctx, k);
    return startAttempt(ctx, k);
}

char* blockOf(Slot& slot)
{
    if (!slot.wire.block)
        slot.wire.block = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kBlockBytes));
    return slot.wire.block.get();
}

// The file's writes are behind: the socket is left unread (the server waits
// on its full buffer) until they catch up, and then read as if data came.
bool waitForDisk(Ctx& ctx, int k)
{
    return pauseReading(ctx.own.slot(k).attempt, [ctx, k]() mutable { socketData(ctx, k); });
}

// Reads what socket k holds, block by block into its kept buffer, until the
// attempt ends or is begun anew under the loop, or (pausable) its file's
// writes fall behind. answered: a byte came.
Outcome readBlocks(Ctx& ctx, int k, bool& answered, bool pausable = true)
{
    Slot& slot = ctx.own.slot(k);
    char* buf = blockOf(slot);
    const quint64 serial = slot.wire.serial;
    answered = false;
    while (true) {
        if (pausable && waitForDisk(ctx, k))
            return kGoing;
        const qint64 n = socketOf(ctx, k).read(buf, kBlockBytes);
        if (n <= 0)
            return kGoing;
        answered = slot.answered = true;
        const Outcome o = handleBlock(ctx, k, QByteArrayView(buf, static_cast<qsizetype>(n)));
        if (o.ended() || slot.wire.serial != serial)
            return o;
    }
}

} // namespace

Outcome startAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    leaveBody(slot.attempt);
    resetAnswer(slot);
    slot.wire.startedOver = false;
    slot.answered = false;
    const std::optional<FileUrl> url = parseFileUrl(slot.url);
    if (!url) // no request can be made for it, now or later (another scheme, no host)
        return Outcome::givenUp(FailReason::of(FailKind::NoRequest));
    slot.attempt.storeAs.clear();
    slot.dropBody = false;
    prepareResume(ctx, k);
    // A part kept under a taken name is not this file's: the whole is asked for.
    slot.checking = nameTaken(slot.attempt.targetPath);
    if (slot.checking) {
        slot.wire.ask.reset();
        slot.wire.askTotal = -1;
        slot.attempt.keepable = false;
        slot.attempt.info = PartInfo {};
        slot.attempt.sidecarSeen = false;
    }
    // Every start restarts the watchdog, a retry's and a reused connection's
    // too, so a server that accepts and never answers is still timed out.
    transferAlive(ctx, k);
    if (sameEndpoint(slot.conn, *url)) {
        sendRequest(ctx, k, *url);
        return kGoing;
    }
    dropConnection(ctx, k);
    slot.conn = Connection { true, url->tls, url->host, url->port, 0 };
    socketOf(ctx, k).connectTo(url->host, url->port, url->tls);
    return kGoing;
}

Outcome onConnected(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::BeginDownload);
    if (!ctx.own.slot(k).busy)
        return kGoing;
    const std::optional<FileUrl> url = parseFileUrl(ctx.own.slot(k).url);
    if (!url)
        return Outcome::givenUp(FailReason::of(FailKind::NoRequest));
    sendRequest(ctx, k, *url);
    return kGoing;
}

Outcome onData(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::Downloading);
    Slot& slot = ctx.own.slot(k);
    if (!slot.busy) {
        // Bytes on an idle connection answer nothing we asked: it cannot be trusted for the next file.
        if (socketOf(ctx, k).read(blockOf(slot), kBlockBytes) > 0)
            dropConnection(ctx, k);
        return kGoing;
    }
    // A write of the body failed on a writer's thread: asking on would not mend it.
    if (const WriteFault f = writeFaultOf(slot.attempt); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    bool answered = false;
    const Outcome o = readBlocks(ctx, k, answered);
    if (!answered)
        return kGoing;
    // Bytes past a whole answer answer nothing we asked either.
    const bool whole = o.kind == Outcome::Kind::Stored || o.kind == Outcome::Kind::OnDisk;
    if (whole && slot.conn.open && socketOf(ctx, k).read(blockOf(slot), 1) > 0)
        dropConnection(ctx, k);
    if (!o.ended())
        transferAlive(ctx, k);
    return o;
}

Outcome onClosed(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::EndDownload);
    Slot& slot = ctx.own.slot(k);
    slot.conn.open = false;
    if (!slot.busy) {
        dropConnection(ctx, k);
        return kGoing;
    }
    // Bytes that arrived together with the close still belong to the response,
    // all of them now: no more data event comes.
    const quint64 serial = slot.wire.serial;
    bool answered = false;
    const Outcome o = readBlocks(ctx, k, answered, false);
    if (o.ended() || slot.wire.serial != serial)
        return o;
    if (!answered)
        if (const std::optional<Outcome> again = resendOnFreshConnection(ctx, k))
            return *again;
    return handleBlock(ctx, k, {}, true);
}

Outcome onError(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    slot.conn.open = false;
    if (!slot.busy) {
        dropConnection(ctx, k);
        return kGoing;
    }
    if (const std::optional<Outcome> again = resendOnFreshConnection(ctx, k))
        return *again;
    // Cut once the answer began; before that, no way to the server.
    return Outcome::failed(slot.answered ? cutShort(slot) : FailReason::of(FailKind::Unreachable));
}

void abandonAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    dropConnection(ctx, k);
    leaveBody(slot.attempt);
    resetAnswer(slot);
    slot.answered = false;
    slot.resent = false;
}

} // namespace qb::collector
