#pragma once

#include "base/ctx.h"

namespace qb::views {

// The type box's click: empty the list and list the matching files again.
void typeBoxClicked(Ctx& ctx, const QString& fileType);
// Appends a row for every listed child of link.
void rebuildFileList(Ctx& ctx, int link);
// Clears every page tick.
void clearPageTicks(AppState& s);
// A storing batch has transfers running, retries waiting or entries to hand out.
bool storingBatchRunning(const Ctx& ctx);

} // namespace qb::views
