#pragma once

#include "base/ctx.h"

namespace qb::collector {

// Every row of the file shows what became of it.
inline void showFile(Ctx& ctx, const QString& url, RowIcon icon)
{
    setFileIcon(ctx.s.rows, ctx.p.list, url, icon);
}

} // namespace qb::collector
