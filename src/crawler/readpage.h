#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

void pageFetchProgress(Ctx& ctx, const FetchReport& r);
void pageFetchComplete(Ctx& ctx, const FetchReport& r);
// The crawl timer's tick while a page's style sheet waits for its host's
// delay: the sheet is asked for now. False when no sheet waits.
bool sheetsTick(Ctx& ctx);

} // namespace qb::crawler
