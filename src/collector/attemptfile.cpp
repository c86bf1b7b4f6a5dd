#include "collector/attemptfile.h"

#include "app/base/urlkind.h"
#include "collector/localname.h"

#include <QSaveFile>

namespace qb::collector {

namespace {

// A body whose first bytes past this are still blank is taken for a file.
constexpr qsizetype kMaxBlankLead = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool hasBinaryType(const QString& name)
{
    for (auto it = kFileTypes.begin(); it != kFileTypes.end() - 1; ++it)
        if (matchesFileType(name, *it))
            return true;
    return false;
}

} // namespace

WriteFault appendBody(const AppState& s, SocketSlot& slot, QByteArrayView body)
{
    if (!slot.file) {
        slot.targetPath = makeLocalPath(s, slot.url);
        if (slot.targetPath.isEmpty() || slot.targetPath.endsWith(QLatin1Char('/')))
            return WriteFault::NoFileName;
        auto f = std::make_shared<QSaveFile>(slot.targetPath);
        // Never write into the target itself: a cut body must not replace a whole file.
        f->setDirectWriteFallback(false);
        if (!f->open(QIODevice::WriteOnly))
            return WriteFault::CannotOpen;
        slot.file = std::move(f);
    }
    if (body.isEmpty())
        return WriteFault::None;
    if (slot.file->write(body.data(), body.size()) != body.size())
        return WriteFault::CannotWrite;
    return WriteFault::None;
}

WriteFault commitBody(const AppState& s, SocketSlot& slot)
{
    if (const WriteFault f = appendBody(s, slot, {}); f != WriteFault::None)
        return f;
    const bool written = slot.file->error() == QFileDevice::NoError;
    const bool ok = slot.file->commit();
    slot.file.reset();
    if (!written)
        return WriteFault::CannotWrite;
    return ok ? WriteFault::None : WriteFault::CannotCommit;
}

void discardBody(SocketSlot& slot)
{
    if (slot.file)
        slot.file->cancelWriting();
    slot.file.reset(); // an uncommitted save file removes its temporary
}

BodyStart judgeBodyStart(const QString& name, QByteArrayView head, bool whole)
{
    if (!hasBinaryType(name))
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
