#pragma once

#include "app/base/ctx.h"

namespace qb::views {

// The type box's click: empty the list and list the matching files again.
void typeBoxClicked(Ctx& ctx, const QString& fileType);
// Appends a row for every listed child of link.
void rebuildFileList(Ctx& ctx, int link);

} // namespace qb::views
