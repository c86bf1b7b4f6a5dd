#pragma once

#include "base/failreason.h"
#include "collector/collector.h"

#include <optional>

// What the collector shows of its work and lets others read: the bar, the
// counts and the texts that tell them, a file's progress.
namespace qb::collector {

// The storing batch while one runs: files ended of files queued.
struct BatchProgress {
    int done = 0; // entries handed out or passed over whose transfer has ended
    int total = 0; // entries queued
    bool running = false;
};
BatchProgress batchProgress(const Ctx& ctx);

// The batch's bytes while files travel, on the clock port's time.
struct ByteProgress {
    qint64 bytes = 0; // body bytes received so far
    qint64 perSecond = -1; // over the last few seconds; -1 = not known yet
    qint64 secondsLeft = -1; // an estimate from the speed and the lengths known; -1 = none
};
ByteProgress byteProgress(const Ctx& ctx);
// "1.2 MB　残り 約20秒　350 KB/秒": what is known of it.
QString byteProgressText(const ByteProgress& b);
// "12 バイト", "3.4 KB", "1.2 MB", "2.0 GB".
QString sizeText(qint64 bytes);

// After any event of the storing side: the batch's progress, while it runs;
// while files travel, panel 1 and the bar's note add its bytes, speed and
// time left to the count, twice a second at most.
void showStoringProgress(Ctx& ctx);

// The run's counts.
struct Tally {
    int stored = 0; // files stored since the store command or the crawl began
    int failed = 0; // files given up since the crawl began
    int batchTotal = 0; // the M of the batch's texts
    int duplicates = 0; // listings of a file listed before in the run
    int excluded = 0; // files left out by their answer (too small, not of the type), apart from failed
};
Tally tally(const Ctx& ctx);
// "ファイル" N "/" M tail: N files stored of the M the batch (or run) counts.
QString completionText(const Ctx& ctx, const QString& tail);

// The transfer of that file while it travels.
std::optional<TransferProgress> transferOf(const Ctx& ctx, const QString& url);
// Why that file was given up, until it is tried again; FailKind::None otherwise.
FailReason failReasonOf(const Ctx& ctx, const QString& url);

// The bytes of the file kept beside it for a later attempt to go on from (a
// part file whose sidecar names this URL); 0 when there are none.
qint64 keptBytesOf(const Shared& s, const QString& url);

// How a file of the run came to be on disk, and where.
struct StoredFile {
    enum class How {
        Fetched, // stored under its URL's name (a redirect's: the Location's)
        Renamed, // stored beside another file of that name, under a numbered name
        Found, // already there: the same name and, when the server said, the same size
    };
    QString path;
    qint64 size = 0;
    How how = How::Fetched;
};
// Where the file of that URL went in this run, when it is on disk.
std::optional<StoredFile> storedFileOf(const Ctx& ctx, const QString& url);
// Where the file of that URL is: where this run put it, else its URL's name.
QString storedPathOf(const Ctx& ctx, const QString& url);

// What transfer slot k does (slots are taken lowest first).
struct SlotView {
    bool busy = false; // it carries a transfer
    QString entryUrl; // the file as listed
    quint64 request = 0; // the fetcher's id of its request in flight; 0 = none
};
SlotView slotView(const Ctx& ctx, int k);
bool anyTransferBusy(const Ctx& ctx);

// Where a file of the batch stands.
struct FileView {
    enum class Stage {
        None, // not in the batch
        Waiting, // for its transfer
        Paused, // a retry waits for its pause to end
        Travelling,
        Stored,
        GivenUp,
    };
    Stage stage = Stage::None;
    int retry = 0; // retries made so far
};
FileView fileView(const Ctx& ctx, const QString& url);

} // namespace qb::collector
