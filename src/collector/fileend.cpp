#include "collector/fileend.h"

#include "collector/localname.h"

namespace qb::collector {

FileResult onDiskResult(const Ctx& ctx, const FileJob& job, const std::optional<StoredFile>& record)
{
    FileResult r;
    r.job = job;
    if (!record) {
        r.status = FileStatus::AlreadyThere;
        r.path = localPathOf(ctx.s, job.url);
        return r;
    }
    r.status = record->how == StoredFile::How::Found ? FileStatus::AlreadyThere : FileStatus::Stored;
    r.renamed = record->how == StoredFile::How::Renamed;
    r.path = record->path;
    r.bytes = record->size;
    return r;
}

void endOnDisk(Ctx& ctx, const FileJob& job)
{
    ctx.hooks.fileEnded(onDiskResult(ctx, job, storedFileOf(ctx, job.url)));
}

void endNotStored(Ctx& ctx, const FileJob& job, FileStatus status, const FailReason& why)
{
    FileResult r;
    r.job = job;
    r.status = status;
    r.reason = why;
    ctx.hooks.fileEnded(r);
}

} // namespace qb::collector
