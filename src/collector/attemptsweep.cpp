/*
 * Goes through a folder's hidden part files and sidecars and keeps, removes or remembers them. A
 * sidecar of ours lets sweepParts judge a part; a part without one is only noted in strays, under
 * each target it could belong to. dropStraysOf later removes those noted under one target, finding
 * them by a key that must match ownerKeysOf's character for character.
 */
#include "collector/attemptsweep.h"

#include "collector/attemptsidecar.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qb::collector {

namespace {

const QString kPart = QStringLiteral(".part");
const QString kSidecar = QStringLiteral(".resume");
// The random suffix an attempt's private file carries before ".part".
constexpr qsizetype kMaxTwinDigits = 8;

bool resumable(const QFileInfo& part, const QString& sidecar, const QDateTime& now)
{
    // daysTo counts changes of date, not full days: a part last written seven dates ago still
    // passes, one of eight does not.
    if (part.size() <= 0 || part.lastModified().daysTo(now) > kPartKeepDays)
        return false;
    const std::optional<PartInfo> info = readSidecar(sidecar);
    return info && (info->total < 0 || part.size() < info->total);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// "dir/.a.jpg.part" belongs to a.jpg; "dir/.a.jpg.1f2e.part" may be the
// private file of an attempt at a.jpg, or the part file of a.jpg.1f2e.
QStringList ownerKeysOf(const QString& partPath)
{
    const QString stem = partPath.chopped(kPart.size());
    QStringList keys { stem };
    const qsizetype dot = stem.lastIndexOf(u'.');
    const qsizetype digits = stem.size() - dot - 1;
    const qsizetype slash = stem.lastIndexOf(u'/');
    // The dot must lie past the hidden name's leading one: "dir/.a.jpg.1f2e" also yields
    // "dir/.a.jpg", while "dir/.beef" yields only itself.
    if (dot > slash + 1 && digits > 0 && digits <= kMaxTwinDigits
        && std::all_of(stem.cbegin() + dot + 1, stem.cend(), isHexDigit))
        keys << stem.left(dot);
    return keys;
}

} // namespace

QString strayKeyOf(const QString& target)
{
    // Going through partPathOf shortens a long name just as its part files' names are shortened.
    return partPathOf(target).chopped(kPart.size());
}

void sweepParts(const QString& folder, const QSet<QString>& busy, const QDateTime& now, StrayParts& strays)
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
        if (busy.contains(part) || busy.contains(sidecar))
            continue;
        // A sidecar already removed with its part in this loop fails here too and is passed over.
        if (!sidecarIsOurs(sidecar)) {
            if (isPart)
                for (const QString& key : ownerKeysOf(part))
                    strays.insert(key, part);
            continue;
        }
        // A sidecar stays while its part exists, as the part's own turn decides on both.
        if (isPart ? resumable(fi, sidecar, now) : QFileInfo(part).isFile())
            continue;
        QFile::remove(fi.filePath());
        if (isPart)
            QFile::remove(sidecar);
    }
}

void dropStraysOf(StrayParts& strays, const QString& target)
{
    const QString key = strayKeyOf(target);
    const QStringList paths = strays.values(key);
    if (paths.isEmpty())
        return;
    strays.remove(key);
    for (const QString& p : paths) {
        // A stray has one or two keys; the other one goes with it.
        for (const QString& other : ownerKeysOf(p))
            strays.remove(other, p);
        QFile::remove(p);
    }
}

} // namespace qb::collector
