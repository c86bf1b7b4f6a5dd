#pragma once

#include "collector/collector.h"

#include <cstddef>
#include <limits>

// Courtesy before a file's request: its host's robots.txt and the delay
// between two requests to one host. A file held back waits in the queue's
// paused list, so the files of other hosts pass it.
namespace qb::collector {

// A file waiting for its host's robots.txt: no timer waits for it, it is due
// when robots.txt has come.
inline constexpr qint64 kUntilRobots = std::numeric_limits<qint64>::max();

// What the gate's verdict means for a file in the queue.
struct Hold {
    bool refused = false; // robots.txt forbids it, or its host is left alone
    qint64 dueMs = 0; // the earliest its request may go
    bool unread = false; // refused: the host's robots.txt could not be read
};

// What holds back a request for url at now.
Hold gateOf(Ctx& ctx, const QString& url, qint64 now);
// A request for url goes at now: the next one to its host waits the delay.
void notePaced(Ctx& ctx, const QString& url, qint64 now);
// Queue file i, refused by robots.txt, ends not stored: its rows show it failed
// and say why (robots.txt forbids it, or its host was left alone); it counts
// as not had.
void excludeFile(Ctx& ctx, std::size_t i, const Hold& gate);

// A host's robots.txt has come: the files that waited for it are due now.
void robotsKnown(Ctx& ctx);

} // namespace qb::collector
