#include "collector/attemptend.h"

#include "base/failreason.h"
#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/fileend.h"

#include <algorithm>

namespace qb::collector {

namespace {

// The file has ended: every listing of it in the batch has.
void endFile(State& st, QueuedFile& f, FileState how)
{
    f.state = how;
    st.queue.endedListings += f.listings;
}

void fileStored(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    QueuedFile& f = ctx.own.fileOf(k);
    endOnDisk(ctx, f.file);
    slot.busy = false;
    endFile(ctx.own, f, FileState::Stored);
    if (f.counted)
        ++ctx.own.runDone;
}

// The file was on disk already: its rows show it stored, and nothing is counted.
void fileFound(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    endOnDisk(ctx, ctx.own.fileOf(k).file);
    slot.busy = false;
    endFile(ctx.own, ctx.own.fileOf(k), FileState::Stored);
}

void giveUpFile(Ctx& ctx, int k, const FailReason& why)
{
    Slot& slot = ctx.own.slot(k);
    ctx.own.failReasons.insert(slot.entryUrl, why);
    endFile(ctx.own, ctx.own.fileOf(k), FileState::GivenUp);
    ++ctx.own.failedCount;
    endNotStored(ctx, ctx.own.fileOf(k).file, FileStatus::Failed, why);
    ctx.p.status.setText(panel::Message, textOf(why));
    slot.busy = false;
}

// Left out by its answer: not stored, and no failure either.
void excludeFile(Ctx& ctx, int k, const FailReason& reason)
{
    Slot& slot = ctx.own.slot(k);
    ctx.own.failReasons.insert(slot.entryUrl, reason);
    if (!ctx.own.excluded.contains(slot.entryUrl)) {
        ctx.own.excluded.insert(slot.entryUrl);
        ++ctx.own.excludedCount;
    }
    endFile(ctx.own, ctx.own.fileOf(k), FileState::GivenUp);
    endNotStored(ctx, ctx.own.fileOf(k).file, FileStatus::Excluded, reason);
    ctx.p.status.setText(panel::Message, textOf(reason));
    slot.busy = false;
}

// The file goes back to the queue to wait out its pause; the slot is free.
void failAttempt(Ctx& ctx, int k, bool pause, const FailReason& why)
{
    Slot& slot = ctx.own.slot(k);
    QueuedFile& f = ctx.own.fileOf(k);
    const int retryAfter = slot.answer.retryAfterSec;
    abandonAttempt(ctx, k);
    // At or past the limit: a lowered optRetry must not leave a file retrying forever.
    if (f.retry >= ctx.s.opt.retry) {
        giveUpFile(ctx, k, why.failed() ? why : FailReason::of(FailKind::NotFound));
        return;
    }
    slot.busy = false;
    f.retry += 1;
    f.dueMs = ctx.p.clock.nowMs() + (pause ? retryPauseMs(ctx.timing, f.retry, retryAfter) : 0);
    f.requestUrl = slot.url;
    f.state = FileState::Paused;
    ctx.own.queue.paused.push_back(slot.file);
}

} // namespace

int retryPauseMs(const Timing& t, int retry, int retryAfterSec)
{
    qint64 pause = t.retryPauseMs;
    for (int i = 1; i < retry && pause < t.retryPauseCapMs; ++i)
        pause *= 2;
    pause = std::min<qint64>(pause, t.retryPauseCapMs);
    if (retryAfterSec >= 0)
        pause = std::max<qint64>(pause, std::min<qint64>(qint64(retryAfterSec) * 1000, t.retryAfterCapMs));
    return static_cast<int>(std::max<qint64>(pause, 0));
}

void endAttempt(Ctx& ctx, int k, const Outcome& o)
{
    switch (o.kind) {
    case Outcome::Kind::Going:
        return;
    case Outcome::Kind::Stored:
        fileStored(ctx, k);
        return;
    case Outcome::Kind::Failed:
        failAttempt(ctx, k, true, o.reason);
        return;
    case Outcome::Kind::Hop:
        // A hop uses one attempt, and goes on at once: the server is answering.
        failAttempt(ctx, k, false, o.reason);
        return;
    case Outcome::Kind::GivenUp:
        abandonAttempt(ctx, k);
        giveUpFile(ctx, k, o.reason);
        return;
    case Outcome::Kind::Excluded:
        abandonAttempt(ctx, k);
        excludeFile(ctx, k, o.reason);
        return;
    case Outcome::Kind::OnDisk:
        fileFound(ctx, k);
        return;
    case Outcome::Kind::Refused:
        return; // the dispatch sends it again
    }
}

void stopAllTransfers(Ctx& ctx)
{
    State& st = ctx.own;
    // A file in transfer and one waiting out a retry pause alike end not stored.
    for (int k = 0; k < st.slotCount(); ++k) {
        Slot& slot = st.slot(k);
        if (!slot.busy)
            continue;
        abandonAttempt(ctx, k);
        endFile(st, st.fileOf(k), FileState::GivenUp);
        endNotStored(ctx, st.fileOf(k).file, FileStatus::Stopped);
        slot.busy = false;
    }
    for (const std::size_t i : st.queue.paused) {
        QueuedFile& f = st.queue.files[i];
        endFile(st, f, FileState::GivenUp);
        endNotStored(ctx, f.file, FileStatus::Stopped);
    }
    st.queue.paused.clear();
    st.draining.clear();
    st.batchOpen = false;
    disarm(ctx.p.fileTimer);
    disarm(ctx.p.stallTimer);
}

void abandonAllTransfers(Ctx& ctx)
{
    State& st = ctx.own;
    for (int k = 0; k < st.slotCount(); ++k) {
        abandonAttempt(ctx, k);
        st.slot(k).busy = false;
    }
    st.transfers.clear();
    st.slotOfRequest.clear();
    st.draining.clear();
    st.queue = FileQueue {};
    st.batchOpen = false;
    ctx.p.fileTimer.setEnabled(false);
    ctx.p.fileTimer.setInterval(0);
    disarm(ctx.p.stallTimer);
}

} // namespace qb::collector
