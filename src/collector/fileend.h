#pragma once

#include "collector/collector.h"
#include "collector/progress.h"

#include <optional>

// A file's end, told once as a value to whoever listens (the list's rows, the
// report of a crawl without a window).
namespace qb::collector {

// On disk: stored or found by this run (where, from its record), else under its URL's name.
FileResult onDiskResult(const Ctx& ctx, const FileJob& job, const std::optional<StoredFile>& record);
void endOnDisk(Ctx& ctx, const FileJob& job);
// Not stored: given up, left out or stopped, and why.
void endNotStored(Ctx& ctx, const FileJob& job, FileStatus status, const FailReason& why = {});

} // namespace qb::collector
