#pragma once

#include "base/jobs.h"
#include "crawler/crawler.h"
#include "crawler/scanlinks.h"

#include <functional>

namespace qb::crawler {

// A page file this large or larger (its bytes as read) is decoded and scanned
// on a worker thread; a smaller one on the spot, where it costs the window a
// few milliseconds at most.
constexpr qint64 kWorkerPageBytes = 64 * 1024;

using ScanDone = std::function<void(Ctx& ctx, const Findings& found, const ScannedPage& page)>;

// Reads, decodes and scans the page file (and deletes it). done gets the
// findings on this thread: at once for a small page; from the event loop for
// a large one, unless the scan was dropped meanwhile.
void scanPageFile(Ctx& ctx, const QString& path, const ScannedPage& page, ScanDone done);

// Whatever a running scan finds is thrown away; nothing waits for it.
void dropScan(Ctx& ctx);

// A page's findings are awaited from a worker.
bool pageScanning(const Ctx& ctx);

} // namespace qb::crawler
