#pragma once

#include "views/views.h"

namespace qb::views {

// The type box's click: empty the list and list the matching files again.
void typeBoxClicked(Ctx& ctx, const QString& fileType);
// Appends a row for every listed child of link.
void rebuildFileList(Ctx& ctx, int link);
// Appends the row of one listed file, showing where it stands: travelling,
// already on disk (stored: a file of some bytes), or waiting.
RowId listFile(Ctx& ctx, const LinkRecord& r);
// Clears every page tick.
void clearPageTicks(Shared& s);

} // namespace qb::views
