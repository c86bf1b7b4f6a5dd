#include "views/filelist.h"

#include "app/base/urlkind.h"
#include "app/base/vocab.h"

namespace qb::views {

void typeBoxClicked(Ctx& ctx, const QString& fileType)
{
    AppState& s = ctx.s;
    s.views.fileType = fileType;
    ctx.p.list.clear();
    s.dl.failReasons.clear();
    clearPageTicks(s);
    ctx.p.commands.setEnabled(Command::FileBegin, false);
    if (s.has(flag::resultsReady))
        rebuildFileList(ctx, s.cur.curLink);
}

void rebuildFileList(Ctx& ctx, int link)
{
    const auto& links = ctx.s.table.links;
    if (link < 0 || static_cast<std::size_t>(link) >= links.size())
        return;
    const LinkRecord& page = links[static_cast<std::size_t>(link)];
    if (page.firstChild == 0)
        return;
    const QString& type = ctx.s.views.fileType;
    for (int i = page.firstChild; i <= page.lastChild && static_cast<std::size_t>(i) < links.size(); ++i) {
        const LinkRecord& r = links[static_cast<std::size_t>(i)];
        if (!isListFile(r.url, type))
            continue;
        ctx.p.list.addRow(r.title.isEmpty() ? QStringLiteral("-") : r.title, img::ListY, r.url);
        ctx.p.commands.setEnabled(Command::FileBegin, true);
    }
}

void clearPageTicks(AppState& s)
{
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;
}

bool storingBatchRunning(const Ctx& ctx)
{
    const AppState& s = ctx.s;
    if (s.anySocketBusy() || ctx.p.fileTimer.isEnabled())
        return true;
    for (const SocketSlot& slot : s.dl.sock)
        if (slot.retry != 0)
            return true;
    return false;
}

void dropQueueRows(Ctx& ctx)
{
    if (!storingBatchRunning(ctx))
        ctx.s.dl.fileQueueRow.clear();
}

} // namespace qb::views
