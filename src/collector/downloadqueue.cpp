#include "collector/downloadqueue.h"

#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"
#include "collector/fileend.h"
#include "collector/progress.h"
#include "collector/storefolder.h"

namespace qb::collector {

namespace {

const QString kBatchStarts = QStringLiteral(u"個のファイルを取得します");
const QString kNothingToStore = QStringLiteral(u"格納するファイルがありません");

// Tells again where a file listed once more stands, for its new rows.
void tellAgain(Ctx& ctx, const QueuedFile& f)
{
    switch (f.state) {
    case FileState::Waiting:
        ctx.hooks.fileWaiting(f.file);
        return;
    case FileState::Paused:
    case FileState::Travelling:
        ctx.hooks.fileStarted(f.file);
        return;
    case FileState::Stored:
        endOnDisk(ctx, f.file);
        return;
    case FileState::GivenUp:
        return; // listed afresh
    }
}

// One more listing of the batch: a new file at the end, or one more
// listing of the file the batch holds (tried afresh when it was given up).
void list(Ctx& ctx, FileJob e)
{
    FileQueue& q = ctx.own.queue;
    const int position = ++q.listed;
    e.batch = ctx.own.batches;
    if (ctx.own.listedUrls.contains(e.url))
        ++ctx.own.duplicates;
    else
        ctx.own.listedUrls.insert(e.url);
    if (const auto it = q.byUrl.constFind(e.url); it != q.byUrl.constEnd()) {
        QueuedFile& f = q.files[it.value()];
        if (f.state != FileState::GivenUp) {
            ++f.listings;
            if (f.ended())
                ++q.endedListings;
            // The new row shows what became of the file.
            tellAgain(ctx, f);
            return;
        }
    }
    q.byUrl.insert(e.url, q.files.size());
    QueuedFile f;
    f.file = std::move(e);
    f.position = position;
    q.files.push_back(std::move(f));
    ++q.waiting;
}

// A store pressed again while transfers run: a slot that carries a file of
// the new batch goes on with it for this batch; any other runs out uncounted.
void adoptRunningTransfers(State& st)
{
    FileQueue& q = st.queue;
    for (Slot& so : st.transfers) {
        if (!so.busy)
            continue;
        if (const auto it = q.byUrl.constFind(so.entryUrl); it != q.byUrl.constEnd()) {
            so.file = it.value();
            q.files[so.file].state = FileState::Travelling;
            --q.waiting;
            continue;
        }
        so.file = q.files.size();
        QueuedFile carried;
        carried.file = { so.entryUrl, so.referer, st.batches };
        carried.listings = 0;
        carried.state = FileState::Travelling;
        carried.counted = false;
        q.files.push_back(std::move(carried));
    }
}

// Each file of the batch shows what is true now: stored when it is on disk,
// waiting otherwise (an earlier run's icon may no longer hold).
void showRowStates(Ctx& ctx)
{
    for (const QueuedFile& f : ctx.own.queue.files) {
        if (f.state != FileState::Waiting)
            continue; // in flight
        if (const std::optional<StoredFile> record = storedFileOf(ctx, f.file.url))
            ctx.hooks.fileEnded(onDiskResult(ctx, f.file, record));
        else
            ctx.hooks.fileWaiting(f.file);
    }
}

} // namespace

bool openStoringRun(Ctx& ctx)
{
    ctx.own.storedTotal = 0;
    ctx.own.sweptFolders.clear();
    ctx.own.strayParts.clear();
    ctx.own.listedUrls.clear();
    ctx.own.duplicates = 0;
    if (ctx.s.str.storeFolder.isEmpty()) {
        warnNoStoreFolder(ctx);
        return false;
    }
    (void)saveFolderSettings(ctx);
    return true;
}

bool queueBatch(Ctx& ctx, std::vector<FileJob> files, int total)
{
    State& st = ctx.own;
    disarm(ctx.p.fileTimer);
    st.queue = FileQueue {};
    ++st.batches;
    st.queue.files.reserve(files.size());
    st.queue.byUrl.reserve(static_cast<qsizetype>(files.size()));
    for (FileJob& e : files)
        list(ctx, std::move(e));
    st.batchTotal = total;
    st.runDone = 0;
    st.meter = ByteMeter {};
    adoptRunningTransfers(st);
    if (st.queue.listed == 0) {
        st.batchOpen = false; // a transfer carried on runs out uncounted, closing nothing
        ctx.p.status.setText(panel::Message, kNothingToStore);
        ctx.p.shell.setBusyPointer(false);
        return false;
    }
    st.batchOpen = true;
    ctx.p.status.setText(panel::Message, QString::number(st.queue.listed) + kBatchStarts);
    dispatchPass(ctx); // the first pass
    // After the first requests are out: a look at every row's file on disk
    // takes a while in a long list, and the rows handed out show themselves.
    showRowStates(ctx);
    return true;
}

bool addToBatch(Ctx& ctx, std::vector<FileJob> files, int total)
{
    State& st = ctx.own;
    if (!st.batchOpen)
        return queueBatch(ctx, std::move(files), total);
    for (FileJob& e : files)
        list(ctx, std::move(e));
    st.batchTotal = total;
    dispatchPass(ctx);
    return true;
}

void resetTally(Ctx& ctx)
{
    ctx.own.storedTotal = 0;
    ctx.own.failedCount = 0;
    ctx.own.excludedCount = 0;
    ctx.own.excluded.clear();
    ctx.own.batchTotal = 0;
    ctx.own.failReasons.clear();
    ctx.own.sweptFolders.clear();
    ctx.own.strayParts.clear();
    ctx.own.storedFiles.clear();
    ctx.own.listedUrls.clear();
    ctx.own.duplicates = 0;
}

std::vector<QString> queuedUrls(const Ctx& ctx)
{
    std::vector<QString> out;
    for (const QueuedFile& f : ctx.own.queue.files)
        if (f.listings > 0)
            out.push_back(f.file.url);
    return out;
}

} // namespace qb::collector
