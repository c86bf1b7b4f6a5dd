#pragma once

#include "crawler/crawler.h"
#include "crawler/links.h"

namespace qb::crawler {

enum class ScanEnd { Done, Stopped, Failed };

struct ScanResult {
    ScanEnd end = ScanEnd::Failed;
    // The text the splitting left uncut, after the last "</a>" (the whole text
    // when it has none): what the "not found" rule looks at.
    QString rest;
};

// Adds the links of the page's text to the table as children of curLink. A
// failure shows the resource warning; a stop request ends the scan without one.
ScanResult scanPage(Ctx& ctx, const QString& text, const ScannedPage& page);

} // namespace qb::crawler
