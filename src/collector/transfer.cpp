#include "collector/transfer.h"

#include "app/base/int16.h"
#include "app/base/vocab.h"
#include "app/base/watchdogarm.h"
#include "collector/downloadqueue.h"
#include "collector/httprequest.h"
#include "collector/httpresponse.h"
#include "collector/localname.h"

#include <QFile>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace qb::collector {

namespace {

// Room left for the random part when a long file name is shortened for its temporary twin.
constexpr qsizetype kTempNameKeep = 96;

SocketSlot& slotOf(Ctx& ctx, int k)
{
    return ctx.s.dl.sock[static_cast<std::size_t>(k)];
}
Socket& socketOf(Ctx& ctx, int k)
{
    return *ctx.p.sockets[static_cast<std::size_t>(k)];
}
bool isBusy(const Ctx& ctx, int k)
{
    return ctx.s.has(flag::socketBusy(k));
}

void dropTemporary(SocketSlot& slot)
{
    if (!slot.tempPath.isEmpty())
        QFile::remove(slot.tempPath);
    slot.tempPath.clear();
}

// Close the connection and forget the attempt, its partial file included.
void endAttempt(Ctx& ctx, int k)
{
    socketOf(ctx, k).close();
    SocketSlot& slot = slotOf(ctx, k);
    dropTemporary(slot);
    resetResponse(slot);
}

// A fresh, empty file beside the target, which no earlier attempt has touched.
bool createTemporary(SocketSlot& slot)
{
    const qsizetype cut = slot.targetPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slot.targetPath.left(cut + 1);
    const QString name = slot.targetPath.mid(cut + 1).left(kTempNameKeep);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = folder + QLatin1Char('.') + name + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            slot.tempPath = path;
            return true;
        }
        if (f.exists())
            continue; // a name clash: draw again
        return false;
    }
    return false;
}

// Appends body bytes to the attempt's temporary file, making it on the first call.
bool writeBody(Ctx& ctx, int k, const QByteArray& body)
{
    SocketSlot& slot = slotOf(ctx, k);
    if (slot.tempPath.isEmpty()) {
        slot.targetPath = makeLocalPath(ctx.s, slot.url);
        if (slot.targetPath.isEmpty() || slot.targetPath.endsWith(QLatin1Char('/')))
            return false; // no file name: nothing can be stored under it
        if (!createTemporary(slot))
            return false;
    }
    if (body.isEmpty())
        return true;
    QFile f(slot.tempPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = f.write(body) == body.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

// Moves the whole body onto the target's name, replacing what was there in one step.
bool commitTemporary(SocketSlot& slot)
{
#ifdef Q_OS_WIN
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t*>(slot.tempPath.utf16()),
        reinterpret_cast<const wchar_t*>(slot.targetPath.utf16()),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    const bool ok = std::rename(QFile::encodeName(slot.tempPath).constData(),
                        QFile::encodeName(slot.targetPath).constData())
        == 0;
#endif
    if (ok)
        slot.tempPath.clear();
    return ok;
}

void stored(Ctx& ctx, int k)
{
    SocketSlot& slot = slotOf(ctx, k);
    socketOf(ctx, k).close();
    if (!writeBody(ctx, k, {}) || !commitTemporary(slot)) {
        transferFailed(ctx, k);
        return;
    }
    resetResponse(slot);
    ctx.p.list.setRowIcon(slot.row, img::ListG);
    ctx.s.clear(flag::socketBusy(k));
    slot.retry = 0;
    (void)int16::tryAdd(ctx.s.dl.runDone, 1);
    transferEnded(ctx);
}

// The server says the file is not there: no retry would change that.
void givenUp(Ctx& ctx, int k)
{
    endAttempt(ctx, k);
    giveUpFile(ctx, k);
    transferEnded(ctx);
}

// One block of the response; false once the attempt has ended.
bool handleBlock(Ctx& ctx, int k, const QByteArray& block)
{
    SocketSlot& slot = slotOf(ctx, k);
    ReadStep step = feedResponse(slot, block);
    if (!step.body.isEmpty() && !writeBody(ctx, k, step.body)) {
        transferFailed(ctx, k); // the folder cannot take the file: never a false "stored"
        return false;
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
        transferFailed(ctx, k); // a hop uses one attempt
        return false;
    }
    case Verdict::GiveUp:
        givenUp(ctx, k);
        return false;
    case Verdict::Fail:
        transferFailed(ctx, k);
        return false;
    }
    return false;
}

// A new attempt starts from nothing; an URL that cannot be requested fails it.
std::optional<FileUrl> freshAttempt(Ctx& ctx, int k)
{
    SocketSlot& slot = slotOf(ctx, k);
    dropTemporary(slot);
    resetResponse(slot);
    std::optional<FileUrl> url = parseFileUrl(slot.url);
    if (!url)
        transferFailed(ctx, k);
    return url;
}

} // namespace

void connectSocket(Ctx& ctx, int k)
{
    const std::optional<FileUrl> url = freshAttempt(ctx, k);
    if (!url)
        return;
    // Every connect restarts the watchdog, a retry's too, so a server that
    // accepts and never answers is still timed out.
    restartWatchdog(ctx);
    socketOf(ctx, k).connectTo(url->host, url->port, url->tls);
}

void socketConnected(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(4);
    if (!isBusy(ctx, k))
        return;
    const std::optional<FileUrl> url = freshAttempt(ctx, k);
    if (!url)
        return;
    socketOf(ctx, k).send(buildRequest(*url, ctx.s.str.pageUrl));
}

void socketData(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(5);
    const QByteArray block = socketOf(ctx, k).readAll();
    if (!isBusy(ctx, k))
        return;
    if (handleBlock(ctx, k, block))
        restartWatchdog(ctx);
}

void socketClosed(Ctx& ctx, int k)
{
    ctx.p.shell.setProgress(6);
    if (!isBusy(ctx, k))
        return;
    // Bytes that arrived together with the close still belong to the response.
    const QByteArray rest = socketOf(ctx, k).readAll();
    if (!rest.isEmpty() && !handleBlock(ctx, k, rest))
        return;
    if (closeResponse(slotOf(ctx, k)).verdict == Verdict::Complete)
        stored(ctx, k);
    else
        transferFailed(ctx, k);
}

void socketError(Ctx& ctx, int k, int)
{
    if (isBusy(ctx, k))
        transferFailed(ctx, k);
}

void transferFailed(Ctx& ctx, int k)
{
    endAttempt(ctx, k);
    SocketSlot& slot = slotOf(ctx, k);
    // At or past the limit: a lowered optRetry must not leave a file retrying forever.
    if (slot.retry >= ctx.s.opt.retry) {
        giveUpFile(ctx, k);
    } else {
        ctx.s.clear(flag::socketBusy(k));
        slot.retry += 1;
    }
    transferEnded(ctx);
}

void abandonAttempt(Ctx& ctx, int k)
{
    endAttempt(ctx, k);
}

void abandonAllTransfers(Ctx& ctx)
{
    for (int k = 0; k < kSocketCount; ++k) {
        if (!ctx.s.has(flag::socketBusy(k)))
            continue;
        abandonAttempt(ctx, k);
        ctx.s.clear(flag::socketBusy(k));
    }
}

void giveUpFile(Ctx& ctx, int k)
{
    SocketSlot& slot = slotOf(ctx, k);
    slot.retry = 0;
    (void)int16::tryAdd(ctx.s.dl.failedCount, 1);
    ctx.p.list.setRowIcon(slot.row, img::ListP);
    ctx.p.status.setText(panel::Message, msg::FileNotFound);
    ctx.s.clear(flag::socketBusy(k));
}

} // namespace qb::collector
