#pragma once

#include "base/ctx.h"

namespace qb::collector {

// Sets the icon of a batch entry's row, unless the list has been rebuilt since
// and that row now shows another file.
inline void setEntryIcon(Ctx& ctx, int row, const QString& url, RowIcon icon)
{
    if (ctx.p.list.rowUrl(row) == url)
        ctx.p.list.setRowIcon(row, icon);
}

} // namespace qb::collector
