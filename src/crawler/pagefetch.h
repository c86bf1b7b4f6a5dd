/*
 * Both functions take a read-only fetch report and a crawl context they may change.
 */
#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

void pageFetchProgress(Ctx& ctx, const FetchReport& r);
void pageFetchComplete(Ctx& ctx, const FetchReport& r);

} // namespace qb::crawler
