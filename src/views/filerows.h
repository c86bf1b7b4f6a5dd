#pragma once

#include "base/filejob.h"
#include "views/views.h"

// The list's rows follow the downloads' news of each file: its icon is read
// from what became of the file.
namespace qb::views {

RowIcon iconOf(FileStatus status);

void fileWaiting(Ctx& ctx, const FileJob& job);
void fileStarted(Ctx& ctx, const FileJob& job);
void fileEnded(Ctx& ctx, const FileResult& result);

} // namespace qb::views
