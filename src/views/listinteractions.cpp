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
    int& toggle = ctx.own.listSortToggle;
    list.setSorted(true);
    // One toggle for both columns: ascending by one, then descending by the other.
    list.sortBy(column - 1, toggle == 0);
    toggle = toggle == 0 ? 1 : 0;
}

void listItemCheck(Ctx& ctx, RowId row)
{
    // The stored tick decides, not the check box.
    if (ListRow* r = ctx.s.rows.find(row))
        r->ticked = !r->ticked;
}

void listItemClick(Ctx& ctx, RowId row)
{
    const ListRow* r = ctx.s.rows.find(row);
    if (!r)
        return;
    ctx.s.str.selectedUrl = r->url;
    ctx.p.status.setText(panel::Folder, panel::UrlPrefix + ctx.s.str.selectedUrl);
}

void copySelectedUrl(Ctx& ctx)
{
    ctx.p.prompt.setClipboardText(ctx.s.str.selectedUrl);
}

} // namespace qb::views
