#include "crawler/handover.h"

#include "base/commandsets.h"
#include "base/vocab.h"
#include "collector/dispatch.h"
#include "collector/progress.h"
#include "crawler/crawlstate.h"
#include "crawler/readahead.h"

#include <algorithm>
#include <utility>

namespace qb::crawler {

namespace {

const QString kRunDone = QStringLiteral(u"個を取得して処理を完了しました");
const QString kWarnTitle = QStringLiteral(u"注意！");
const QString kWarnText = QStringLiteral(u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。");

// The look-ahead: pages are fetched ahead of the transfers while at most so
// many files wait for their transfer; past that the walk waits until no more than
// half of them do, so that the transfers never run dry while the next page comes.
constexpr int kFilesAhead = 256;
constexpr int kFilesToResume = kFilesAhead / 2;

// The first row of the next hand-over: the row after the previous one's
// last, or the first row when the list has been emptied since (a type
// change), where files already on disk are then passed over without a request.
std::size_t firstNewRow(const Walk& w, const ListRows& rows)
{
    const long long from = static_cast<long long>(w.batchFrom) - rows.firstId;
    return static_cast<std::size_t>(std::clamp<long long>(from, 0, rows.count()));
}

// The rows added since the last hand-over join storing (a batch of their own
// when fresh, else the open one). False when there were none to store. The
// walk's next step waits until storing has them (filesHanded).
bool queueNewRows(Ctx& ctx, bool fresh)
{
    const ListRows& rows = ctx.s.rows;
    Walk& walk = ctx.own.walk;
    std::vector<FileJob> files = entriesOf(rows, firstNewRow(walk, rows), false, ctx.s.str.pageUrl);
    walk.batchFrom = rows.nextId();
    // No files make no batch; they join one that is open.
    const bool queued = !files.empty() || (!fresh && collector::storingRunning(ctx.collector));
    walk.handing = true;
    ctx.hooks.filesFound({ std::move(files), rows.count(), fresh });
    if (!queued)
        ctx.p.tree.setImage(kRootNode, NodeIcon::OpenScanned); // nothing to store on this page
    return queued;
}

// The run is over: the final text, and a box when files could not be had.
void endRun(Ctx& ctx)
{
    Ports& p = ctx.p;
    ctx.own.walk.phase = Phase::Idle;
    dropAllAhead(ctx); // what the walk read ahead and passed over at its end
    autoModeFromSwitch(ctx.s);
    p.shell.setBusyPointer(false);
    p.status.setText(panel::Message, collector::completionText(ctx.collector, kRunDone));
    p.prompt.beep();
    if (collector::tally(ctx.collector).failed != 0)
        p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
    p.commands.setEnabled(Command::FileAdd, true);
    // A run that handed nothing to storing closed no batch that would have.
    enableStartCommands(p.commands);
}

// The next tick comes at once, unless enough files wait already.
void nextStep(Ctx& ctx)
{
    Walk& walk = ctx.own.walk;
    if (walk.handing) {
        walk.phase = Phase::Stepping; // counted once storing has the files
        return;
    }
    if (collector::filesWaiting(ctx.collector) > kFilesAhead) {
        walk.phase = Phase::Held;
        return;
    }
    walk.phase = Phase::Stepping;
    ctx.p.urlTimer.armAtOnce();
}

// The next job of the range comes up, or the range closes and the next
// level opens; past the last level the walk is over, and the run ends as
// soon as storing has nothing left.
void goOn(Ctx& ctx)
{
    Shared& s = ctx.s;
    if (!s.has(flag::autoMode)) {
        ctx.own.walk.phase = Phase::Idle;
        return;
    }
    Frontier& f = ctx.own.frontier;
    if (f.advance()) {
        nextStep(ctx);
        return;
    }
    ++f.level;
    if (f.level < s.opt.level + 1) {
        nextStep(ctx);
        return;
    }
    ctx.own.walk.phase = Phase::Draining;
    if (!ctx.own.walk.handing && !collector::storingRunning(ctx.collector))
        endRun(ctx);
}

} // namespace

void startTickedPagesRun(Ctx& ctx)
{
    Shared& s = ctx.s;
    Walk& walk = ctx.own.walk;
    // The run follows the ticked pages through the crawl scheduler.
    clearRows(s.rows, ctx.p.list);
    // The list starts empty, so the first hand-over starts at its first row.
    walk.batchFrom = RowId::None;
    ctx.p.commands.setEnabled(Command::FileBegin, false);
    s.set(flag::autoMode);
    // A fresh walk from the start page, whatever an earlier run or a link file left.
    dropAllAhead(ctx);
    Frontier& f = ctx.own.frontier;
    f.level = 1;
    f.closeAt(0);
    f.jobs.push_back({ 0, s.table.links.empty() ? QString() : s.table.links[0].url, f.level, 0, kRootNode });
    walk.visited.clear();
    walk.rowsBatchedFirst = -1;
    walk.freshBatch = true;
    walk.handing = walk.stepWhenHanded = false;
    walk.phase = Phase::Stepping;
    arm(ctx.p.urlTimer, ctx.timing.tickMs);
}

void storeNewRows(Ctx& ctx)
{
    if (ctx.s.rows.isEmpty() || !queueNewRows(ctx, true))
        batchEnded(ctx); // nothing to store: the walk goes on at once
}

void handOverAndGoOn(Ctx& ctx, bool newRows)
{
    Walk& walk = ctx.own.walk;
    if (newRows && !ctx.s.rows.isEmpty())
        (void)queueNewRows(ctx, std::exchange(walk.freshBatch, false));
    goOn(ctx);
}

void batchEnded(Ctx& ctx)
{
    switch (ctx.own.walk.phase) {
    case Phase::Stepping:
        return; // the walk goes on by itself
    case Phase::Held:
        nextStep(ctx);
        return;
    case Phase::Draining:
        if (!ctx.own.walk.handing) // else the files just found open the next batch
            endRun(ctx);
        return;
    case Phase::Idle:
        // A store of the rows left in automatic mode (after Stop, say): the
        // walk goes on from its cursor, as it went on after every batch.
        goOn(ctx);
        return;
    }
}

bool filesHanded(Ctx& ctx)
{
    Walk& walk = ctx.own.walk;
    const bool atOnce = std::exchange(walk.stepWhenHanded, false);
    if (!std::exchange(walk.handing, false))
        return false;
    switch (walk.phase) {
    case Phase::Stepping:
        nextStep(ctx);
        return atOnce && walk.phase == Phase::Stepping;
    case Phase::Draining:
        if (!collector::storingRunning(ctx.collector))
            endRun(ctx);
        return false;
    case Phase::Held:
    case Phase::Idle:
        return false;
    }
    return false;
}

void filesTaken(Ctx& ctx, int waiting)
{
    if (ctx.own.walk.phase == Phase::Held && waiting <= kFilesToResume)
        nextStep(ctx);
}

} // namespace qb::crawler
