#include "collector/progress.h"

#include "collector/collectorstate.h"
#include "collector/localname.h"

#include <QFileInfo>

#include <algorithm>

namespace qb::collector {

BatchProgress batchProgress(const Ctx& ctx)
{
    const FileQueue& q = ctx.own.queue;
    BatchProgress b;
    b.total = std::max(q.listed, 0);
    b.running = ctx.own.batchOpen && b.total > 0;
    // Listings whose file was stored, found on disk or given up; those on a
    // socket, waiting for one or for a retry have not ended yet.
    b.done = std::clamp(q.endedListings, 0, b.total);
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
    return { ctx.own.storedTotal, ctx.own.failedCount, ctx.own.batchTotal, ctx.own.duplicates,
        ctx.own.excludedCount };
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

bool wasExcluded(const Ctx& ctx, const QString& url)
{
    return ctx.own.excluded.contains(url);
}

std::optional<StoredFile> storedFileOf(const Ctx& ctx, const QString& url)
{
    const auto it = ctx.own.storedFiles.constFind(url);
    if (it == ctx.own.storedFiles.constEnd())
        return std::nullopt;
    // Moved or replaced since: the run no longer knows it.
    const QFileInfo f(it->path);
    if (!f.isFile() || f.size() != it->size)
        return std::nullopt;
    return *it;
}

QString storedPathOf(const Ctx& ctx, const QString& url)
{
    if (const std::optional<StoredFile> f = storedFileOf(ctx, url))
        return f->path;
    return localPathOf(ctx.s, url);
}

SocketView socketView(const Ctx& ctx, int k)
{
    if (k < 0 || k >= kSocketCount)
        return {};
    const Slot& so = ctx.own.slot(k);
    return { so.busy, so.entryUrl };
}

bool anyTransferBusy(const Ctx& ctx)
{
    return ctx.own.anyBusy();
}

FileView fileView(const Ctx& ctx, const QString& url)
{
    const FileQueue& q = ctx.own.queue;
    const auto it = q.byUrl.constFind(url);
    if (it == q.byUrl.constEnd())
        return {};
    const QueuedFile& f = q.files[it.value()];
    using Stage = FileView::Stage;
    switch (f.state) {
    case FileState::Waiting:
        return { Stage::Waiting, f.retry };
    case FileState::Paused:
        return { Stage::Paused, f.retry };
    case FileState::Travelling:
        return { Stage::Travelling, f.retry };
    case FileState::Stored:
        return { Stage::Stored, f.retry };
    case FileState::GivenUp:
        return { Stage::GivenUp, f.retry };
    }
    return {};
}

} // namespace qb::collector
