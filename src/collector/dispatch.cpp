// A pass runs whenever an attempt ends (and when files are queued), and starts
// as many transfers as the rules allow: optMulti at a time over HTTP/1.1, up to
// kHttp2Streams to each origin that speaks HTTP/2, one at a time to a host
// while optDelay asks for a pause between requests. The dispatch timer only
// ends a retry's pause, the stall timer only a silent transfer.

#include "collector/dispatch.h"

#include "base/commandsets.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "collector/collectorstate.h"
#include "collector/fileend.h"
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

// optMulti as a count of transfers; a value outside 1..4 is taken as its nearest.
int multiOf(const Shared& s)
{
    return std::clamp(s.opt.multi, 1, kMaxMulti);
}

// A transfer of url may start now: its origin has room for one more.
bool roomFor(const Ctx& ctx, const QString& url)
{
    const QString origin = originOf(url);
    const bool http2 = ctx.own.http2Origins.contains(origin);
    int sameOrigin = 0;
    int overHttp1 = 0;
    for (const Slot& so : ctx.own.transfers) {
        if (!so.busy)
            continue;
        if (so.origin == origin)
            ++sameOrigin;
        if (!ctx.own.http2Origins.contains(so.origin))
            ++overHttp1;
    }
    if (ctx.own.draining.contains(origin) || (ctx.s.opt.delay > 0 && sameOrigin > 0))
        return false;
    return http2 ? sameOrigin < kHttp2Streams : overHttp1 < multiOf(ctx.s);
}

// A slot that carries no file, the lowest first; a new one when all do.
int freeSlot(State& st)
{
    for (int k = 0; k < st.slotCount(); ++k)
        if (!st.slot(k).busy)
            return k;
    st.transfers.emplace_back();
    return st.slotCount() - 1;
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

// Starts file i's attempt on slot k, as a new transfer of the file or as its retry.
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
    so.refusals = 0;
    so.resent = false;
    endAttempt(ctx, k, startAttempt(ctx, k));
}

// Gives queue file i, not yet tried, to slot k.
void handTo(Ctx& ctx, int k, std::size_t i)
{
    FileQueue& q = ctx.own.queue;
    ctx.p.shell.setProgress(Stage::Connecting);
    const QueuedFile& f = q.files[i];
    ctx.own.failReasons.remove(f.file.url);
    if (ctx.own.excluded.remove(f.file.url))
        --ctx.own.excludedCount;
    ctx.hooks.fileStarted(f.file);
    ctx.p.commands.setEnabled(Command::FileSave, false);
    ctx.p.commands.setEnabled(Command::FileAdd, false);
    ctx.own.meter.fetching = QString::number(f.position) + u'/' + QString::number(q.listed) + kFetching;
    ctx.p.status.setText(panel::Message, ctx.own.meter.fetching);
    launch(ctx, k, i, f.file.url);
}

// Retries whose pause is over go out first, where their origin has room,
// the earliest failed first; so do files held back for their host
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
        if (!gate.refused && !roomFor(ctx, f.requestUrl)) {
            ++j;
            continue;
        }
        const int k = gate.refused ? -1 : freeSlot(ctx.own);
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

// Passes over files that need no transfer, and starts the others while their origin has room.
void handOutEntries(Ctx& ctx, qint64 now)
{
    FileQueue& q = ctx.own.queue;
    while (entriesRemain(q)) {
        QueuedFile& f = q.files[q.next];
        // Taken already: the file a transfer carried on from an earlier batch.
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
            endOnDisk(ctx, f.file);
            continue;
        }
        if (!roomFor(ctx, f.file.url))
            return;
        if (heldBack(ctx, now))
            continue;
        const std::size_t i = q.next++;
        --q.waiting;
        handTo(ctx, freeSlot(ctx.own), i);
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
    // A retry due while its origin has no room goes when it has: the
    // attempt that makes room runs a pass.
    const qint64 now = ctx.p.clock.nowMs();
    qint64 retryDue = kNever;
    for (const std::size_t i : st.queue.paused) {
        const QueuedFile& f = st.queue.files[i];
        if (f.dueMs > now || roomFor(ctx, f.requestUrl))
            retryDue = std::min(retryDue, f.dueMs);
    }
    armFor(ctx, ctx.p.fileTimer, st.retryTimerDue, retryDue);
    qint64 stallDue = kNever;
    for (const Slot& so : st.transfers)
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
    const int waitingBefore = filesWaiting(ctx);
    serveDueRetries(ctx, now, false);
    handOutEntries(ctx, now);
    serveDueRetries(ctx, now, true);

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

// Answers still coming from origin: requests in flight whose head came.
bool answersComing(const State& st, const QString& origin)
{
    return std::any_of(st.transfers.begin(), st.transfers.end(),
        [&origin](const Slot& so) { return so.busy && so.origin == origin && so.request != 0; });
}

// Slot k's request goes out again after a refusal, at no cost; its head has a
// short while to come.
void sendAgain(Ctx& ctx, int k)
{
    Slot& so = ctx.own.slot(k);
    so.parked = false;
    const Outcome o = startAttempt(ctx, k);
    so.resent = !o.ended();
    if (so.resent)
        so.deadlineMs = ctx.p.clock.nowMs() + kResentHeadMs;
    endAttempt(ctx, k, o);
}

// The connection to origin is over: the requests it refused or left waiting
// go out again, on a new one.
void resumeOrigin(Ctx& ctx, const QString& origin)
{
    State& st = ctx.own;
    st.draining.remove(origin);
    for (int j = 0; j < st.slotCount(); ++j) {
        Slot& so = st.slot(j);
        if (so.busy && so.parked && so.origin == origin)
            sendAgain(ctx, j);
    }
}

// Origins whose old connection has no answer left to give get their moment to
// close (the stall timer waits it out on their parked requests); those whose
// moment is over go on.
void resumeDrained(Ctx& ctx)
{
    State& st = ctx.own;
    const qint64 now = ctx.p.clock.nowMs();
    const QHash<QString, qint64> draining = st.draining;
    for (auto it = draining.cbegin(); it != draining.cend(); ++it) {
        if (it.value() > 0) {
            if (it.value() <= now)
                resumeOrigin(ctx, it.key());
            continue;
        }
        if (answersComing(st, it.key()))
            continue;
        const qint64 due = now + kClosingMs;
        st.draining[it.key()] = due;
        for (Slot& so : st.transfers)
            if (so.busy && so.parked && so.origin == it.key())
                so.deadlineMs = due;
    }
}

// A connection going away refused slot k's request. It goes out again, and so
// does every request to that origin still waiting for its head (the stack may
// leave them waiting on that connection for ever), none of it costing an
// attempt, once the answers still coming on the old connection are over and
// it had a moment to close (a request sent while it closes may be left
// waiting too); new files of the origin wait as well.
void sendRefusedAgain(Ctx& ctx, int k)
{
    State& st = ctx.own;
    const QString origin = st.slot(k).origin;
    for (int j = 0; j < st.slotCount(); ++j) {
        Slot& so = st.slot(j);
        const bool waiting = so.busy && so.origin == origin && so.request != 0 && !so.answer.headCame;
        if (j != k && !waiting)
            continue;
        if (waiting) {
            st.slotOfRequest.remove(so.request);
            ctx.p.fetcher.release(so.request);
            so.request = 0;
        }
        so.parked = true;
        // Its wait runs again once it is sent.
        so.deadlineMs = std::numeric_limits<qint64>::max();
    }
    st.draining.insert(origin, 0);
}

// An event's outcome for slot k: an attempt that ended frees its slot.
void settle(Ctx& ctx, int k, const Outcome& o)
{
    if (!o.ended())
        return;
    if (o.kind == Outcome::Kind::Refused)
        sendRefusedAgain(ctx, k);
    else
        endAttempt(ctx, k, o);
    resumeDrained(ctx);
    dispatchPass(ctx);
}

// The slot of a request in flight; -1 for one no slot waits for.
int slotOf(const Ctx& ctx, quint64 id)
{
    return ctx.own.slotOfRequest.value(id, -1);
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
    // reads a little short of it; a retry with no room now stays due.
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
    for (int k = 0; k < st.slotCount(); ++k) {
        Slot& so = st.slot(k);
        if (!so.busy || so.deadlineMs > now || so.parked)
            continue;
        // Sent again after a refusal and left waiting as well: once more, at no cost.
        if (so.resent && so.request != 0 && !so.answer.headCame) {
            if (so.refusals < kFreeRefusals) {
                ++so.refusals;
                st.slotOfRequest.remove(so.request);
                ctx.p.fetcher.release(so.request);
                so.request = 0;
                sendAgain(ctx, k);
            } else {
                // No more free sends: the usual silence rule, from the send.
                so.resent = false;
                so.deadlineMs += ctx.timing.watchdogMs - kResentHeadMs;
            }
            continue;
        }
        st.fileOf(k).silent = true;
        endAttempt(ctx, k, Outcome::failed(FailReason::of(FailKind::Silent)));
    }
    resumeDrained(ctx);
    dispatchPass(ctx);
}

void fileHead(Ctx& ctx, quint64 id, const FileHead& head)
{
    if (const int k = slotOf(ctx, id); k >= 0)
        settle(ctx, k, onHead(ctx, k, head));
}

void fileData(Ctx& ctx, quint64 id)
{
    if (const int k = slotOf(ctx, id); k >= 0)
        settle(ctx, k, onData(ctx, k));
}

void fileEnd(Ctx& ctx, quint64 id, FileEnd end)
{
    if (const int k = slotOf(ctx, id); k >= 0)
        settle(ctx, k, onEnd(ctx, k, end));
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
