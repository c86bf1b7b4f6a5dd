#include "platform/readonce.h"

#include <QtGlobal>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qb {

ReadOnceFile::ReadOnceFile(const QString& path)
    : file_(path)
{
    if (path.isEmpty() || !file_.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file_.size();
    if (size > 0)
        map_ = file_.map(0, size);
    if (map_)
        bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(map_), static_cast<qsizetype>(size));
    else
        bytes_ = file_.readAll();
}

ReadOnceFile::~ReadOnceFile()
{
    bytes_ = QByteArray();
    if (map_)
        file_.unmap(map_);
}

void ReadOnceFile::release(qsizetype from, qsizetype to)
{
#if defined(Q_OS_UNIX)
    const auto page = static_cast<qsizetype>(sysconf(_SC_PAGESIZE));
    if (!map_ || page <= 0)
        return;
    // Whole pages only: the ones the range cuts hold bytes still to be read.
    const qsizetype begin = (std::max<qsizetype>(from, 0) + page - 1) / page * page;
    const qsizetype end = std::min(to, bytes_.size()) / page * page;
    // A read-only file mapping: the pages are dropped, the file is untouched.
    if (begin < end)
        (void)madvise(map_ + begin, static_cast<size_t>(end - begin), MADV_DONTNEED);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

} // namespace qb
