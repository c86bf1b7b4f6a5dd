/*
 * Answers how the storing work stands from state the collector already keeps: the batch's counts,
 * its speed and time left, and the stage of a single file or transfer. showStoringProgress is the
 * one that writes: it records the byte count in the shared meter, has byteProgress work out speed
 * and time left from those samples, then puts the text on the bar and the status panel. The
 * lookups take a const context, and keptBytesOf and storedFileOf also check the disk.
 */
#include "collector/progress.h"

#include "base/vocab.h"
#include "collector/attemptsidecar.h"
#include "collector/collectorstate.h"
#include "collector/localname.h"

#include <QFileInfo>

#include <algorithm>

namespace qb::collector {

BatchProgress batchProgress(const Ctx& ctx)
{
    const FileQueue& q = ctx.own.queue;
    BatchProgress b;
    // Never negative, since std::clamp below needs an upper bound of at least 0.
    b.total = std::max(q.listed, 0);
    b.running = ctx.own.batchOpen && b.total > 0;
    // Listings whose file was stored, found on disk or given up; those on a
    // transfer, waiting for one or for a retry have not ended yet.
    b.done = std::clamp(q.endedListings, 0, b.total);
    return b;
}

namespace {

// The speed is taken over this span, in samples a quarter second apart.
constexpr qint64 kSpeedSpanMs = 5000;
constexpr qint64 kSampleMs = 250;
// It is told once this much of the span has passed, and the text is shown this often.
constexpr qint64 kSpeedFirstMs = 1000;
constexpr qint64 kShowEveryMs = 500;

void sample(ByteMeter& m, qint64 now)
{
    // Calls within one quarter second overwrite a single entry: 1010 and 1240 both divide to 4,
    // while 1250 gives 5 and adds a new one.
    if (!m.samples.empty() && m.samples.back().first / kSampleMs == now / kSampleMs)
        m.samples.back() = { now, m.bytes };
    else
        m.samples.emplace_back(now, m.bytes);
    // The front goes only while the sample after it is also at least 5 s old, so the oldest one
    // kept still reaches back over the whole span.
    while (m.samples.size() > 2 && m.samples[1].first <= now - kSpeedSpanMs)
        m.samples.pop_front();
}

// The bytes the batch has still to come: the rest of each announced length,
// and for a file whose length is not known yet the mean of those known.
std::optional<qint64> bytesLeft(const State& st)
{
    qint64 known = 0;
    qint64 lengths = 0;
    int withLength = 0;
    int without = st.queue.waiting + static_cast<int>(st.queue.paused.size());
    for (const Slot& so : st.transfers) {
        if (!so.busy)
            continue;
        if (so.answer.length >= 0) {
            // A body that outran its announced length must not lessen the rest of the others.
            known += std::max<qint64>(so.answer.length - so.answer.received, 0);
            lengths += so.answer.length;
            ++withLength;
        } else {
            // Counted as a whole mean file; what it has received so far is not taken off.
            ++without;
        }
    }
    if (without == 0)
        return known;
    const qint64 files = st.meter.storedFiles + withLength;
    // No length is known yet, so there is no mean to take, and the division below would be by
    // zero.
    if (files == 0)
        return std::nullopt;
    // With 3 files of 3,000,000 bytes in all stored, one travelling with 400,000 of 1,000,000
    // received and 2 waiting, the mean is 1,000,000 and 2,600,000 bytes are left.
    return known + (st.meter.storedBytes + lengths) / files * without;
}

QString durationText(qint64 s)
{
    if (s < 60)
        return QString::number(s) + QStringLiteral(u"秒");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(u"分") + QString::number(s % 60)
            + QStringLiteral(u"秒");
    // From an hour on the seconds are dropped: 3700 gives 1 hour and 1 minute.
    return QString::number(s / 3600) + QStringLiteral(u"時間") + QString::number(s / 60 % 60)
        + QStringLiteral(u"分");
}

} // namespace

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(u" バイト");
    static const char* const units[] = { "KB", "MB", "GB", "TB" };
    double v = static_cast<double>(bytes) / 1024.0;
    int u = 0;
    // Stops at the last unit, so larger values stay in TB.
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    // Three figures are enough to read at a glance, and fit panel 1.
    return QString::number(v, 'f', v < 100.0 ? 1 : 0) + u' ' + QLatin1String(units[u]);
}

ByteProgress byteProgress(const Ctx& ctx)
{
    const ByteMeter& m = ctx.own.meter;
    ByteProgress b;
    b.bytes = m.bytes;
    if (m.samples.size() < 2)
        return b;
    const auto& [t0, b0] = m.samples.front();
    const auto& [t1, b1] = m.samples.back();
    // Until the samples lie a second apart perSecond stays -1, unknown; this also keeps a zero
    // span out of the division.
    if (t1 - t0 < kSpeedFirstMs)
        return b;
    b.perSecond = (b1 - b0) * 1000 / (t1 - t0);
    // At speed 0 no time left is given. Otherwise the quotient is rounded up: 2,600,000 bytes at
    // 350,000 a second give 8 seconds.
    if (b.perSecond > 0)
        if (const std::optional<qint64> left = bytesLeft(ctx.own))
            b.secondsLeft = (*left + b.perSecond - 1) / b.perSecond;
    return b;
}

QString byteProgressText(const ByteProgress& b)
{
    const QString gap = QStringLiteral(u"\u3000");
    // The time left before the speed: panel 1 cuts a long text at its end.
    QString text = sizeText(b.bytes);
    if (b.secondsLeft >= 0)
        text += gap + QStringLiteral(u"残り 約") + durationText(b.secondsLeft);
    if (b.perSecond >= 0)
        text += gap + sizeText(b.perSecond) + QStringLiteral(u"/秒");
    return text;
}

void showStoringProgress(Ctx& ctx)
{
    const BatchProgress b = batchProgress(ctx);
    if (!b.running)
        return;
    ctx.p.shell.showProgress(b.done, b.total);
    ByteMeter& m = ctx.own.meter;
    if (!ctx.own.anyBusy() || m.fetching.isEmpty())
        return;
    const qint64 now = ctx.p.clock.nowMs();
    // Must come before byteProgress, which reads the samples, and runs even when the text is not
    // due, so the speed does not depend on how often it is shown.
    sample(m, now);
    const ByteProgress bytes = byteProgress(ctx);
    // A negative shownMs means no text was shown yet, so the first one does not wait.
    if (bytes.perSecond < 0 || (m.shownMs >= 0 && now - m.shownMs < kShowEveryMs))
        return;
    m.shownMs = now;
    const QString note = byteProgressText(bytes);
    ctx.p.shell.showProgressNote(note);
    ctx.p.status.setText(panel::Message, m.fetching + QStringLiteral(u"\u3000") + note);
}

Tally tally(const Ctx& ctx)
{
    // Filled by position: the order must match Tally's fields, which are all int, so the compiler
    // would not notice a swap.
    return { ctx.own.storedTotal, ctx.own.failedCount, ctx.own.batchTotal, ctx.own.duplicates,
        ctx.own.excludedCount };
}

QString completionText(const Ctx& ctx, const QString& tail)
{
    return QStringLiteral(u"ファイル") + QString::number(ctx.own.storedTotal) + u'/'
        + QString::number(ctx.own.batchTotal) + tail;
}

std::optional<TransferProgress> transferOf(const Ctx& ctx, const QString& url)
{
    for (const Slot& so : ctx.own.transfers)
        if (so.busy && so.entryUrl == url)
            return TransferProgress { so.answer.received, so.answer.length };
    return std::nullopt;
}

FailReason failReasonOf(const Ctx& ctx, const QString& url)
{
    return ctx.own.failReasons.value(url);
}

qint64 keptBytesOf(const Shared& s, const QString& url)
{
    const QString target = localPathOf(s, url);
    if (target.isEmpty())
        return 0;
    const std::optional<PartInfo> info = readSidecar(sidecarPathOf(target));
    const QFileInfo part(partPathOf(target));
    // URLs that differ only in their fragment share a local path, so the part file counts only
    // when its sidecar names this very URL.
    return info && info->url == url && part.isFile() ? part.size() : 0;
}

std::optional<StoredFile> storedFileOf(const Ctx& ctx, const QString& url)
{
    const auto it = ctx.own.storedFiles.constFind(url);
    if (it == ctx.own.storedFiles.constEnd())
        return std::nullopt;
    // Moved or replaced since: the run no longer knows it.
    const QFileInfo f(it->path);
    // Only the kind and the size are compared; the contents are not read.
    if (!f.isFile() || f.size() != it->size)
        return std::nullopt;
    return *it;
}

QString storedPathOf(const Ctx& ctx, const QString& url)
{
    if (const std::optional<StoredFile> f = storedFileOf(ctx, url))
        return f->path;
    // Worked out from the URL alone, so a file need not exist there.
    return localPathOf(ctx.s, url);
}

SlotView slotView(const Ctx& ctx, int k)
{
    // An index out of range gives an idle view, not an error.
    if (k < 0 || k >= ctx.own.slotCount())
        return {};
    const Slot& so = ctx.own.slot(k);
    return { so.busy, so.entryUrl, so.request };
}

bool anyTransferBusy(const Ctx& ctx)
{
    return ctx.own.anyBusy();
}

FileView fileView(const Ctx& ctx, const QString& url)
{
    const FileQueue& q = ctx.own.queue;
    const auto it = q.byUrl.constFind(url);
    if (it == q.byUrl.constEnd())
        return {};
    // byUrl holds positions in files, so the two must change together.
    const QueuedFile& f = q.files[it.value()];
    using Stage = FileView::Stage;
    switch (f.state) {
    case FileState::Waiting:
        return { Stage::Waiting, f.retry };
    case FileState::Paused:
        return { Stage::Paused, f.retry };
    case FileState::Travelling:
        return { Stage::Travelling, f.retry };
    case FileState::Stored:
        return { Stage::Stored, f.retry };
    case FileState::GivenUp:
        return { Stage::GivenUp, f.retry };
    }
    // A state without a case above comes out as Stage::None, the same as a file that is not in the
    // batch.
    return {};
}

} // namespace qb::collector
