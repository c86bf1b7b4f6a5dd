#include "collector/localfault.h"

#include <QFileInfo>

#include <cerrno>

namespace qb::collector {

namespace {

// The plain file that stands where a level of the folder must be; the folder when none is found.
QString blockerOf(const QString& folder)
{
    QString at = folder;
    while (at.endsWith(u'/'))
        at.chop(1);
    for (; !at.isEmpty(); at = at.left(at.lastIndexOf(u'/'))) {
        const QFileInfo level(at);
        if (level.exists() || level.isSymLink())
            return level.isDir() ? folder : at;
    }
    return folder;
}

} // namespace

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
        return FailReason::of(FailKind::NotAFolder, blockerOf(folder));
    case EISDIR:
        return FailReason::of(FailKind::FolderInTheWay, target);
    default:
        return FailReason::of(FailKind::Unwritable, folder);
    }
}

} // namespace qb::collector
