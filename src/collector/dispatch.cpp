// A pass runs whenever an attempt ends (and when files are queued), and fills
// every idle socket below optMulti; the dispatch timer only ends a retry's
// pause, the stall timer only a silent transfer.

#include "collector/dispatch.h"

#include "base/commandsets.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "collector/collectorstate.h"
#include "collector/filegate.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "collector/transfer.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace qb::collector {

namespace {

const QString kFetching = QStringLiteral(u"番目のファイルを取得しています");
const QString kBatchDone = QStringLiteral(u"個の取得を完了しました");

constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// optMulti as a socket count; a value outside 1..4 must not address a socket that is not there.
int multiOf(const Shared& s)
{
    return std::clamp(s.opt.multi, 1, kSocketCount);
}

// The first socket below optMulti that carries no file, or -1.
int idleSocket(const Ctx& ctx)
{
    const int n = multiOf(ctx.s);
    for (int k = 0; k < n; ++k)
        if (!ctx.own.slot(k).busy)
            return k;
    return -1;
}

bool entriesRemain(const FileQueue& q)
{
    return q.waiting > 0;
}

// The batch is complete: nothing queued, busy or pending.
void closeBatch(Ctx& ctx)
{
    State& st = ctx.own;
    st.batchOpen = false;
    disarm(ctx.p.fileTimer);
    disarm(ctx.p.stallTimer);
    ctx.p.shell.setBusyPointer(false);
    enableStartCommands(ctx.p.commands);
    st.storedTotal += std::min(st.runDone, st.queue.listed);
    ctx.p.status.setText(panel::Message, completionText(ctx, kBatchDone));
    if (!ctx.s.has(flag::autoMode))
        ctx.p.prompt.beep();
    ctx.p.shell.setProgress(Stage::None);
    ctx.hooks.batchEnded();
}

// Starts file i's attempt on socket k, as a new transfer of the file (from)
// or as its retry.
void launch(Ctx& ctx, int k, std::size_t i, const QString& url)
{
    Slot& so = ctx.own.slot(k);
    QueuedFile& f = ctx.own.queue.files[i];
    f.state = FileState::Travelling;
    so.busy = true;
    so.file = i;
    so.entryUrl = f.file.url;
    so.url = url;
    so.referer = f.file.referer;
    so.resent = false;
    notePaced(ctx, url, ctx.p.clock.nowMs());
    endAttempt(ctx, k, startAttempt(ctx, k));
}

// Gives queue file i, not yet tried, to socket k.
void handTo(Ctx& ctx, int k, std::size_t i)
{
    FileQueue& q = ctx.own.queue;
    ctx.p.shell.setProgress(Stage::Connecting);
    const QueuedFile& f = q.files[i];
    ctx.own.failReasons.remove(f.file.url);
    if (ctx.own.excluded.remove(f.file.url))
        --ctx.own.excludedCount;
    ctx.hooks.showFile(f.file.url, RowIcon::Travelling);
    ctx.p.commands.setEnabled(Command::FileSave, false);
    ctx.p.commands.setEnabled(Command::FileAdd, false);
    ctx.own.meter.fetching = QString::number(f.position) + u'/' + QString::number(q.listed) + kFetching;
    ctx.p.status.setText(panel::Message, ctx.own.meter.fetching);
    launch(ctx, k, i, f.file.url);
}

// Retries whose pause is over go out first, on any idle socket below
// optMulti, the earliest failed first; so do files held back for their host
// once it may be asked again. The retries of files that fell silent go only
// when asked for (silent), after the fresh files. A retry keeps its list
// icon and status text.
void serveDueRetries(Ctx& ctx, qint64 now, bool silent)
{
    FileQueue& q = ctx.own.queue;
    for (std::size_t j = 0; j < q.paused.size();) {
        const std::size_t i = q.paused[j];
        QueuedFile& f = q.files[i];
        if (f.dueMs > now || f.silent != silent) {
            ++j;
            continue;
        }
        const Hold gate = gateOf(ctx, f.requestUrl, now);
        if (!gate.refused && gate.dueMs > now) {
            f.dueMs = gate.dueMs;
            ++j;
            continue;
        }
        const int k = gate.refused ? -1 : idleSocket(ctx);
        if (!gate.refused && k < 0)
            return;
        q.paused.erase(q.paused.begin() + static_cast<std::ptrdiff_t>(j));
        f.silent = false;
        if (gate.refused)
            excludeFile(ctx, i, gate);
        else if (std::exchange(f.held, false))
            handTo(ctx, k, i);
        else
            launch(ctx, k, i, f.requestUrl);
    }
}

// The next file waits for its host, or is refused: it leaves the line of
// waiting files, so the files behind it go on. False when it may go now.
bool heldBack(Ctx& ctx, qint64 now)
{
    FileQueue& q = ctx.own.queue;
    const std::size_t i = q.next;
    QueuedFile& f = q.files[i];
    const Hold gate = gateOf(ctx, f.file.url, now);
    if (!gate.refused && gate.dueMs <= now)
        return false;
    ++q.next;
    --q.waiting;
    if (gate.refused) {
        excludeFile(ctx, i, gate);
        return true;
    }
    f.state = FileState::Paused;
    f.held = true;
    f.dueMs = gate.dueMs;
    f.requestUrl = f.file.url;
    q.paused.push_back(i);
    return true;
}

// Passes over files that need no transfer, and hands the others to idle sockets.
void handOutEntries(Ctx& ctx, qint64 now)
{
    FileQueue& q = ctx.own.queue;
    while (entriesRemain(q)) {
        QueuedFile& f = q.files[q.next];
        // Taken already: the file a socket carried on from an earlier batch.
        if (f.state != FileState::Waiting) {
            ++q.next;
            continue;
        }
        // Stored or found earlier in the run; any other file of its name is asked about.
        if (storedFileOf(ctx, f.file.url)) {
            f.state = FileState::Stored;
            q.endedListings += f.listings;
            --q.waiting;
            ++q.next;
            ctx.hooks.showFile(f.file.url, RowIcon::Stored);
            continue;
        }
        const int k = idleSocket(ctx);
        if (k < 0)
            return;
        if (heldBack(ctx, now))
            continue;
        const std::size_t i = q.next++;
        --q.waiting;
        handTo(ctx, k, i);
    }
}

// Arms t for due unless it will tick by then already: an early tick only looks again.
void armFor(Ctx& ctx, Timer& t, qint64& armedDue, qint64 due)
{
    if (due == kNever) {
        disarm(t);
        return;
    }
    if (t.isEnabled() && armedDue <= due)
        return;
    const qint64 wait = std::clamp<qint64>(due - ctx.p.clock.nowMs(), 1, std::numeric_limits<int>::max());
    armedDue = due;
    arm(t, static_cast<int>(wait));
}

// The dispatch timer waits for the earliest pause, the stall timer for the
// earliest silent end of a transfer; nothing else waits.
void armTimers(Ctx& ctx)
{
    State& st = ctx.own;
    // A retry due while every socket is busy goes when one is free: the
    // attempt that frees it runs a pass.
    const bool idle = idleSocket(ctx) >= 0;
    const qint64 now = ctx.p.clock.nowMs();
    qint64 retryDue = kNever;
    for (const std::size_t i : st.queue.paused)
        if (const qint64 due = st.queue.files[i].dueMs; idle || due > now)
            retryDue = std::min(retryDue, due);
    armFor(ctx, ctx.p.fileTimer, st.retryTimerDue, retryDue);
    qint64 stallDue = kNever;
    for (const Slot& so : st.socketSlots)
        if (so.busy)
            stallDue = std::min(stallDue, so.deadlineMs);
    armFor(ctx, ctx.p.stallTimer, st.stallTimerDue, stallDue);
}

// One dispatch pass, with retries due up to now served.
void passAt(Ctx& ctx, qint64 now)
{
    State& st = ctx.own;
    // Without a batch only transfers carried on from one are left to settle.
    if (!st.batchOpen && !st.anyBusy() && st.queue.paused.empty())
        return;
    if (st.dispatching) {
        // A socket reported from inside the pass (a send that failed at once):
        // the pass goes round again.
        st.dispatchAgain = true;
        return;
    }
    const int waitingBefore = filesWaiting(ctx);
    st.dispatching = true;
    do {
        st.dispatchAgain = false;
        serveDueRetries(ctx, now, false);
        handOutEntries(ctx, now);
        serveDueRetries(ctx, now, true);
    } while (st.dispatchAgain);
    st.dispatching = false;

    if (!entriesRemain(st.queue) && !st.anyBusy() && st.queue.paused.empty()) {
        if (st.batchOpen)
            closeBatch(ctx);
        else
            armTimers(ctx);
        return;
    }
    armTimers(ctx);
    if (const int waiting = filesWaiting(ctx); waiting < waitingBefore)
        ctx.hooks.filesTaken(waiting);
}

// An event's outcome for socket k: an attempt that ended frees its socket.
void settle(Ctx& ctx, int k, const Outcome& o)
{
    if (!o.ended())
        return;
    endAttempt(ctx, k, o);
    dispatchPass(ctx);
}

} // namespace

void dispatchPass(Ctx& ctx)
{
    passAt(ctx, ctx.p.clock.nowMs());
}

void dispatchTick(Ctx& ctx)
{
    disarm(ctx.p.fileTimer);
    // The tick means the pause it was armed for is over, even when the clock
    // reads a little short of it; a retry no socket takes now stays due.
    const qint64 clock = ctx.p.clock.nowMs();
    const qint64 now = std::max(clock, ctx.own.retryTimerDue);
    FileQueue& q = ctx.own.queue;
    for (const std::size_t i : q.paused)
        if (q.files[i].dueMs <= now)
            q.files[i].dueMs = std::min(q.files[i].dueMs, clock);
    passAt(ctx, now);
}

void stallTick(Ctx& ctx)
{
    State& st = ctx.own;
    disarm(ctx.p.stallTimer);
    const qint64 now = std::max(ctx.p.clock.nowMs(), st.stallTimerDue);
    for (int k = 0; k < kSocketCount; ++k) {
        if (!st.slot(k).busy || st.slot(k).deadlineMs > now)
            continue;
        st.fileOf(k).silent = true;
        endAttempt(ctx, k, Outcome::failed(FailReason::of(FailKind::Silent)));
    }
    dispatchPass(ctx);
}

void socketConnected(Ctx& ctx, int k)
{
    settle(ctx, k, onConnected(ctx, k));
}

void socketData(Ctx& ctx, int k)
{
    settle(ctx, k, onData(ctx, k));
}

void socketClosed(Ctx& ctx, int k)
{
    settle(ctx, k, onClosed(ctx, k));
}

void socketError(Ctx& ctx, int k)
{
    settle(ctx, k, onError(ctx, k));
}

bool storingRunning(const Ctx& ctx)
{
    return ctx.own.batchOpen;
}

int filesWaiting(const Ctx& ctx)
{
    const FileQueue& q = ctx.own.queue;
    return ctx.own.batchOpen ? q.waiting + static_cast<int>(q.paused.size()) : 0;
}

} // namespace qb::collector
