#include "collector/downloadqueue.h"

#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"
#include "collector/localname.h"
#include "collector/storefolder.h"

#include <QFileInfo>

namespace qb::collector {

namespace {

const QString kBatchStarts = QStringLiteral(u"個のファイルを取得します");
const QString kNothingToStore = QStringLiteral(u"格納するファイルがありません");

// The batch's files, one per URL in the order of their first listing.
void setQueue(FileQueue& q, std::vector<FileEntry> listed)
{
    q = FileQueue {};
    q.listed = static_cast<int>(listed.size());
    q.files.reserve(listed.size());
    q.byUrl.reserve(static_cast<qsizetype>(listed.size()));
    int position = 0;
    for (FileEntry& e : listed) {
        ++position;
        if (q.byUrl.contains(e.url))
            continue;
        q.byUrl.insert(e.url, q.files.size());
        q.files.push_back({ std::move(e), position, false });
    }
}

// A store pressed again while transfers run: a socket that carries a file of
// the new batch goes on with it for this batch; any other runs out uncounted.
void adoptRunningTransfers(State& st)
{
    FileQueue& q = st.queue;
    for (Slot& so : st.socketSlots) {
        if (!so.busy)
            continue;
        const auto it = q.byUrl.constFind(so.entryUrl);
        so.counted = it != q.byUrl.constEnd();
        if (so.counted)
            q.files[it.value()].taken = true;
    }
}

// Each file of the batch shows what is true now: stored when it is on disk,
// waiting otherwise (an earlier run's icon may no longer hold).
void showRowStates(Ctx& ctx)
{
    for (const QueuedFile& f : ctx.own.queue.files) {
        if (f.taken)
            continue; // in flight
        const QString& url = f.file.url;
        ctx.hooks.showFile(
            url, QFileInfo(localPathOf(ctx.s, url)).isFile() ? RowIcon::Stored : RowIcon::Waiting);
    }
}

} // namespace

bool openStoringRun(Ctx& ctx)
{
    ctx.own.storedTotal = 0;
    ctx.own.sweptFolders.clear();
    if (ctx.s.str.storeFolder.isEmpty()) {
        warnNoStoreFolder(ctx);
        return false;
    }
    (void)saveFolderSettings(ctx);
    return true;
}

bool queueBatch(Ctx& ctx, std::vector<FileEntry> files, int total)
{
    State& st = ctx.own;
    for (Slot& so : st.socketSlots)
        so.retry = 0;
    disarm(ctx.p.fileTimer);

    setQueue(st.queue, std::move(files));
    st.batchTotal = total;
    st.runDone = 0;
    adoptRunningTransfers(st);
    if (st.queue.listed == 0) {
        st.batchOpen = false;
        ctx.p.status.setText(panel::Message, kNothingToStore);
        ctx.p.shell.setBusyPointer(false);
        return false;
    }
    showRowStates(ctx);
    st.batchOpen = true;
    ctx.p.status.setText(panel::Message, QString::number(st.queue.listed) + kBatchStarts);
    dispatchPass(ctx); // the first pass
    return true;
}

void resetTally(Ctx& ctx)
{
    ctx.own.storedTotal = 0;
    ctx.own.failedCount = 0;
    ctx.own.failReasons.clear();
    ctx.own.sweptFolders.clear();
}

std::vector<QString> queuedUrls(const Ctx& ctx)
{
    std::vector<QString> out;
    for (const QueuedFile& f : ctx.own.queue.files)
        out.push_back(f.file.url);
    return out;
}

} // namespace qb::collector
