#pragma once

#include "base/failreason.h"
#include "collector/answer.h"
#include "collector/attemptfile.h"
#include "collector/attemptsweep.h"
#include "collector/collector.h"
#include "collector/progress.h"
#include "collector/transferslot.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The collector's own state. Only src/collector includes this header; every
// other layer goes through the collector's entry points.
namespace qb::collector {

// One transfer in flight: the file it carries and the attempt in progress. A
// file waiting out a retry's pause is no slot's: it waits in the queue.
struct Slot {
    bool busy = false; // carries a transfer
    std::size_t file = 0; // while busy: its file's place in the queue
    QString entryUrl; // the file this slot carries, as listed
    QString url; // the URL being requested; a Location value replaces it
    QString referer; // the page the file was found on
    QString origin; // the scheme, host and port the request goes to
    quint64 request = 0; // the fetcher's id of the request in flight; 0 = none
    // The watchdog's end of the attempt: silent until then, it has failed.
    qint64 deadlineMs = 0;
    Answer answer;
    AttemptFile attempt;
    int refusals = 0; // sent again at no cost after a connection refused the stream
    // Refused, or left waiting, by a connection going away: sent again once
    // the answers still coming on that connection are over.
    bool parked = false;
    // Sent to an HTTP/2 origin (or again after a refusal) and no head yet: its
    // head has kResentHeadMs to come, or the stack left it waiting.
    bool resent = false;
    // A file of the URL's name was on disk as the attempt began: the size
    // the answer announces tells whether it is this one.
    bool checking = false;
    bool dropBody = false; // it is: the rest of the answer is read and dropped
    QByteArray sniff; // the body's first bytes, held until their kind is known
    Wire wire;
};

// Where a file of the batch stands.
enum class FileState {
    Waiting, // not handed out yet
    Paused, // a failed attempt's retry waits for its pause to end
    Travelling, // its request is in flight
    Stored, // whole on disk, or found there
    GivenUp, // no attempt is left, or Stop ended it
};

// A file of the batch: one per URL, whatever number of rows list it.
struct QueuedFile {
    FileJob file;
    int position = 0; // 1-based place of its first listing in the batch (the n of "n/M")
    int listings = 1; // listings of the batch it stands for (0: a transfer of an earlier batch)
    FileState state = FileState::Waiting;
    int retry = 0; // sockRetry: retries made so far
    qint64 dueMs = 0; // Paused: the time on the clock its pause ends
    // Paused before its first attempt: held back for its host's sake (the
    // delay, robots.txt on its way); it goes out as a fresh file does.
    bool held = false;
    QString requestUrl; // Paused: the URL its retry asks for (a redirect's next one)
    // Paused after an attempt that fell silent: its retry waits behind the
    // batch's fresh files, so that stalled files do not keep good ones waiting.
    bool silent = false;
    bool counted = true; // its storing counts in this batch's runDone

    bool ended() const { return state == FileState::Stored || state == FileState::GivenUp; }
};

// The batch's files in hand-out order, the latest of each URL found by it.
struct FileQueue {
    std::vector<QueuedFile> files;
    QHash<QString, std::size_t> byUrl;
    std::size_t next = 0; // no file before it waits; files.size() = all out
    std::vector<std::size_t> paused; // the files waiting out a pause, in the order they failed
    int listed = 0; // entries as the batch listed them, duplicates included
    int endedListings = 0; // of them, those whose file has ended
    int waiting = 0; // files not handed out yet
};

// The bytes of the batch as they come, for its speed and the time it has left.
struct ByteMeter {
    qint64 bytes = 0; // body bytes received in this batch, every attempt's
    qint64 storedBytes = 0; // of them, the bodies of the files stored whole
    int storedFiles = 0;
    // (time on the clock, bytes) over the last seconds, one per quarter second.
    std::deque<std::pair<qint64, qint64>> samples;
    qint64 shownMs = -1; // when the bytes were last shown; -1 = not yet
    QString fetching; // the count panel 1 shows while files travel ("3/12番目の...")
};

struct State {
    FileQueue queue;
    ByteMeter meter;
    // As many slots as transfers were in flight at once; an idle one is taken again.
    std::vector<Slot> transfers;
    QHash<quint64, int> slotOfRequest; // the slot of each request in flight
    // Origins that answered over HTTP/2: their files go as streams of one connection.
    QSet<QString> http2Origins;
    // Origins whose connection is going away: no request goes to them until
    // the answers still coming on it are over and it had a moment to close.
    // The value: when the requests may go again; 0 while answers still come.
    QHash<QString, qint64> draining;
    // The buffer every body is read into, a block at a time, made on first use.
    std::unique_ptr<char[]> block;
    int runDone = 0; // files stored in this batch
    int storedTotal = 0; // files stored since the store command or the crawl began
    int failedCount = 0; // files given up since the crawl began
    // Files left out by their answer (too small, not of the type), apart from
    // those given up; their reason is in failReasons.
    int excludedCount = 0;
    QSet<QString> excluded;
    int batchTotal = 0; // the M of the "N/M" texts: rows (automatic) or entries (manual) of the batch
    bool batchOpen = false; // a batch has been queued and not yet closed or stopped
    int batches = 0; // batches queued so far: the number of the latest
    // Why a listed file was given up, by its URL, for its rows' tooltip; a new attempt drops it.
    QHash<QString, FailReason> failReasons;
    // Where this run's files are on disk, by URL as listed: stored, or found there.
    QHash<QString, StoredFile> storedFiles;
    QSet<QString> listedUrls; // every URL the run has listed
    int duplicates = 0; // listings of a URL listed before in the run
    QSet<QString> sweptFolders; // folders of this run cleared of part files no attempt can resume
    StrayParts strayParts; // part files of those folders that no sidecar of ours describes
    qint64 retryTimerDue = 0; // the time on the clock the dispatch timer was armed for
    qint64 stallTimerDue = 0; // the time on the clock the stall timer was armed for

    Slot& slot(int k) { return transfers[static_cast<std::size_t>(k)]; }
    const Slot& slot(int k) const { return transfers[static_cast<std::size_t>(k)]; }
    int slotCount() const { return static_cast<int>(transfers.size()); }
    QueuedFile& fileOf(int k) { return queue.files[slot(k).file]; }
    bool anyBusy() const
    {
        return std::any_of(transfers.begin(), transfers.end(), [](const Slot& so) { return so.busy; });
    }
    int busyCount() const
    {
        return static_cast<int>(
            std::count_if(transfers.begin(), transfers.end(), [](const Slot& so) { return so.busy; }));
    }
};

} // namespace qb::collector
