#include "views/listinteractions.h"

#include "base/vocab.h"

#include <algorithm>

namespace qb::views {

void listHeaderClick(Ctx& ctx, int column)
{
    // Sorting is offered only in manual mode with the list's check boxes hidden.
    if (ctx.s.sw.automatic || ctx.s.sw.listChecks)
        return;
    if (column < 1 || column > 2)
        return;
    FileList& list = ctx.p.list;
    int& toggle = ctx.s.views.listSortToggle;
    list.setSorted(true);
    // One toggle for both columns: ascending by one, then descending by the other.
    list.sortBy(column - 1, toggle == 0);
    toggle = toggle == 0 ? 1 : 0;
}

void listItemCheck(Ctx& ctx, int row)
{
    std::vector<QString>& ticked = ctx.s.dl.tickedFiles;
    const int rows = ctx.p.list.rowCount();
    ticked.resize(static_cast<std::size_t>(std::max(rows, 0)));
    if (row < 1 || row > rows)
        return;
    // The stored entry decides, not the check box.
    QString& entry = ticked[static_cast<std::size_t>(row - 1)];
    if (!entry.isEmpty())
        entry.clear();
    else
        entry = ctx.p.list.rowUrl(row);
}

void listItemClick(Ctx& ctx, int row)
{
    if (row < 1 || row > ctx.p.list.rowCount())
        return;
    ctx.s.str.selectedUrl = ctx.p.list.rowUrl(row);
    ctx.p.status.setText(panel::Folder, panel::UrlPrefix + ctx.s.str.selectedUrl);
}

void copySelectedUrl(Ctx& ctx)
{
    ctx.p.prompt.setClipboardText(ctx.s.str.selectedUrl);
}

} // namespace qb::views
