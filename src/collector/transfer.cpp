#include "collector/transfer.h"

#include "collector/filegate.h"

#include "base/linkkind.h"
#include "base/vocab.h"
#include "collector/answer.h"
#include "collector/attemptfile.h"
#include "collector/bodydecoder.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"
#include "collector/httprequest.h"
#include "collector/localfault.h"
#include "collector/picturesize.h"
#include "collector/samename.h"
#include "collector/stallwatch.h"
#include "collector/transferresume.h"

#include <QDateTime>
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

// Ends the request of slot k in flight, if one is; it reports nothing more.
void abortRequest(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    if (slot.request == 0)
        return;
    ctx.own.slotOfRequest.remove(slot.request);
    ctx.p.fetcher.abort(slot.request);
    slot.request = 0;
}

// The request of slot k has ended by itself.
void requestOver(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    ctx.own.slotOfRequest.remove(slot.request);
    slot.request = 0;
}

// The scheme, host and port a URL's request goes to.
QString originOf(const FileUrl& u)
{
    return (u.tls ? QStringLiteral("https://") : QStringLiteral("http://")) + u.host.toLower() + u':'
        + QString::number(u.port);
}

// The local side cannot take the file: asking again would not change that.
Outcome localFault(const Slot& slot, WriteFault fault)
{
    return Outcome::givenUp(localFaultOf(fault, slot.attempt.faultErrno, slot.attempt.targetPath, slot.url));
}

// The body stopped short of its end: what came of what was announced.
FailReason cutShort(const Slot& slot)
{
    return FailReason::cut(slot.answer.received, slot.answer.length);
}

// The server's status, when it refused the file.
FailReason statusReason(const Answer& r)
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
    slot.answer = Answer {};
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
    resetAnswer(ctx.own.slot(k));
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
    if (const WriteFault f = commitBody(ctx.s, slot.attempt, slot.url); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    noteOnDisk(ctx, slot, slot.attempt.targetPath,
        slot.attempt.storeAs.isEmpty() ? StoredFile::How::Fetched : StoredFile::How::Renamed);
    ctx.own.meter.storedBytes += slot.answer.received;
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
// asked for at once (this answer's body is not waited for).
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
            slot.answer.status >= 300 ? statusReason(slot.answer) : FailReason::of(FailKind::Mismatch));
    ++f.retry;
    const Outcome o = startAttempt(ctx, k);
    slot.wire.startedOver = true;
    return o;
}

// A link whose URL does not say what it is (a query, no extension) is a file
// of the chosen type only when its answer's Content-Type says so.
bool notOfType(const Ctx& ctx, const Slot& slot)
{
    const int code = slot.answer.status;
    return code >= 200 && code < 300 && isCandidateUrl(slot.entryUrl)
        && !contentTypeIsType(QString::fromLatin1(slot.answer.head.contentType), ctx.s.fileType);
}

// The URL's name was taken as the attempt began: the file there is this one
// when the sizes agree (or the server names none), else the body goes beside
// it under a numbered name.
std::optional<Outcome> judgeSameName(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    const int code = slot.answer.status;
    if (!slot.checking || code < 200 || code >= 300)
        return std::nullopt;
    const HeadInfo& h = slot.answer.head;
    // A coded or chunked body's size on disk is not known before it is whole.
    const bool sized = code == 200 && !slot.wire.decoder && !h.chunked && !h.otherCoding;
    const NameCall call = nameFor(slot.attempt.targetPath, sized ? h.length : -1);
    if (call.path.isEmpty())
        return givenUp(slot, localFault(slot, WriteFault::CannotOpen));
    if (call.onDisk) {
        noteOnDisk(ctx, slot, call.path, StoredFile::How::Found);
        if (h.length >= 0 && h.length <= kDropBodyBytes) {
            slot.dropBody = true;
            return std::nullopt;
        }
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
    const bool coded = !codingToUndo(slot.url, slot.answer.head.contentEncoding);
    return Outcome::failed(FailReason::of(coded ? FailKind::Undecodable : FailKind::Mismatch));
}

char* blockOf(State& st)
{
    if (!st.block)
        st.block = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kBlockBytes));
    return st.block.get();
}

// The file's writes are behind: the reply is left unread (the stack stops
// taking bytes once its buffer is full) until they catch up, and then read as
// if data came.
bool waitForDisk(Ctx& ctx, int k)
{
    return pauseReading(
        ctx.own.slot(k).attempt, [ctx, id = ctx.own.slot(k).request]() mutable { fileData(ctx, id); });
}

// Takes what the fetcher holds of slot k's body, a block at a time, until
// none waits or the attempt ends, or (pausable) its file's writes fall behind.
std::optional<Outcome> readBody(Ctx& ctx, int k, bool pausable = true)
{
    Slot& slot = ctx.own.slot(k);
    char* buf = blockOf(ctx.own);
    const quint64 request = slot.request;
    const quint64 serial = slot.wire.serial;
    while (slot.request == request && slot.wire.serial == serial) {
        if (pausable && waitForDisk(ctx, k))
            return std::nullopt;
        const qint64 n = ctx.p.fetcher.read(request, buf, kBlockBytes);
        if (n <= 0)
            return std::nullopt;
        if (!slot.answer.headCame)
            return Outcome::failed(FailReason::of(FailKind::Garbled));
        slot.answer.received += n;
        ctx.own.meter.bytes += n;
        // More than the head announced: none of it can be trusted.
        if (checkBody(slot.answer) == BodyCheck::Over)
            return givenUp(slot, Outcome::failed(FailReason::of(FailKind::Garbled)));
        if (const std::optional<Outcome> o = takeBody(ctx, k, QByteArrayView(buf, static_cast<qsizetype>(n))))
            return o;
    }
    return std::nullopt;
}

} // namespace

QString originOf(const QString& url)
{
    const std::optional<FileUrl> u = parseFileUrl(url);
    return u ? originOf(*u) : url;
}

Outcome startAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    abortRequest(ctx, k);
    leaveBody(slot.attempt);
    resetAnswer(slot);
    slot.wire.startedOver = false;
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
    // Every start restarts the watchdog, a retry's too, so a server that
    // takes the request and never answers is still timed out.
    transferAlive(ctx, k);
    slot.origin = originOf(*url);
    // The delay runs from the request itself.
    notePaced(ctx, slot.url, ctx.p.clock.nowMs());
    const FileAsk ask { requestUrl(*url),
        requestHeaders(slot.referer, ctx.s.str.userAgent.toUtf8(), slot.wire.ask) };
    slot.request = ctx.p.fetcher.start(ask);
    ctx.own.slotOfRequest.insert(slot.request, k);
    // The stack may leave a request waiting for ever on an HTTP/2 connection
    // the server ended without refusing it: its head has a short while.
    if (ctx.own.http2Origins.contains(slot.origin)) {
        slot.resent = true;
        slot.deadlineMs = ctx.p.clock.nowMs() + kResentHeadMs;
    }
    return kGoing;
}

Outcome onHead(Ctx& ctx, int k, const FileHead& head)
{
    ctx.p.shell.setProgress(Stage::BeginDownload);
    Slot& slot = ctx.own.slot(k);
    if (!slot.busy)
        return kGoing;
    slot.resent = false;
    if (head.http2)
        ctx.own.http2Origins.insert(slot.origin);
    else
        ctx.own.http2Origins.remove(slot.origin);
    transferAlive(ctx, k);
    const Verdict v = takeHead(slot.answer, head.status, head.reason, headInfoOf(head.status, head.headers),
        QDateTime::currentSecsSinceEpoch());
    if (const std::optional<Outcome> o = actOnHead(ctx, k))
        return *o;
    switch (v) {
    case Verdict::ReadOn:
        return kGoing;
    case Verdict::Redirect: {
        const QString next = resolveLocation(slot.url, slot.answer.head.location);
        if (!next.isEmpty())
            slot.url = next;
        return { Outcome::Kind::Hop, statusReason(slot.answer) };
    }
    case Verdict::GiveUp:
        return givenUp(slot, Outcome::givenUp(statusReason(slot.answer)));
    case Verdict::Fail:
        break;
    }
    if (slot.answer.status >= 300)
        return Outcome::failed(statusReason(slot.answer));
    return Outcome::failed(FailReason::of(FailKind::Garbled));
}

Outcome onData(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::Downloading);
    Slot& slot = ctx.own.slot(k);
    if (!slot.busy)
        return kGoing;
    // A write of the body failed on a writer's thread: asking on would not mend it.
    if (const WriteFault f = writeFaultOf(slot.attempt); f != WriteFault::None)
        return givenUp(slot, localFault(slot, f));
    if (const std::optional<Outcome> o = readBody(ctx, k))
        return *o;
    transferAlive(ctx, k);
    return kGoing;
}

Outcome onEnd(Ctx& ctx, int k, FileEnd end)
{
    ctx.p.shell.setProgress(Stage::EndDownload);
    Slot& slot = ctx.own.slot(k);
    if (!slot.busy) {
        requestOver(ctx, k);
        return kGoing;
    }
    // Bytes that came with the end still belong to the body, all of them
    // now: no more data report comes.
    if (end == FileEnd::Done || end == FileEnd::Cut)
        if (const std::optional<Outcome> o = readBody(ctx, k, false))
            return *o;
    requestOver(ctx, k);
    switch (end) {
    case FileEnd::Refused:
        if (!slot.answer.headCame && slot.refusals < kFreeRefusals) {
            ++slot.refusals;
            return Outcome::of(Outcome::Kind::Refused);
        }
        return Outcome::failed(FailReason::of(FailKind::Unreachable));
    case FileEnd::Unreachable:
        // Cut once the answer began; before that, no way to the server.
        return Outcome::failed(slot.answer.headCame ? cutShort(slot) : FailReason::of(FailKind::Unreachable));
    case FileEnd::Cut:
        return Outcome::failed(cutShort(slot));
    case FileEnd::Done:
        break;
    }
    if (!slot.answer.headCame)
        return Outcome::failed(FailReason::of(FailKind::Garbled));
    switch (checkBody(slot.answer)) {
    case BodyCheck::Short:
        return Outcome::failed(cutShort(slot));
    case BodyCheck::Over:
        return givenUp(slot, Outcome::failed(FailReason::of(FailKind::Garbled)));
    case BodyCheck::Whole:
        break;
    }
    if (const std::optional<Outcome> o = finishBody(ctx, k))
        return *o;
    return slot.dropBody ? bodyDropped(ctx, k) : stored(ctx, k);
}

void abandonAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    slot.parked = false;
    slot.resent = false;
    abortRequest(ctx, k);
    leaveBody(slot.attempt);
    resetAnswer(slot);
}

} // namespace qb::collector
