/*
 * Lists one folder by two file endings and judges each file by its partner of the same stem. A
 * part file needs a fitting age, size and sidecar to stay, a sidecar its part file. A sidecar
 * removed with its part may still come up in the listing; removing it again does nothing.
 */
#include "collector/attemptsweep.h"

#include "collector/attemptsidecar.h"

#include <QDir>
#include <QFileInfo>

namespace qb::collector {

namespace {

const QString kPart = QStringLiteral(".part");
const QString kSidecar = QStringLiteral(".resume");

bool resumable(const QFileInfo& part, const QString& sidecar, const QDateTime& now)
{
    // daysTo counts dates: a difference of 7 stays, 8 goes.
    if (part.size() <= 0 || part.lastModified().daysTo(now) > kPartKeepDays)
        return false;
    const std::optional<PartInfo> info = readSidecar(sidecar);
    // With a total of 1000, 999 bytes can go on, 1000 cannot; -1 sets no limit.
    return info && (info->total < 0 || part.size() < info->total);
}

} // namespace

void sweepParts(const QString& folder, const QSet<QString>& busy, const QDateTime& now)
{
    const QDir dir(folder);
    const QFileInfoList found = dir.entryInfoList(
        { u'*' + kPart, u'*' + kSidecar }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : found) {
        const QString name = fi.fileName();
        if (!name.startsWith(u'.') || busy.contains(fi.filePath()))
            continue;
        const bool isPart = name.endsWith(kPart);
        const QString stem = name.chopped(isPart ? kPart.size() : kSidecar.size());
        const QString part = dir.filePath(stem + kPart);
        const QString sidecar = dir.filePath(stem + kSidecar);
        // One busy path spares both files of its pair.
        if (busy.contains(part) || busy.contains(sidecar))
            continue;
        if (isPart ? resumable(fi, sidecar, now) : QFileInfo(part).isFile())
            continue;
        QFile::remove(fi.filePath());
        if (isPart)
            QFile::remove(sidecar);
    }
}

} // namespace qb::collector
