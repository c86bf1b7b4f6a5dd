#include "collector/transfer.h"

#include "base/int16.h"
#include "base/vocab.h"
#include "base/watchdogarm.h"
#include "collector/attemptend.h"
#include "collector/attemptfile.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"
#include "collector/httprequest.h"
#include "collector/httpresponse.h"

#include <QDir>

namespace qb::collector {

namespace {

const QString kFolderUnwritable = QStringLiteral(u"格納フォルダに書き込めません: ");
const QString kNoFileName = QStringLiteral(u"ファイル名のないURLは格納できません: ");
const QString kPageInstead = QStringLiteral(u"ファイルではなくWebページが送られてきました: ");

// The first body bytes held back to tell a web page from the file.
constexpr qsizetype kSniffBytes = 1024;

Slot& slotOf(Ctx& ctx, int k)
{
    return ctx.own.socketSlots[static_cast<std::size_t>(k)];
}
Socket& socketOf(Ctx& ctx, int k)
{
    return *ctx.p.sockets[static_cast<std::size_t>(k)];
}
bool isBusy(const Ctx& ctx, int k)
{
    return ctx.own.socketSlots[static_cast<std::size_t>(k)].busy;
}

void dropConnection(Ctx& ctx, int k)
{
    socketOf(ctx, k).close();
    slotOf(ctx, k).conn = Connection {};
}

// The local side cannot take the file: asking again would not change that.
void localFault(Ctx& ctx, int k, WriteFault fault)
{
    Slot& slot = slotOf(ctx, k);
    const QString& target = slot.attempt.targetPath;
    const QString reason = fault == WriteFault::NoFileName
        ? kNoFileName + slot.url
        : kFolderUnwritable + QDir::toNativeSeparators(target.left(target.lastIndexOf(u'/') + 1));
    abandonAttempt(ctx, k);
    giveUpFile(ctx, k, reason);
    transferEnded(ctx);
}

void stored(Ctx& ctx, int k)
{
    Slot& slot = slotOf(ctx, k);
    const bool keep = slot.reader.reusable;
    if (const WriteFault f = commitBody(ctx.s, slot.attempt, slot.url); f != WriteFault::None) {
        localFault(ctx, k, f);
        return;
    }
    if (!keep)
        dropConnection(ctx, k);
    resetResponse(slot.reader);
    slot.sniff.clear();
    ctx.hooks.showFile(slot.entryUrl, RowIcon::Stored);
    slot.busy = false;
    slot.retry = 0;
    if (slot.counted)
        (void)int16::tryAdd(ctx.own.runDone, 1);
    transferEnded(ctx);
}

// The server says the file is not there, or sent a page for it: no retry would change that.
void givenUp(Ctx& ctx, int k, const QString& reason, const QString& why = {})
{
    abandonAttempt(ctx, k);
    giveUpFile(ctx, k, reason, why);
    transferEnded(ctx);
}

// Body bytes on their way to the file, the first few held until they show what the body is.
WriteFault takeBody(Ctx& ctx, int k, QByteArray body, bool whole, bool& page)
{
    Slot& slot = slotOf(ctx, k);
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

// One block of the response; false once the attempt has ended.
bool handleBlock(Ctx& ctx, int k, const QByteArray& block, bool closed = false)
{
    Slot& slot = slotOf(ctx, k);
    ReadStep step = feedResponse(slot.reader, block);
    if (closed && step.verdict == Verdict::NeedMore) {
        const ReadStep end = closeResponse(slot.reader);
        step.verdict = end.verdict;
    }
    const bool whole = step.verdict == Verdict::Complete;
    if (!step.body.isEmpty() || whole) {
        bool page = false;
        if (const WriteFault f = takeBody(ctx, k, std::move(step.body), whole, page); f != WriteFault::None) {
            localFault(ctx, k, f);
            return false;
        }
        if (page) {
            givenUp(ctx, k, kPageInstead + slot.url);
            return false;
        }
    }
    switch (step.verdict) {
    case Verdict::NeedMore:
        return true;
    case Verdict::Complete:
        stored(ctx, k);
        return false;
    case Verdict::Redirect: {
        const QString next = resolveLocation(slot.url, step.location);
        if (!next.isEmpty())
            slot.url = next;
        // A hop uses one attempt, and goes on at once: the server is answering.
        failAttempt(ctx, k, false);
        transferEnded(ctx);
        return false;
    }
    case Verdict::GiveUp:
        givenUp(ctx, k, msg::FileNotFound, statusText(slot.reader));
        return false;
    case Verdict::Fail:
        transferFailed(ctx, k);
        return false;
    }
    return false;
}

bool sameEndpoint(const Connection& c, const FileUrl& u)
{
    return c.open && c.tls == u.tls && c.port == u.port && c.host.compare(u.host, Qt::CaseInsensitive) == 0;
}

void sendRequest(Ctx& ctx, int k, const FileUrl& url)
{
    Slot& slot = slotOf(ctx, k);
    ++slot.conn.requests;
    socketOf(ctx, k).send(buildRequest(url, slot.referer));
}

// The request of an attempt whose kept-alive connection went away before any
// answer: the server may close an idle connection at any time, so the GET is
// sent once more on a new connection, and that is no failed attempt.
bool resendOnFreshConnection(Ctx& ctx, int k)
{
    Slot& slot = slotOf(ctx, k);
    if (slot.answered || slot.resent || slot.conn.requests < 2)
        return false;
    slot.resent = true;
    dropConnection(ctx, k);
    connectSocket(ctx, k);
    return true;
}

} // namespace

void connectSocket(Ctx& ctx, int k)
{
    Slot& slot = slotOf(ctx, k);
    discardBody(slot.attempt);
    resetResponse(slot.reader);
    slot.sniff.clear();
    slot.answered = false;
    const std::optional<FileUrl> url = parseFileUrl(slot.url);
    if (!url) {
        // No request can be made for it, now or later (another scheme, no host).
        givenUp(ctx, k, msg::FileNotFound);
        return;
    }
    // Every start restarts the watchdog, a retry's and a reused connection's
    // too, so a server that accepts and never answers is still timed out.
    restartWatchdog(ctx.p.watchdog, ctx.timing);
    if (sameEndpoint(slot.conn, *url)) {
        sendRequest(ctx, k, *url);
        return;
    }
    dropConnection(ctx, k);
    slot.conn = Connection { true, url->tls, url->host, url->port, 0 };
    socketOf(ctx, k).connectTo(url->host, url->port, url->tls);
}

void socketConnected(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::BeginDownload);
    if (!isBusy(ctx, k))
        return;
    const std::optional<FileUrl> url = parseFileUrl(slotOf(ctx, k).url);
    if (!url) {
        givenUp(ctx, k, msg::FileNotFound);
        return;
    }
    sendRequest(ctx, k, *url);
}

void socketData(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::Downloading);
    const QByteArray block = socketOf(ctx, k).readAll();
    if (!isBusy(ctx, k)) {
        // Bytes on an idle connection answer nothing we asked: it cannot be trusted for the next file.
        if (!block.isEmpty())
            dropConnection(ctx, k);
        return;
    }
    if (block.isEmpty())
        return;
    slotOf(ctx, k).answered = true;
    if (handleBlock(ctx, k, block))
        restartWatchdog(ctx.p.watchdog, ctx.timing);
}

void socketClosed(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(Stage::EndDownload);
    Slot& slot = slotOf(ctx, k);
    slot.conn.open = false;
    if (!isBusy(ctx, k)) {
        dropConnection(ctx, k);
        return;
    }
    // Bytes that arrived together with the close still belong to the response.
    const QByteArray rest = socketOf(ctx, k).readAll();
    if (rest.isEmpty() && resendOnFreshConnection(ctx, k))
        return;
    if (!rest.isEmpty())
        slot.answered = true;
    handleBlock(ctx, k, rest, true);
}

void socketError(Ctx& ctx, int k, int)
{
    slotOf(ctx, k).conn.open = false;
    if (!isBusy(ctx, k)) {
        dropConnection(ctx, k);
        return;
    }
    if (!resendOnFreshConnection(ctx, k))
        transferFailed(ctx, k);
}

void transferFailed(Ctx& ctx, int k)
{
    failAttempt(ctx, k);
    transferEnded(ctx);
}

void abandonAttempt(Ctx& ctx, int k)
{
    Slot& slot = slotOf(ctx, k);
    dropConnection(ctx, k);
    discardBody(slot.attempt);
    resetResponse(slot.reader);
    slot.sniff.clear();
    slot.answered = false;
    slot.resent = false;
}

} // namespace qb::collector
