/*
 * Turns the stages of a download into the icon of the file's row, which is looked up by URL:
 * waiting and started set a fixed icon, while an ended file's status goes through iconOf.
 */
#include "views/filerows.h"

#include "base/listrows.h"

namespace qb::views {

RowIcon iconOf(FileStatus status)
{
    switch (status) {
    case FileStatus::Stored:
    case FileStatus::AlreadyThere:
        return RowIcon::Stored;
    case FileStatus::Failed:
    case FileStatus::Excluded:
        return RowIcon::Failed;
    case FileStatus::Stopped:
        return RowIcon::Stopped;
    }
    // A status without a case above shows as waiting.
    return RowIcon::Waiting;
}

void fileWaiting(Ctx& ctx, const FileJob& job)
{
    setFileIcon(ctx.s.rows, ctx.p.list, job.url, RowIcon::Waiting);
}

void fileStarted(Ctx& ctx, const FileJob& job)
{
    setFileIcon(ctx.s.rows, ctx.p.list, job.url, RowIcon::Travelling);
}

void fileEnded(Ctx& ctx, const FileResult& result)
{
    setFileIcon(ctx.s.rows, ctx.p.list, result.job.url, iconOf(result.status));
}

} // namespace qb::views
