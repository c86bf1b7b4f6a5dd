#include "collector/transferresume.h"

#include "collector/attemptsweep.h"
#include "collector/collectorstate.h"
#include "collector/httphead.h"
#include "collector/localname.h"
#include "collector/samename.h"

#include <QDateTime>
#include <QFile>

namespace qb::collector {

namespace {

// Another file in flight has the same target: its part file is not ours.
bool targetTaken(const Ctx& ctx, int k, const QString& target)
{
    for (int j = 0; j < ctx.own.slotCount(); ++j) {
        const Slot& other = ctx.own.slot(j);
        if (j != k && other.busy && other.attempt.keepable && other.attempt.targetPath == target)
            return true;
    }
    return false;
}

// Once a run for each folder it stores into: the part files no attempt can go on from go.
void sweepOnce(Ctx& ctx, int k, const QString& folder)
{
    if (ctx.own.sweptFolders.contains(folder))
        return;
    ctx.own.sweptFolders.insert(folder);
    QSet<QString> busy;
    for (int j = 0; j < ctx.own.slotCount(); ++j) {
        const Slot& so = ctx.own.slot(j);
        if (j == k || !so.busy || so.attempt.targetPath.isEmpty())
            continue;
        busy << partPathOf(so.attempt.targetPath) << sidecarPathOf(so.attempt.targetPath);
        if (so.attempt.file)
            busy << so.attempt.file->fileName();
    }
    sweepParts(folder, busy, QDateTime::currentDateTime(), ctx.own.strayParts);
}

// A 206 continues the kept part when it is of the part's version, starts
// where the part ends, in no coding, and the whole has the size the part
// expects.
bool fitsKeptPart(const Wire& w, const HeadInfo& h, Coding coding)
{
    const std::optional<ContentRange> range = parseContentRange(h.contentRange);
    return coding == Coding::Identity && range && range->first == w.ask->from
        && (w.askTotal < 0 || range->total < 0 || range->total == w.askTotal)
        && namesVersion(h, w.ask->validator, QDateTime::currentSecsSinceEpoch());
}

} // namespace

void prepareResume(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    AttemptFile& a = slot.attempt;
    a.appending = false;
    a.sidecarSeen = false;
    a.info = PartInfo {};
    a.targetPath = localPathOf(ctx.s, slot.url);
    // A file an earlier version stored under the escaped name is judged as this name's would be.
    if (!nameTaken(a.targetPath))
        if (const QString old = escapedPathOf(ctx.s, slot.url); old != a.targetPath && nameTaken(old))
            a.targetPath = old;
    const qsizetype cut = a.targetPath.lastIndexOf(u'/');
    a.keepable = cut >= 0 && cut + 1 < a.targetPath.size() && !targetTaken(ctx, k, a.targetPath);
    if (!a.keepable)
        return;
    sweepOnce(ctx, k, a.targetPath.left(cut));
    dropStraysOf(ctx.own.strayParts, a.targetPath);
    if (const std::optional<KeptPart> kept = keptPartOf(a.targetPath, slot.url)) {
        slot.wire.ask = RangeAsk { kept->size, kept->info.validator };
        slot.wire.askTotal = kept->info.total;
        a.info = kept->info;
        a.sidecarSeen = true;
    }
}

HeadCall judgeHead(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    Wire& w = slot.wire;
    AttemptFile& a = slot.attempt;
    const HeadInfo& h = slot.answer.head;
    const int code = slot.answer.status;
    if (w.ask && code == 416)
        return HeadCall::StartOver; // the kept part is not a prefix of the file as it is now
    if (code < 200 || code >= 300)
        return HeadCall::ReadOn; // the reader's verdict stands
    // We asked for no coding; one we cannot undo is never stored as it came.
    const std::optional<Coding> coding = codingToUndo(slot.url, h.contentEncoding);
    if (!coding)
        return HeadCall::Fail;
    if (code == 206) {
        if (!w.ask)
            return HeadCall::Fail; // a part of the file we did not ask for
        if (!fitsKeptPart(w, h, *coding))
            return HeadCall::StartOver;
        a.appending = true;
        // The whole's size, which the part must reach before it is the file.
        if (const qint64 total = parseContentRange(h.contentRange)->total; total >= 0)
            a.info.total = total;
        return HeadCall::ReadOn;
    }
    // The whole file, from byte 0: whatever was kept is another version.
    if (w.ask && a.keepable)
        dropPart(a.targetPath);
    w.ask.reset();
    a.appending = false;
    const bool plain = *coding == Coding::Identity;
    a.info
        = PartInfo { slot.url, plain ? rangeValidator(h, QDateTime::currentSecsSinceEpoch()) : QByteArray(),
              plain && !h.chunked && !h.otherCoding ? h.length : -1 };
    if (!plain)
        w.decoder = std::make_unique<BodyDecoder>(*coding);
    return HeadCall::ReadOn;
}

} // namespace qb::collector
