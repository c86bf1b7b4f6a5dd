#include "crawler/walkstore.h"

#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/progress.h"
#include "crawler/crawlstate.h"

#include <algorithm>

namespace qb::crawler {

namespace {

const QString kRunDone = QStringLiteral(u"個を取得して処理を完了しました");
const QString kWarnTitle = QStringLiteral(u"注意！");
const QString kWarnText = QStringLiteral(u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。");

// The automatic crawl is not continued past this many links.
constexpr int kCrawlLinkLimit = 32000;

// The first row of the next automatic batch: the row after the previous
// batch's last one, or the first row when the list has been emptied since
// (a type change), where files already on disk are then passed over without
// a request.
std::size_t firstNewRow(const Walk& w, const ListRows& rows)
{
    const long long from = static_cast<long long>(w.batchFrom) - rows.firstId;
    return static_cast<std::size_t>(std::clamp<long long>(from, 0, rows.count()));
}

// The run is over: the final text, and a box when files could not be had.
void endRun(Ctx& ctx)
{
    Ports& p = ctx.p;
    autoModeFromSwitch(ctx.s);
    p.shell.setBusyPointer(false);
    p.status.setText(panel::Message, collector::completionText(ctx.collector, kRunDone));
    p.prompt.beep();
    if (collector::tally(ctx.collector).failed != 0)
        p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
    p.commands.setEnabled(Command::FileAdd, true);
}

} // namespace

void startTickedPagesRun(Ctx& ctx)
{
    Shared& s = ctx.s;
    Walk& walk = ctx.own.walk;
    // The run follows the ticked pages through the crawl scheduler.
    clearRows(s.rows, ctx.p.list);
    // The list starts empty, so the first batch starts at its first row.
    walk.batchFrom = RowId::None;
    ctx.p.commands.setEnabled(Command::FileBegin, false);
    s.set(flag::rangeOpen | flag::autoMode);
    // A fresh walk from the start page, whatever an earlier run or a link file left.
    s.cur.curLink = ctx.own.range.rangeFirst = ctx.own.range.rangeLast = 0;
    s.cur.crawlLevel = 1;
    walk.visited.clear();
    walk.rowsBatchedFirst = -1;
    arm(ctx.p.urlTimer, ctx.timing.tickMs);
}

void storeNewRows(Ctx& ctx)
{
    const ListRows& rows = ctx.s.rows;
    if (rows.isEmpty()) {
        batchEnded(ctx);
        return;
    }
    Walk& walk = ctx.own.walk;
    std::vector<FileEntry> files = entriesOf(rows, firstNewRow(walk, rows), false, ctx.s.str.pageUrl);
    walk.batchFrom = rows.nextId();
    if (collector::queueBatch(ctx.collector, std::move(files), rows.count()))
        return;
    // Nothing new on this page: the crawl goes on with the next one.
    ctx.p.tree.setImage(kRootNode, NodeIcon::OpenScanned);
    batchEnded(ctx);
}

void batchEnded(Ctx& ctx)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    disarm(p.watchdog);
    p.shell.setProgress(Stage::None);
    if (s.table.count > kCrawlLinkLimit) {
        autoModeFromSwitch(s);
        p.shell.setBusyPointer(false);
        return;
    }
    if (!s.has(flag::autoMode))
        return;

    // Control goes back to the crawl at once: nothing is left to wait for.
    Cursor& c = s.cur;
    // Below, not "other than": a cursor past the range must not run on for ever.
    if (c.curLink < ctx.own.range.rangeLast) {
        ++c.curLink;
        p.urlTimer.armAtOnce();
        return;
    }
    s.clear(flag::rangeOpen);
    ++c.crawlLevel;
    if (c.crawlLevel < s.opt.level + 1) {
        p.urlTimer.armAtOnce();
        return;
    }
    endRun(ctx);
}

} // namespace qb::crawler
