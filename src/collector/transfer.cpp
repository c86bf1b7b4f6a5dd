#include "collector/transfer.h"

#include "collector/filegate.h"

#include "base/vocab.h"
#include "collector/attemptfile.h"
#include "collector/collectorstate.h"
#include "collector/httprequest.h"
#include "collector/httpresponse.h"
#include "collector/stallwatch.h"

#include <QDir>

#include <optional>

namespace qb::collector {

namespace {

const QString kFolderUnwritable = QStringLiteral(u"格納フォルダに書き込めません: ");
const QString kNoFileName = QStringLiteral(u"ファイル名のないURLは格納できません: ");
const QString kPageInstead = QStringLiteral(u"ファイルではなくWebページが送られてきました: ");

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
    const QString& target = slot.attempt.targetPath;
    return Outcome::givenUp(fault == WriteFault::NoFileName
            ? kNoFileName + slot.url
            : kFolderUnwritable + QDir::toNativeSeparators(target.left(target.lastIndexOf(u'/') + 1)));
}

Outcome stored(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    const bool keep = slot.reader.reusable;
    if (const WriteFault f = commitBody(ctx.s, slot.attempt, slot.url); f != WriteFault::None)
        return localFault(slot, f);
    if (!keep)
        dropConnection(ctx, k);
    resetResponse(slot.reader);
    slot.sniff.clear();
    return Outcome::of(Outcome::Kind::Stored);
}

// Body bytes on their way to the file, the first few held until they show what the body is.
WriteFault takeBody(Ctx& ctx, int k, QByteArray body, bool whole, bool& page)
{
    Slot& slot = ctx.own.slot(k);
    page = false;
    if (!slot.attempt.file) {
        slot.sniff += body;
        const BodyStart start
            = judgeBodyStart(slot.url, slot.sniff, whole || slot.sniff.size() >= kSniffBytes);
        if (start == BodyStart::Unknown)
            return WriteFault::None;
        if (start == BodyStart::Page) {
            page = true;
            return WriteFault::None;
        }
        body = std::exchange(slot.sniff, {});
    }
    return appendBody(ctx.s, slot.attempt, slot.url, body);
}

// One block of the response.
Outcome handleBlock(Ctx& ctx, int k, const QByteArray& block, bool closed = false)
{
    Slot& slot = ctx.own.slot(k);
    ReadStep step = feedResponse(slot.reader, block);
    if (closed && step.verdict == Verdict::NeedMore) {
        const ReadStep end = closeResponse(slot.reader);
        step.verdict = end.verdict;
    }
    const bool whole = step.verdict == Verdict::Complete;
    if (!step.body.isEmpty() || whole) {
        bool page = false;
        if (const WriteFault f = takeBody(ctx, k, std::move(step.body), whole, page); f != WriteFault::None)
            return localFault(slot, f);
        if (page)
            return Outcome::givenUp(kPageInstead + slot.url);
    }
    switch (step.verdict) {
    case Verdict::NeedMore:
        return kGoing;
    case Verdict::Complete:
        return stored(ctx, k);
    case Verdict::Redirect: {
        const QString next = resolveLocation(slot.url, step.location);
        if (!next.isEmpty())
            slot.url = next;
        return Outcome::of(Outcome::Kind::Hop);
    }
    case Verdict::GiveUp:
        return Outcome::givenUp(msg::FileNotFound, statusText(slot.reader));
    case Verdict::Fail:
        return Outcome::of(Outcome::Kind::Failed);
    }
    return Outcome::of(Outcome::Kind::Failed);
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
    socketOf(ctx, k).send(buildRequest(url, slot.referer));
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

} // namespace

Outcome startAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    discardBody(slot.attempt);
    resetResponse(slot.reader);
    slot.sniff.clear();
    slot.answered = false;
    const std::optional<FileUrl> url = parseFileUrl(slot.url);
    if (!url) // no request can be made for it, now or later (another scheme, no host)
        return Outcome::givenUp(msg::FileNotFound);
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
        return Outcome::givenUp(msg::FileNotFound);
    sendRequest(ctx, k, *url);
    return kGoing;
}

Outcome onData(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::Downloading);
    const QByteArray block = socketOf(ctx, k).readAll();
    Slot& slot = ctx.own.slot(k);
    if (!slot.busy) {
        // Bytes on an idle connection answer nothing we asked: it cannot be trusted for the next file.
        if (!block.isEmpty())
            dropConnection(ctx, k);
        return kGoing;
    }
    if (block.isEmpty())
        return kGoing;
    slot.answered = true;
    const Outcome o = handleBlock(ctx, k, block);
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
    // Bytes that arrived together with the close still belong to the response.
    const QByteArray rest = socketOf(ctx, k).readAll();
    if (rest.isEmpty())
        if (const std::optional<Outcome> again = resendOnFreshConnection(ctx, k))
            return *again;
    if (!rest.isEmpty())
        slot.answered = true;
    return handleBlock(ctx, k, rest, true);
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
    return Outcome::of(Outcome::Kind::Failed);
}

void abandonAttempt(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    dropConnection(ctx, k);
    discardBody(slot.attempt);
    resetResponse(slot.reader);
    slot.sniff.clear();
    slot.answered = false;
    slot.resent = false;
}

} // namespace qb::collector
