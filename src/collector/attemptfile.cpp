#include "collector/attemptfile.h"

#include "base/urlkind.h"
#include "collector/attemptsidecar.h"
#include "collector/localname.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

namespace qb::collector {

namespace {

// Room left for the random part when a long file name is shortened for its temporary twin.
constexpr qsizetype kTempNameKeep = 96;
// A body this large (or of no announced size) gets its sidecar as it begins:
// a sidecar costs a write to disk, which only a long transfer is worth.
constexpr qint64 kDescribeEarlyBytes = 8 * 1024 * 1024;
// A body whose first bytes past this are still blank is taken for a file.
constexpr qsizetype kMaxBlankLead = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The type is the path's: "f.jpg?size=l" is a jpg, "view.php?f=a.jpg" is not.
bool hasBinaryType(QStringView url)
{
    return !namedTypeOf(url).isEmpty();
}

QString hiddenTwin(const QString& target, const QString& suffix)
{
    const qsizetype cut = target.lastIndexOf(QLatin1Char('/'));
    return target.left(cut + 1) + QLatin1Char('.') + target.mid(cut + 1).left(kTempNameKeep) + suffix;
}

// A new, empty, hidden file beside the target that no other attempt uses.
std::unique_ptr<QFile> createTemporary(const QString& target)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto f = std::make_unique<QFile>(hiddenTwin(target,
            QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 16)
                + QStringLiteral(".part")));
        if (f->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return f;
        const int err = errno; // what the caller names the fault by, not the look that follows
        if (!f->exists()) {
            errno = err;
            return nullptr;
        }
        // a name clash: draw again
    }
    return nullptr;
}

bool describe(AttemptFile& a)
{
    a.described = writeSidecar(sidecarPathOf(a.targetPath), a.info);
    return a.described;
}

// The target's part file, fresh or continued. A fresh one loses the sidecar
// of what it held before; a large one that names a version gets its own.
std::unique_ptr<QFile> openPart(AttemptFile& a)
{
    auto f = std::make_unique<QFile>(partPathOf(a.targetPath));
    if (a.appending) {
        // The sidecar was read when the range was asked for; it stays.
        a.described = true;
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return nullptr;
        return f;
    }
    a.described = false;
    if (a.sidecarSeen)
        QFile::remove(sidecarPathOf(a.targetPath));
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return nullptr;
    const bool large = a.info.total < 0 || a.info.total >= kDescribeEarlyBytes;
    if (!a.info.validator.isEmpty() && large && !describe(a))
        a.info.validator.clear(); // not resumable, but the body can still be had
    return f;
}

// The attempt's file; the folders above it are made only when it cannot be
// opened, which spares a look at the folder for every file.
std::unique_ptr<QFile> openBodyFile(AttemptFile& a)
{
    const auto open = [&a] { return a.keepable ? openPart(a) : createTemporary(a.targetPath); };
    if (std::unique_ptr<QFile> f = open())
        return f;
    makeFoldersOf(a.targetPath);
    return open();
}

} // namespace

QString partPathOf(const QString& target)
{
    return hiddenTwin(target, QStringLiteral(".part"));
}

QString sidecarPathOf(const QString& target)
{
    return hiddenTwin(target, QStringLiteral(".resume"));
}

bool isPartFileName(QStringView name)
{
    for (const QLatin1String suffix : { QLatin1String(".part"), QLatin1String(".resume") })
        if (name.size() > suffix.size() + 1 && name.startsWith(u'.')
            && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

void dropPart(const QString& target)
{
    QFile::remove(partPathOf(target));
    QFile::remove(sidecarPathOf(target));
}

std::optional<KeptPart> keptPartOf(const QString& target, const QString& url)
{
    // Without a sidecar nothing can be resumed: the run's sweep took such a
    // part away, and a fresh body overwrites one from its first byte.
    const QString sidecar = sidecarPathOf(target);
    if (!QFileInfo::exists(sidecar))
        return std::nullopt;
    const QFileInfo part(partPathOf(target));
    const std::optional<PartInfo> info = readSidecar(sidecar);
    if (!info || info->url != url || !part.isFile() || part.size() <= 0
        || (info->total >= 0 && part.size() >= info->total)) {
        dropPart(target);
        return std::nullopt;
    }
    return KeptPart { *info, part.size() };
}

WriteFault appendBody(const Shared& s, AttemptFile& a, const QString& url, QByteArrayView body)
{
    if (!a.file) {
        const QString target = a.storeAs.isEmpty() ? localPathOf(s, url) : a.storeAs;
        if (target.isEmpty() || target.endsWith(QLatin1Char('/')))
            return WriteFault::NoFileName;
        if (isPartFileName(QStringView(target).sliced(target.lastIndexOf(QLatin1Char('/')) + 1)))
            return WriteFault::ReservedName;
        a.targetPath = target;
        errno = 0;
        std::unique_ptr<QFile> f = openBodyFile(a);
        if (!f) {
            a.faultErrno = errno;
            return WriteFault::CannotOpen;
        }
        a.file = std::make_shared<BodySink>(std::move(f), a.writers ? *a.writers : BodyWriters::shared());
    }
    if (const int err = a.file->put(body.toByteArray()); err != 0) {
        a.faultErrno = err;
        return WriteFault::CannotWrite;
    }
    return WriteFault::None;
}

WriteFault settleBody(AttemptFile& a)
{
    if (!a.file)
        return WriteFault::None;
    if (const int err = a.file->settle(); err != 0) {
        a.faultErrno = err;
        return WriteFault::CannotWrite;
    }
    return WriteFault::None;
}

bool pauseReading(AttemptFile& a, std::function<void()> resume)
{
    return a.file && a.file->pauseReader(std::move(resume));
}

WriteFault writeFaultOf(AttemptFile& a)
{
    if (!a.file)
        return WriteFault::None;
    if (const int err = a.file->fault(); err != 0) {
        a.faultErrno = err;
        return WriteFault::CannotWrite;
    }
    return WriteFault::None;
}

WriteFault commitBody(const Shared& s, AttemptFile& a, const QString& url)
{
    if (const WriteFault f = appendBody(s, a, url, {}); f != WriteFault::None)
        return f;
    if (const WriteFault f = settleBody(a); f != WriteFault::None) {
        discardBody(a);
        return f;
    }
    QFile& f = a.file->file();
    errno = 0;
    const bool written = f.flush() && f.error() == QFileDevice::NoError;
    f.close();
    if (!written || f.error() != QFileDevice::NoError) {
        a.faultErrno = errno;
        discardBody(a);
        return WriteFault::CannotWrite;
    }
    // One step replaces whatever was at the target with the whole file. The
    // file is not forced to disk: a crash may leave a hidden part beside it,
    // never a cut target.
    const bool moved = std::rename(QFile::encodeName(f.fileName()).constData(),
                           QFile::encodeName(a.targetPath).constData())
        == 0;
    if (!moved) {
        a.faultErrno = errno;
        discardBody(a);
        return WriteFault::CannotCommit;
    }
    if (a.keepable && a.described)
        QFile::remove(sidecarPathOf(a.targetPath));
    a.file.reset();
    return WriteFault::None;
}

void discardBody(AttemptFile& a)
{
    if (!a.file)
        return;
    a.file->cancel();
    a.file->file().close();
    a.file->file().remove();
    if (a.keepable)
        QFile::remove(sidecarPathOf(a.targetPath));
    a.file.reset();
}

void leaveBody(AttemptFile& a)
{
    if (!a.file)
        return;
    // What was handed over is a prefix of the body: it stays with the part.
    const bool settled = a.keepable && !a.info.validator.isEmpty() && settleBody(a) == WriteFault::None;
    a.file->cancel();
    QFile& f = a.file->file();
    f.close();
    const bool resumable
        = settled && f.error() == QFileDevice::NoError && f.size() > 0 && (a.described || describe(a));
    if (!resumable) {
        discardBody(a);
        return;
    }
    a.file.reset();
}

BodyStart judgeBodyStart(const QString& url, QByteArrayView head, bool whole)
{
    if (!hasBinaryType(url))
        return BodyStart::File;
    static constexpr QByteArrayView bom = "\xEF\xBB\xBF";
    if (head.size() < bom.size() && bom.startsWith(head))
        return whole ? BodyStart::File : BodyStart::Unknown;
    if (head.startsWith(bom))
        head = head.sliced(bom.size());
    qsizetype i = 0;
    while (i < head.size() && isBlank(head[i]))
        ++i;
    if (i > kMaxBlankLead)
        return BodyStart::File;
    const QByteArrayView rest = head.sliced(i);
    for (const QByteArrayView mark : { QByteArrayView("<!doctype html"), QByteArrayView("<html") }) {
        const qsizetype n = std::min(rest.size(), mark.size());
        if (rest.first(n).toByteArray().toLower() != mark.first(n))
            continue;
        if (n == mark.size())
            return BodyStart::Page;
        return whole ? BodyStart::File : BodyStart::Unknown; // a prefix of the mark so far
    }
    return rest.isEmpty() && !whole ? BodyStart::Unknown : BodyStart::File;
}

} // namespace qb::collector
