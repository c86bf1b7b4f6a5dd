/*
 * Scans a page file on the calling thread when it is small and on a pool worker when it is large,
 * handing a worker's findings back as a queued call to a receiver object. The run's id, busy flag
 * and cancel flag decide whether a result still counts, and the mailbox's lock guards the receiver
 * pointer that both threads use.
 */
#include "crawler/scanjob.h"

#include "crawler/crawlstate.h"
#include "crawler/decode.h"
#include "crawler/scanpage.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QThreadPool>

namespace qb::crawler {

ScanRun::ScanRun()
    : mailbox(std::make_shared<ScanMailbox>())
{
}

ScanRun::~ScanRun()
{
    {
        // A worker keeps the mailbox alive through its own pointer, so after this it finds a null
        // receiver instead of a destroyed one.
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        mailbox->receiver = nullptr;
    }
    if (cancel)
        cancel->store(true, std::memory_order_relaxed);
}

namespace {

Findings readAndScan(const QString& path, const ScannedPage& page, const ScanOptions& options)
{
    return scanPage(loadPageText(path), page, options);
}

} // namespace

void scanPageFile(Ctx& ctx, const QString& path, const ScannedPage& page, ScanDone done)
{
    dropScan(ctx);
    ScanOptions options = scanOptionsOf(ctx.s, page);
    const qint64 size = path.isEmpty() ? 0 : QFileInfo(path).size();
    if (size < kWorkerPageBytes) {
        done(ctx, readAndScan(path, page, options), page);
        return;
    }

    ScanRun& run = ctx.own.scan;
    if (!run.receiver) {
        run.receiver = std::make_unique<QObject>();
        const std::lock_guard<std::mutex> hold(run.mailbox->lock);
        run.mailbox->receiver = run.receiver.get();
    }
    run.busy = true;
    const std::uint64_t id = ++run.id;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    run.cancel = cancel;
    // A bare pointer: the flag stays alive because the worker's lambda also captures the shared
    // one.
    options.cancel = cancel.get();
    std::shared_ptr<ScanMailbox> mailbox = run.mailbox;
    QThreadPool::globalInstance()->start([ctx, path, page, options, cancel, mailbox, id, done] {
        // Dropped before it began (a quick Stop, the program ending): only the file goes.
        if (cancel->load(std::memory_order_relaxed)) {
            QFile::remove(path);
            return;
        }
        Findings found = readAndScan(path, page, options);
        // Held until the call is posted, so the receiver cannot be destroyed between the check and
        // its use.
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        if (!mailbox->receiver || cancel->load(std::memory_order_relaxed))
            return;
        QMetaObject::invokeMethod(
            mailbox->receiver,
            [ctx, id, page, done, found = std::move(found)]() mutable {
                ScanRun& own = ctx.own.scan;
                // A result may already be queued when its scan is dropped: posted as id 5, it
                // finds id 6 and is ignored.
                if (!own.busy || own.id != id)
                    return;
                // Cleared before done runs, so that done may start the next scan without its state
                // being wiped afterwards.
                own.busy = false;
                own.cancel.reset();
                done(ctx, found, page);
            },
            Qt::QueuedConnection);
    });
}

void dropScan(Ctx& ctx)
{
    ScanRun& run = ctx.own.scan;
    if (run.cancel)
        run.cancel->store(true, std::memory_order_relaxed);
    run.cancel.reset();
    run.busy = false;
    ++run.id;
}

bool pageScanning(const Ctx& ctx)
{
    return ctx.own.scan.busy;
}

} // namespace qb::crawler
