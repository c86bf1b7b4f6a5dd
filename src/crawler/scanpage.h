#pragma once

#include "base/jobs.h"
#include "crawler/crawler.h"
#include "crawler/scanlinks.h"

#include <atomic>

namespace qb::crawler {

// What a scan needs to know of the run it serves.
struct ScanOptions {
    bool autoMode = false; // pages keep an empty label
    bool title = false; // the start page: its head's title names the tree's root
    bool allSizes = false; // every size of a picture is taken, not only its largest
    // Set from another thread: the scan ends early and its findings are dropped.
    const std::atomic<bool>* cancel = nullptr;
};

// The links of the page's text, resolved against its <base> or its URL. Pure:
// it reads the text and nothing else, so it may run on any thread.
Findings scanPage(const QString& text, const ScannedPage& page, const ScanOptions& options);

enum class ScanEnd { Done, Failed };

struct ScanResult {
    ScanEnd end = ScanEnd::Failed;
    int counted = 0;
    QString text;
    qsizetype restFrom = 0;
    QStringView rest() const { return QStringView(text).sliced(std::min(restFrom, text.size())); }
};

// Adds a page's findings to the table as children of the link in hand, each taking the
// page's tick, and names the root after the title. A failure shows the
// resource warning and leaves the page without a child range.
ScanResult applyFindings(Ctx& ctx, const Findings& found, const ScannedPage& page);

// Both at once, on this thread, with the run's options.
ScanResult scanPage(Ctx& ctx, const QString& text, const ScannedPage& page);

ScanOptions scanOptionsOf(const Shared& s, const ScannedPage& page);

} // namespace qb::crawler
