#include "collector/progress.h"

#include "collector/collectorstate.h"

#include <algorithm>

namespace qb::collector {

BatchProgress batchProgress(const Ctx& ctx)
{
    const FileQueue& q = ctx.own.queue;
    BatchProgress b;
    b.total = std::max(q.listed, 0);
    const int inFlight = ctx.own.inFlightCount();
    const bool entriesLeft = q.next < q.files.size();
    b.running = b.total > 0 && (entriesLeft || inFlight > 0);
    // Entries listed before the next file were handed out or passed over
    // (duplicates with them); those still on a socket or waiting for a retry
    // have not ended yet.
    const int passed = entriesLeft ? q.files[q.next].position - 1 : b.total;
    b.done = std::clamp(std::clamp(passed, 0, b.total) - inFlight, 0, b.total);
    return b;
}

void showStoringProgress(Ctx& ctx)
{
    const BatchProgress b = batchProgress(ctx);
    if (b.running)
        ctx.p.shell.showProgress(b.done, b.total);
}

Tally tally(const Ctx& ctx)
{
    return { ctx.own.storedTotal, ctx.own.failedCount, ctx.own.batchTotal };
}

QString completionText(const Ctx& ctx, const QString& tail)
{
    return QStringLiteral(u"ファイル") + QString::number(ctx.own.storedTotal) + u'/'
        + QString::number(ctx.own.batchTotal) + tail;
}

std::optional<TransferProgress> transferOf(const Ctx& ctx, const QString& url)
{
    for (const Slot& so : ctx.own.socketSlots)
        if (so.busy && so.entryUrl == url)
            return TransferProgress { so.reader.received, so.reader.length };
    return std::nullopt;
}

QString failReasonOf(const Ctx& ctx, const QString& url)
{
    return ctx.own.failReasons.value(url);
}

SocketView socketView(const Ctx& ctx, int k)
{
    if (k < 0 || k >= kSocketCount)
        return {};
    const Slot& so = ctx.own.slot(k);
    return { so.busy, so.retry, so.entryUrl };
}

bool anyTransferBusy(const Ctx& ctx)
{
    return ctx.own.anyBusy();
}

} // namespace qb::collector
