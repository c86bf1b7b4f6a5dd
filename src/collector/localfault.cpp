#include "collector/localfault.h"

#include <cerrno>

namespace qb::collector {

FailReason localFaultOf(WriteFault fault, int err, const QString& target, const QString& url)
{
    const QString folder = target.left(target.lastIndexOf(u'/') + 1);
    switch (fault) {
    case WriteFault::None:
        return {};
    case WriteFault::NoFileName:
        return FailReason::of(FailKind::NoFileName, url);
    case WriteFault::ReservedName:
        return FailReason::of(FailKind::ReservedName, url);
    case WriteFault::CannotOpen:
    case WriteFault::CannotWrite:
    case WriteFault::CannotCommit:
        break;
    }
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // past the size a file of this process may have: no room for it either
        return FailReason::of(FailKind::DiskFull, folder);
    case ENAMETOOLONG:
        return FailReason::of(FailKind::NameTooLong, target);
    case EACCES:
    case EPERM:
    case EROFS:
        return FailReason::of(FailKind::NoPermission, folder);
    case ENOTDIR:
        return FailReason::of(FailKind::NotAFolder, folder);
    case EISDIR:
        return FailReason::of(FailKind::FolderInTheWay, target);
    default:
        return FailReason::of(FailKind::Unwritable, folder);
    }
}

} // namespace qb::collector
