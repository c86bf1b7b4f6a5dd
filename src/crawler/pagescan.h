#pragma once

#include "crawler/crawler.h"
#include "crawler/links.h"

#include <algorithm>

namespace qb::crawler {

enum class ScanEnd { Done, Stopped, Failed };

struct ScanResult {
    ScanEnd end = ScanEnd::Failed;
    // The links that href=, src= and a refresh gave, the ones the "not found"
    // rule counts (the other kinds do not make a missing page a site).
    int counted = 0;
    // The page's text (shared, not copied) and where the part the splitting
    // left uncut begins, after the last "</a>" (0 when it has none): what the
    // "not found" rule looks at.
    QString text;
    qsizetype restFrom = 0;
    QStringView rest() const { return QStringView(text).sliced(std::min(restFrom, text.size())); }
};

// Adds the links of the page's text to the table as children of curLink. A
// failure shows the resource warning; a stop request ends the scan without one.
ScanResult scanPage(Ctx& ctx, const QString& text, const ScannedPage& page);

} // namespace qb::crawler
