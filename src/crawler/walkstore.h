#pragma once

#include "crawler/crawler.h"

// How a walk hands its files to storing, and goes on when storing is done.
namespace qb::crawler {

// The store command with the tree's check boxes shown: a walk from the start
// page through the ticked pages and the pages found on them.
void startTickedPagesRun(Ctx& ctx);
// An automatic batch: the rows added since the walk's previous batch (all of
// them when the list was emptied since, a type change).
void storeNewRows(Ctx& ctx);
// Storing has nothing left to do (the collector's batchEnded, or a step with
// nothing to store): an automatic walk goes on with its next link, or ends.
void batchEnded(Ctx& ctx);

} // namespace qb::crawler
