#pragma once

#include "views/views.h"

namespace qb::views {

void listHeaderClick(Ctx& ctx, int column); // 1-based header position
void listItemCheck(Ctx& ctx, RowId row);
void listItemClick(Ctx& ctx, RowId row);
void copySelectedUrl(Ctx& ctx);

} // namespace qb::views
