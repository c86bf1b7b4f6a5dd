#pragma once

#include "collector/attemptfile.h"
#include "collector/collector.h"
#include "collector/httpresponse.h"
#include "collector/transferslot.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

// The collector's own state. Only src/collector includes this header; every
// other layer goes through the collector's entry points.
namespace qb::collector {

// The connection a socket holds open, when it holds one.
struct Connection {
    bool open = false; // connected (or connecting) and not closed by either side
    bool tls = false;
    QString host;
    quint16 port = 0;
    int requests = 0; // requests sent on it so far
};

// One socket's transfer: the file it carries and the attempt in progress.
struct Slot {
    bool busy = false; // carries a transfer (a pending retry is not busy)
    QString entryUrl; // the queue entry this socket carries, as listed
    QString url; // sockUrl: the URL being requested; a Location value replaces it
    QString referer; // the page the entry was found on
    int retry = 0; // sockRetry: non-zero with busy clear = retry pending
    qint64 retryDueMs = 0; // a pending retry waits until this time on the clock
    bool counted = true; // its completion counts in this batch's runDone
    ResponseReader reader;
    AttemptFile attempt;
    Connection conn;
    bool answered = false; // a byte of this attempt's answer has arrived
    bool resent = false; // this attempt was already sent again after a stale connection
    QByteArray sniff; // the body's first bytes, held until their kind is known
    Wire wire;

    bool retryPending() const { return retry != 0 && !busy; }
    // Its file has not ended yet: on the socket, or waiting out a pause.
    bool inFlight() const { return busy || retry != 0; }
};

// A file of the batch: one per URL, whatever number of rows list it.
struct QueuedFile {
    FileEntry file;
    int position = 0; // 1-based place of its first listing in the batch (the n of "n/M")
    bool taken = false; // handed to a socket, found on disk, or already on a socket
};

// The batch's files in hand-out order, found by URL.
struct FileQueue {
    std::vector<QueuedFile> files;
    QHash<QString, std::size_t> byUrl;
    std::size_t next = 0; // the next file to hand out; files.size() = all out
    int listed = 0; // entries as the batch listed them, duplicates included
};

struct State {
    FileQueue queue;
    std::array<Slot, kSocketCount> socketSlots;
    int runDone = 0; // files stored in this batch
    int storedTotal = 0; // files stored since the store command or the crawl began
    int failedCount = 0; // files given up since the crawl began
    int batchTotal = 0; // the M of the "N/M" texts: rows (automatic) or entries (manual) of the batch
    bool batchOpen = false; // a batch has been queued and not yet closed
    // Why a listed file was given up, by its URL, for its rows' tooltip; a new attempt drops it.
    QHash<QString, QString> failReasons;
    QSet<QString> sweptFolders; // folders of this run cleared of part files no attempt can resume
    qint64 retryTimerDue = 0; // the time on the clock the dispatch timer was armed for
    bool dispatching = false; // a dispatch pass is running
    bool dispatchAgain = false; // a socket reported during that pass: run it once more

    Slot& slot(int k) { return socketSlots[static_cast<std::size_t>(k)]; }
    const Slot& slot(int k) const { return socketSlots[static_cast<std::size_t>(k)]; }
    bool anyBusy() const
    {
        return std::any_of(socketSlots.begin(), socketSlots.end(), [](const Slot& so) { return so.busy; });
    }
    bool anyRetryPending() const
    {
        return std::any_of(
            socketSlots.begin(), socketSlots.end(), [](const Slot& so) { return so.retryPending(); });
    }
    int inFlightCount() const
    {
        return static_cast<int>(std::count_if(
            socketSlots.begin(), socketSlots.end(), [](const Slot& so) { return so.inFlight(); }));
    }
};

} // namespace qb::collector
